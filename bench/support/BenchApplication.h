#pragma once
// The benchmarks' one application object: a QApplication on the offscreen platform (unless
// another is chosen), so that text, printing and the main window work in every benchmark.
#include <QApplication>

inline QApplication& BenchApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "talvo_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv); // lives to the end of the process
    }();
    return *app;
}

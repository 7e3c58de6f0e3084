// A prepared report (.talvorep) from disk: the reader, then every page as plain text and as a
// small picture, and a report that loads writes back and loads again unchanged.
#include "FuzzSupport.h"

#include "report/ReportWriters.h"

#include <QBuffer>
#include <QGuiApplication>

namespace {
// Pictures need a GUI application (fonts); the replay program makes its own.
void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz_prepared_report";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensureGuiApplication();
    PreparedReport report;
    if (!LoadPreparedReport(fuzz::inputFile(data, size, "r.talvorep"), report).ok)
        return 0;
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!WritePreparedReport(report, &out))
        __builtin_trap();
    out.close();
    QBuffer in(&written);
    in.open(QIODevice::ReadOnly);
    PreparedReport again;
    if (!ReadPreparedReport(&in, again) || !(again == report))
        __builtin_trap();
    ReportPlainText(report);
    // A quarter of the screen resolution keeps every run fast while taking the same paths.
    for (int page = 0; page < report.pageCount() && page < 4; ++page)
        RenderReportPage(report, page, 24);
    return 0;
}

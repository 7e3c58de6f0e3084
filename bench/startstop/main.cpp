// Start and stop of the program against a bare Qt window started the same way.
//
//   talvo_startstop [RUNS]      runs both RUNS times (default 7) as child processes and prints the
//                               median times and their ratios
//   talvo_startstop --program   one run of the program (as the program entry starts it, in the
//   talvo_startstop --bare      driver's temporary program folder) or of a bare QMainWindow
//
// Start: from just before the child process is launched to the main window shown (the child
// reports it). Stop: from the window's close to the child process's end (the parent sees it).
#include "app/FormMain.h"
#include "app/ProgramEntry.h"
#include "app/Status.h"
#include "app/WidgetPrompter.h"
#include "core/Paths.h"
#include "settings/SettingsIni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Prints the moment the window is shown, then closes it after `idleMs` and prints that moment.
void reportAndClose(QWidget& window, int idleMs) {
    std::printf("shown %lld\n", static_cast<long long>(nowNs()));
    std::fflush(stdout);
    QTimer::singleShot(idleMs, &window, [&window] {
        std::printf("close %lld\n", static_cast<long long>(nowNs()));
        std::fflush(stdout);
        window.close();
    });
}

constexpr int kIdleMs = 1500; // the exchange thread has loaded the USB library by then

int runBare(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyVisualStyle(app);
    QMainWindow window;
    window.resize(500, 400);
    window.show();
    reportAndClose(window, kIdleMs);
    return app.exec();
}

// The program folder is the driver's (TALVO_STARTSTOP_DIR), the same for every run: the first
// run makes the language files and the project folder, the others start as on any other day.
int runProgram(int argc, char** argv) {
    TalvoApplication app(argc, argv);
    const QString programDir = qEnvironmentVariable("TALVO_STARTSTOP_DIR");
    IniSettings ini(programDir + QStringLiteral("/TalvoSB7.ini"));
    if (ini.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), QString()).isEmpty())
        ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
    ApplicationTitle = QStringLiteral("talvosb7");
    ApplyVisualStyle(app);
    WidgetPrompter prompter;
    TForm1 form(prompter);
    prompter.setOwner(&form);
    form.setProgramDir(programDir);
    form.FormCreate();
    new TfrmStatus(&form);
    form.show();
    reportAndClose(form, kIdleMs);
    return app.exec();
}

struct Times {
    double startMs = 0;
    double stopMs = 0;
};

bool runChild(const QString& self, const QString& mode, Times* times) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = nowNs();
    child.start(self, {mode});
    if (!child.waitForFinished(30000))
        return false;
    const qint64 ended = nowNs();
    qint64 shown = 0;
    qint64 closed = 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("shown "))
            shown = line.mid(6).toLongLong();
        else if (line.startsWith("close "))
            closed = line.mid(6).toLongLong();
    }
    if (!shown || !closed)
        return false;
    times->startMs = double(shown - launched) / 1e6;
    times->stopMs = double(ended - closed) / 1e6;
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int drive(int runs) {
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir programDir;
    qputenv("TALVO_STARTSTOP_DIR", QFile::encodeName(programDir.path()));
    std::vector<double> start[2], stop[2];
    const QString modes[2] = {QStringLiteral("--bare"), QStringLiteral("--program")};
    for (int r = 0; r < runs; ++r) {
        for (int m = 0; m < 2; ++m) {
            Times t;
            if (!runChild(self, modes[m], &t)) {
                std::fprintf(stderr, "run %d of %s failed\n", r, qPrintable(modes[m]));
                return 1;
            }
            start[m].push_back(t.startMs);
            stop[m].push_back(t.stopMs);
        }
    }
    const double bareStart = median(start[0]), bareStop = median(stop[0]);
    const double progStart = median(start[1]), progStop = median(stop[1]);
    std::printf("median of %d runs        start (launch -> window shown)   stop (close -> process end)\n",
                runs);
    std::printf("bare Qt window           %8.1f ms                      %8.1f ms\n", bareStart, bareStop);
    std::printf("talvosb7                 %8.1f ms                      %8.1f ms\n", progStart, progStop);
    std::printf("ratio                    %8.2f                         %8.2f\n", progStart / bareStart,
                progStop / bareStop);
    std::printf("program minus bare       %8.1f ms                      %8.1f ms\n", progStart - bareStart,
                progStop - bareStop);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--bare")
        return runBare(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--program")
        return runProgram(argc, argv);
    QCoreApplication app(argc, argv);
    return drive(argc > 1 ? QByteArray(argv[1]).toInt() : 7);
}

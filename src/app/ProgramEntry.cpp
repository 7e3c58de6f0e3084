/*
 * Starts the program. Questions such as --help or --version are answered on standard output
 * without opening a window. --demo points the USB layer at a simulator library through environment
 * variables. Otherwise the styled application builds and shows the main window, opens a project
 * named on the command line and runs the event loop. Both TalvoApplication::notify and
 * RunProgram's try block pass C++ exceptions to ShowException, so an exception in an event handler
 * or during start-up ends in an error box instead of leaving Qt.
 */
#include "app/ProgramEntry.h"

#include "app/DesktopOpen.h"
#include "app/FormMain.h"
#include "app/Status.h"
#include "app/WidgetPrompter.h"
#include "core/Paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

TalvoApplication::TalvoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TalvoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // An exception thrown by any event handler is caught here and shown, the event is reported
        // as not handled, and the event loop goes on.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

void ShowException(const QString& text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, QString(), QMessageBox::Ok);
    // Plain-text format keeps the exception text from being read as rich text; an unknown
    // exception shows an empty message under the application title.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}

void ApplyVisualStyle(QApplication& app) {
    // Fusion is used when the platform offers it; otherwise the current style keeps running with
    // the palette below.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // A calm blue-grey look.
    QPalette p;
    const QColor window(226, 232, 240);
    const QColor button(214, 222, 234);
    const QColor text(22, 30, 44);
    const QColor highlight(46, 104, 170);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::AlternateBase, QColor(240, 244, 250));
    p.setColor(QPalette::ToolTipBase, QColor(255, 252, 228));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(120, 128, 140));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 255, 255));
    p.setColor(QPalette::Light, QColor(250, 252, 255));
    p.setColor(QPalette::Midlight, QColor(236, 240, 246));
    p.setColor(QPalette::Mid, QColor(168, 178, 194));
    p.setColor(QPalette::Dark, QColor(120, 132, 150));
    p.setColor(QPalette::Shadow, QColor(60, 66, 78));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, highlight);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(140, 146, 156));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(140, 146, 156));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(140, 146, 156));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(150, 160, 176));
    app.setPalette(p);
}

namespace {
// Only the user or root may have put a scenario there: a build's relative candidate can land in
// a folder other people write to. The file and its folder are owned by the user or root and
// writable by nobody else (a sticky folder keeps the user's own file the user's).
bool scenarioTrusted(const QString& path) {
    // A file must be a regular file and a folder a directory. A sticky folder passes at once.
    // Otherwise the owner must be the effective user or root, with no write bit for others and
    // none for any group other than the effective one. For example, mode 0664 with the user's own
    // group passes, while 0666 fails.
    const auto sound = [](const QByteArray& name, bool folder) {
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return false;
        if (folder && (st.st_mode & S_ISVTX))
            return true;
        const bool owned = st.st_uid == ::geteuid() || st.st_uid == 0;
        const bool othersWrite =
            (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != ::getegid());
        return owned && !othersWrite;
    };
    // The canonical path resolves symbolic links, so the checks apply to the real file and its
    // real folder; an empty result, as for a file that does not exist, fails.
    const QString file = QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
    return !file.isEmpty() && sound(QFile::encodeName(file), false) &&
           sound(QFile::encodeName(QFileInfo(file).path()), true);
}
} // namespace

QString demoLibraryBeside(const QString& executableDir, QString* scenario) {
    // The build tree keeps the simulator beside the program; an installed (or unpacked) tree keeps it
    // in ../lib/talvosb7 with its scenario.
    const QString candidates[] = {executableDir, executableDir + QStringLiteral("/../lib/talvosb7")};
    // The first folder that holds the library wins, and only then is *scenario cleared and set;
    // with no library the result is empty and *scenario is left as it was.
    for (const QString& dir : candidates) {
        const QString library = QDir::cleanPath(dir + QStringLiteral("/libtalvosb7sim.so"));
        if (!QFileInfo::exists(library))
            continue;
        const QString scenarios[] = {dir + QStringLiteral("/demo.scenario"),
                                     dir + QStringLiteral("/../../tools/simulator/demo.scenario"),
                                     dir + QStringLiteral("/../../../tools/simulator/demo.scenario")};
        scenario->clear();
        // Takes the first scenario that exists and passes the ownership checks; when none does,
        // the library is still returned, with an empty scenario.
        for (const QString& candidate : scenarios) {
            if (QFileInfo::exists(QDir::cleanPath(candidate)) && scenarioTrusted(candidate)) {
                *scenario = QDir::cleanPath(candidate);
                break;
            }
        }
        return library;
    }
    return QString();
}

void ApplyDemoOption(const QStringList& arguments, const QString& executableDir) {
    // Argument 0 is the program's path, so only real arguments are searched; --demo changes
    // nothing when no simulator library is found.
    if (!arguments.mid(1).contains(QStringLiteral("--demo")))
        return;
    QString scenario;
    const QString library = demoLibraryBeside(executableDir, &scenario);
    if (library.isEmpty())
        return;
    // RunProgram calls this before it constructs the main window, so these variables are already
    // set when the window is built.
    qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(library));
    if (!scenario.isEmpty())
        qputenv("TALVOSB7_SIM_DEMO_SCENARIO", QFile::encodeName(scenario));
}

std::optional<QString> ProgramInfoText(const QStringList& arguments) {
    // Only these questions are answered here: every other argument (Qt's own -platform, -style
    // and so on) belongs to the window's start.
    static const QStringList asks = {QStringLiteral("-h"), QStringLiteral("--help"),
                                     QStringLiteral("-?"), QStringLiteral("--help-all"),
                                     QStringLiteral("-v"), QStringLiteral("--version")};
    const QStringList given = arguments.mid(1);
    // Quick check before a parser is built: with none of the questions the caller goes on to start
    // the window.
    if (std::none_of(given.begin(), given.end(), [](const QString& a) { return asks.contains(a); }))
        return std::nullopt;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Desktop companion of the Talvo-SB.7 concrete strength tester: reads the "
                       "instrument's results into projects, shows, sorts and reports them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("demo"),
                           QStringLiteral("Talk to the simulated instrument installed with the program.")));
    parser.addPositionalArgument(QStringLiteral("FILE.talvoprj"),
                                 QStringLiteral("A project to open at start."),
                                 QStringLiteral("[FILE.talvoprj]"));
    parser.parse(arguments); // unknown options are no error here
    // Gives version text only when no help is asked for, so "-v" alone gives "talvosb7
    // <version>\n" while "-v --help" gives the help text; --help-all is checked by name.
    if (parser.isSet(version) && !parser.isSet(help) && !given.contains(QStringLiteral("--help-all")))
        return QStringLiteral("talvosb7 %1\n").arg(QStringLiteral(TALVO_VERSION));
    return parser.helpText();
}

int RunProgram(int argc, char** argv, const std::function<void(TForm1&)>& beforeLoop) {
    // Scans the raw argv before any application object exists, so a question can be answered where
    // no display is available.
    const auto asksForInfo = [&] {
        for (int i = 1; i < argc; ++i) {
            const std::string_view a(argv[i]);
            if (a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" || a == "--version")
                return true;
        }
        return false;
    };
    if (asksForInfo()) {
        // Answered without a window (and without a display): a plain application object is enough.
        QCoreApplication info(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("talvosb7"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TALVO_VERSION));
        if (const std::optional<QString> text = ProgramInfoText(QCoreApplication::arguments())) {
            const QByteArray bytes = text->toLocal8Bit();
            const bool written =
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
                std::fflush(stdout) == 0;
            // Exit code 1 when standard output did not take all the bytes or could not be flushed.
            return written ? 0 : 1;
        }
    }
    TalvoApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvosb7"));
    // Sets the demo environment before the main window is built.
    ApplyDemoOption(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    try {
        // Until the language texts are there, the title is the executable's name.
        ApplicationTitle = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        ApplyVisualStyle(app);
        WidgetPrompter prompter;
        TForm1 form(prompter);
        // The form takes the prompter at construction, and the prompter can only get its owner
        // once the form exists.
        prompter.setOwner(&form);
        form.FormCreate();
        new TfrmStatus(&form); // hidden; lives as long as the main window
        form.show();
        OpenProjectArgument(form, QCoreApplication::arguments()); // "talvosb7 FILE.talvoprj"
        // A hook that runs with the main window already shown, just before the event loop starts.
        if (beforeLoop)
            beforeLoop(form);
        return app.exec();
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    // After an exception during start-up has been shown, the program still exits with 0.
    return 0;
}

// talvosb7-cli read: the instrument's archive into a project file, through the same exchange
// thread, events, hand-overs and archive merge as the program's read command.
#include "tools/cli/CliCommand.h"
#include "tools/cli/DeviceSession.h"
#include "tools/cli/NonInteractive.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Prompter.h"
#include "device/USBThread.h"
#include "project/ArchiveDeviceSink.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include <QFile>
#include <QFileInfo>

namespace cli {

// Reads the instrument's archive into a project file through a DeviceSession. runRead opens the
// existing project, or creates a new one only in the workspace, and resets the merge counters. An
// ArchiveDeviceSink then merges each received record into the project while the session runs a
// DataRead. The outcome decides between saving the file, reporting a workspace store failure, or
// using the session's failure exit. Only after a successful save are the instrument's identity and
// the read, added and matched counts printed.
const char* const kReadHelp =
    "Usage: talvosb7-cli read PROJECT [--wait SECONDS]\n"
    "\n"
    "Reads the archive of results of the connected Talvo-SB.7 into the project file PROJECT\n"
    "(.talvoprj), as the program's Read command does: results already in the project are\n"
    "recognised and counted as matched, new ones are added at the end, damaged ones are\n"
    "left out. An existing PROJECT is opened and the results are merged into it; otherwise\n"
    "a new project file is created. The file is written only after a complete read.\n"
    "\n"
    "  --wait SECONDS  how long to wait for the instrument to appear on the USB bus\n"
    "                  (default 10)\n"
    "\n"
    "Standard output gets the instrument's identity and, as the last line,\n"
    "\"Read N, added A, matched M\". The status messages of the exchange go to standard\n"
    "error. The instrument's clock is set to the computer's time, as on every exchange.\n"
    "\n"
    "Environment: TALVOSB7_USB_LIBRARY names the libusb 0.1 library to load (default\n"
    "libusb-0.1.so.4); the simulated instrument of the tools is loaded this way.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened, is damaged\n"
    "or cannot be written, 3 the instrument was not found within the wait, 4 the exchange\n"
    "failed, the instrument's reply was refused or the results could not be stored in the\n"
    "workspace (the project file is then left as it was), 5 standard output cannot be written.\n";

namespace {

struct ReadOptions {
    QString project;
    double waitSeconds = kDefaultWaitSeconds;
};

// Besides --wait, each word goes to takeProjectArgument, and any error it returns ends the parse.
QString parseReadArgs(const QStringList& args, ReadOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString error;
        if (takeWaitOption(args, i, options.waitSeconds, error)) {
            if (!error.isEmpty())
                return error;
        } else if (error = takeProjectArgument(args.at(i), options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("read: no project file given");
    return {};
}

// The workspace could not take a result: the read is a failure, the file stays as it was.
int storeFailure(const Project& open, const QString& project, const QString& reason) {
    writeErr(QStringLiteral("talvosb7-cli: \"%1\": the results cannot be stored in the workspace (%2); "
                            "the read was stopped after read %3, added %4, matched %5 and the project "
                            "file is left as it was\n")
                 .arg(project, reason)
                 .arg(open.ReadCount)
                 .arg(open.AddedCount)
                 .arg(open.MatchCount));
    return ExitDeviceFailed;
}

} // namespace

int runRead(const QStringList& args) {
    ReadOptions options;
    const QString error = parseReadArgs(args, options);
    if (!error.isEmpty())
        return usageError(error);
    LanguageIndex = 1;

    const Clock& clock = SystemClock::instance();
    NonInteractivePrompter prompter;
    StderrStatus status;
    Project project; // its workspace goes away on every way out

    // The project: opened when the file exists, otherwise made in the workspace only, so that a
    // failed read leaves no file behind.
    const QString path = options.project;
    const bool existing = QFileInfo::exists(path);
    if (existing) {
        qint64 ignored = 0;
        if (const ProjectResult opened = project.OpenProject(path, prompter, clock, &ignored); !opened)
            return fileError(path, QStringLiteral("cannot open the project file (%1)").arg(opened.reason));
        if (ignored > 0)
            writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2\n").arg(path, IgnoredBytesText(ignored)));
    } else {
        if (!project.CreateProjectFile(path, prompter, clock))
            return fileError(path, QStringLiteral("cannot create the project file"));
        // The new file is removed again, so only the save below can make it exist; a failed read
        // leaves nothing at that path.
        QFile::remove(path);
    }
    // The counters count this read only, not the results already held in an existing project.
    project.ResetMergeCounters();

    // The exchange thread as the program runs it, without its start-up pause.
    DeviceSession session(status);
    NoDisplay noDisplay;
    // The sink merges each record the exchange delivers through the session's hand-over into the
    // project, and uses noDisplay for what the program would show.
    ArchiveDeviceSink records(project, session.handOver(), noDisplay);
    // The thread is kept so that its identity can be printed after the run.
    const USBThread& thread = session.start(records);
    const DeviceOutcome outcome = session.run(DeviceRequest::DataRead, options.waitSeconds);
    // An empty archive still goes on to the save, so with no existing file, a project file with no
    // results is created.
    if (outcome == DeviceOutcome::Empty)
        project.ResetMergeCounters(); // nothing to read: nothing counted
    else if (outcome != DeviceOutcome::Done && !project.MergeStoreError().isEmpty())
        return storeFailure(project, path, project.MergeStoreError());
    else if (outcome != DeviceOutcome::Done)
        return session.failureExit(outcome);

    // Reached only on Done or Empty: the file is written after a complete read.
    if (const FileResult saved = project.SaveProjectFile(path, prompter); !saved)
        return fileError(path, QStringLiteral("cannot write the project file: ") + saved.reason);
    const QString summary = QStringLiteral("Read %1, added %2, matched %3\n")
                                .arg(project.ReadCount)
                                .arg(project.AddedCount)
                                .arg(project.MatchCount);
    // The identity line comes first, and the summary is the last line.
    if (!writeOut((IdentityText(thread.identity()) + QLatin1Char('\n') + summary).toUtf8())) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli

// talvosb7-cli merge: the results of other project files added to a project file, with their
// comments, by the rule of a read from the instrument.
#include "tools/cli/CliCommand.h"
#include "tools/cli/NonInteractive.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ProjectMerge.h"

#include <QFile>
#include <QFileInfo>

namespace cli {

// Merges the results of source project files into a target project file. runMerge opens the
// target, or creates it only in the workspace, and reads every source before changing anything. It
// then merges each source in command-line order through MergeProjectData, with NoDisplay standing
// in for the program's grid. The target is saved once, only if the project is marked modified. The
// per-source summary lines are held in memory and written only after a successful save.
const char* const kMergeHelp =
    "Usage: talvosb7-cli merge TARGET SOURCE...\n"
    "\n"
    "Adds to the project file TARGET (.talvoprj) every result of the project files SOURCE that\n"
    "TARGET does not hold, source after source, each in its own order, by the rule of the\n"
    "program's Read command: a result equal to one in TARGET is counted as matched, a damaged\n"
    "one is left out, any other is added at the end with its comment. Where both hold a\n"
    "comment for a result, TARGET's stays and a different one from SOURCE is added below it\n"
    "on a new line. A missing TARGET is created.\n"
    "\n"
    "TARGET is written once, after every source was merged, through a temporary file: when\n"
    "any step fails it is left exactly as it was.\n"
    "\n"
    "Standard output gets one line per SOURCE: \"Merged N, added A, matched M\" (N the\n"
    "valid results of that source).\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 TARGET or a SOURCE cannot be opened, is damaged\n"
    "or is not a project, 5 TARGET (or its working copy) or standard output cannot be written.\n";

namespace {

// A source or target that could not be read is ExitBadFile; any other kind of failure, such as a
// failed write, is ExitOutputFailed.
int mergeFailed(const ProjectResult& result) {
    writeErr(QStringLiteral("talvosb7-cli: %1 (%2)\n").arg(result.message.simplified(), result.detail()));
    return result.kind == ProjectResult::Kind::NotRead ? ExitBadFile : ExitOutputFailed;
}

} // namespace

int runMerge(const QStringList& args) {
    QStringList files;
    for (const QString& arg : args) {
        // merge takes no options: any word starting with '-' is refused, except a lone "-".
        if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
            return usageError(QStringLiteral("merge: unknown option \"%1\"").arg(arg));
        files << arg;
    }
    // The first file is the target; at least one source must follow.
    if (files.size() < 2)
        return usageError(QStringLiteral("merge: a target and at least one source project are needed"));
    LanguageIndex = 1;

    const Clock& clock = SystemClock::instance();
    NonInteractivePrompter prompter;
    Project project; // its workspace goes away on every way out
    const QString target = files.takeFirst();
    if (QFileInfo::exists(target)) {
        qint64 ignored = 0;
        if (const ProjectResult opened = project.OpenProject(target, prompter, clock, &ignored); !opened)
            return fileError(target, QStringLiteral("cannot open the project file (%1)").arg(opened.reason));
        if (ignored > 0)
            writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2\n").arg(target, IgnoredBytesText(ignored)));
    } else {
        // The file made by CreateProjectFile is removed at once, so a failed merge leaves no
        // target file behind; the project itself lives on in the workspace until the save.
        if (!project.CreateProjectFile(target, prompter, clock))
            return fileError(target, QStringLiteral("cannot create the project file"));
        QFile::remove(target);
        project.MarkModified(); // written below even when no source adds anything
    }

    // Every source is read first: one that is no project stops the command before any change.
    QList<ProjectFileData> sources(files.size());
    // A source that cannot be read stops the command here, before any result reaches the project.
    for (qsizetype i = 0; i < files.size(); ++i)
        if (const ProjectResult read = ReadMergeSource(files[i], sources[i]); !read)
            return mergeFailed(read);

    QByteArray summary;
    NoDisplay noDisplay;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& source = files[i];
        // Sources merge in order into the same project, so a result already added from an earlier
        // source is matched by a later one.
        const ProjectMergeResult merged = MergeProjectData(project, sources[i], noDisplay);
        if (!merged)
            return mergeFailed(merged.result);
        if (merged.counts.damaged > 0)
            writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2 damaged results left out\n")
                         .arg(source)
                         .arg(merged.counts.damaged));
        // Each line is built from the counts of its own source, one line per source in order.
        summary += (MergeSummaryText(merged.counts) + QLatin1Char('\n')).toUtf8();
    }

    // Nothing new: the file stays as it is, its time included.
    if (project.ProjectHeader.modified != 0) {
        if (const FileResult saved = project.SaveProjectFile(target, prompter); !saved)
            return mergeFailed(
                ProjectResult::notWritten(QStringLiteral("cannot write the project file"), saved));
    }
    // The summary comes only after the target was saved, so standard output is empty when the
    // command fails.
    if (!writeOut(summary)) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli

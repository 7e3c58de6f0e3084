#include "project/ProjectController.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/StatusSink.h"
#include "lang/LangFiles.h"
#include "project/Project.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectMessages.h"
#include "project/ProjectView.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/MainWindowSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace boxes = project_boxes;

namespace {
const QString kAnyProject = QStringLiteral("*") + QLatin1String(kProjectExtension);

QString quotedTail(const MsgPair& head, const QString& name, const MsgPair& tail) {
    return Msg(head) + name + Msg(tail);
}

FileDialogRequest projectDialog(const QString& fileName) {
    FileDialogRequest request;
    request.directory = LastProjectDir;
    request.fileName = fileName;
    request.filters = ProjectController::ProjectFilters();
    return request;
}

// The save dialog until the chosen name ends in ".talvoprj" (in any letter case): a name without it
// comes back with it added, so that the project shows in the Open dialog's filter. Empty when the
// user cancelled.
QString askProjectName(Prompter& prompter, FileDialogRequest request) {
    for (;;) {
        const QString chosen = prompter.saveFileName(request);
        if (chosen.isEmpty())
            return {};
        if (QLatin1Char('.') + QFileInfo(chosen).suffix().toLower() == QLatin1String(kProjectExtension))
            return chosen;
        request.fileName = chosen + QLatin1String(kProjectExtension);
    }
}

} // namespace

ProjectController::ProjectController(Project& project, Prompter& prompter, StatusSink& status,
                                     ProjectView& view, const Clock& clock)
    : project_(project), prompter_(prompter), status_(status), view_(view), clock_(clock) {
    project_.SetProjectView(&view_);
}

ProjectController::~ProjectController() {
    if (&project_.projectView() == &view_)
        project_.SetProjectView(nullptr);
}

QStringList ProjectController::ProjectFilters() {
    return {Msg(MsgProjectFilter), Msg(MsgAllFilesFilter)};
}

void ProjectController::clearDisplay() {
    view_.ClearMemos();
    view_.ClearGrid();
}

void ProjectController::ActionNewFileExecute() {
    if (AskSaveChanges() == PromptButton::Cancel)
        return;
    project_.EnsureWorkspace(prompter_, clock_);
    // The second question only while changes are still unsaved (the first was answered No): a
    // project without changes has nothing to save, and asking "Data has changed" would be untrue.
    if (!project_.ProjectFilePath.isEmpty() && project_.ProjectHeader.modified) {
        switch (boxes::question(prompter_, Msg(MsgNewCommandQuestion))) {
        case PromptButton::Yes:
            if (!commentsWritten())
                return;
            if (!project_.ConfirmRecoveredTarget(project_.ProjectFilePath, prompter_))
                return;
            if (const FileResult saved = project_.SaveProjectFile(project_.ProjectFilePath, prompter_);
                !saved) {
                ShowWriteError(prompter_, saved);
                return;
            }
            break;
        case PromptButton::No:
            // The changes are given up, but the project's files stay until the new project exists:
            // a cancelled dialog or a declined overwrite leaves it open and whole.
            break;
        default:
            return;
        }
    }
    FileDialogRequest request = projectDialog(kAnyProject);
    request.confirmOverwrite = false; // creating the project asks about an existing file
    const QString chosen = askProjectName(prompter_, request);
    if (chosen.isEmpty())
        return;
    const ProjectResult created = project_.CreateProjectFile(chosen, prompter_, clock_);
    ShowCreateFailure(prompter_, created);
    if (created) {
        view_.NewLastOpened(chosen);
        const QString name = project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgNewProjectCreated) + name + QLatin1Char('"'));
        view_.ResetCurrentResultRow(); // comments a failed write kept belong to the project left
        clearDisplay();
    } else if (!project_.ProjectFilePath.isEmpty()) {
        showOpenProjectAgain(); // the earlier project is still open, with all of its files
    } else {
        clearDisplay();
    }
    view_.FormResize();
}

void ProjectController::showOpenProjectAgain() {
    const uint8_t modified = project_.ProjectHeader.modified;
    view_.ClearMemos();
    view_.ClearGrid();
    view_.FillMemoComment();
    view_.FillStringGridOS();
    view_.SelectFirstResult();
    project_.ProjectHeader.modified = modified;
    project_.NewApplicationTitle();
}

void ProjectController::ActionOpenExecute() {
    if (AskSaveChanges() == PromptButton::Cancel)
        return;
    const QString chosen = prompter_.openFileName(projectDialog(kAnyProject));
    if (chosen.isEmpty())
        return;
    openChosen(chosen);
}

void ProjectController::itmProjectClick(const QString& path) {
    if (AskSaveChanges() == PromptButton::Cancel)
        return;
    view_.ResetCurrentResultRow();
    QString chosen = path;
    if (!QFileInfo::exists(chosen)) {
        chosen = prompter_.openFileName(projectDialog(path));
        if (chosen.isEmpty())
            return;
    }
    openChosen(chosen);
}

void ProjectController::openChosen(const QString& path) {
    project_.ResetMergeCounters();
    clearDisplay();
    view_.ResetCurrentResultRow();
    qint64 ignored = 0;
    const ProjectResult opened = project_.OpenProject(path, prompter_, clock_, &ignored);
    ShowOpenFailure(prompter_, opened);
    if (opened) {
        view_.NewLastOpened(path);
        const QString name = project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgOpenedProject) + name + QStringLiteral("\" (") +
                                    QString::number(project_.ProjectHeader.recordCount) + QLatin1Char(')'));
        if (ignored > 0)
            status_.PrintErrorToStatusBar(IgnoredBytesText(ignored));
        if (const int damaged = view_.HiddenDamagedRecords(); damaged > 0)
            status_.PrintErrorToStatusBar(Msg(MsgDamagedRecordsKept).arg(damaged));
        if (IsReadOnlyProjectFile(path))
            status_.PrintErrorToStatusBar(Msg(MsgReadOnlyOpened));
        view_.FormResize();
        prompter_.showReadSummary(int(project_.ReadCount), int(project_.AddedCount),
                                  int(project_.MatchCount));
        return;
    }
    // The project that was open before is still open and its workspace files are intact:
    // show it again, keeping its modified state.
    if (!project_.ProjectFilePath.isEmpty())
        showOpenProjectAgain();
}

bool ProjectController::commentsWritten() {
    view_.FlushPendingComments();
    if (view_.CommentWriteError().isEmpty())
        return true;
    boxes::error(prompter_, project_.CommentsNotWrittenText());
    return false;
}

void ProjectController::ActionSaveExecute() {
    if (project_.ProjectFilePath.isEmpty())
        return;
    view_.FlushPendingComments();
    if (!commentsWritten())
        return; // the project stays modified; the comments stay in memory
    if (!project_.ConfirmRecoveredTarget(project_.ProjectFilePath, prompter_))
        return; // the file stays as it is; Save As can put the recovered work elsewhere
    if (IsReadOnlyProjectFile(project_.ProjectFilePath)) {
        // No retry can help: the box offers Save As instead.
        const QString text = GetLangMessage(QStringLiteral("ErrWriteFile")) + QLatin1Char('\n') +
                             project_.ProjectFilePath + QStringLiteral(": ") + Msg(MsgReadOnlyReason) +
                             QLatin1Char('\n') + Msg(MsgOfferSaveAs);
        if (boxes::show(prompter_, text, {PromptButton::Yes, PromptButton::No}, PromptIcon::Warning,
                        PromptButton::Yes) == PromptButton::Yes)
            ActionSaveAsExecute();
        return;
    }
    if (const FileResult saved = project_.SaveProjectFile(project_.ProjectFilePath, prompter_)) {
        project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgProjectSaved));
    } else {
        ShowWriteError(prompter_, saved);
    }
}

void ProjectController::ActionSaveAsExecute() {
    if (project_.ProjectFilePath.isEmpty())
        return;
    if (!commentsWritten())
        return;
    const QString oldName = ProjectNameOf(project_.ProjectFilePath);
    const QString chosen = askProjectName(prompter_, projectDialog(project_.ProjectFilePath));
    if (chosen.isEmpty())
        return;
    // The project takes the new name only when its file was written: a failed save leaves it
    // under the name it had, so that Save does not aim at a file that cannot be written.
    if (const FileResult saved = project_.SaveProjectFile(chosen, prompter_)) {
        project_.ProjectFilePath = chosen;
        view_.NewLastOpened(chosen);
        const QString newName = project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgProjectWord) + oldName + Msg(MsgSavedAs) + newName +
                                    QLatin1Char('"'));
    } else {
        ShowWriteError(prompter_, saved);
    }
}

void ProjectController::ActionCloseExecute() {
    const QString name = ProjectNameOf(project_.ProjectFilePath);
    if (AskSaveChanges() == PromptButton::Cancel)
        return;
    project_.CloseProjectFile();
    status_.SetStatusBarGeneral(quotedTail(MsgProjectWord, name, MsgClosedTail));
    project_.NewApplicationTitle();
    view_.ResetCurrentResultRow();
    clearDisplay();
    view_.FormResize();
}

void ProjectController::ActionDeleteProjectExecute() {
    if (project_.ProjectFilePath.isEmpty())
        return;
    if (boxes::question(prompter_, Msg(MsgDeleteQuestion), PromptIcon::Warning) != PromptButton::Yes)
        return;
    const QString name = ProjectNameOf(project_.ProjectFilePath);
    const QString path = project_.ProjectFilePath;
    if (const ProjectResult deleted = project_.DeleteProjectFile(); !deleted) {
        // Nothing was deleted: the project stays open as it was.
        status_.PrintErrorToStatusBar(deleted.message);
        boxes::error(prompter_, deleted.message);
        return;
    }
    view_.DelLastOpened(path);
    status_.SetStatusBarGeneral(quotedTail(MsgProjectWord, name, MsgDeletedTail));
    project_.NewApplicationTitle();
    view_.ResetCurrentResultRow();
    clearDisplay();
    view_.FormResize();
}

PromptButton ProjectController::AskSaveChanges() {
    const Project::SaveChangesAnswer asked = project_.AskSaveChanges(prompter_);
    ShowWriteFailure(prompter_, asked.failure);
    return asked.answer;
}

bool ProjectController::FormCloseQuery() {
    return AskSaveChanges() != PromptButton::Cancel;
}

bool ProjectController::CreateProjectForRead() {
    // The project needs a real file for a moment: in the projects folder, else in the default one.
    const auto usable = [](const QString& folder) {
        const QFileInfo info(folder);
        return !folder.isEmpty() && info.isDir() && info.isWritable();
    };
    QString folder = LastProjectDir;
    if (!usable(folder)) {
        folder = joinPath(ProgramDir, QStringLiteral("Project/"));
        QDir().mkpath(folder);
        if (!usable(folder)) {
            const QString text = Msg(MsgNoProjectForRead) + QLatin1Char('"') +
                                 QDir::toNativeSeparators(folder) + QLatin1Char('"');
            status_.PrintErrorToStatusBar(text);
            boxes::error(prompter_, text);
            return false;
        }
    }
    const QString path = MakeNewProjectName(folder);
    const ProjectResult created = project_.CreateProjectFile(path, prompter_, clock_);
    ShowCreateFailure(prompter_, created);
    if (created) {
        QFile::remove(path); // the project exists only in the workspace until Save As names it
        view_.ResetCurrentResultRow();
        const QString name = project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgNewProjectCreated) + name + QLatin1Char('"'));
    }
    clearDisplay();
    return bool(created);
}

bool ProjectController::RecoverCrashedProject() {
    if (!project_.WorkspaceDir.isEmpty() || !project_.ProjectFilePath.isEmpty())
        return false;
    const QString base = WorkspaceBaseFolder();
    if (!PreparePrivateBase(base))
        return false;
    // The list is taken once; each workspace is claimed again (lock and state) only when the
    // user has answered, since another copy may have taken it over while the question was open.
    for (const QString& folder : CrashedWorkspaces(base, project_.WorkspaceDir)) {
        WorkspaceState state;
        if (!ReadWorkspaceState(folder, state))
            continue;
        QDateTime when = QFileInfo(joinPath(folder, QLatin1String(kWorkspaceStateName))).lastModified();
        for (const char* name : {kArchiveFileName, kCommentFileName})
            when = std::max(when, QFileInfo(joinPath(folder, QLatin1String(name))).lastModified());
        const QString text = Msg(MsgRecoverQuestion)
                                 .arg(QDir::toNativeSeparators(state.projectPath),
                                      when.toString(QStringLiteral("yyyy.MM.dd hh:mm")));
        const PromptButton answer = boxes::show(prompter_, text, {PromptButton::Yes, PromptButton::No},
                                                PromptIcon::Question, PromptButton::Yes);
        if (answer != PromptButton::Yes) {
            DiscardLeftBehindWorkspace(folder, state); // unless another copy has it now
            continue;
        }
        if (!project_.AdoptWorkspace(folder, &state))
            continue;
        // The archive holds the whole records appended before the end; a torn last one is cut off.
        QFile archive(project_.ArchiveFile);
        if (!archive.exists()) {
            archive.open(QIODevice::WriteOnly);
            archive.close();
        }
        const qint64 whole = archive.size() / kResultRecordSize;
        if (archive.size() != whole * kResultRecordSize)
            archive.resize(whole * kResultRecordSize);
        if (!QFileInfo::exists(project_.CommentStoreFile)) {
            QFile comment(project_.CommentStoreFile);
            comment.open(QIODevice::WriteOnly);
        }
        project_.InvalidateArchiveIndex();
        project_.ResetMergeCounters();
        project_.ProjectHeader = ProjectHeaderFromBytes(state.header.constData());
        project_.ProjectHeader.recordCount = uint32_t(whole);
        project_.ProjectFilePath = state.projectPath;
        view_.ClearUndoRedo();
        view_.ResetCurrentResultRow();
        clearDisplay();
        view_.FillMemoComment();
        view_.FillStringGridOS();
        view_.SelectFirstResult();
        project_.ProjectHeader.modified = 1;
        // Saving over a file another copy wrote after the crash is asked about first.
        project_.SetRecoveredTarget(project_.ProjectFilePath, when);
        const QString name = project_.NewApplicationTitle();
        status_.SetStatusBarGeneral(Msg(MsgRecovered) + name + QLatin1Char('"'));
        view_.FormResize();
        return true;
    }
    return false;
}

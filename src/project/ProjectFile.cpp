#include "project/ProjectFile.h"

#include "project/Project.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectMessages.h"
#include "project/ProjectView.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/MainWindowSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <optional>

namespace boxes = project_boxes;

namespace {

QString commentPathIn(const QString& workspace) {
    return joinPath(workspace, QLatin1String(kCommentFileName));
}
QString archivePathIn(const QString& workspace) {
    return joinPath(workspace, QLatin1String(kArchiveFileName));
}

} // namespace

// The new workspace files have replaced only part of the previous project's files: that project
// can no longer be saved, so it is closed (its file on disk stays as it is).
void Project::closeDamagedPrevious() {
    if (!ProjectFilePath.isEmpty()) {
        ProjectFilePath.clear();
        projectView().ClearUndoRedo();
        NewApplicationTitle();
        projectView().ClearMemos();
        projectView().ClearGrid();
    }
}

void Project::clearRecoveredTarget() {
    recoveredTarget_.clear();
    recoveredCrash_ = QDateTime();
}

// The workspace files of a new project are now in place.
void Project::adoptWorkspaceFiles(const QString& path, const TProjectHeader& header) {
    clearRecoveredTarget();
    InvalidateArchiveIndex();
    projectView().ClearUndoRedo();
    CommentStoreFile = commentPathIn(WorkspaceDir);
    ArchiveFile = archivePathIn(WorkspaceDir);
    ProjectHeader = header;
    ProjectFilePath = path;
}

QString MakeNewProjectName(const QString& folder) {
    QString candidate;
    for (int k = 0; k < 10000; ++k) {
        candidate =
            joinPath(folder, QStringLiteral("NewProject%1").arg(k) + QLatin1String(kProjectExtension));
        if (!QFileInfo::exists(candidate))
            break;
    }
    return candidate;
}

QString MakeNewProjectName() {
    return MakeNewProjectName(LastProjectDir);
}

QString ProjectNameOf(const QString& path) {
    QString name = QFileInfo(path).fileName();
    const qsizetype at = name.indexOf(QLatin1String(kProjectExtension));
    if (at >= 0)
        name.remove(at, qsizetype(std::strlen(kProjectExtension)));
    return name;
}

ProjectResult Project::CreateProjectFile(const QString& path, Prompter& prompter, const Clock& clock) {
    EnsureWorkspace(prompter, clock);
    if (WorkspaceDir.isEmpty())
        return ProjectResult::notWritten(Msg(MsgNoTempFolder), WorkspaceBaseFolder(), QString());
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() != 0 &&
        boxes::show(prompter, Msg(MsgFileExists), {PromptButton::Yes, PromptButton::No}, PromptIcon::Question,
                    PromptButton::No) != PromptButton::Yes)
        return ProjectResult::cancelled();

    const TProjectHeader header = NewProjectHeader();
    ResetMergeCounters();
    if (const FileResult written = WriteFileSafely(path, ProjectHeaderBytes(header)); !written)
        return ProjectResult::notWritten(GetLangMessage(QStringLiteral("ErrWriteFile")), written);
    SafeFile comment(commentPathIn(WorkspaceDir), SafeFile::Durability::WorkspaceOnly);
    SafeFile archive(archivePathIn(WorkspaceDir), SafeFile::Durability::WorkspaceOnly);
    if (!comment.open(QIODevice::WriteOnly) || !archive.open(QIODevice::WriteOnly) || !comment.commit()) {
        const FileResult failed = !comment.result() ? comment.result() : archive.result();
        return ProjectResult::notWritten(Msg(MsgCantCreateTemp), failed);
    }
    if (const FileResult committed = archive.commit(); !committed) {
        closeDamagedPrevious();
        return ProjectResult::notWritten(Msg(MsgCantCreateTemp), committed);
    }
    adoptWorkspaceFiles(path, header);
    return ProjectResult::done();
}

void ShowCreateFailure(Prompter& prompter, const ProjectResult& result) {
    if (result || result.kind == ProjectResult::Kind::Cancelled)
        return;
    if (result.message == Msg(MsgNoTempFolder))
        boxes::plain(prompter, result.message);
    else if (result.message == Msg(MsgCantCreateTemp))
        boxes::notice(prompter, result.message); // the design's box: the message alone
    else
        boxes::error(prompter, result.text()); // the project file: the file and the reason below
}

QString IgnoredBytesText(qint64 ignoredBytes) {
    return Msg(MsgIgnoredBytes).arg(ignoredBytes);
}

bool Project::OpenProjectFile(const QString& path, Prompter& prompter, const Clock& clock,
                              qint64* ignoredBytes) {
    const ProjectResult opened = OpenProject(path, prompter, clock, ignoredBytes);
    if (!opened)
        ShowOpenFailure(prompter, opened);
    return bool(opened);
}

void ShowOpenFailure(Prompter& prompter, const ProjectResult& result) {
    if (result)
        return;
    // The design's boxes: the message alone, with the icon the design gives it.
    if (result.message == Msg(MsgNoTempFolder))
        boxes::plain(prompter, result.message);
    else if (result.message == Msg(MsgProjectDamaged))
        boxes::error(prompter, result.message);
    else
        boxes::notice(prompter, result.message);
}

ProjectResult Project::OpenProject(const QString& path, Prompter& prompter, const Clock& clock,
                                   qint64* ignoredBytes) {
    if (ignoredBytes)
        *ignoredBytes = 0;
    EnsureWorkspace(prompter, clock);
    if (WorkspaceDir.isEmpty())
        return ProjectResult::notWritten(Msg(MsgNoTempFolder), WorkspaceBaseFolder(), QString());
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return ProjectResult::notRead(Msg(MsgCantOpenProject), path, source.errorString());
    const qint64 fileSize = source.size();
    char head[kProjectHeaderSize];
    if (fileSize < kProjectHeaderSize || source.read(head, kProjectHeaderSize) != kProjectHeaderSize)
        return ProjectResult::notRead(Msg(MsgProjectDamaged), path, Msg(MsgProjectCutOff));
    TProjectHeader header = ProjectHeaderFromBytes(head);
    // Claimed block sizes are checked against what the file holds before anything is copied.
    const quint64 remaining = quint64(fileSize - kProjectHeaderSize);
    const quint64 commentBytes = header.commentLength;
    const quint64 archiveBytes = quint64(header.recordCount) * kResultRecordSize;
    if (!LooksLikeProject(header) && !ProjectBlocksFit(header, fileSize))
        return ProjectResult::notRead(Msg(MsgProjectDamaged), path, Msg(MsgNotAProject));

    // A block that could not be copied: the workspace file's reason when it was the one that
    // failed, else the project file's.
    const auto notCopied = [&](const SafeFile& target, quint64 bytes, quint64 left) {
        if (!target.result())
            return ProjectResult::notWritten(Msg(MsgCantCopyProject), target.result());
        if (bytes > left)
            return ProjectResult::notRead(Msg(MsgCantCopyProject), path, Msg(MsgProjectCutOff));
        return ProjectResult::notRead(Msg(MsgCantCopyProject), path, source.errorString());
    };

    // The blocks go to new files beside the workspace files; those are replaced only when both
    // blocks were copied completely.
    SafeFile comment(commentPathIn(WorkspaceDir), SafeFile::Durability::WorkspaceOnly);
    if (!comment.open(QIODevice::WriteOnly))
        return ProjectResult::notWritten(Msg(MsgCantCreateTemp), comment.result());
    if (commentBytes != 0 &&
        (commentBytes > remaining || !CopyFileBytes(&comment, &source, qint64(commentBytes))))
        return notCopied(comment, commentBytes, remaining);
    SafeFile archive(archivePathIn(WorkspaceDir), SafeFile::Durability::WorkspaceOnly);
    if (!archive.open(QIODevice::WriteOnly))
        return ProjectResult::notWritten(Msg(MsgCantCreateTemp), archive.result());
    if (archiveBytes != 0 &&
        (archiveBytes > remaining - commentBytes || !CopyFileBytes(&archive, &source, qint64(archiveBytes))))
        return notCopied(archive, archiveBytes, remaining - commentBytes);
    source.close();
    // Both in place or neither: a failure leaves the project that was open whole.
    if (const FileResult committed = CommitTogether({&comment, &archive}); !committed)
        return ProjectResult::notWritten(Msg(MsgCantCreateTemp), committed);
    adoptWorkspaceFiles(path, header);
    PrimeArchiveIndex();
    if (ignoredBytes)
        *ignoredBytes = qint64(remaining - commentBytes - archiveBytes);
    projectView().FillMemoComment();
    projectView().FillStringGridOS();
    projectView().SelectFirstResult();
    ProjectHeader.modified = 0;
    return ProjectResult::done();
}

bool WriteProjectTo(QIODevice* out, const TProjectHeader& header, const QString& commentFile,
                    const QString& archiveFile) {
    QFile comment(commentFile);
    if (!comment.open(QIODevice::ReadOnly))
        return false;
    QFile archive(archiveFile);
    if (!archive.open(QIODevice::ReadOnly))
        return false;
    TProjectHeader written = header;
    std::memcpy(written.version, "1.00", 4);
    written.commentLength = uint32_t(comment.size());
    written.modified = 0;
    return WriteProjectFileData(out, written, &comment, comment.size(), &archive, archive.size());
}

bool IsReadOnlyProjectFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    constexpr QFileDevice::Permissions anyWriteBit =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !(info.permissions() & anyWriteBit) || !info.isWritable();
}

FileResult Project::SaveProjectFile(const QString& path, Prompter& prompter) {
    // The safe writer would replace a read-only file (the folder allows it): the file's owner
    // made it read-only, so it stays as it is.
    if (IsReadOnlyProjectFile(path))
        return FileResult::failure(path, Msg(MsgReadOnlyReason));
    // The target is replaced only by commit(), after every byte has been written and synced.
    std::optional<SafeFile> file;
    for (;;) {
        file.emplace(path);
        if (file->open(QIODevice::WriteOnly))
            break;
        const QString text = GetLangMessage(QStringLiteral("ErrSaveFile1")) + QLatin1Char('"') + path +
                             QLatin1Char('"') + GetLangMessage(QStringLiteral("ErrSaveFile2")) +
                             QLatin1Char('\n') + file->result().reason;
        if (askRetryCancel(prompter, text, ApplicationTitle) != PromptButton::Retry)
            return file->result();
    }
    SafeFile& out = *file;
    const qint64 commentLength = QFileInfo(CommentStoreFile).size();
    {
        // A read may still be merging (the window closes during it): the header's record count
        // and the archive are taken together, with no append between them.
        const auto hold = HoldArchiveAppends();
        if (!WriteProjectTo(&out, ProjectHeader, CommentStoreFile, ArchiveFile)) {
            FileResult failed = out.result();
            if (failed.ok)
                failed = FileResult::failure(path, Msg(MsgCantReadWorkspace));
            out.cancel();
            return failed;
        }
    }
    const FileResult committed = out.commit();
    if (!committed)
        return committed;
    clearRecoveredTarget();
    std::memcpy(ProjectHeader.version, "1.00", 4);
    ProjectHeader.commentLength = uint32_t(commentLength);
    ProjectHeader.modified = 0;
    projectView().MarkHistoryModified();
    return committed;
}

void ShowWriteFailure(Prompter& prompter, const ProjectResult& result) {
    if (!result.message.isEmpty())
        boxes::error(prompter, result.text());
}

void ShowWriteError(Prompter& prompter, const FileResult& result) {
    QString text = GetLangMessage(QStringLiteral("ErrWriteFile"));
    if (!result.ok)
        text += QLatin1Char('\n') + result.text();
    boxes::error(prompter, text);
}

void Project::SetRecoveredTarget(const QString& path, const QDateTime& crashed) {
    recoveredTarget_ = path;
    recoveredCrash_ = crashed;
}

bool Project::ConfirmRecoveredTarget(const QString& path, Prompter& prompter) {
    if (recoveredTarget_.isEmpty() || path != recoveredTarget_)
        return true;
    const QFileInfo file(path);
    if (!file.exists() || file.lastModified() <= recoveredCrash_)
        return true;
    const QString text = Msg(MsgRecoveredTargetChanged)
                             .arg(QDir::toNativeSeparators(path),
                                  file.lastModified().toString(QStringLiteral("yyyy.MM.dd hh:mm")));
    if (boxes::show(prompter, text, {PromptButton::Yes, PromptButton::No}, PromptIcon::Warning,
                    PromptButton::No) != PromptButton::Yes)
        return false;
    clearRecoveredTarget();
    return true;
}

Project::SaveChangesAnswer Project::AskSaveChanges(Prompter& prompter) {
    if (ProjectFilePath.isEmpty() || ProjectHeader.modified == 0)
        return {PromptButton::No, {}};
    projectView().FlushPendingComments();
    const PromptButton answer = boxes::question(prompter, Msg(MsgDataChanged));
    if (answer == PromptButton::Yes) {
        if (const QString reason = projectView().CommentWriteError(); !reason.isEmpty()) {
            // Comments typed by the user are not in the comment file: a save would drop them.
            return {PromptButton::Cancel,
                    ProjectResult::notWritten(GetLangMessage(QStringLiteral("ErrWriteFile")),
                                              CommentStoreFile, reason)};
        }
        if (!ConfirmRecoveredTarget(ProjectFilePath, prompter))
            return {PromptButton::Cancel, {}}; // the file stays as the other copy saved it; the project open
        if (const FileResult saved = SaveProjectFile(ProjectFilePath, prompter); !saved) {
            // The changes are not on disk: the command that asked must not go on and drop them.
            return {PromptButton::Cancel,
                    ProjectResult::notWritten(GetLangMessage(QStringLiteral("ErrWriteFile")), saved)};
        }
    }
    return {answer, {}};
}

QString Project::CommentsNotWrittenText() const {
    return GetLangMessage(QStringLiteral("ErrWriteFile")) + QLatin1Char('\n') +
           QDir::toNativeSeparators(CommentStoreFile) + QStringLiteral(": ") +
           projectView().CommentWriteError();
}

void Project::CloseProjectFile() {
    clearRecoveredTarget();
    ProjectFilePath.clear();
    projectView().ClearUndoRedo();
}

ProjectResult Project::DeleteProjectFile() {
    // A project made by a read lives only in the workspace until it is named: no file to remove.
    if (!ProjectFilePath.isEmpty()) {
        if (const FileResult removed = RemoveFile(ProjectFilePath); !removed)
            return ProjectResult::notWritten(
                Msg(MsgProjectNotDeleted).arg(QDir::toNativeSeparators(removed.path), removed.reason),
                removed);
    }
    clearRecoveredTarget();
    ClearWorkspaceFiles();
    InvalidateArchiveIndex();
    ProjectFilePath.clear();
    return ProjectResult::done();
}

bool Project::RaiseModifiedFlag() {
    if (ProjectHeader.modified == 1)
        return false;
    ProjectHeader.modified = 1;
    return true;
}

void Project::MarkModified() {
    if (RaiseModifiedFlag())
        NewApplicationTitle();
}

QString Project::NewApplicationTitle() {
    const QString title = GetLangMessage(QStringLiteral("Title"));
    const QString name = ProjectNameOf(ProjectFilePath);
    QString caption = title;
    if (!name.isEmpty()) {
        caption += QStringLiteral(" - ") + name;
        if (ProjectHeader.modified == 1)
            caption += QStringLiteral(" *");
    }
    ApplicationTitle = caption;
    projectView().SetWindowCaption(caption);
    // Every change of the project's name or state renews the title: the state file follows it.
    WriteWorkspaceState({ProjectFilePath, ProjectHeader.modified == 1, ProjectHeaderBytes(ProjectHeader)});
    return name;
}

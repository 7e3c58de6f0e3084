#include "project/UndoHistory.h"

#include "project/Project.h"

#include "core/SafeFile.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/StatusSink.h"
#include "lang/LangFiles.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFile.h"
#include "project/ProjectMessages.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct CaptionPairs {
    MsgPair undoStatus, redoStatus, undoHint, redoHint;
};

constexpr CaptionPairs kReadCaptions{{"Чтение из прибора отменено", "Reading from the device revoked"},
                                     {"Чтение из прибора восстановлено", "Reading from the device restored"},
                                     {"Отмена чтения из прибора", "Undo reading from the device"},
                                     {"Восстановление чтения из прибора", "Redo read from the device"}};
constexpr CaptionPairs kSortCaptions{{"Сортировка отменена", "Sorting canceled"},
                                     {"Сортировка восстановлена", "Sorting restored"},
                                     {"Отмена сортировки", "Cancel sorting"},
                                     {"Восстановление сортировки", "Restore sorting"}};
constexpr CaptionPairs kDeleteCaptions{{"Удаление строк отменено", "Delete rows canceled"},
                                       {"Удаление строк восстановлено", "Delete lines restored"},
                                       {"Отмена удаления строк", "Undo deleting rows"},
                                       {"Восстановление удаления строк", "Redo delete rows"}};
constexpr CaptionPairs kMergeCaptions{
    {"Объединение с проектом отменено", "Merging with a project undone"},
    {"Объединение с проектом восстановлено", "Merging with a project restored"},
    {"Отмена объединения с проектом", "Undo merging with a project"},
    {"Восстановление объединения с проектом", "Redo merging with a project"}};

// A new version of a workspace file, written completely beside the old one and put in its place
// by a rename. Workspace files do not outlive the run, so unlike a project file they are not
// forced to the disk (which would cost more than the whole step). Dropped unless committed.
class StagedFile {
public:
    explicit StagedFile(const QString& target) : file_(target, SafeFile::Durability::WorkspaceOnly) {}

    bool write(const QByteArray& bytes) {
        return (file_.open(QIODevice::WriteOnly) && file_.write(bytes) == bytes.size()) || failed();
    }
    bool write(const Snapshot& snapshot) {
        return (file_.open(QIODevice::WriteOnly) && WriteSnapshotTo(&file_, snapshot) && file_.result()) ||
               failed();
    }
    // Replaces the target in one step (the old file stays when this fails).
    bool commit() { return bool(file_.commit()); }
    // Why the last step failed.
    QString error() const {
        return file_.result().ok ? QStringLiteral("unknown error") : file_.result().reason;
    }

private:
    bool failed() {
        file_.cancel();
        return false;
    }

    SafeFile file_;
};

QString seriesFile(const QString& workspace, const char* series, int index) {
    return joinPath(workspace,
                    QLatin1String(series) + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')));
}

// Failed renames and deletions are ignored: a missing step only shortens the history.
void shiftUp(const QString& workspace, const char* series, int from) {
    QFile::remove(seriesFile(workspace, series, UndoHistory::kMaxSteps));
    for (int i = UndoHistory::kMaxSteps - 1; i >= from; --i)
        QFile::rename(seriesFile(workspace, series, i), seriesFile(workspace, series, i + 1));
}

void shiftDown(const QString& workspace, const char* series) {
    for (int i = 2; i <= UndoHistory::kMaxSteps; ++i)
        QFile::rename(seriesFile(workspace, series, i), seriesFile(workspace, series, i - 1));
}

// The whole file, or an empty array for a file that does not exist. False when it exists but
// cannot be read completely.
bool readWhole(const QString& path, QByteArray& out) {
    QFile file(path);
    if (!file.exists()) {
        out.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    out = file.readAll();
    return out.size() == size;
}

// Replaces the comment file and the archive. Both new files are written completely beside the
// old ones before either is put in place; should the second replacement fail, the first file
// gets its old bytes back.
bool replaceWorkspaceFiles(const Project& project_, const QByteArray& comment, const QByteArray& archive) {
    if (project_.CommentStoreFile.isEmpty() || project_.ArchiveFile.isEmpty())
        return false;
    QByteArray oldComment;
    if (!readWhole(project_.CommentStoreFile, oldComment))
        return false;
    StagedFile newComment(project_.CommentStoreFile);
    StagedFile newArchive(project_.ArchiveFile);
    if (!newComment.write(comment) || !newArchive.write(archive) || !newComment.commit())
        return false;
    if (newArchive.commit())
        return true;
    StagedFile back(project_.CommentStoreFile);
    if (back.write(oldComment))
        back.commit();
    return false;
}

// Marks a step (or a push) as running for its whole length: the status text it shows processes
// events, and a step started there would work on files this one has not renamed yet.
class StepRunning {
public:
    explicit StepRunning(bool& flag) : flag_(flag), taken_(!flag) { flag_ = true; }
    ~StepRunning() {
        if (taken_)
            flag_ = false;
    }
    StepRunning(const StepRunning&) = delete;
    StepRunning& operator=(const StepRunning&) = delete;
    explicit operator bool() const { return taken_; }

private:
    bool& flag_;
    bool taken_;
};
} // namespace

UndoCaptions UndoCaptionsFor(UndoOperation operation) {
    const CaptionPairs& pairs = operation == UndoOperation::Read    ? kReadCaptions
                                : operation == UndoOperation::Sort  ? kSortCaptions
                                : operation == UndoOperation::Merge ? kMergeCaptions
                                                                    : kDeleteCaptions;
    return {Msg(pairs.undoStatus), Msg(pairs.redoStatus), Msg(pairs.undoHint), Msg(pairs.redoHint)};
}

UndoHistory::UndoHistory(Project& project, UndoView& view, StatusSink& status)
    : project_(project), view_(view), status_(status) {}

void ShowUndoFailure(Prompter& prompter, const ProjectResult& result) {
    if (!result.message.isEmpty())
        project_boxes::error(prompter, result.text());
}

QString UndoHistory::UndoFile(int index) const {
    return seriesFile(project_.WorkspaceDir, "Undo", index);
}

QString UndoHistory::RedoFile(int index) const {
    return seriesFile(project_.WorkspaceDir, "Redo", index);
}

bool UndoHistory::WriteSnapshot(const QString& path, const UndoCaptions& captions, QString* error) const {
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (project_.WorkspaceDir.isEmpty() || project_.ArchiveFile.isEmpty())
        return failed(QStringLiteral("no workspace"));
    Snapshot snapshot;
    snapshot.header = project_.ProjectHeader;
    if (!readWhole(project_.CommentStoreFile, snapshot.comment) ||
        !readWhole(project_.ArchiveFile, snapshot.archive))
        return failed(QStringLiteral("the project's files cannot be read"));
    snapshot.selection = view_.CurrentSelection();
    snapshot.resultsPage = view_.ResultsPageShown();
    snapshot.captions = captions;
    StagedFile out(path);
    if (out.write(snapshot) && out.commit())
        return true;
    return failed(out.error());
}

ProjectResult UndoHistory::PushUndoStep(const UndoCaptions& captions) {
    const StepRunning running(running_);
    if (!running || project_.WorkspaceDir.isEmpty())
        return ProjectResult::cancelled();
    view_.FlushPendingComments();
    for (int i = 0; i <= kMaxSteps; ++i)
        QFile::remove(RedoFile(i));
    shiftUp(project_.WorkspaceDir, "Undo", 1);
    QString reason;
    const bool kept = WriteSnapshot(UndoFile(1), captions, &reason);
    view_.SetRedoEnabled(false);
    if (kept) {
        view_.SetUndoEnabled(true);
        return ProjectResult::done();
    }
    // The operation goes on without a way back: no step is offered, and the older ones, which
    // would now skip this operation, are dropped.
    for (int i = 1; i <= kMaxSteps; ++i)
        QFile::remove(UndoFile(i));
    view_.SetUndoEnabled(false);
    return ProjectResult::notWritten(Msg(MsgUndoStepNotKept), UndoFile(1), reason);
}

// The design's box: the message alone.
ProjectResult UndoHistory::refused() {
    return ProjectResult::notWritten(
        Msg(MsgCantCreateTemp) + QStringLiteral("\n\n") + Msg(MsgRecommendSaveAs), QString(), QString());
}

bool UndoHistory::restore(const Snapshot& snapshot) {
    if (!replaceWorkspaceFiles(project_, snapshot.comment, snapshot.archive))
        return false;
    project_.ProjectHeader = snapshot.header; // the modified flag travels with the state
    project_.InvalidateArchiveIndex();
    return true;
}

ProjectResult UndoHistory::keepStateOnShow() {
    UndoCaptions captions;
    if (QFile::exists(RedoFile(0)))
        ReadSnapshotCaptions(RedoFile(0), captions);
    QString reason;
    if (WriteSnapshot(RedoFile(0), captions, &reason))
        return ProjectResult::done();
    // Without it a later redo would bring back an older state and lose the newest one.
    return ProjectResult::notWritten(Msg(MsgStateOnShowNotKept), RedoFile(0), reason);
}

void UndoHistory::rebuildDisplay() {
    view_.FillMemoComment();
    view_.ClearGrid();
    view_.FillStringGridOS();
}

ProjectResult UndoHistory::UndoStep() {
    const StepRunning running(running_);
    if (!running)
        return ProjectResult::cancelled();
    if (project_.WorkspaceDir.isEmpty() || !QFile::exists(UndoFile(1))) {
        view_.SetUndoEnabled(false);
        return ProjectResult::cancelled();
    }
    view_.FlushPendingComments();
    // The state to bring back is checked as a whole before anything is written or moved.
    Snapshot snapshot;
    if (ReadSnapshotFile(UndoFile(1), snapshot) != SnapshotStatus::Ok)
        return refused();
    if (ProjectResult kept = keepStateOnShow(); !kept)
        return kept;
    if (!restore(snapshot))
        return refused();
    // The snapshots are renamed before anything is shown, so that the files always describe the
    // state the workspace holds.
    shiftUp(project_.WorkspaceDir, "Redo", 0);
    QFile::rename(UndoFile(1), RedoFile(0));
    shiftDown(project_.WorkspaceDir, "Undo");
    view_.SetUndoEnabled(QFile::exists(UndoFile(1)));
    view_.SetRedoEnabled(true);

    rebuildDisplay();
    view_.ApplySelection(snapshot.selection, snapshot.resultsPage);
    if (!snapshot.captions.undoStatus.isEmpty())
        status_.SetStatusBarGeneral(snapshot.captions.undoStatus);
    return ProjectResult::done();
}

ProjectResult UndoHistory::RedoStep() {
    const StepRunning running(running_);
    if (!running)
        return ProjectResult::cancelled();
    if (project_.WorkspaceDir.isEmpty() || !QFile::exists(RedoFile(1))) {
        view_.SetRedoEnabled(false);
        return ProjectResult::cancelled();
    }
    view_.FlushPendingComments();
    // The state to bring back is checked as a whole before anything is written or moved.
    Snapshot snapshot;
    if (ReadSnapshotFile(RedoFile(1), snapshot) != SnapshotStatus::Ok)
        return refused();
    // Redo00, the state on show, becomes Undo01: its captions are those of the operation that
    // is repeated.
    UndoCaptions repeated;
    ReadSnapshotCaptions(RedoFile(0), repeated);
    if (ProjectResult kept = keepStateOnShow(); !kept)
        return kept;
    if (!restore(snapshot))
        return refused();

    shiftUp(project_.WorkspaceDir, "Undo", 1);
    QFile::rename(RedoFile(0), UndoFile(1));
    QFile::rename(RedoFile(1), RedoFile(0));
    shiftDown(project_.WorkspaceDir, "Redo");

    view_.ApplySelection(snapshot.selection, snapshot.resultsPage);
    view_.SetRedoEnabled(QFile::exists(RedoFile(1)));
    view_.SetUndoEnabled(true);

    rebuildDisplay();
    view_.StringGridOSSelectCell(1, 1);
    if (!repeated.redoStatus.isEmpty())
        status_.SetStatusBarGeneral(repeated.redoStatus);
    return ProjectResult::done();
}

QString UndoHistory::UndoHintText() const {
    UndoCaptions captions;
    if (!project_.WorkspaceDir.isEmpty() &&
        ReadSnapshotCaptions(UndoFile(1), captions) == SnapshotStatus::Ok && !captions.undoHint.isEmpty())
        return captions.undoHint;
    return GetLangMessage(QStringLiteral("Undo"));
}

QString UndoHistory::RedoHintText() const {
    UndoCaptions captions;
    if (!project_.WorkspaceDir.isEmpty() &&
        ReadSnapshotCaptions(RedoFile(0), captions) == SnapshotStatus::Ok && !captions.redoHint.isEmpty())
        return captions.redoHint;
    return GetLangMessage(QStringLiteral("Redo"));
}

void UndoHistory::ClearUndoRedo() {
    if (!project_.WorkspaceDir.isEmpty()) {
        for (int i = 0; i <= kMaxSteps; ++i) {
            if (i > 0)
                QFile::remove(UndoFile(i));
            QFile::remove(RedoFile(i));
        }
    }
    view_.SetUndoEnabled(false);
    view_.SetRedoEnabled(false);
}

void UndoHistory::MarkHistoryModified() {
    if (project_.WorkspaceDir.isEmpty())
        return;
    for (int i = 1; i <= kMaxSteps; ++i) {
        SetSnapshotModifiedFlag(UndoFile(i), true);
        SetSnapshotModifiedFlag(RedoFile(i), true);
    }
    SetSnapshotModifiedFlag(RedoFile(0), false);
}

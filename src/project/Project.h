#pragma once
// The open project as an object: its file, header and workspace (the folder with its lock,
// "TmpComment.arch", "TmpArch.arch" and the undo and redo snapshots), the archive's record index
// and append lock, the counters of the last merge, the recovered-target note, the undo history
// and the modified flag. The program's window owns one, every command of the command-line tool makes its own,
// tests make as many as they need: two projects in one process never share a file or a flag.
// The members keep the design's names (ProjectFilePath, ProjectHeader, WorkspaceDir, ...).
//
// Thread contract (stated here once):
// - Everything belongs to the thread that made the project (the main thread of the program).
// - The one exception is a read from the instrument: the exchange thread calls MergeDeviceRecord
//   (and through it AppendIfNew and RaiseModifiedFlag) while the main thread waits for the read
//   to end. Each append holds the append lock; the main thread takes it through
//   HoldArchiveAppends around anything that must see the archive and ProjectHeader.recordCount
//   together (a save during a read). The record index has a lock of its own.
// - ReadCount, AddedCount, MatchCount and MergeStoreError are written by the merging thread and
//   read by the main thread after the read has ended.
// - The modified flag goes to 1 through RaiseModifiedFlag (any thread) and is announced on the
//   main thread through NewApplicationTitle, which renews the view's caption and the workspace
//   state file: that is the flag's change notification.
//
// A project releases its workspace when it is destroyed (RemoveWorkspace).
#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/SafeFile.h"
#include "model/ResultRecord.h"
#include "project/ProjectHeader.h"
#include "project/ProjectResult.h"
#include "project/ProjectView.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class QLockFile;
class StatusSink;
class UndoHistory;
class UndoView;

class Project {
public:
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Full path of the project file; empty when no project is open.
    QString ProjectFilePath;
    // Version, comment length, record count, modified flag.
    TProjectHeader ProjectHeader = NewProjectHeader();
    // The workspace folder without a trailing separator; empty while there is none.
    QString WorkspaceDir;
    // WorkspaceDir + "/TmpComment.arch" and WorkspaceDir + "/TmpArch.arch"; set when a project is
    // created or opened.
    QString CommentStoreFile;
    QString ArchiveFile;
    // Counters of one merge: valid records offered (and valid records loaded into the grid),
    // records appended, valid records already present.
    uint32_t ReadCount = 0;
    uint32_t AddedCount = 0;
    uint32_t MatchCount = 0;

    // ---- The window that shows the project (ProjectView) ----
    // The installed view, or one that does nothing.
    ProjectView& projectView() const;
    // Installs the view (nullptr: none). The project controller installs its view while it lives.
    void SetProjectView(ProjectView* view);

    // ---- Undo and redo ----
    // The project's undo history, made by whoever shows the project (the history rebuilds that
    // view after a step); a second call gives the same history.
    UndoHistory& MakeUndoHistory(UndoView& view, StatusSink& status);
    // Null until it is made.
    UndoHistory* undoHistory() const { return undo_.get(); }

    // ---- The project file ----
    // Makes an empty project at path with new workspace files. The prompter is asked only the real
    // questions: whether an existing file is to be replaced, and the workspace folder's
    // Retry/Cancel. A declined replacement is a cancelled result (no message); every other
    // failure carries the design's message, the file and the reason (ShowCreateFailure shows it).
    // On failure the project that was open stays as it was (unless the workspace could take only
    // part of the new files: then it is closed, its file on disk untouched).
    ProjectResult CreateProjectFile(const QString& path, Prompter& prompter,
                                    const Clock& clock = SystemClock::instance());
    // Opens the project file at path into the workspace. `ignoredBytes` (when given) receives the
    // number of bytes after the declared content, which the project does not hold and the next
    // save drops (0 for an intact file). On failure the result carries the design's message, the
    // file and the reason, and the project that was open stays as it was (unless the workspace
    // could take only part of the new files: then it is closed, its file on disk untouched). The
    // prompter is asked only the workspace folder's Retry/Cancel question.
    ProjectResult OpenProject(const QString& path, Prompter& prompter,
                              const Clock& clock = SystemClock::instance(), qint64* ignoredBytes = nullptr);
    // OpenProject, then the design's box of a failure (ShowOpenFailure).
    bool OpenProjectFile(const QString& path, Prompter& prompter,
                         const Clock& clock = SystemClock::instance(), qint64* ignoredBytes = nullptr);
    // Packs the workspace files into the project file at path. Success when the file was written
    // completely and synced; on failure (with the system's reason) the file at path is exactly as it
    // was before.
    FileResult SaveProjectFile(const QString& path, Prompter& prompter);
    // After a crash recovery: the project file the recovered work is saved to, and the time of the
    // crash. Until the first save, a save to that file asks first when the file was changed after the
    // crash (another copy saved it): ConfirmRecoveredTarget gives false when the user declines. Any
    // completed save, and creating, opening, closing or deleting a project, end it.
    void SetRecoveredTarget(const QString& path, const QDateTime& crashed);
    bool ConfirmRecoveredTarget(const QString& path, Prompter& prompter);
    // No when nothing is open or nothing changed; otherwise asks MsgDataChanged (Yes saves). A save
    // that cannot be made (comments not written, the file not written) gives Cancel, so the
    // project stays open and modified, with the failure ("ErrWriteFile", the file and the reason)
    // for the caller to show (ShowWriteFailure).
    struct SaveChangesAnswer {
        PromptButton answer = PromptButton::No;
        ProjectResult failure;
    };
    SaveChangesAnswer AskSaveChanges(Prompter& prompter);
    // "Write error" and, on a second line, the comment file and why comments are not written in it
    // (ProjectView::CommentWriteError).
    QString CommentsNotWrittenText() const;
    void CloseProjectFile();
    // Removes the project file, then the workspace files, and closes the project. When the file
    // exists and cannot be removed, nothing changes: the result names the file and says why.
    ProjectResult DeleteProjectFile();
    // Sets the modified flag once and renews the window title. Main thread.
    void MarkModified();
    // Sets the modified flag; true when it was 0 (the title then needs renewing). Any thread.
    bool RaiseModifiedFlag();
    // Sets the caption and ApplicationTitle from "Title", the project name and " *" when modified.
    // Returns the project name (empty when no project is open).
    QString NewApplicationTitle();

    // ---- The result archive ----
    // Also forgets the store failure of the previous merge.
    void ResetMergeCounters();
    // Why the last merge could not store a record in the archive (the archive cannot be opened, or
    // the disk is full); empty while every record was stored or matched. A read must stop at the
    // first failure: the records stored before it stay, and Read = Added + Matched holds throughout.
    QString MergeStoreError() const;
    // A sink for merges on the main thread: the row goes to projectView(), the title is renewed
    // with NewApplicationTitle.
    ArchiveMergeSink& DirectMergeSink();
    // Drops a record that is not valid (number 0 or 0xFFFF, bad CRC) without counting it; else
    // AppendIfNew. False when the record could not be stored (MergeStoreError says why).
    bool MergeDeviceRecord(const ResultRecord& record, ArchiveMergeSink& sink);
    // A record equal in all 56 bytes to a stored one counts as read and matched; any other is
    // appended (read and added) and shown. An archive that cannot be opened or written, or a short
    // write (rolled back to whole records), counts nothing and returns false with MergeStoreError set.
    bool AppendIfNew(const ResultRecord& record, ArchiveMergeSink& sink);
    // The same rule for many records at once (a merge of another project): the index is checked
    // record by record and every new record goes to the archive in one write, in the given order.
    // A record met twice counts as matched the second time. When that write fails the archive is
    // cut back to its old length, nothing of this call is counted, and the result is false with
    // MergeStoreError set.
    bool MergeRecords(const QList<ResultRecord>& records, ArchiveMergeSink& sink);
    // Holds back every append to the archive (and its record count) while it lives. The merge takes
    // it only around its file work, never around a hand-over to the main thread, so holding it on
    // the main thread cannot dead-lock.
    std::unique_lock<std::mutex> HoldArchiveAppends();
    // Forgets the in-memory index of the archive's records. Whoever replaces the archive other than
    // through this object's archive routines (undo and redo) calls it; the merge also notices a
    // changed size or time.
    void InvalidateArchiveIndex();
    // Builds that index now from ArchiveFile, so that the first read merged into a large project
    // does not pay for it record by record.
    void PrimeArchiveIndex();
    // Removes records first..last (1-based, first <= last <= record count) and lowers the record
    // count. File problems ask Retry/Cancel through the prompter.
    int DeleteArchiveRows(const QString& path, int first, int last, Prompter& prompter);
    // Removes the records at the given places (0-based, in any order, each below the record count)
    // and lowers the record count by their number. Every other record, a damaged one included,
    // stays, in its order. ArchiveReadFailed (nothing changed) for an empty list or a place the
    // archive does not hold.
    int DeleteArchiveRecords(const QString& path, const QList<int>& places, Prompter& prompter);
    // Rewrites the archive as records indices[0], ..., indices[n-1] (0-based); n must be the record
    // count and the indices a permutation. n = 0 leaves an empty archive.
    int ReorderArchive(const QString& path, const QList<int>& indices, int n, Prompter& prompter);
    // What a rewrite that did not complete (any code but ArchiveRewriteDone) left, for the status
    // bar: `cancelled` when the user cancelled a retry and the archive is unchanged, `notDone` for
    // the other codes, and the file that holds the archive's new version when the old one was
    // removed but the new one could not take its name.
    QString ArchiveRewriteFailureText(int result, const QString& notDone, const QString& cancelled) const;
    // The key of archive record `index` (0-based); empty when path is not ArchiveFile or the
    // record cannot be read.
    QString ResultCommentKey(const QString& path, int index) const;

    // ---- Comments ----
    // The stored comment of archive record `index` (0-based), decoded; empty when there is none or
    // the record cannot be read.
    QString ReadResultComment(int index) const;
    // The stored project comment, decoded.
    QString ReadProjectComment() const;

    // ---- The workspace ----
    // Makes sure the workspace exists. Afterwards WorkspaceDir is set unless the user cancelled the
    // Retry/Cancel box of a folder that cannot be created, or all 1000 names are taken; the caller
    // then reports MsgNoTempFolder. Old workspaces are cleaned up first (seven-day rule).
    void EnsureWorkspace(Prompter& prompter, const Clock& clock);
    // Deletes every file of the workspace (the folder and its lock stay).
    void ClearWorkspaceFiles();
    // Empties and removes the workspace; WorkspaceDir becomes empty.
    void RemoveWorkspace();
    // True for a file of a workspace this project has released with RemoveWorkspace (until it
    // claims a workspace again). An exchange still running at shut-down must not append to a
    // folder of that name, which another copy of the program may already have claimed.
    bool WorkspaceFileReleased(const QString& path) const;
    // Writes (or, with no project, removes) the state file of the workspace.
    void WriteWorkspaceState(const WorkspaceState& state);
    // Takes a left-behind workspace as this project's own (it must not have one yet): locks it,
    // removes its undo and redo snapshots and sets WorkspaceDir, ArchiveFile and CommentStoreFile.
    // False when it cannot be locked (another copy took it meanwhile) or, given `shown`, its state
    // file no longer says what the user was shown.
    bool AdoptWorkspace(const QString& folder, const WorkspaceState* shown = nullptr);

private:
    struct ArchiveIndex;
    class DirectSink;

    void clearRecoveredTarget();
    void adoptWorkspaceFiles(const QString& path, const TProjectHeader& header);
    void closeDamagedPrevious();
    bool storeFailed(const QString& reason);
    void setReleasedFolder(const QString& folder);

    ProjectView* view_ = nullptr;
    std::unique_ptr<QLockFile> workspaceLock_;
    mutable std::mutex releasedMutex_;
    QString releasedFolder_; // guarded by releasedMutex_
    std::mutex appendMutex_;
    std::unique_ptr<ArchiveIndex> index_;
    std::unique_ptr<DirectSink> directSink_;
    std::unique_ptr<UndoHistory> undo_;
    QString storeError_; // the merge's thread, then the main thread after the read
    QString recoveredTarget_;
    QDateTime recoveredCrash_;
};

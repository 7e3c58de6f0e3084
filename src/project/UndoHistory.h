#pragma once
// Undo and redo of the bulk operations (reading from the instrument, sorting, deleting rows,
// merging other projects):
// before each of them the whole project is copied into a snapshot file in the workspace, so
// that the user can step back up to ten operations and forward again.
//
// Files: Undo01 (newest) .. Undo10 (oldest) and Redo00 .. Redo10 in WorkspaceDir. Redo00, when
// it exists, is the state on show; Redo01 is the state that Redo brings back, Redo02 the one
// after it. A snapshot carries the captions of the operation performed from its state.
//
// Restoring checks the whole snapshot first and writes the comment file and the archive beside
// the old ones, putting them in place only when both are complete: a damaged snapshot or a
// failed write gives the failure to show (ShowUndoFailure) and leaves the project on screen and
// in the workspace as it was. Main thread only.
#include "project/ProjectResult.h"
#include "project/UndoSnapshot.h"

#include <QString>

class Project;
class Prompter;
class StatusSink;

enum class UndoOperation { Read, Sort, Delete, Merge };

// The four captions of an operation in the current language (LanguageIndex).
UndoCaptions UndoCaptionsFor(UndoOperation operation);

// What the history needs of the main window.
class UndoView {
public:
    virtual ~UndoView() = default;
    // The selection of StringGridOS and whether TabSheetOS (the results page) is on show.
    virtual SnapshotSelection CurrentSelection() const = 0;
    virtual bool ResultsPageShown() const = 0;
    // Puts a restored selection on StringGridOS and shows TabSheetOS (true) or TabSheetComment.
    virtual void ApplySelection(const SnapshotSelection& selection, bool resultsPage) = 0;
    virtual void SetUndoEnabled(bool enabled) = 0; // ActionUndo
    virtual void SetRedoEnabled(bool enabled) = 0; // ActionRedo
    // Runs the comment timer's handler now when it is running, so that typing not yet written
    // goes into the state a snapshot is taken of (and never into a restored one).
    virtual void FlushPendingComments() = 0;
    // Rebuilding the display after a restore.
    virtual void FillMemoComment() = 0;
    virtual void ClearGrid() = 0;
    virtual void FillStringGridOS() = 0;
    virtual void StringGridOSSelectCell(int column, int row) = 0;
};

class UndoHistory {
public:
    UndoHistory(Project& project, UndoView& view, StatusSink& status);
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    static constexpr int kMaxSteps = 10;
    // WorkspaceDir + "/Undo" + two digits, WorkspaceDir + "/Redo" + two digits.
    QString UndoFile(int index) const;
    QString RedoFile(int index) const;

    // Before a bulk operation changes anything: empties the redo side and takes a snapshot of
    // the state on show as Undo01 (the oldest step beyond ten is dropped). Undo enabled, Redo
    // disabled. When the snapshot cannot be written the operation still goes on, but it cannot
    // be undone: the result says why (MsgUndoStepNotKept, the file, the reason), no step is
    // offered (Undo disabled) and the older steps, which would skip this operation, are dropped.
    ProjectResult PushUndoStep(const UndoCaptions& captions);
    ProjectResult PushUndoStep(UndoOperation operation) { return PushUndoStep(UndoCaptionsFor(operation)); }

    // One step back / forward. Success when a snapshot was restored (ProjectHeader, comment file
    // and archive replaced, display rebuilt); the caller then renews the title
    // (NewApplicationTitle). With no step to take, or asked for while another step or a push is
    // under way (from the events its status text processes), it is cancelled: nothing changed.
    // The state on show is written to Redo00 first; when that fails the step fails with the
    // reason and nothing changes, since the way back to that state would be lost. A damaged
    // snapshot or files that cannot be put in place fail with MsgCantCreateTemp.
    ProjectResult UndoStep();
    ProjectResult RedoStep();

    // Hints of ActionUndo / ActionRedo: caption 3 of Undo01 / caption 4 of Redo00, else the
    // language message "Undo" / "Redo".
    QString UndoHintText() const;
    QString RedoHintText() const;

    // Deletes every snapshot; both actions disabled. After creating, opening or closing a project.
    void ClearUndoRedo();
    // After a save: every snapshot but Redo00 says "modified", Redo00 (the saved state on show)
    // says "not modified".
    void MarkHistoryModified();

    // Writes the state on show (ProjectHeader, comment file, archive, selection, page) to path,
    // replacing an old file only when the new one is complete. False when it was not written;
    // `error` (when given) then says why.
    bool WriteSnapshot(const QString& path, const UndoCaptions& captions, QString* error = nullptr) const;

private:
    // Puts the snapshot's comment file and archive in place and takes its header; false when the
    // files could not be written.
    bool restore(const Snapshot& snapshot);
    // Writes the state on show to Redo00, keeping the captions Redo00 has. Written afresh on every
    // step, so that comments written since it was taken are not lost by a later redo or undo.
    ProjectResult keepStateOnShow();
    static ProjectResult refused();
    void rebuildDisplay();

    Project& project_;
    UndoView& view_;
    StatusSink& status_;
    bool running_ = false; // a step or a push is under way (a second one is refused)
};

// The error box of a failed push or step (none for a success or a cancelled step).
void ShowUndoFailure(Prompter& prompter, const ProjectResult& result);

#pragma once
// What project storage needs of the main window and of the parts that sit around it: the window
// caption, the results grid, the two comment memos, the recent-projects list, undo and redo.
// Every call is made on the main thread. Each method does nothing by default, so a part that
// does not exist yet simply has no effect.
#include "model/ResultRecord.h"

#include <QString>

class ProjectView {
public:
    virtual ~ProjectView() = default;

    // Main window.
    virtual void SetWindowCaption(const QString& caption) { (void)caption; }
    virtual void FormResize() {}
    // Empties MemoComment and MemoCommentOS. Must not count as typing (no comment is written
    // and the project is not marked modified).
    virtual void ClearMemos() {}

    // Results grid.
    virtual void StringGridOSAddLine(const ResultRecord& record) { (void)record; }
    // A row for a record appended to the archive at archiveIndex (0-based).
    virtual void StringGridOSAddArchiveLine(const ResultRecord& record, int archiveIndex) {
        (void)archiveIndex;
        StringGridOSAddLine(record);
    }
    virtual void FillStringGridOS() {}
    // How many damaged records (checksum broken) the last FillStringGridOS left out of the grid.
    virtual int HiddenDamagedRecords() const { return 0; }
    virtual void ClearGrid() {}

    // Comments.
    virtual void FillMemoComment() {}
    // Runs the comment timer's handler now when the timer is running.
    virtual void FlushPendingComments() {}
    // Why comments typed by the user are still not in the comment file (a write failed); empty
    // when every comment is written. A save must not go on without them.
    virtual QString CommentWriteError() const { return {}; }
    // StringGridOSSelectCell for column 1, row 1, as if the user had picked the first result.
    virtual void SelectFirstResult() {}
    // CurrentResultRow = 0.
    virtual void ResetCurrentResultRow() {}

    // Recent projects list.
    virtual void NewLastOpened(const QString& path) { (void)path; }
    virtual void DelLastOpened(const QString& path) { (void)path; }

    // Undo and redo.
    virtual void ClearUndoRedo() {}
    virtual void MarkHistoryModified() {}
};

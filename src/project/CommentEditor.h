#pragma once
// Editing of the project comment (MemoComment) and of the selected result's comment
// (MemoCommentOS). Typing does not write at once: the first change after a write starts the
// 5-second write timer, further typing does not restart it, and when it fires the changed
// comments go to the comment file. Saving, closing, sorting and changing the selected row run the
// pending write first (FlushPendingComments).
//
// The editor owns the flags (ProjectCommentChanged, ResultCommentChanged, CommentLoading,
// CurrentResultRow); the window owns the memos and the timer and reaches them through
// CommentView and CommentTimer, so tests drive the editor with a timer of their own.
#include <QString>

class CommentTimer {
public:
    virtual ~CommentTimer() = default;
    virtual bool isActive() const = 0;
    // Starts a single countdown of `milliseconds`; TimerWriteCommentTimer runs when it ends.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
};

class CommentView {
public:
    virtual ~CommentView() = default;
    virtual QString projectCommentText() const = 0;
    virtual QString resultCommentText() const = 0;
    // Puts a text into a memo; the editor has CommentLoading set meanwhile, so the change
    // handler ignores it.
    virtual void showProjectComment(const QString& text) = 0;
    virtual void showResultComment(const QString& text) = 0;
    // The result-comment memo takes typing only while a result row is current.
    virtual void setResultCommentEditable(bool editable) = 0;
};

inline constexpr int kCommentWriteDelayMs = 5000;

class CommentEditor {
public:
    enum class Memo { Project, Result };

    CommentEditor(CommentView& view, CommentTimer& timer);

    // MemoCommentChange: typing in one of the memos.
    void MemoCommentChange(Memo memo);
    // The timer's handler: writes the changed comments to the comment file.
    void TimerWriteCommentTimer();
    // Runs the pending write now when the timer is running.
    void FlushPendingComments();

    // StringGridOSSelectCell: row r of the results grid became the selected one. Writes the
    // pending comments of the previous row first, then shows the comment of row r. Nothing
    // happens for the current row or while no project is open.
    void StringGridOSSelectCell(int row);
    // Shows the comment of the result now in grid row `row` (after a sort or a deletion changed
    // which result stands there, or a read brought the first result); CurrentResultRow stays.
    void ReloadResultComment(int row);
    // FillMemoComment: the stored project comment into MemoComment. Loading is not typing: the
    // project is not marked modified and nothing is written back.
    void FillMemoComment();
    // CurrentResultRow = 0 (no row); the result memo stops taking typing.
    void ResetCurrentResultRow();

    int CurrentResultRow() const { return currentResultRow_; }
    bool CommentLoading() const { return loading_; }
    bool ProjectCommentChanged() const { return projectChanged_; }
    bool ResultCommentChanged() const { return resultChanged_; }
    // False when the last write could not be made (the flags stay set for the next one).
    bool lastWriteFailed() const { return lastWriteFailed_; }

private:
    void loadResult(int row);

    CommentView& view_;
    CommentTimer& timer_;
    bool projectChanged_ = false;
    bool resultChanged_ = false;
    bool loading_ = false;
    bool lastWriteFailed_ = false;
    int currentResultRow_ = 0;
};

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
//
// The result memo edits the comment of one result: the one loaded into it, whose key the editor
// keeps. Typing is written under that key even when the row has since come to show another
// result (a sort), so a comment never lands on a result it was not typed for. A write that
// fails keeps every text it should have written in memory (a row change then does not lose the
// typing: coming back shows it), tells the window once, and is tried again by the timer, by
// saving and by closing; until it succeeds, CommentWriteError() names the reason, and saving
// must refuse, because the project file would lack those comments.
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class CommentFile;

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

class Project;

class CommentEditor {
public:
    enum class Memo { Project, Result };

    CommentEditor(Project& project, CommentView& view, CommentTimer& timer);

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
    // CurrentResultRow = 0 (no row); the result memo stops taking typing. Texts kept from a
    // failed write belong to the project that is being left and are dropped.
    void ResetCurrentResultRow();

    int CurrentResultRow() const { return currentResultRow_; }
    bool CommentLoading() const { return loading_; }
    // A change not yet in the comment file (typed, or kept after a failed write).
    bool ProjectCommentChanged() const { return projectChanged_ || pendingProject_.has_value(); }
    bool ResultCommentChanged() const { return resultChanged_ || !pendingResults_.isEmpty(); }
    // True when the last write could not be made.
    bool lastWriteFailed() const { return !writeError_.isEmpty(); }
    // The reason of the failed write while comments it should have written are still only in
    // memory; empty otherwise.
    QString CommentWriteError() const { return writeError_; }

    // Where the result of a grid row stands in the archive (default: row - 1). The window gives
    // the grid's own index, since damaged records have no row.
    void setRowArchiveIndex(std::function<int(int row)> archiveIndexOfRow);
    // Told once when a write fails (not again while later tries fail as well), with the reason.
    void setWriteFailureHandler(std::function<void(const QString& reason)> handler);
    // Writes the comment file (tests put a failing writer here); default WriteCommentFile.
    using Writer = std::function<bool(const QString& path, const CommentFile& file, QString* error)>;
    void setWriter(Writer writer);

private:
    void loadResult(int row);
    QString keyOfRow(int row) const;

    Project& project_;
    CommentView& view_;
    CommentTimer& timer_;
    bool projectChanged_ = false;
    bool resultChanged_ = false;
    bool loading_ = false;
    int currentResultRow_ = 0;
    QString currentKey_; // the key of the result the result memo shows
    // Texts a failed write could not store: the project comment, result comments by key.
    std::optional<QString> pendingProject_;
    QHash<QString, QString> pendingResults_;
    QString writeError_;
    std::function<int(int)> archiveIndexOfRow_;
    std::function<void(const QString&)> writeFailed_;
    Writer writer_;
};

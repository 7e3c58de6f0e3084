#include "project/CommentEditor.h"

#include "project/CommentStore.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

CommentEditor::CommentEditor(CommentView& view, CommentTimer& timer) : view_(view), timer_(timer) {}

void CommentEditor::MemoCommentChange(Memo memo) {
    if (loading_)
        return;
    if (memo == Memo::Project)
        projectChanged_ = true;
    else
        resultChanged_ = true;
    if (!timer_.isActive())
        timer_.start(kCommentWriteDelayMs);
    MarkModified();
}

void CommentEditor::TimerWriteCommentTimer() {
    timer_.stop();
    if (CommentStoreFile.isEmpty())
        return; // no workspace files yet: the flags stay for the next write
    if (!projectChanged_ && !resultChanged_)
        return;
    CommentFile file = ReadCommentFile(CommentStoreFile);
    if (projectChanged_)
        file.setProjectComment(view_.projectCommentText());
    if (resultChanged_)
        file.setResultComment(ResultCommentKey(ArchiveFile, currentResultRow_ - 1),
                              view_.resultCommentText());
    lastWriteFailed_ = !WriteCommentFile(CommentStoreFile, file);
    if (lastWriteFailed_) {
        timer_.start(kCommentWriteDelayMs); // tried again later, and by saving and closing
        return;
    }
    projectChanged_ = false;
    resultChanged_ = false;
}

void CommentEditor::FlushPendingComments() {
    if (timer_.isActive())
        TimerWriteCommentTimer();
}

// Shows the stored comment of the result in grid row `row`; the memo takes typing only when that
// row holds a result whose comment can be stored.
void CommentEditor::loadResult(int row) {
    const QString key = row > 0 ? ResultCommentKey(ArchiveFile, row - 1) : QString();
    view_.setResultCommentEditable(!key.isEmpty());
    loading_ = true;
    view_.showResultComment(key.isEmpty() ? QString() : ReadCommentFile(CommentStoreFile).resultComment(key));
    loading_ = false;
}

void CommentEditor::StringGridOSSelectCell(int row) {
    if (row == currentResultRow_ || ProjectFilePath.isEmpty())
        return;
    FlushPendingComments();
    currentResultRow_ = row;
    loadResult(row);
}

void CommentEditor::ReloadResultComment(int row) {
    loadResult(row);
}

void CommentEditor::FillMemoComment() {
    loading_ = true;
    view_.showProjectComment(ReadProjectComment());
    loading_ = false;
}

void CommentEditor::ResetCurrentResultRow() {
    currentResultRow_ = 0;
    view_.setResultCommentEditable(false);
}

// The main window's comment memos: the project comment (MemoComment), the comment of the
// selected result (MemoCommentOS) under the grid, and the write timer. The editing rules are
// the CommentEditor's; this file connects them to the widgets.
#include "app/CommentMemos.h"
#include "app/FormMain.h"

#include "core/Paths.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectMessages.h"
#include "project/Workspace.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTableView>

void TForm1::buildComments() {
    commentMemos_ = std::make_unique<CommentMemos>(MemoComment, MemoCommentOS, TimerWriteComment);
    comments_ = std::make_unique<CommentEditor>(openProject_, *commentMemos_, *commentMemos_);
    // Rows and archive records differ where the archive holds damaged records.
    comments_->setRowArchiveIndex([this](int row) { return grid_.ArchiveIndex(row); });
    comments_->setWriteFailureHandler([this](const QString& reason) {
        const QString text = Msg(MsgCommentWriteFailed) + QLatin1Char('\n') +
                             QDir::toNativeSeparators(openProject_.CommentStoreFile) + QStringLiteral(": ") +
                             reason;
        SetStatusBarGeneral(text);
        project_boxes::error(prompter_, text);
    });
    MemoCommentOS->setReadOnly(true); // until a result is selected
    connect(MemoComment, &QPlainTextEdit::textChanged, this, [this] { MemoCommentChange(MemoComment); });
    connect(MemoCommentOS, &QPlainTextEdit::textChanged, this, [this] { MemoCommentChange(MemoCommentOS); });
    // A row the user picks (mouse or keyboard); rows the program selects report themselves.
    connect(StringGridOSView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncingSelection_ && current.isValid())
                    StringGridOSSelectCell(current.column(), current.row() + 1);
            });
}

void TForm1::MemoCommentChange(QObject* sender) {
    if (sender == MemoComment)
        comments_->MemoCommentChange(CommentEditor::Memo::Project);
    else if (sender == MemoCommentOS)
        comments_->MemoCommentChange(CommentEditor::Memo::Result);
}

void TForm1::TimerWriteCommentTimer() {
    comments_->TimerWriteCommentTimer();
}

void TForm1::FlushPendingComments() {
    comments_->FlushPendingComments();
}

QString TForm1::CommentWriteError() const {
    return comments_ ? comments_->CommentWriteError() : QString();
}

void TForm1::StringGridOSSelectCell(int, int row) {
    comments_->StringGridOSSelectCell(row);
}

void TForm1::FillMemoComment() {
    comments_->FillMemoComment();
}

void TForm1::ResetCurrentResultRow() {
    comments_->ResetCurrentResultRow();
}

// As if the user had picked the first result.
void TForm1::SelectFirstResult() {
    grid_.SetSelection(GridRect{0, 1, grid_.ColCount() - 1, 1});
    StringGridOSSelectCell(1, 1);
}

void TForm1::showCommentOfCurrentRow() {
    const int row = grid_.Row();
    if (row == comments_->CurrentResultRow())
        comments_->ReloadResultComment(row);
    else
        comments_->StringGridOSSelectCell(row);
}

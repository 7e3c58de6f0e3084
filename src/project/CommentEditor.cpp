#include "project/CommentEditor.h"

#include "project/CommentStore.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

CommentEditor::CommentEditor(Project& project, CommentView& view, CommentTimer& timer)
    : project_(project), view_(view), timer_(timer), archiveIndexOfRow_([](int row) { return row - 1; }),
      writer_([](const QString& path, const CommentFile& file, QString* error) {
          return WriteCommentFile(path, file, error);
      }) {}

void CommentEditor::setRowArchiveIndex(std::function<int(int)> archiveIndexOfRow) {
    archiveIndexOfRow_ = std::move(archiveIndexOfRow);
}

void CommentEditor::setWriteFailureHandler(std::function<void(const QString&)> handler) {
    writeFailed_ = std::move(handler);
}

void CommentEditor::setWriter(Writer writer) {
    writer_ = std::move(writer);
}

QString CommentEditor::keyOfRow(int row) const {
    return row > 0 ? project_.ResultCommentKey(project_.ArchiveFile, archiveIndexOfRow_(row)) : QString();
}

void CommentEditor::MemoCommentChange(Memo memo) {
    if (loading_)
        return;
    if (memo == Memo::Project)
        projectChanged_ = true;
    else
        resultChanged_ = true;
    if (!timer_.isActive())
        timer_.start(kCommentWriteDelayMs);
    project_.MarkModified();
}

void CommentEditor::TimerWriteCommentTimer() {
    timer_.stop();
    if (project_.CommentStoreFile.isEmpty())
        return; // no workspace files yet: the flags stay for the next write
    // What is typed now joins what an earlier write could not store.
    if (projectChanged_) {
        pendingProject_ = view_.projectCommentText();
        projectChanged_ = false;
    }
    if (resultChanged_) {
        if (!currentKey_.isEmpty()) // no result loaded: the typing has no result to go to
            pendingResults_.insert(currentKey_, view_.resultCommentText());
        resultChanged_ = false;
    }
    if (!pendingProject_ && pendingResults_.isEmpty())
        return;
    CommentFile file = ReadCommentFile(project_.CommentStoreFile);
    if (pendingProject_)
        file.setProjectComment(*pendingProject_);
    for (auto it = pendingResults_.cbegin(); it != pendingResults_.cend(); ++it)
        file.setResultComment(it.key(), it.value());
    QString reason;
    if (!writer_(project_.CommentStoreFile, file, &reason)) {
        if (reason.isEmpty())
            reason = QStringLiteral("unknown error");
        const bool told = !writeError_.isEmpty();
        writeError_ = reason;
        timer_.start(kCommentWriteDelayMs); // tried again later, and by saving and closing
        if (!told && writeFailed_)
            writeFailed_(reason);
        return;
    }
    pendingProject_.reset();
    pendingResults_.clear();
    writeError_.clear();
}

void CommentEditor::FlushPendingComments() {
    if (timer_.isActive())
        TimerWriteCommentTimer();
}

// Shows the comment of the result in grid row `row` (a text a failed write kept, else the stored
// one); the memo takes typing only when that row holds a result whose comment can be stored.
void CommentEditor::loadResult(int row) {
    const QString key = keyOfRow(row);
    currentKey_ = key;
    view_.setResultCommentEditable(!key.isEmpty());
    QString text;
    if (!key.isEmpty()) {
        const auto kept = pendingResults_.constFind(key);
        text = kept != pendingResults_.cend() ? *kept
                                              : ReadCommentFile(project_.CommentStoreFile).resultComment(key);
    }
    loading_ = true;
    view_.showResultComment(text);
    loading_ = false;
}

void CommentEditor::StringGridOSSelectCell(int row) {
    if (row == currentResultRow_ || project_.ProjectFilePath.isEmpty())
        return;
    FlushPendingComments();
    currentResultRow_ = row;
    loadResult(row);
}

void CommentEditor::ReloadResultComment(int row) {
    FlushPendingComments(); // typing goes to the result it was typed for
    loadResult(row);
}

void CommentEditor::FillMemoComment() {
    loading_ = true;
    view_.showProjectComment(project_.ReadProjectComment());
    loading_ = false;
}

void CommentEditor::ResetCurrentResultRow() {
    currentResultRow_ = 0;
    currentKey_.clear();
    pendingProject_.reset();
    pendingResults_.clear();
    writeError_.clear();
    view_.setResultCommentEditable(false);
}

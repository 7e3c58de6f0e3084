/*
 * Adapts the main window's widgets to the comment editor's two interfaces: the texts are read and
 * written as plain text, editability of the result memo maps to its read-only flag inverted, and
 * the timer's state and start and stop go straight to the QTimer. The memos and timer are
 * borrowed, not owned. start sets the interval before starting, so a running timer restarts with
 * the new interval.
 */
#pragma once
// The main window's two comment memos and its comment write timer as the comment editor sees them.
#include "project/CommentEditor.h"

#include <QPlainTextEdit>
#include <QTimer>

class CommentMemos : public CommentView, public CommentTimer {
public:
    CommentMemos(QPlainTextEdit* project, QPlainTextEdit* result, QTimer* timer)
        : project_(project), result_(result), timer_(timer) {}

    QString projectCommentText() const override { return project_->toPlainText(); }
    QString resultCommentText() const override { return result_->toPlainText(); }
    void showProjectComment(const QString& text) override { project_->setPlainText(text); }
    void showResultComment(const QString& text) override { result_->setPlainText(text); }
    void setResultCommentEditable(bool editable) override { result_->setReadOnly(!editable); }

    bool isActive() const override { return timer_->isActive(); }
    void start(int milliseconds) override {
        timer_->setInterval(milliseconds);
        timer_->start();
    }
    void stop() override { timer_->stop(); }

private:
    QPlainTextEdit* project_;
    QPlainTextEdit* result_;
    QTimer* timer_;
};

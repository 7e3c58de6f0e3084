#pragma once
// A Prompter that gives scripted answers in order and records every question asked.
// A question without a scripted answer fails the test and is answered with Cancel / "" / -1.
#include "core/Prompter.h"

#include <QStringList>
#include <deque>

class ScriptedPrompter : public Prompter {
public:
    struct Asked {
        enum Kind { MessageBox, OpenFile, SaveFile, Language, ReadSummary } kind;
        QString text;    // message text or dialog title
        QString caption; // caption of a message box
        QList<PromptButton> buttons;
        PromptButton defaultButton = PromptButton::None;
        FileDialogRequest file;
        int summary[3] = {0, 0, 0};
        PromptIcon icon = PromptIcon::None; // of a message box
    };

    ScriptedPrompter& answer(PromptButton b) {
        answers_.push_back({Answer::Button, b, {}, 0});
        return *this;
    }
    ScriptedPrompter& answerFile(const QString& path) {
        answers_.push_back({Answer::File, PromptButton::None, path, 0});
        return *this;
    }
    ScriptedPrompter& answerLanguage(int index) {
        answers_.push_back({Answer::Language, PromptButton::None, {}, index});
        return *this;
    }

    PromptButton messageBox(const MessageBoxRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    int chooseLanguage() override;
    void showReadSummary(int readCount, int addedCount, int matchCount) override;

    const QList<Asked>& asked() const { return asked_; }
    QStringList messageTexts() const;
    bool allAnswersUsed() const { return answers_.empty(); }

private:
    struct Answer {
        enum Kind { Button, File, Language } kind;
        PromptButton button;
        QString file;
        int language;
    };
    bool takeAnswer(Answer::Kind kind, Answer& out);
    std::deque<Answer> answers_;
    QList<Asked> asked_;
};

#pragma once
// A Prompter that gives scripted answers in order and records every question asked.
// A question without a scripted answer fails the test and is answered with Cancel / "" / -1.
#include "core/Prompter.h"

#include <QStringList>
#include <deque>

class ScriptedPrompter : public Prompter {
public:
    struct Asked {
        enum Kind { MessageBox, OpenFile, SaveFile, Language, ReadSummary, Color } kind;
        QString text;    // message text or dialog title
        QString caption; // caption of a message box
        QList<PromptButton> buttons;
        PromptButton defaultButton = PromptButton::None;
        FileDialogRequest file;
        int summary[3] = {0, 0, 0};
        PromptIcon icon = PromptIcon::None; // of a message box
        uint32_t color = 0;                  // the colour a colour dialog started at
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
    // A colour dialog confirmed with `color` (0x00BBGGRR), or cancelled (-1).
    ScriptedPrompter& answerColor(int64_t color) {
        answers_.push_back({Answer::Color, PromptButton::None, {}, 0, color});
        return *this;
    }

    PromptButton messageBox(const MessageBoxRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    int chooseLanguage() override;
    void showReadSummary(int readCount, int addedCount, int matchCount) override;
    bool chooseColor(uint32_t& color) override;

    const QList<Asked>& asked() const { return asked_; }
    QStringList messageTexts() const;
    bool allAnswersUsed() const { return answers_.empty(); }

private:
    struct Answer {
        enum Kind { Button, File, Language, Color } kind;
        PromptButton button;
        QString file;
        int language;
        int64_t color = -1;
    };
    bool takeAnswer(Answer::Kind kind, Answer& out);
    std::deque<Answer> answers_;
    QList<Asked> asked_;
};

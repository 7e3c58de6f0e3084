#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

PromptButton ScriptedPrompter::messageBox(const MessageBoxRequest& request) {
    Asked a{Asked::MessageBox, request.text, request.caption, request.buttons, request.defaultButton, {}, {}};
    asked_.append(a);
    if (answers_.empty() || !std::holds_alternative<PromptButton>(answers_.front())) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return PromptButton::Cancel;
    }
    const PromptButton b = std::get<PromptButton>(answers_.front());
    answers_.pop_front();
    return b;
}

static QString takeFile(std::deque<std::variant<PromptButton, QString, int>>& answers, const char* what) {
    if (answers.empty() || !std::holds_alternative<QString>(answers.front())) {
        ADD_FAILURE() << "unexpected " << what << " dialog";
        return {};
    }
    QString s = std::get<QString>(answers.front());
    answers.pop_front();
    return s;
}

QString ScriptedPrompter::openFileName(const FileDialogRequest& request) {
    Asked a{Asked::OpenFile, request.title, {}, {}, PromptButton::None, request, {}};
    asked_.append(a);
    return takeFile(answers_, "open-file");
}

QString ScriptedPrompter::saveFileName(const FileDialogRequest& request) {
    Asked a{Asked::SaveFile, request.title, {}, {}, PromptButton::None, request, {}};
    asked_.append(a);
    return takeFile(answers_, "save-file");
}

int ScriptedPrompter::chooseLanguage() {
    asked_.append(Asked{Asked::Language, {}, {}, {}, PromptButton::None, {}, {}});
    if (answers_.empty() || !std::holds_alternative<int>(answers_.front())) {
        ADD_FAILURE() << "unexpected language dialog";
        return -1;
    }
    const int i = std::get<int>(answers_.front());
    answers_.pop_front();
    return i;
}

void ScriptedPrompter::showReadSummary(int readCount, int addedCount, int matchCount) {
    Asked a{Asked::ReadSummary, {}, {}, {}, PromptButton::None, {}, {readCount, addedCount, matchCount}};
    asked_.append(a);
}

QStringList ScriptedPrompter::messageTexts() const {
    QStringList out;
    for (const Asked& a : asked_)
        if (a.kind == Asked::MessageBox)
            out << a.text;
    return out;
}

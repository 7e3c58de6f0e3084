/*
 * Answers dialogs from a queue of scripted answers and records every request in asked_, so a test
 * can check what was asked and in what order. Each dialog takes the next answer only when its kind
 * matches. Otherwise the test is marked failed and a neutral value comes back.
 */
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

PromptButton ScriptedPrompter::messageBox(const MessageBoxRequest& request) {
    Asked a{Asked::MessageBox, request.text, request.caption, request.buttons, request.defaultButton, {}, {}};
    a.icon = request.icon;
    asked_.append(a);
    Answer answer;
    if (!takeAnswer(Answer::Button, answer)) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return PromptButton::Cancel;
    }
    return answer.button;
}

bool ScriptedPrompter::takeAnswer(Answer::Kind kind, Answer& out) {
    // A wrong kind at the front stays in the queue, so one unexpected dialog does not shift the
    // answers meant for later ones.
    if (answers_.empty() || answers_.front().kind != kind)
        return false;
    out = answers_.front();
    answers_.pop_front();
    return true;
}

QString ScriptedPrompter::openFileName(const FileDialogRequest& request) {
    Asked a{Asked::OpenFile, request.title, {}, {}, PromptButton::None, request, {}};
    asked_.append(a);
    Answer answer;
    if (!takeAnswer(Answer::File, answer)) {
        ADD_FAILURE() << "unexpected open-file dialog";
        return {};
    }
    return answer.file;
}

QString ScriptedPrompter::saveFileName(const FileDialogRequest& request) {
    Asked a{Asked::SaveFile, request.title, {}, {}, PromptButton::None, request, {}};
    asked_.append(a);
    Answer answer;
    if (!takeAnswer(Answer::File, answer)) {
        ADD_FAILURE() << "unexpected save-file dialog";
        return {};
    }
    return answer.file;
}

int ScriptedPrompter::chooseLanguage() {
    asked_.append(Asked{Asked::Language, {}, {}, {}, PromptButton::None, {}, {}});
    Answer answer;
    if (!takeAnswer(Answer::Language, answer)) {
        ADD_FAILURE() << "unexpected language dialog";
        return -1;
    }
    return answer.language;
}

void ScriptedPrompter::showReadSummary(int readCount, int addedCount, int matchCount) {
    // The read summary only records its three counts and consumes no answer.
    Asked a{Asked::ReadSummary, {}, {}, {}, PromptButton::None, {}, {readCount, addedCount, matchCount}};
    asked_.append(a);
}

bool ScriptedPrompter::chooseColor(uint32_t& color) {
    Asked a{Asked::Color, {}, {}, {}, PromptButton::None, {}, {}};
    a.color = color;
    asked_.append(a);
    Answer answer;
    if (!takeAnswer(Answer::Color, answer)) {
        ADD_FAILURE() << "unexpected colour dialog";
        return false;
    }
    // A negative scripted colour stands for a cancelled dialog: color stays as it was and false is
    // returned.
    if (answer.color < 0)
        return false;
    color = uint32_t(answer.color);
    return true;
}

QStringList ScriptedPrompter::messageTexts() const {
    QStringList out;
    // Keeps only message-box texts, in the order they were asked.
    for (const Asked& a : asked_)
        if (a.kind == Asked::MessageBox)
            out << a.text;
    return out;
}

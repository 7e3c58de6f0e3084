#pragma once
// What a command of talvosb7-cli gives project storage where the program has its windows.
#include "tools/cli/CliCommand.h"

#include "core/Prompter.h"
#include "project/ResultArchive.h"

namespace cli {

// Nobody to ask: every box is written to standard error and answered No, else Cancel.
class NonInteractivePrompter final : public Prompter {
public:
    PromptButton messageBox(const MessageBoxRequest& request) override {
        writeErr(QStringLiteral("talvosb7-cli: ") + request.text + QLatin1Char('\n'));
        for (PromptButton b : {PromptButton::No, PromptButton::Cancel})
            if (request.buttons.contains(b))
                return b;
        return request.buttons.isEmpty() ? PromptButton::None : request.buttons.first();
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return -1; }
    void showReadSummary(int, int, int) override {}
};

// No grid and no window title here.
class NoDisplay final : public ArchiveMergeSink {
public:
    void recordAdded(const ResultRecord&) override {}
    void projectModified() override {}
};

} // namespace cli

#pragma once
// The Prompter of the running program: real message boxes, file dialogs, the first-run language
// dialog and the read-summary dialog (TfrmInfo), all modal over the main window.
#include "core/Prompter.h"

class QWidget;

class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    PromptButton messageBox(const MessageBoxRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;
    QStringList openFileNames(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    int chooseLanguage() override;
    void showReadSummary(int readCount, int addedCount, int matchCount) override;
    bool chooseColor(uint32_t& color) override;

private:
    QStringList fileDialog(const FileDialogRequest& request, bool save, bool many = false);
    QWidget* owner_;
};

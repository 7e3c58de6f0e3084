#pragma once
// Every question the program asks the user goes through a Prompter: the main window answers
// with real dialogs, tests with scripted answers. The core never shows a dialog itself.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class PromptButton { None, Ok, Cancel, Yes, No, Retry, Abort, Ignore };
enum class PromptIcon { None, Question, Information, Warning, Error };

struct MessageBoxRequest {
    QString text;
    QString caption; // the application title
    QList<PromptButton> buttons;
    PromptIcon icon = PromptIcon::None;
    PromptButton defaultButton = PromptButton::None;
};

struct FileDialogRequest {
    QString title;
    QString directory;     // folder the dialog starts in
    QString fileName;      // proposed file name
    QStringList filters;   // e.g. "Project (*.talvoprj)"
    QString defaultSuffix; // without the dot
    int filterIndex = 0;
    // Save dialogs: the dialog itself asks before an existing file is chosen (off where the
    // command asks its own question).
    bool confirmOverwrite = true;
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal message box; returns the button pressed (None when the box was closed otherwise).
    virtual PromptButton messageBox(const MessageBoxRequest& request) = 0;
    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    // The open dialog choosing any number of existing files; empty when cancelled. Without a
    // dialog of its own: the one-file dialog.
    virtual QStringList openFileNames(const FileDialogRequest& request) {
        const QString chosen = openFileName(request);
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    }
    // The first-run language dialog: 0 Russian, 1 English, -1 closed without a choice.
    virtual int chooseLanguage() = 0;
    // The read-summary dialog after a read of the instrument.
    virtual void showReadSummary(int readCount, int addedCount, int matchCount) = 0;
    // The colour dialog, starting at `color` (0x00BBGGRR): true with the chosen colour in `color`
    // when confirmed, false with `color` unchanged when cancelled. Without a dialog: cancelled.
    virtual bool chooseColor(uint32_t& color) {
        (void)color;
        return false;
    }
};

// Convenience: the Retry/Cancel question box used for file problems (Cancel is the default).
PromptButton askRetryCancel(Prompter& prompter, const QString& text, const QString& caption);

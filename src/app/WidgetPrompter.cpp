/*
 * Implements the Prompter with modal Qt dialogs over owner_. Button and icon values are mapped
 * both ways through switch tables. messageBox builds the button set, the default and the escape
 * button, runs the box, and maps the answer back, with anything unknown giving None. The three
 * file-name methods share fileDialog, which differs only in accept mode and file mode and gives an
 * empty list when cancelled. The single-name methods turn that into the first name or an empty
 * string. Colour, language and read-summary calls pass to the colour dialog and the program's own
 * dialogs.
 */
#include "app/WidgetPrompter.h"

#include "app/LanguageDialog.h"
#include "core/Paths.h"
#include "app/InfoDialog.h"
#include "screen/ScreenImage.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::StandardButton toStandard(PromptButton b) {
    switch (b) {
    case PromptButton::Ok:
        return QMessageBox::Ok;
    case PromptButton::Cancel:
        return QMessageBox::Cancel;
    case PromptButton::Yes:
        return QMessageBox::Yes;
    case PromptButton::No:
        return QMessageBox::No;
    case PromptButton::Retry:
        return QMessageBox::Retry;
    case PromptButton::Abort:
        return QMessageBox::Abort;
    case PromptButton::Ignore:
        return QMessageBox::Ignore;
    case PromptButton::None:
        break;
    }
    // None maps to NoButton, which adds nothing when OR-ed into a set of buttons.
    return QMessageBox::NoButton;
}

PromptButton fromStandard(int b) {
    switch (b) {
    case QMessageBox::Ok:
        return PromptButton::Ok;
    case QMessageBox::Cancel:
        return PromptButton::Cancel;
    case QMessageBox::Yes:
        return PromptButton::Yes;
    case QMessageBox::No:
        return PromptButton::No;
    case QMessageBox::Retry:
        return PromptButton::Retry;
    case QMessageBox::Abort:
        return PromptButton::Abort;
    case QMessageBox::Ignore:
        return PromptButton::Ignore;
    default:
        // Any other result, including NoButton, is None.
        return PromptButton::None;
    }
}

QMessageBox::Icon toIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

PromptButton WidgetPrompter::messageBox(const MessageBoxRequest& request) {
    QMessageBox box(owner_);
    // An empty caption falls back to the application's title.
    box.setWindowTitle(request.caption.isEmpty() ? ApplicationTitle : request.caption);
    box.setTextFormat(Qt::PlainText); // file names and texts from files, never markup
    box.setText(request.text);
    box.setIcon(toIcon(request.icon));
    // Application-modal, so no other window takes input while the box is open.
    box.setWindowModality(Qt::ApplicationModal);
    QList<PromptButton> buttons = request.buttons;
    if (buttons.isEmpty())
        buttons = {PromptButton::Ok};
    QMessageBox::StandardButtons standard;
    for (PromptButton b : buttons)
        standard |= toStandard(b);
    box.setStandardButtons(standard);
    if (request.defaultButton != PromptButton::None)
        box.setDefaultButton(toStandard(request.defaultButton));
    // Escape and the frame's close button give Cancel when there is one, else nothing was chosen.
    if (buttons.contains(PromptButton::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(toStandard(buttons.first()));
    const int result = box.exec();
    return fromStandard(result);
}

QStringList WidgetPrompter::fileDialog(const FileDialogRequest& request, bool save, bool many) {
    QFileDialog dialog(owner_, request.title.isEmpty() ? ApplicationTitle : request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name; opening needs existing files, several only when many is set.
    dialog.setFileMode(save   ? QFileDialog::AnyFile
                       : many ? QFileDialog::ExistingFiles
                              : QFileDialog::ExistingFile);
    // A directory that does not exist is not set, and the dialog keeps its own start directory.
    if (!request.directory.isEmpty() && QDir(request.directory).exists())
        dialog.setDirectory(request.directory);
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        // An out-of-range filterIndex is ignored.
        if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
            dialog.selectNameFilter(request.filters.at(request.filterIndex));
    }
    if (save && !request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // A name containing '*' is not selected in advance.
    if (!request.fileName.isEmpty() && !request.fileName.contains(QLatin1Char('*')))
        dialog.selectFile(request.fileName);
    // Cancel gives an empty list, which the single-name callers turn into an empty string.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString WidgetPrompter::openFileName(const FileDialogRequest& request) {
    const QStringList files = fileDialog(request, false);
    return files.isEmpty() ? QString() : files.first();
}

QStringList WidgetPrompter::openFileNames(const FileDialogRequest& request) {
    return fileDialog(request, false, true);
}

QString WidgetPrompter::saveFileName(const FileDialogRequest& request) {
    const QStringList files = fileDialog(request, true);
    return files.isEmpty() ? QString() : files.first();
}

int WidgetPrompter::chooseLanguage() {
    return TfrmLanguage::ask(owner_);
}

void WidgetPrompter::showReadSummary(int readCount, int addedCount, int matchCount) {
    // Negative counts become 0 before the unsigned conversion, so -1 does not turn into a huge
    // count.
    TfrmInfo::ShowReadSummary(owner_, unsigned(qMax(0, readCount)), unsigned(qMax(0, addedCount)),
                              unsigned(qMax(0, matchCount)));
}

bool WidgetPrompter::chooseColor(uint32_t& color) {
    // The stored value is converted with ColorRefToArgb for the dialog and back with
    // ArgbToColorRef. A cancelled dialog gives an invalid colour, so color is left unchanged and
    // false is returned.
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ColorRefToArgb(color)), owner_);
    if (!chosen.isValid())
        return false;
    color = ArgbToColorRef(chosen.rgb());
    return true;
}

// The main window's lab archive commands: File > Publish to lab archive, the lab archive window
// (menu and tool bar) and Parameters > Lab archive... (the database's address).
#include "app/FormMain.h"
#include "app/ImageList.h"
#include "app/LabArchiveAccess.h"
#include "app/LabArchiveWindow.h"
#include "app/LabSettingsDialog.h"
#include "app/LabTexts.h"

#include "core/ControlText.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/ProjectFile.h"
#include "settings/SettingsIni.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

namespace {

// Builds a message box with the application title as its caption and returns the button the user
// pressed.
PromptButton labBox(Prompter& prompter, const QString& text, QList<PromptButton> buttons, PromptIcon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = ApplicationTitle;
    request.buttons = std::move(buttons);
    request.icon = icon;
    return prompter.messageBox(request);
}

} // namespace

// Both actions get the lab archive icon only where set here; each triggered signal runs the
// matching Execute method.
void TForm1::buildLabActions() {
    ActionLabPublish = newAction("ActionLabPublish", "LabPublish", -1, true);
    ActionLabArchive = newAction("ActionLabArchive", "LabArchive", -1, true);
    ActionLabArchive->setIcon(LabArchiveIcon());
    connect(ActionLabPublish, &QAction::triggered, this, [this] { ActionLabPublishExecute(); });
    connect(ActionLabArchive, &QAction::triggered, this, [this] { ActionLabArchiveExecute(); });
}

// Publish and the archive window after Print Report, above the separator of Exit; the address
// at the end of the Parameters menu.
void TForm1::buildLabItems(QMenu* file, QMenu* param, QAction* beforeExit) {
    // The separator goes in first, so the finished order is separator, Publish, Archive, then the
    // Exit item.
    file->insertSeparator(beforeExit);
    for (QAction* item : {newItem(file, "itmLabPublish", ActionLabPublish),
                          newItem(file, "itmLabArchive", ActionLabArchive)}) {
        // Taking the item out of wherever newItem placed it lets insertAction put it just before
        // beforeExit, keeping Publish ahead of Archive.
        file->removeAction(item);
        file->insertAction(beforeExit, item);
    }
    param->addSeparator();
    itmLabSettings =
        newPlainItem(param, "itmLabSettings", builtInLangText(QStringLiteral("LabSettings"), 0), -1, false);
    itmLabSettings->setIcon(LabArchiveIcon());
    connect(itmLabSettings, &QAction::triggered, this, [this] { itmLabSettingsClick(); });
}

void TForm1::buildLabButton(int left) {
    SpeedButtonLabArchive =
        newSpeedButton("SpeedButtonLabArchive", left, ActionLabArchive, ImageList1::Report);
    SpeedButtonLabArchive->setIcon(LabArchiveIcon());
    newSeparatorPanel("Panel6", left + 26);
}

// Each action shows the same language text as its menu text, its status tip and its tool tip, the
// tool tip converted to rich text.
void TForm1::retranslateLab() {
    for (auto [action, key] :
         {std::pair{ActionLabPublish, "LabPublish"}, std::pair{ActionLabArchive, "LabArchive"}}) {
        const QString text = GetLangMessage(QString::fromLatin1(key));
        action->setText(text);
        action->setStatusTip(text);
        action->setToolTip(PlainTextAsRichText(text));
    }
    itmLabSettings->setText(GetLangMessage(QStringLiteral("LabSettings")));
    // frmLabArchive is set only while the archive window exists, so a closed window is skipped.
    if (frmLabArchive)
        frmLabArchive->retranslate();
}

void TForm1::ActionLabPublishExecute() {
    const Command command(*this); // the project may be saved first: never during another command
    if (!command)
        return;
    // Pending comments are written first, so that a save below includes them.
    FlushPendingComments();
    if (openProject_.ProjectFilePath.isEmpty()) {
        labBox(prompter(), Msg(MsgLabNoProject), {PromptButton::Ok}, PromptIcon::Information);
        return;
    }
    // The archive takes the project file as saved: unsaved changes are saved first, when the user
    // agrees, through the Save command with its own questions.
    if (openProject_.ProjectHeader.modified || !QFileInfo::exists(openProject_.ProjectFilePath)) {
        if (labBox(prompter(), Msg(MsgLabSaveFirst), {PromptButton::Yes, PromptButton::No},
                   PromptIcon::Question) != PromptButton::Yes)
            return;
        project_.ActionSaveExecute();
        // Checked again because Save can be cancelled or fail, leaving the project modified or the
        // file missing; publishing then stops.
        if (openProject_.ProjectHeader.modified || !QFileInfo::exists(openProject_.ProjectFilePath)) {
            labBox(prompter(), Msg(MsgLabNotSaved), {PromptButton::Ok}, PromptIcon::Warning);
            return;
        }
    }
    lab::LabAddCounts counts;
    bool readOnly = false;
    // PublishProjectFile fills counts and readOnly; readOnly is tested before the result, so a
    // read-only database gives its own warning.
    const lab::LabResult added =
        PublishProjectFile(LabDbUrlInForce(SettingsIni), openProject_.ProjectFilePath, counts, readOnly);
    if (readOnly) {
        labBox(prompter(), Msg(MsgLabReadOnly), {PromptButton::Ok}, PromptIcon::Warning);
        return;
    }
    if (!added) {
        const QString text =
            Msg(MsgLabNotPublished) + QLatin1Char('\n') + EscapeControlCharacters(added.text(), u"\n");
        labBox(prompter(), text, {PromptButton::Ok}, PromptIcon::Warning);
        SetStatusBarGeneral(Msg(MsgLabNotPublished));
        return;
    }
    // The status bar shows the name, added and matched counts; only the box adds the line about
    // damaged records. For example, with 5 added, 2 matched and 1 damaged, both show 5 and 2, and
    // the box alone names 1 left out.
    QString text = Msg(MsgLabPublished)
                       .arg(ProjectNameOf(openProject_.ProjectFilePath))
                       .arg(counts.added)
                       .arg(counts.matched);
    SetStatusBarGeneral(text);
    if (counts.damaged > 0)
        text += QLatin1Char('\n') + Msg(MsgLabDamagedLeftOut).arg(counts.damaged);
    labBox(prompter(), text, {PromptButton::Ok}, PromptIcon::Information);
    // An open archive window reloads so it lists the newly published records.
    if (frmLabArchive)
        frmLabArchive->reload();
}

// Only one archive window: an open one is restored from minimized, raised and focused instead of
// creating another.
void TForm1::ActionLabArchiveExecute() {
    if (frmLabArchive) {
        frmLabArchive->showNormal();
        frmLabArchive->raise();
        frmLabArchive->activateWindow();
        return;
    }
    auto* window = new LabArchiveWindow(prompter(), statusSink(), this);
    // A window whose archive cannot be opened is deleted without being shown.
    if (!window->openArchive(LabDbUrlInForce(SettingsIni))) {
        delete window;
        return;
    }
    window->show();
}

void TForm1::itmLabSettingsClick() {
    // Without settings there is no address to edit.
    if (!SettingsIni)
        return;
    LabSettingsDialog dialog(*SettingsIni, prompter(), this);
    // Only an accepted dialog reopens an open archive window at the address now in force.
    if (dialog.exec() == QDialog::Accepted && frmLabArchive)
        frmLabArchive->openArchive(LabDbUrlInForce(SettingsIni));
}

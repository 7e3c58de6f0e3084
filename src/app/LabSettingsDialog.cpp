/*
 * Shows the stored address for editing, with the default address as the placeholder. The note
 * gives the default, and the environment's address when that variable is set. checkUrl is the gate
 * that both testConnection and accept run first. testConnection then opens a separate archive and
 * reports its project and result counts. accept stores the typed text and closes only if storing
 * succeeds. Every message goes through box as an OK-only prompt.
 */
#include "app/LabSettingsDialog.h"

#include "app/LabArchiveAccess.h"
#include "app/LabTexts.h"

#include "core/ControlText.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "lab/LabArchive.h"
#include "settings/SettingsIni.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LabSettingsDialog::LabSettingsDialog(IniSettings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("frmLabSettings"));
    setWindowTitle(Msg(MsgLabSettingsCaption));
    auto* label = new QLabel(Msg(MsgLabUrlLabel), this);
    label->setTextFormat(Qt::PlainText);
    edUrl = new QLineEdit(StoredLabDbUrl(settings_), this);
    edUrl->setObjectName(QStringLiteral("edLabUrl"));
    // The placeholder shows what an empty field stands for.
    edUrl->setPlaceholderText(lab::DefaultDbUrl());
    edUrl->setClearButtonEnabled(true);
    edUrl->setMinimumWidth(460);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("LabelLabNote"));
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setWordWrap(true);
    QString note = Msg(MsgLabUrlDefault).arg(lab::DefaultDbUrl());
    // Trimmed, so a value of only spaces counts as unset and adds no line to the note.
    const QString environment = qEnvironmentVariable(lab::kLabDbEnvironment).trimmed();
    if (!environment.isEmpty())
        note += QLatin1Char('\n') + Msg(MsgLabUrlEnvironment).arg(EscapeControlCharacters(environment));
    lblNote->setText(note);

    btnTest = new QPushButton(Msg(MsgLabTest), this);
    btnTest->setObjectName(QStringLiteral("btnLabTest"));
    // Without this the test button would become the default button when it takes focus, and Enter
    // would run the test instead of OK.
    btnTest->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOk = buttons->button(QDialogButtonBox::Ok);
    btnCancel = buttons->button(QDialogButtonBox::Cancel);
    buttons->addButton(btnTest, QDialogButtonBox::ActionRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edUrl);
    layout->addWidget(lblNote);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &LabSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, &LabSettingsDialog::testConnection);
}

void LabSettingsDialog::box(const QString& text, bool warning) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = ApplicationTitle;
    request.buttons = {PromptButton::Ok};
    request.icon = warning ? PromptIcon::Warning : PromptIcon::Information;
    prompter_.messageBox(request);
}

QString LabSettingsDialog::urlToOpen() const {
    const QString typed = edUrl->text().trimmed();
    // Empty or only spaces opens the default address.
    return typed.isEmpty() ? lab::DefaultDbUrl() : typed;
}

bool LabSettingsDialog::checkUrl() {
    const QString typed = edUrl->text().trimmed();
    // The password check looks only at the typed text; an empty field goes straight to the default
    // address.
    if (LabUrlHasPassword(typed)) {
        box(Msg(MsgLabPassword), true);
        return false;
    }
    lab::DbLocation location;
    // Only checks that the address parses; `location` is not used afterwards.
    if (const lab::LabResult parsed = lab::ParseDbUrl(urlToOpen(), location); !parsed) {
        box(Msg(MsgLabBadUrl) + QLatin1Char('\n') + EscapeControlCharacters(parsed.text(), u"\n"), true);
        return false;
    }
    return true;
}

void LabSettingsDialog::testConnection() {
    if (!checkUrl())
        return;
    // A local archive, apart from any open window's, alive only during this test.
    lab::LabArchive archive;
    if (const lab::LabResult opened = archive.open(urlToOpen()); !opened) {
        box(Msg(MsgLabCannotOpen) + QLatin1Char('\n') + EscapeControlCharacters(opened.text(), u"\n"), true);
        return;
    }
    QStringList projects;
    qint64 results = 0;
    lab::LabResult read = archive.projectNames(projects);
    // The count runs only if the project names were read; the empty filter counts every result.
    if (read)
        read = archive.count({}, results);
    if (!read) {
        box(Msg(MsgLabQueryFailed) + QLatin1Char('\n') + EscapeControlCharacters(read.text(), u"\n"), true);
        return;
    }
    // The arguments fill %1 with the display address, %2 with the number of projects and %3 with
    // the result count.
    QString text = Msg(MsgLabConnected).arg(archive.displayUrl()).arg(projects.size()).arg(results);
    if (archive.readOnly())
        text += Msg(MsgLabConnectedReadOnly);
    box(text, false);
}

void LabSettingsDialog::accept() {
    if (!checkUrl())
        return;
    // The raw field text is passed, not urlToOpen(), so an empty field is not replaced by the
    // default address here.
    if (!StoreLabDbUrl(settings_, edUrl->text())) {
        // The dialog stays open with the settings' own error.
        box(settings_.lastError(), true);
        return;
    }
    QDialog::accept();
}

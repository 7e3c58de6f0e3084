#pragma once
// Parameters > Lab archive...: the address of the lab archive's database (sqlite:PATH or a
// postgresql:// address), stored in the settings file. An address with a password is refused
// (the password belongs in ~/.pgpass or PostgreSQL's service file); the test button opens the
// archive and tells what it found.
#include <QDialog>

class IniSettings;
class Prompter;
class QLabel;
class QLineEdit;
class QPushButton;

class LabSettingsDialog : public QDialog {
    Q_OBJECT
public:
    LabSettingsDialog(IniSettings& settings, Prompter& prompter, QWidget* parent = nullptr);

    // The address as typed: false (after its box) when it carries a password or is not one of
    // the two forms. An empty address stands for the default file.
    bool checkUrl();
    // Opens the archive at the typed address and shows what it holds (or why it cannot be opened).
    void testConnection();
    // OK: stores the address when it passes the check (the dialog stays open otherwise).
    void accept() override;

    QLineEdit* edUrl = nullptr;
    QPushButton* btnTest = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNote = nullptr;

private:
    QString urlToOpen() const;
    void box(const QString& text, bool warning);

    IniSettings& settings_;
    Prompter& prompter_;
};

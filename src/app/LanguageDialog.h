#pragma once
// The first-run language dialog: two radio buttons, "Русский" and "English"; a click chooses and
// closes it. Its frame offers no way to close it; if it is closed anyway, no language is chosen.
#include <QDialog>

class QGroupBox;
class QRadioButton;

class TfrmLanguage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLanguage(QWidget* parent = nullptr);

    // 0 Russian, 1 English, -1 closed without a choice.
    int choice() const { return choice_; }

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // Русский
    QRadioButton* RadioButton2 = nullptr; // English

    void RadioButton1Click();
    void RadioButton2Click();

    // Shows the dialog modally and returns the choice.
    static int ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public Q_SLOTS:
    void reject() override;

private:
    void FormActivate();
    int choice_ = -1;
};

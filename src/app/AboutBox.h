#pragma once
// The about box: product name, version with the build date in the interface language, the
// program's notice and the contact rows that a distributor filled in (file "about.ini" in the
// program's data folder; rows without a value are hidden). Shown modally by the Help menu.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // `buildDate` in the compiler's form ("Jul 31 2020"); `contactsFile` the distributor's file.
    TAboutBox(QWidget* parent, const QString& buildDate, const QString& contactsFile);

    void FormActivate(); // pulls the box back onto the primary screen
    void LabelEMailClick(QLabel* label);
    void LabelWWWClick();

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* LabelNotice = nullptr;
    QLabel* LabelFax = nullptr;
    QLabel* Comments = nullptr; // the phone numbers
    QLabel* LabelSite = nullptr;
    QLabel* LabelWWW = nullptr;
    QLabel* LabelInfo = nullptr;
    QLabel* LabelEMail = nullptr;
    QLabel* LabelTech = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelService = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void fitTexts(QWidget* panel);
};

// The build date of the program in the compiler's form.
QString programBuildDate();

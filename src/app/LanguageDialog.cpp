#include "app/LanguageDialog.h"
#include "app/WindowFit.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TfrmLanguage::TfrmLanguage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QStringLiteral("Язык (Language)"));
    setModal(true);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Русский"), GroupBox1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("English"), GroupBox1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));

    auto* box = new QVBoxLayout(GroupBox1);
    box->setContentsMargins(8, 14, 8, 14);
    box->setSpacing(20);
    box->addWidget(RadioButton1);
    box->addWidget(RadioButton2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBox1);
    setMinimumSize(104, 105);
    // The designed 104 pixels cut the title off: the box is as wide as the title needs.
    GroupBox1->setMinimumSize(std::max(104, TitleBarWidth(windowTitle(), 0)), 105);
    setSizeGripEnabled(false);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RadioButton1, &QRadioButton::clicked, this, &TfrmLanguage::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &TfrmLanguage::RadioButton2Click);
}

void TfrmLanguage::RadioButton1Click() {
    choice_ = 0;
    done(QDialog::Accepted);
}

void TfrmLanguage::RadioButton2Click() {
    choice_ = 1;
    done(QDialog::Accepted);
}

int TfrmLanguage::ask(QWidget* parent) {
    TfrmLanguage dialog(parent);
    dialog.exec();
    return dialog.choice();
}

void TfrmLanguage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

// Centred on the screen, and kept on it: a left edge below 0 becomes 0, one beyond the screen
// width - 50 goes to the middle of the screen; the same for the top edge.
void TfrmLanguage::FormActivate() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    QRect frame = frameGeometry();
    if (!property("placed").toBool()) {
        frame.moveCenter(s.center());
        setProperty("placed", true);
    }
    int left = frame.left() - s.left();
    int top = frame.top() - s.top();
    if (left < 0)
        left = 0;
    else if (left > s.width() - 50)
        left = s.width() / 2;
    if (top < 0)
        top = 0;
    else if (top > s.height() - 50)
        top = s.height() / 2;
    move(s.left() + left, s.top() + top);
}

// Escape does not close it: only a choice does.
void TfrmLanguage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLanguage::reject() {
    // Reached by Escape and by closing the window: closing it anyway means no choice.
}

void TfrmLanguage::closeEvent(QCloseEvent* event) {
    if (choice_ < 0) {
        event->accept();
        done(QDialog::Rejected);
        return;
    }
    QDialog::closeEvent(event);
}

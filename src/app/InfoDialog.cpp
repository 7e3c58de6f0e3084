/*
 * Shows a fixed-size 185 x 143 summary of three counts: read, added and matched. Each count is a
 * sunken panel beside a raised title panel, under a heading, with a centred close button that ends
 * the dialog with result 1. showEvent pulls the window back inside its screen. F1 emits
 * helpRequested with HelpContext instead of reaching QDialog. ShowReadSummary creates the dialog,
 * runs it modally and then deletes it.
 */
#include "app/InfoDialog.h"

#include "core/Messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
constexpr MsgPair kCaption{"Инфо", "Инфо"};
constexpr MsgPair kBreakChip{"Отрыв-Скол", "Break-Chip"};
constexpr MsgPair kRead{"Считано", "Read"};
constexpr MsgPair kAdded{"Добавлено", "Added"};
constexpr MsgPair kMatched{"Совпадений", "Matched"};
constexpr MsgPair kClose{"Закрыть", "Close"};

QFont panelFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

// Creates a centred, bold, framed label at a fixed position. lowered chooses a sunken frame (used
// for the values) over a raised one (used for the titles).
QLabel* panel(QWidget* parent, const QRect& geometry, const QString& text, bool lowered) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // texts of a language file
    label->setText(text);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(panelFont());
    label->setFrameStyle(QFrame::Panel | (lowered ? QFrame::Sunken : QFrame::Raised));
    return label;
}
} // namespace

TfrmInfo::TfrmInfo(unsigned readCount, unsigned addedCount, unsigned matchCount, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(Msg(kCaption));
    setFixedSize(185, 143);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(this);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(Msg(kBreakChip));
    // As high as a line of the font (the design's 13 pixels cut larger fonts off).
    Label1->setGeometry(88, 4, 81, std::clamp(Label1->sizeHint().height(), 13, 24));
    Label1->setAlignment(Qt::AlignCenter);
    PanelRdTitle = panel(this, QRect(2, 29, 81, 22), Msg(kRead), false);
    PanelAddTitle = panel(this, QRect(2, 53, 81, 22), Msg(kAdded), false);
    PanelMatchTitle = panel(this, QRect(2, 77, 81, 22), Msg(kMatched), false);
    PanelRd = panel(this, QRect(88, 29, 81, 22), QString::number(readCount), true);
    PanelAdd = panel(this, QRect(88, 53, 81, 22), QString::number(addedCount), true);
    PanelMatch = panel(this, QRect(88, 77, 81, 22), QString::number(matchCount), true);

    ButtonClose = new QPushButton(Msg(kClose), this);
    ButtonClose->setGeometry(55, 110, 75, 25);
    QFont bold = ButtonClose->font();
    bold.setBold(true);
    ButtonClose->setFont(bold);
    ButtonClose->setDefault(true);
    // The width is at least 75 and at most the dialog width minus 8. Centring it at 185 wide with
    // 75 gives x = 55. A 120-pixel hint gives x = 32.
    const int buttonWidth = std::min(std::max(75, ButtonClose->sizeHint().width()), width() - 8);
    ButtonClose->setGeometry((width() - buttonWidth) / 2, 110, buttonWidth, 25);
    connect(ButtonClose, &QPushButton::clicked, this, [this] { done(1); });
}

// Clamps each axis separately so that a window of the given size starts inside the screen
// rectangle. Example: screen (0, 0, 1920, 1080), size 185 x 170 and top-left (1800, 50) give
// (1735, 50).
QPoint TfrmInfo::KeepOnScreen(const QPoint& topLeft, const QSize& size, const QRect& screen) {
    QPoint p = topLeft;
    if (p.x() < screen.left())
        p.setX(screen.left());
    else if (p.x() > screen.left() + screen.width() - size.width())
        p.setX(screen.left() + screen.width() - size.width());
    if (p.y() < screen.top())
        p.setY(screen.top());
    else if (p.y() > screen.top() + screen.height() - size.height())
        p.setY(screen.top() + screen.height() - size.height());
    return p;
}

void TfrmInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        // Uses the frame geometry, which includes the title bar and borders, and the screen's full
        // geometry. The window moves only when clamping changed the position.
        const QPoint p = KeepOnScreen(frameGeometry().topLeft(), frameGeometry().size(), screen->geometry());
        if (p != frameGeometry().topLeft())
            move(p);
    }
}

void TfrmInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Q_EMIT helpRequested(HelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmInfo::ShowReadSummary(QWidget* parent, unsigned readCount, unsigned addedCount,
                               unsigned matchCount) {
    auto* dialog = new TfrmInfo(readCount, addedCount, matchCount, parent);
    // Pending events are processed before the modal loop starts and again after it ends.
    QApplication::processEvents();
    dialog->exec();
    QApplication::processEvents();
    // The dialog is deleted here rather than left to its parent, so each call leaves no dialog
    // behind.
    delete dialog;
}

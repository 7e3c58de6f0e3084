/*
 * Implements the status bar as a widget that paints its own sunken panels and lays three child
 * controls over them. A general message sets the first panel, is posted to the history along with
 * whether the history window exists, and the lines the history returns are appended to that
 * window. An error also hides the progress bar. Every link colour passes through setLinkColor,
 * which holds red for a pause before it is replaced. statusBarLayout, called on each resize, gives
 * the controls' places and the first panel's width.
 */
#include "app/StatusBarPanels.h"

#include "app/Status.h"
#include "status/DockRules.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QThread>

namespace {
const QColor LinkColorRed(255, 0, 0);
const QColor LinkColorYellow(255, 255, 0);
const QColor LinkColorGreen(0, 255, 0);
const QColor LinkColorGrey(128, 128, 128);
const QColor LinkColorInitial(200, 200, 200); // the system's scroll-bar colour
} // namespace

LinkShape::LinkShape(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::Button)) {
    // Clicks pass through the indicator to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LinkShape::setBrushColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void LinkShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color_);
    // Shrunk by half a pixel so the antialiased one-pixel outline lies inside the widget instead
    // of being clipped at its edges.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

FlatOverlayButton::FlatOverlayButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void FlatOverlayButton::paintEvent(QPaintEvent*) {
    // Nothing is painted at rest, so the panel text under the button stays visible.
    if (!hovered_ && !isDown())
        return;
    QPainter p(this);
    QColor line = palette().color(QPalette::Highlight);
    // A pressed button is drawn stronger: outline alpha 200 and fill 50 against 120 and 25 when
    // only hovered.
    line.setAlpha(isDown() ? 200 : 120);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(isDown() ? 50 : 25);
    p.setPen(line);
    p.setBrush(fill);
    // One pixel off the right and bottom so the outline's last lines fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FlatOverlayButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatOverlayButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

StatusBarPanels::StatusBarPanels(const Clock& clock, QWidget* parent)
    : QWidget(parent), history_(clock),
      pause_([](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }) {
    setObjectName(QStringLiteral("StatusBar1"));
    setFixedHeight(BarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_ = new FlatOverlayButton(this);
    button_->setObjectName(QStringLiteral("sbStatus"));
    // A first place only; layoutControls sets the real one on each resize.
    button_->setGeometry(1, 3, 48, BarHeight - 4);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->hide();
    link_ = new LinkShape(this);
    link_->setObjectName(QStringLiteral("ShapeLink"));
    link_->resize(8, 8);
    // Set directly rather than through setLinkColor, so the start never pauses.
    link_->setBrushColor(LinkColorInitial);
}

void StatusBarPanels::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void StatusBarPanels::layoutControls() {
    // The layout gets the fixed widths of panels 1 and 2 and gives back the width of panel 0,
    // which is stored here.
    const StatusBarLayout l = statusBarLayout(width(), height(), panelWidth(1), panelWidth(2));
    setPanelWidth(0, l.panel0Width);
    button_->setGeometry(l.sbStatus);
    progress_->setGeometry(l.progressBar);
    // Centred vertically and one pixel lower: with BarHeight 23 and an 8-pixel circle, y is (23 -
    // 8) / 2 + 1 = 8.
    link_->move(l.shapeLinkLeft, (height() - link_->height()) / 2 + 1);
}

// --- the status sink -----------------------------------------------------------------------------

void StatusBarPanels::SetStatusBarGeneral(const QString& text) {
    emit generalMessage(text);
    // The flag tells the history whether a window will show the lines; the returned lines are what
    // gets appended there.
    const QStringList lines = history_.post(text, frmStatus != nullptr);
    setPanelText(0, text);
    if (frmStatus)
        for (const QString& line : lines)
            frmStatus->Memo1->appendPlainText(line);
    // Painted at once, also inside a long command; the user's input waits until the command has
    // ended (it must not start another command inside this one).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void StatusBarPanels::PrintErrorToStatusBar(const QString& text) {
    emit errorMessage(text);
    setPanelText(0, text);
    // An error ends any progress being shown.
    progress_->hide();
}

void StatusBarPanels::ProgressStart() {
    progress_->setValue(0);
    progress_->show();
}

void StatusBarPanels::ProgressSet(int position) {
    emit progressChanged(position);
    progress_->setValue(position);
}

void StatusBarPanels::ProgressHide() {
    progress_->hide();
}

// A red flash stays visible for at least 20 ms.
void StatusBarPanels::setLinkColor(const QColor& color) {
    // The colour being replaced decides, so red replaced by red also pauses, even though
    // setBrushColor then changes nothing.
    if (link_->brushColor() == LinkColorRed)
        pause_(20);
    link_->setBrushColor(color);
}

void StatusBarPanels::LinkRed() {
    setLinkColor(LinkColorRed);
}
void StatusBarPanels::LinkYellow() {
    setLinkColor(LinkColorYellow);
}
void StatusBarPanels::LinkGreen() {
    setLinkColor(LinkColorGreen);
}
void StatusBarPanels::LinkGrey() {
    setLinkColor(LinkColorGrey);
}

void StatusBarPanels::setPanelWidth(int index, int width) {
    // An index out of range or an unchanged width is ignored, with no repaint.
    if (index < 0 || index >= widths_.size() || widths_[index] == width)
        return;
    widths_[index] = width;
    update();
}

void StatusBarPanels::setPanelText(int index, const QString& text) {
    if (index < 0 || index >= texts_.size() || texts_[index] == text)
        return;
    texts_[index] = text;
    update();
}

void StatusBarPanels::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    int left = 0;
    for (int i = 0; i < widths_.size(); ++i) {
        // the last panel takes what is left of the bar
        const int width = (i == widths_.size() - 1) ? qMax(0, this->width() - left) : widths_[i];
        const QRect r(left, 2, width, height() - 2);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = r;
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        frame.frameShape = QFrame::Panel;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &p, this);
        // texts_ and widths_ both start with four entries and neither changes size, so i indexes
        // both.
        if (!texts_[i].isEmpty()) {
            const QRect textRect = r.adjusted(4, 0, -4, 0);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(texts_[i], Qt::ElideRight, textRect.width()));
        }
        // Panels are 2 pixels apart: widths 50, 140 and 20 put them at 0, 52, 194 and 216, and the
        // last panel is the bar's width minus 216.
        left += width + 2;
    }
}

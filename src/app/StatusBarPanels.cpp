#include "app/StatusBarPanels.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

LinkShape::LinkShape(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::Button)) {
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
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

FlatOverlayButton::FlatOverlayButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void FlatOverlayButton::paintEvent(QPaintEvent*) {
    if (!hovered_ && !isDown())
        return;
    QPainter p(this);
    QColor line = palette().color(QPalette::Highlight);
    line.setAlpha(isDown() ? 200 : 120);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlpha(isDown() ? 50 : 25);
    p.setPen(line);
    p.setBrush(fill);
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

StatusBarPanels::StatusBarPanels(QWidget* parent) : QWidget(parent) {
    setFixedHeight(BarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusBarPanels::setPanelWidth(int index, int width) {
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
        if (!texts_[i].isEmpty()) {
            const QRect textRect = r.adjusted(4, 0, -4, 0);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(texts_[i], Qt::ElideRight, textRect.width()));
        }
        left += width + 2;
    }
}

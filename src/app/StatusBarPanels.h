#pragma once
// The main window's status bar: four sunken panels and the controls laid over them
// (the flat button sbStatus, the progress bar ProgressBar1 and the link indicator ShapeLink).
// It is the program's StatusSink: general messages go into the first panel and, time-stamped,
// into the message history (and its window, when open); the progress bar and the link
// indicator show the exchange with the instrument.
#include "core/Clock.h"
#include "core/StatusSink.h"
#include "status/StatusHistory.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QProgressBar;

// A small filled circle (the link indicator).
class LinkShape : public QWidget {
    Q_OBJECT
public:
    explicit LinkShape(QWidget* parent = nullptr);
    QColor brushColor() const { return color_; }
    void setBrushColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// A flat, see-through button: the text under it stays visible, a frame shows when the mouse is over it.
class FlatOverlayButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatOverlayButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

class StatusBarPanels : public QWidget, public StatusSink {
    Q_OBJECT
public:
    static constexpr int BarHeight = 23;

    explicit StatusBarPanels(const Clock& clock = SystemClock::instance(), QWidget* parent = nullptr);

    int panelCount() const { return int(widths_.size()); }
    int panelWidth(int index) const { return widths_.value(index); }
    void setPanelWidth(int index, int width);
    QString panelText(int index) const { return texts_.value(index); }
    void setPanelText(int index, const QString& text);

    FlatOverlayButton* statusButton() const { return button_; }
    QProgressBar* progressBar() const { return progress_; }
    LinkShape* linkShape() const { return link_; }
    // Places the controls over the panels (the first panel takes what the others leave).
    void layoutControls();
    // The pause of the link indicator after red; a sleep of the calling thread by default.
    void setPause(std::function<void(int)> pause) { pause_ = std::move(pause); }

    // --- StatusSink ----------------------------------------------------------------------------
    void SetStatusBarGeneral(const QString& text) override;
    void PrintErrorToStatusBar(const QString& text) override;
    void ProgressStart() override;
    void ProgressSet(int position) override;
    void ProgressHide() override;
    void LinkRed() override;
    void LinkYellow() override;
    void LinkGreen() override;
    void LinkGrey() override;

signals:
    // Each before the bar shows it.
    void generalMessage(const QString& text);
    void errorMessage(const QString& text);
    void progressChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setLinkColor(const QColor& color);

    QList<int> widths_{50, 140, 20, 20};
    QList<QString> texts_{{}, {}, {}, {}};
    StatusHistory history_;
    FlatOverlayButton* button_ = nullptr;
    QProgressBar* progress_ = nullptr;
    LinkShape* link_ = nullptr;
    std::function<void(int)> pause_;
};

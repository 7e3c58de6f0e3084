#pragma once
// The main window's status bar: four sunken panels and the controls laid over them
// (the flat button sbStatus, the progress bar ProgressBar1 and the link indicator ShapeLink).
// The main window's resize handler places the controls; this widget only paints the panels.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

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

class StatusBarPanels : public QWidget {
    Q_OBJECT
public:
    static constexpr int BarHeight = 23;

    explicit StatusBarPanels(QWidget* parent = nullptr);

    int panelCount() const { return int(widths_.size()); }
    int panelWidth(int index) const { return widths_.value(index); }
    void setPanelWidth(int index, int width);
    QString panelText(int index) const { return texts_.value(index); }
    void setPanelText(int index, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> widths_{50, 140, 20, 20};
    QList<QString> texts_{{}, {}, {}, {}};
};

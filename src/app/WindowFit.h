#pragma once
// How wide a window must be for its title to show in full in the desktop's title bar: the text in
// the application's font, bold and a little larger as title bars commonly draw it, plus the bar's
// icon and buttons.
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

inline int TitleBarWidth(const QString& title, int buttons = 3) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.1 : 10);
    return QFontMetrics(font).horizontalAdvance(title) + 40 + 32 * buttons;
}

// Keeps `carrier` (the window's widget that its layout sizes it by) at least as wide as the title
// needs, also when the title changes with the language.
inline void KeepTitleInView(QWidget* window, QWidget* carrier) {
    struct Watcher : QObject {
        QWidget* carrier;
        Watcher(QWidget* window, QWidget* c) : QObject(window), carrier(c) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange)
                carrier->setMinimumWidth(TitleBarWidth(static_cast<QWidget*>(watched)->windowTitle()));
            return false;
        }
    };
    window->installEventFilter(new Watcher(window, carrier));
    carrier->setMinimumWidth(TitleBarWidth(window->windowTitle()));
}

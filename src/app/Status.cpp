/*
 * Builds the message-history window as a top-level window owned by the main window, with one
 * non-wrapping text box filling it and a repeating timer that snaps it onto the main window. A
 * move or resize by the user recomputes the dock state through the dock rules and restarts the
 * timer. When the timer fires it stops itself and, unless the state is free, moves the window onto
 * the docked rectangle. placed_ keeps the frame the program set itself, so the events caused by
 * its own placement are not taken as the user's.
 */
#include "app/Status.h"
#include "app/WindowFit.h"

#include "app/FormMain.h"
#include "lang/LangFiles.h"
#include "settings/MainWindowSettings.h"
#include "status/DockRules.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TfrmStatus* frmStatus = nullptr;

TfrmStatus::TfrmStatus(TForm1* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(mainWindow) {
    setObjectName(QStringLiteral("frmStatus"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    TimerSaveFormParam = new QTimer(this);
    TimerSaveFormParam->setObjectName(QStringLiteral("TimerSaveFormParam"));
    TimerSaveFormParam->setSingleShot(false);
    TimerSaveFormParam->setInterval(Dock::TimerIntervalMs);
    connect(TimerSaveFormParam, &QTimer::timeout, this, &TfrmStatus::TimerSaveFormParamTimer);

    FormCreate();
    KeepTitleInView(this, Memo1); // never so narrow that the title is cut
    // Set last, so the global only ever points to a fully built window whose Memo1 exists.
    frmStatus = this;
}

TfrmStatus::~TfrmStatus() {
    // Cleared only if it still names this window, so another window that took the global keeps it.
    if (frmStatus == this)
        frmStatus = nullptr;
}

void TfrmStatus::FormCreate() {
    setWindowTitle(GetLangMessage(QStringLiteral("frmStatusCaption")));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the settings reader gets a height of 768; without settings at all
    // the height is 150.
    const int screenHeight = screen ? screen->geometry().height() : 768;
    const int height = SettingsIni ? readHistoryWindowHeight(*SettingsIni, screenHeight) : 150;
    resize(622, height);
}

QRect TfrmStatus::frameRect() const {
    return frameGeometry();
}

void TfrmStatus::setFrameRect(const QRect& rect) {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int extraWidth = frame.width() - client.width();
    const int extraHeight = frame.height() - client.height();
    // Set before the move so the events of this placement can match it, then read again from the
    // real frame so isOwnPlacement compares with what the window actually got.
    placed_ = rect;
    move(rect.topLeft());
    // resize sets the inner size, so the frame's borders are taken off: a 640-wide frame with a
    // 622-wide inside gives extraWidth 18, and a 700-wide target becomes resize(682, …).
    resize(rect.width() - extraWidth, rect.height() - extraHeight);
    placed_ = frameGeometry();
}

bool TfrmStatus::isOwnPlacement() const {
    return frameGeometry() == placed_;
}

void TfrmStatus::restartTimer() {
    // Stopping first makes the countdown start again at each call, so a run of moves docks only
    // after they have stayed still for a full interval.
    TimerSaveFormParam->stop();
    TimerSaveFormParam->setInterval(Dock::TimerIntervalMs);
    TimerSaveFormParam->start();
}

void TfrmStatus::CheckDockedState() {
    restartTimer();
    Tag = ::CheckDockedState(frameRect(), main_->frameGeometry());
}

void TfrmStatus::TimerSaveFormParamTimer() {
    // Although the timer repeats, each check leads to at most one placement.
    TimerSaveFormParam->stop();
    if (Tag == Dock::Free)
        return;
    const QRect target = dockedGeometry(Tag, frameRect(), main_->frameGeometry());
    // Placed only when it differs, which avoids a needless move.
    if (target != frameRect())
        setFrameRect(target);
}

// A move or resize made by the user (not by the docking itself) may attach or free the window.
void TfrmStatus::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Hidden windows are skipped, so the resize in FormCreate and placements while hidden change
    // no dock state.
    if (isVisible() && !isOwnPlacement())
        CheckDockedState();
}

void TfrmStatus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible() && !isOwnPlacement())
        CheckDockedState();
}

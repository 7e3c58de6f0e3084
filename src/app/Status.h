#pragma once
// The message-history window: every general status message with its time. It clings to the main
// window: left within 9 pixels of one of the main window's edges it attaches there a second later
// and then travels with the main window. The rules themselves live in status/DockRules.h.
#include <QRect>
#include <QWidget>

class QPlainTextEdit;
class QTimer;
class TForm1;

class TfrmStatus : public QWidget {
    Q_OBJECT
public:
    // Created hidden, right after the main window; sets the global frmStatus.
    explicit TfrmStatus(TForm1* mainWindow);
    ~TfrmStatus() override;

    // The dock state (0 free, 128..131 plus 4 and 8; see status/DockRules.h).
    int Tag = 0;

    QPlainTextEdit* Memo1 = nullptr;
    QTimer* TimerSaveFormParam = nullptr;

    // Recomputes the dock state from the two windows' places and restarts the timer.
    void CheckDockedState();
    // Moves (and for aligned edges sizes) the window onto the edge its dock state names.
    void TimerSaveFormParamTimer();
    // Stop, 1000 ms, start.
    void restartTimer();

    // Frame rectangle in screen coordinates, and setting it (the outer frame is kept).
    QRect frameRect() const;
    void setFrameRect(const QRect& rect);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    bool isOwnPlacement() const;

    TForm1* main_;
    QRect placed_; // the frame rectangle last set by the program itself
};

// The history window while it may receive messages; cleared at shut-down.
extern TfrmStatus* frmStatus;

#pragma once
// The read-summary dialog: how many results were read, added and matched.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    TfrmInfo(unsigned readCount, unsigned addedCount, unsigned matchCount, QWidget* parent = nullptr);

    static constexpr int HelpContext = 3;

    // Creates the dialog, lets pending events run, shows it modally, lets pending events run
    // again and destroys it.
    static void ShowReadSummary(QWidget* parent, unsigned readCount, unsigned addedCount,
                                unsigned matchCount);

    QLabel* Label1 = nullptr;
    QLabel* PanelRdTitle = nullptr;
    QLabel* PanelAddTitle = nullptr;
    QLabel* PanelMatchTitle = nullptr;
    QLabel* PanelRd = nullptr;
    QLabel* PanelAdd = nullptr;
    QLabel* PanelMatch = nullptr;
    QPushButton* ButtonClose = nullptr;

    // Where a dialog of `size` at `topLeft` goes so that it stays on `screen`.
    static QPoint KeepOnScreen(const QPoint& topLeft, const QSize& size, const QRect& screen);

Q_SIGNALS:
    // F1: the main window's help handler opens the help at this context.
    void helpRequested(int context);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

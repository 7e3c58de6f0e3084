#pragma once
// The manual in a window of the program's own: its pages with their links, back and forward, the
// start page, find in the page and a button that opens the page in the desktop's browser. Texts
// in the interface language. One window per owner: showing the manual again brings it to the front
// at the page asked for.
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolBar;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

    // Shows the page (a file of the manual); a missing file is said in the window.
    void showPage(const QString& path);
    QTextBrowser* browser() const { return browser_; }
    QToolBar* toolBar() const { return toolBar_; }
    // Find in the page from the cursor on (backwards: towards the start); false when not found.
    bool find(const QString& text, bool backwards = false);
    // The page in the desktop's browser.
    void openInBrowser();

private:
    QTextBrowser* browser_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findState_ = nullptr;
    QString home_;
};

// The help window of `owner` (of the active modal dialog while there is one; made on first use),
// showing `path`, raised and active.
HelpWindow* ShowManual(QWidget* owner, const QString& path);

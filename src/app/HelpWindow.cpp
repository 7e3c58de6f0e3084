/*
 * Shows manual pages from local files in a top-level window that an owner widget keeps. The
 * constructor builds the tool bar (back, forward, contents, a find field with next and previous,
 * and open in browser) and ties back and forward to the browser's history signals. showPage
 * records the requested file as home_ and then loads it or shows a missing-file message. find
 * searches and wraps around once, and openInBrowser hands the current page to the desktop.
 * ShowManual keeps one window per owner and replaces it when the interface language has changed
 * since it was made.
 */
#include "app/HelpWindow.h"

#include "app/WindowFit.h"
#include "core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const MsgPair kTitle{"Справка", "Help"};
const MsgPair kBack{"Назад", "Back"};
const MsgPair kForward{"Вперед", "Forward"};
const MsgPair kHome{"Содержание", "Contents"};
const MsgPair kFind{"Найти", "Find"};
const MsgPair kFindNext{"Найти далее", "Find next"};
const MsgPair kFindPrevious{"Найти назад", "Find previous"};
const MsgPair kNotFound{"Не найдено", "Not found"};
const MsgPair kBrowser{"Открыть в браузере", "Open in browser"};
const MsgPair kMissing{"Файл справки не найден: ", "The manual was not found: "};
} // namespace

// Qt::Window makes the widget a separate top-level window, while the owner still parents it and
// deletes it with itself.
HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(Msg(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    // Pictures with their names as tool tips; only "open in browser" also shows its name.
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(toolBar_);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true); // web and mail links go to the desktop
    layout->addWidget(browser_, 1);

    const auto add = [this](const char* name, const MsgPair& text, QStyle::StandardPixmap icon) {
        QAction* action = toolBar_->addAction(style()->standardIcon(icon), Msg(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    QAction* back = add("HelpBack", kBack, QStyle::SP_ArrowBack);
    back->setShortcut(QKeySequence::Back);
    // Back stays disabled until the browser's backwardAvailable signal reports history. Forward
    // below works the same way.
    back->setEnabled(false);
    connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    QAction* forward = add("HelpForward", kForward, QStyle::SP_ArrowForward);
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Contents reloads home_, which is the last path passed to showPage, not the first page ever
    // shown.
    connect(add("HelpHome", kHome, QStyle::SP_DirHomeIcon), &QAction::triggered, this,
            [this] { showPage(home_); });
    toolBar_->addSeparator();

    findEdit_ = new QLineEdit(toolBar_);
    findEdit_->setObjectName(QStringLiteral("HelpFind"));
    findEdit_->setPlaceholderText(Msg(kFind));
    findEdit_->setClearButtonEnabled(true);
    // The field is made three times as wide as the placeholder text, so a typed term has room.
    findEdit_->setMinimumWidth(fontMetrics().horizontalAdvance(Msg(kFind)) * 3);
    toolBar_->addWidget(findEdit_);
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { find(findEdit_->text()); });
    QAction* next = add("HelpFindNext", kFindNext, QStyle::SP_ArrowDown);
    next->setShortcut(QKeySequence::FindNext);
    connect(next, &QAction::triggered, this, [this] { find(findEdit_->text()); });
    QAction* previous = add("HelpFindPrevious", kFindPrevious, QStyle::SP_ArrowUp);
    previous->setShortcut(QKeySequence::FindPrevious);
    connect(previous, &QAction::triggered, this, [this] { find(findEdit_->text(), true); });
    // This action has no tool bar button. It is added to the window itself so that the Find
    // shortcut works anywhere in the window and moves focus to the field with its text selected.
    auto* findKey = new QAction(this);
    findKey->setShortcut(QKeySequence::Find);
    connect(findKey, &QAction::triggered, findEdit_, [this] {
        findEdit_->setFocus();
        findEdit_->selectAll();
    });
    addAction(findKey);
    findState_ = new QLabel(toolBar_);
    findState_->setObjectName(QStringLiteral("HelpFindState"));
    toolBar_->addWidget(findState_);
    toolBar_->addSeparator();
    QAction* browser = add("HelpBrowser", kBrowser, QStyle::SP_DesktopIcon);
    connect(browser, &QAction::triggered, this, &HelpWindow::openInBrowser);
    // Only this button shows its text beside the picture. The cast guards against widgetForAction
    // returning something other than a tool button.
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(browser)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Without a primary screen, sizing falls back to a 1024 x 768 area.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // Never narrower than its title and tool bar (up to the screen's width).
    setMinimumWidth(
        std::min(std::max(TitleBarWidth(windowTitle()), toolBar_->sizeHint().width()), screen.width()));
    // std::clamp needs its upper bound to be at least its lower bound, hence the max. Example:
    // with a minimum width of 600 on a 800-pixel screen, the bounds are 600 and 720 and the width
    // is 720. On a 1920-pixel screen the width is 900. The height is 700 or 90 % of the screen
    // height, whichever is smaller.
    resize(std::clamp(900, minimumWidth(), std::max(minimumWidth(), screen.width() * 9 / 10)),
           std::min(700, screen.height() * 9 / 10));
}

void HelpWindow::showPage(const QString& path) {
    // home_ is set even for a missing file, so Contents and openInBrowser later refer to that same
    // path.
    home_ = path;
    findState_->clear();
    if (!QFileInfo(path).isFile()) {
        browser_->clear();
        browser_->setPlainText(Msg(kMissing) + QDir::toNativeSeparators(path));
        return;
    }
    browser_->setSource(QUrl::fromLocalFile(path));
}

// Returns false at once for empty text, leaving the "not found" label as it was.
bool HelpWindow::find(const QString& text, bool backwards) {
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = browser_->find(text, flags);
    if (!found) {
        // Once more from the other end of the page.
        QTextCursor cursor = browser_->textCursor();
        // Wraps around: after a failed search the cursor jumps to the start (or to the end when
        // searching backwards) and the search runs once more. Example: with the cursor after the
        // last match, the second search finds the first match. A term that is absent fails both
        // times and shows "Not found".
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        browser_->setTextCursor(cursor);
        found = browser_->find(text, flags);
    }
    findState_->setText(found ? QString() : Msg(kNotFound));
    return found;
}

void HelpWindow::openInBrowser() {
    // The page shown, with its anchor; a link within the page may be relative to it.
    const QUrl home = QUrl::fromLocalFile(home_);
    const QUrl source = browser_->source();
    // The browser's source is resolved against the home file's URL, so a relative source becomes a
    // file URL next to the manual, and an absolute one stays as it is.
    QDesktopServices::openUrl(source.isEmpty() ? home : home.resolved(source));
}

HelpWindow* ShowManual(QWidget* owner, const QString& path) {
    // F1 in a modal dialog: the manual belongs to that dialog, or the dialog would block it.
    if (QWidget* modal = QApplication::activeModalWidget())
        owner = modal;
    // Only direct children of the owner are searched. With no owner, nothing is searched and every
    // call makes a new window.
    auto* window = owner ? owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // Its texts are those of the language it was made in.
    if (window && window->property("languageIndex").toInt() != LanguageIndex) {
        delete window;
        window = nullptr;
    }
    if (!window) {
        window = new HelpWindow(owner);
        window->setProperty("languageIndex", LanguageIndex);
    }
    window->showPage(path);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

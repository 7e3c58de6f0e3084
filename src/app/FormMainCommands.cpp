// Handlers of the main window whose commands belong to the recent-projects list and the about box and
// help.
#include "app/FormMain.h"
#include "app/HelpWindow.h"

#include "app/AboutBox.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/UserFolders.h"

#include "settings/RecentProjects.h"
#include "settings/SettingsIni.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

// --- recent projects ----------------------------------------------------------------------------

// The eight items show the list as it is in memory; an item is visible when it has a caption.
void TForm1::showLastOpened() {
    for (int k = 0; k < RecentProjects::kCount; ++k) {
        const QString& path = recent_->at(k);
        itmProject[std::size_t(k)]->setText(recentProjectCaption(path));
        itmProject[std::size_t(k)]->setVisible(!path.isEmpty());
    }
    ActionHistoryClear->setEnabled(!recent_->isEmpty());
}

void TForm1::FillLastOpened() {
    recent_ = std::make_unique<RecentProjects>(*SettingsIni);
    recent_->FillLastOpened();
    showLastOpened();
}

void TForm1::NewLastOpened(const QString& path) {
    if (!recent_)
        return;
    const bool written = recent_->NewLastOpened(path);
    showLastOpened();
    if (!written)
        reportSettingsWriteError(recent_->lastError());
}

void TForm1::DelLastOpened(const QString& path) {
    if (!recent_)
        return;
    const bool written = recent_->DelLastOpened(path);
    showLastOpened();
    if (!written)
        reportSettingsWriteError(recent_->lastError());
}

void TForm1::ActionHistoryClearExecute() {
    if (!recent_)
        return;
    const bool written = recent_->Clear();
    showLastOpened();
    if (!written)
        reportSettingsWriteError(recent_->lastError());
    SetStatusBarGeneral(Msg(MsgHistoryCleared));
}

void TForm1::itmProjectClick(QAction* item) {
    const Command command(*this);
    if (!command)
        return;
    project_.itmProjectClick(StripAmpersands(item->text()));
}

// --- one command at a time -------------------------------------------------------------------------

bool TForm1::beginCommand() {
    if (closing_ || commandRunning_ || sorting_ || filling() || deviceRequestRunning())
        return false;
    commandRunning_ = true;
    updateCommandActions();
    return true;
}

void TForm1::endCommand() {
    commandRunning_ = false;
    updateCommandActions();
    // A close asked for while the command ran is carried out now that it has ended.
    if (closeWanted_ && !closing_) {
        closeWanted_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

QList<QAction*> TForm1::guardedActions() const {
    return {ActionNewFile,     ActionOpen,          itmLastOpened,     ActionSave,      ActionSaveAs,
            ActionClose,       ActionDeleteProject, ActionReport,      ActionGaugeRead, ActionEEPROMRead,
            ActionUndo,        ActionRedo,          ActionSortUp,      ActionSortDn,    ActionSortBlockUp,
            ActionSortBlockDn, ActionDeleteSelect,  ActionMergeProject};
}

void TForm1::updateCommandActions() {
    const bool free = !commandRunning_;
    for (QAction* action : guardedActions()) {
        if (!action)
            continue;
        bool wanted = true;
        if (action == ActionUndo)
            wanted = undoWanted_;
        else if (action == ActionRedo)
            wanted = redoWanted_;
        else if (action == ActionSortBlockUp || action == ActionSortBlockDn)
            wanted = blockSortWanted_;
        action->setEnabled(free && wanted);
    }
}

// The read, the EEPROM dump, the events and the thread are in FormMainDevice.cpp, the screen and
// materials windows' commands in FormMainScreen.cpp and FormMainMaterials.cpp, the results table's
// commands, undo and redo in FormMainTable.cpp (the grid and the comment memos are the results
// page's, ResultsPage.cpp), the report in FormMainReport.cpp.

// --- about box and help --------------------------------------------------------------------------

QString helpFilePathFor(int languageIndex) {
    return joinPath(programDataFolder(), languageIndex == 0 ? QStringLiteral("Help/ru/index.html")
                                                            : QStringLiteral("Help/en/index.html"));
}

// The manual opens at its start page, in the interface language, in the program's own help
// window (which offers the desktop's browser as well).
void TForm1::ActionHelpChmExecute() {
    HelpFilePath = helpFilePathFor(LanguageIndex);
    ShowManual(this, HelpFilePath);
}

void TForm1::FormHelp() {
    ActionHelpChmExecute();
}

namespace {
// F1 in any other window of the program (history, read summary, language, screen, materials,
// report preview, about box, message boxes) opens the same manual as in the main window.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(TForm1* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        form_->FormHelp();
        return true;
    }

private:
    TForm1* form_;
};
} // namespace

void TForm1::installHelpKey() {
    qApp->installEventFilter(new HelpKeyFilter(this));
}

// --- check items with pictures -------------------------------------------------------------------

namespace {
// The picture with a check mark drawn over its lower right part, for the checked state: the style
// shows a checkable item's picture in place of its check box.
QPixmap checkedPicture(const QPixmap& picture) {
    QPixmap result = picture;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = result.width() / result.devicePixelRatio();
    const qreal h = result.height() / result.devicePixelRatio();
    QPainterPath tick;
    tick.moveTo(w * 0.38, h * 0.70);
    tick.lineTo(w * 0.58, h * 0.92);
    tick.lineTo(w * 0.98, h * 0.40);
    painter.setPen(QPen(Qt::white, w * 0.30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    painter.setPen(QPen(QColor(0, 120, 0), w * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return result;
}
} // namespace

void TForm1::showCheckMarksOnPictures() {
    for (QAction* action : findChildren<QAction*>()) {
        if (!action->isCheckable() || action->icon().isNull())
            continue;
        const QIcon plain = action->icon();
        QIcon icon;
        // Menus show 16-pixel pictures; larger ones are scaled from these.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            const QPixmap picture = plain.pixmap(QSize(16, 16), mode, QIcon::Off);
            icon.addPixmap(picture, mode, QIcon::Off);
            icon.addPixmap(checkedPicture(picture), mode, QIcon::On);
        }
        action->setIcon(icon);
    }
}

void TForm1::ActionAboutExecute() {
    TAboutBox box(this, programBuildDate(), joinPath(programDataFolder(), QStringLiteral("about.ini")));
    box.exec();
}

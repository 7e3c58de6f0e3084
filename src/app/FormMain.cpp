/*
 * Builds and runs the main window. The constructor makes the actions first, then the menus whose
 * items mirror them, the tool bar buttons that trigger them, the three pages and the status bar;
 * FormCreate must be called afterwards to set up folders, settings, language, menu texts, recent
 * projects and the device thread. Closing goes through FormClose, which can refuse while a command
 * runs and otherwise saves settings, stops the device thread and exits through processExit_. The
 * globals Form1, StringGridOS and SettingsIni point at this window's members and are cleared by
 * the destructor only if they still point here.
 */
#include "app/FormMain.h"
#include "app/FirstStart.h"

#include "app/CommentMemos.h"
#include "app/ImageList.h"
#include "app/QtTranslations.h"
#include "app/StatisticsPage.h"
#include "app/Status.h"
#include "app/StatusBarPanels.h"
#include "core/ControlText.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/UserFolders.h"
#include "lang/LangFiles.h"
#include "lang/LanguageChoice.h"
#include "lang/MenuFillTable.h"
#include "settings/RecentProjects.h"
#include "settings/SettingsIni.h"
#include "status/DockRules.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"
#include "table/ResultGridModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

// Set by the constructor, cleared by the destructor.
TForm1* Form1 = nullptr;
QString HelpFilePath;

namespace {

// A 1024 by 768 area stands in when there is no primary screen.
QRect primaryScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Design texts are the Russian built-in ones; MenuFill replaces them.
QString designText(const char* key) {
    // Index 0 selects the built-in Russian texts; MenuFill later puts the chosen language's texts
    // in their place.
    return builtInLangText(QString::fromLatin1(key), 0);
}

// A menu item bound to an action shows the action's short-cut after a tab in its caption without
// owning it: two actions with one short-cut would make it ambiguous (and dead) wherever both are
// active, as after a menu was opened.
const char* const kShownShortcut = "talvoShownShortcut";

// The caption, a tab, then the short-cut in the platform's own spelling, e.g. "Save" with Ctrl+S
// gives "Save\tCtrl+S" on Windows; an action without a short-cut gives the caption alone.
QString itemText(const QAction* action) {
    const QKeySequence shortcut = action->shortcut();
    if (shortcut.isEmpty())
        return action->text();
    return action->text() + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}

// A caption given to the item itself keeps the short-cut it shows.
void setItemCaption(QAction* item, const QString& caption) {
    // Items made by newPlainItem have no stored short-cut and get the caption alone.
    const QString shortcut = item->property(kShownShortcut).toString();
    item->setText(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
}

// A menu item bound to an action shows the action's caption, picture, check mark and state and
// runs the action; a caption or picture set on the item itself stays the item's own.
void linkItem(QAction* item, QAction* action, bool ownIcon) {
    // Stored so a later setItemCaption can append it again.
    item->setProperty(kShownShortcut, action->shortcut().toString(QKeySequence::NativeText));
    item->setText(itemText(action));
    if (!ownIcon)
        item->setIcon(action->icon());
    item->setCheckable(action->isCheckable());
    item->setChecked(action->isChecked());
    item->setEnabled(action->isEnabled());
    item->setVisible(action->isVisible());
    item->setStatusTip(action->statusTip());
    item->setToolTip(action->toolTip());
    // The short-cut works through the action (window-wide); the item only shows it.
    auto lastText = std::make_shared<QString>(itemText(action));
    // The item owns no short-cut; a click simply runs the action.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
    // Every later change of the action is mirrored, keeping the item's own picture when it has
    // one.
    QObject::connect(action, &QAction::changed, item, [item, action, lastText, ownIcon] {
        item->setProperty(kShownShortcut, action->shortcut().toString(QKeySequence::NativeText));
        if (itemText(action) != *lastText) {
            *lastText = itemText(action);
            item->setText(*lastText);
        }
        if (!ownIcon)
            item->setIcon(action->icon());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setStatusTip(action->statusTip());
        item->setToolTip(action->toolTip());
    });
}

} // namespace

// Forward slashes, with one trailing slash dropped except for a root "/" alone; e.g. "C:\Talvo\"
// becomes "C:/Talvo".
QString programDirFromExecutableDir(const QString& executableDir) {
    QString dir = QDir::fromNativeSeparators(executableDir);
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// processExit_ ends the event loop with the code FormClose hands it: 0 on a normal close, 1 when
// the device thread would not stop.
TForm1::TForm1(Prompter& prompter, const Clock& clock, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), clock_(clock),
      processExit_([](int code) { QCoreApplication::exit(code); }) {
    setObjectName(QStringLiteral("Form1"));
    // The grid global points at this window's grid until the destructor.
    Form1 = this;
    ::StringGridOS = &grid_;
    setWindowIcon(ImageList1::programIcon());
    setWindowTitle(ApplicationTitle);
    setMinimumSize(300, 200);
    // The design size; LoadSettings or PlaceOnFirstStart sets the real one.
    resize(596, 193);
    // The window is laid out for an 11-pixel font: the grid's column weights and its 18-pixel
    // rows fit the dates and numbers only at that size.
    QFont designFont = font();
    designFont.setPixelSize(11);
    setFont(designFont);

    // Actions come before the menus and tool bar that link to them, and the device cancel action
    // before the Device menu that lists it. The central widget is set before buildToolBar and
    // buildPages, which parent their widgets to centralWidget().
    buildActions();
    buildLabActions();
    buildDeviceCancel();
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);
    buildToolBar();
    buildPages();
    buildStatusBar();
    layout->addWidget(PanelButtonMenu);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);

    wireResultsPage();

    // F1 opens the help, wherever the focus is in the window.
    auto* helpKey = new QAction(this);
    // Added to the window so it fires wherever the focus is.
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpKey, &QAction::triggered, this, &TForm1::FormHelp);
    addAction(helpKey);
    installHelpKey();
    installProjectDrop();
    showCheckMarksOnPictures();
}

// The tab change connection is cut first, so removing the statistics page does not run
// PageControl1Change on a window being destroyed; the page is deleted before the grid it reads.
TForm1::~TForm1() {
    // The results page goes before the window's widgets: the page that takes its place in the
    // tabs must not look at its grid (the statistics page reads it, so it goes first), and the
    // change of page is no longer the window's.
    disconnect(PageControl1, nullptr, this, nullptr);
    delete TabSheetStat;
    TabSheetStat = nullptr;
    if (::StringGridOS == &grid_)
        ::StringGridOS = nullptr;
    if (SettingsIni == settings_.get())
        SettingsIni = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

// ----------------------------------------------------------------------------------------------
// Building the window

QAction* TForm1::newAction(const char* name, const char* langKey, int image, bool hinted) {
    // The caption is the Russian design text; a hinted action shows it as status tip and as
    // rich-text tool tip. The action is registered by object name so MenuFill can find it.
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(name));
    a->setText(designText(langKey));
    if (image >= 0)
        a->setIcon(ImageList1::icon(image));
    if (hinted) {
        a->setStatusTip(a->text());
        a->setToolTip(PlainTextAsRichText(a->text()));
    }
    addAction(a); // short-cuts work wherever the focus is in the window
    actions_.insert(a->objectName(), a);
    return a;
}

void TForm1::buildActions() {
    // Each action's triggered signal is connected below, after all of them exist.
    ActionNewFile = newAction("ActionNewFile", "NewProj", ImageList1::NewFile, true);
    ActionNewFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionOpen = newAction("ActionOpen", "Open", ImageList1::Open, true);
    ActionOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionHistoryClear = newAction("ActionHistoryClear", "ClrLast", ImageList1::Delete, false);
    ActionSave = newAction("ActionSave", "Save", ImageList1::Save, true);
    ActionSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionSaveAs = newAction("ActionSaveAs", "SaveAs", ImageList1::Save, false);
    ActionClose = newAction("ActionClose", "Close", ImageList1::Close, true);
    ActionDeleteProject = newAction("ActionDeleteProject", "DelProj", ImageList1::Delete, false);
    ActionReport = newAction("ActionReport", "Report", ImageList1::Report, true);
    ActionGaugeRead = newAction("ActionGaugeRead", "GaugeRd", ImageList1::GaugeRead, true);
    // Alt+R as a short-cut too: typed into a memo it would otherwise insert "r".
    ActionGaugeRead->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::ALT | Qt::Key_R)});
    ActionScreenshot = newAction("ActionScreenshot", "Screenshot", ImageList1::Screenshot, true);
    ActionMaterialParamEdit = newAction("ActionMaterialParamEdit", "MaterialParamEdit", -1, false);
    ActionEEPROMRead = newAction("ActionEEPROMRead", "EEPROMRead", ImageList1::GaugeRead, false);
    ActionUndo = newAction("ActionUndo", "Undo", -1, false);
    ActionUndo->setStatusTip(designText("UndoHint"));
    ActionUndo->setToolTip(PlainTextAsRichText(designText("UndoHint")));
    // Undo and Redo start disabled; the undo history enables them.
    ActionUndo->setEnabled(false);
    ActionRedo = newAction("ActionRedo", "Redo", -1, false);
    ActionRedo->setStatusTip(designText("RedoHint"));
    ActionRedo->setToolTip(PlainTextAsRichText(designText("RedoHint")));
    ActionRedo->setEnabled(false);
    // The desktop's usual keys where the design gives these commands none (a memo with the focus
    // keeps Ctrl+Z and Ctrl+Y for its own typing).
    ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    ActionReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionCopyAll = newAction("ActionCopyAll", "CopyAll", -1, false);
    ActionCopySelect = newAction("ActionCopySelect", "CopySel", ImageList1::Copy, false);
    ActionSortUp = newAction("ActionSortUp", "SortUp", -1, false);
    ActionSortDn = newAction("ActionSortDn", "SortDn", -1, false);
    ActionSortBlockUp = newAction("ActionSortBlockUp", "SortBlUp", -1, false);
    ActionSortBlockDn = newAction("ActionSortBlockDn", "SortBlDn", -1, false);
    ActionDeleteSelect = newAction("ActionDeleteSelect", "DelLines", ImageList1::Delete, false);
    ActionLangRus = newAction("ActionLangRus", "LangRus", ImageList1::LangRus, false);
    ActionLangRus->setCheckable(true);
    ActionLangEng = newAction("ActionLangEng", "LangEng", ImageList1::LangEng, false);
    ActionLangEng->setCheckable(true);
    ActionHelpChm = newAction("ActionHelpChm", "HelpChm", ImageList1::Help, true);
    ActionAbout = newAction("ActionAbout", "About", ImageList1::About, false);
    ActionExit = newAction("ActionExit", "Exit", ImageList1::Exit, true);

    connect(ActionNewFile, &QAction::triggered, this, [this] { ActionNewFileExecute(); });
    connect(ActionOpen, &QAction::triggered, this, [this] { ActionOpenExecute(); });
    connect(ActionHistoryClear, &QAction::triggered, this, [this] { ActionHistoryClearExecute(); });
    connect(ActionSave, &QAction::triggered, this, [this] { ActionSaveExecute(); });
    connect(ActionSaveAs, &QAction::triggered, this, [this] { ActionSaveAsExecute(); });
    connect(ActionClose, &QAction::triggered, this, [this] { ActionCloseExecute(); });
    connect(ActionDeleteProject, &QAction::triggered, this, [this] { ActionDeleteProjectExecute(); });
    connect(ActionReport, &QAction::triggered, this, [this] { ActionReportExecute(); });
    connect(ActionGaugeRead, &QAction::triggered, this, [this] { ActionGaugeReadExecute(); });
    connect(ActionScreenshot, &QAction::triggered, this, [this] { ActionScreenshotExecute(); });
    connect(ActionMaterialParamEdit, &QAction::triggered, this, [this] { ActionMaterialParamEditExecute(); });
    connect(ActionEEPROMRead, &QAction::triggered, this, [this] { ActionEEPROMReadExecute(); });
    connect(ActionUndo, &QAction::triggered, this, [this] { ActionUndoExecute(); });
    connect(ActionRedo, &QAction::triggered, this, [this] { ActionRedoExecute(); });
    connect(ActionCopyAll, &QAction::triggered, this, [this] { ActionCopyAllExecute(); });
    connect(ActionCopySelect, &QAction::triggered, this, [this] { ActionCopySelectExecute(); });
    // The four sort commands share one handler that receives the action that fired.
    for (QAction* sort : {ActionSortUp, ActionSortDn, ActionSortBlockUp, ActionSortBlockDn})
        connect(sort, &QAction::triggered, this, [this, sort] { ActionSortExecute(sort); });
    connect(ActionDeleteSelect, &QAction::triggered, this, [this] { ActionDeleteSelectExecute(); });
    connect(ActionLangRus, &QAction::triggered, this, [this] { ActionLangRusExecute(); });
    connect(ActionLangEng, &QAction::triggered, this, [this] { ActionLangEngExecute(); });
    connect(ActionHelpChm, &QAction::triggered, this, [this] { ActionHelpChmExecute(); });
    connect(ActionAbout, &QAction::triggered, this, [this] { ActionAboutExecute(); });
    connect(ActionExit, &QAction::triggered, this, [this] { ActionExitExecute(); });
}

// A picture given to the item marks it as the item's own, so linkItem does not replace it with the
// action's.
QAction* TForm1::newItem(QMenu* menu, const char* name, QAction* linked, int ownImage) {
    auto* item = new QAction(menu);
    item->setObjectName(QString::fromLatin1(name));
    if (ownImage >= 0)
        item->setIcon(ImageList1::icon(ownImage));
    linkItem(item, linked, ownImage >= 0);
    menu->addAction(item);
    items_.insert(item->objectName(), item);
    return item;
}

QAction* TForm1::newPlainItem(QMenu* menu, const char* name, const QString& text, int image, bool checkable) {
    auto* item = new QAction(text, menu);
    item->setObjectName(QString::fromLatin1(name));
    if (image >= 0)
        item->setIcon(ImageList1::icon(image));
    item->setCheckable(checkable);
    menu->addAction(item);
    items_.insert(item->objectName(), item);
    return item;
}

// The submenu joins a menu bar or a menu; under any other parent it is created but attached
// nowhere. Its menu action is registered so MenuFill can set its caption.
QMenu* TForm1::newSubmenu(QWidget* parent, const char* name, const QString& text, int image) {
    auto* menu = new QMenu(text, parent);
    QAction* item = menu->menuAction();
    item->setObjectName(QString::fromLatin1(name));
    if (image >= 0)
        item->setIcon(ImageList1::icon(image));
    if (auto* bar = qobject_cast<QMenuBar*>(parent))
        bar->addMenu(menu);
    else if (auto* up = qobject_cast<QMenu*>(parent))
        up->addMenu(menu);
    items_.insert(item->objectName(), item);
    return menu;
}

void TForm1::buildMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    QMenu* file = newSubmenu(MainMenu1, "itmFile", designText("File"), -1);
    newItem(file, "itmNewFile", ActionNewFile);
    newItem(file, "itmOpen", ActionOpen);
    QMenu* last = newSubmenu(file, "itmLastOpened", designText("Reopen"), ImageList1::Open);
    itmLastOpened = last->menuAction();
    // Eight slots for recent projects, each created hidden and shown by FillLastOpened; each
    // reports itself to itmProjectClick.
    for (int k = 0; k < 8; ++k) {
        const QByteArray name = "itmProject" + QByteArray::number(k + 1);
        QAction* project = newPlainItem(last, name.constData(), QString(), -1, false);
        project->setVisible(false);
        connect(project, &QAction::triggered, this, [this, project] { itmProjectClick(project); });
        itmProject[k] = project;
    }
    last->addSeparator();
    newItem(last, "itmHistoryClear", ActionHistoryClear, ImageList1::Clear);
    file->addSeparator();
    newItem(file, "itmSave", ActionSave);
    newItem(file, "itmSaveAs", ActionSaveAs);
    newItem(file, "itmClose", ActionClose);
    buildMergeProject(file);
    file->addSeparator();
    newItem(file, "itmDeleteProject", ActionDeleteProject, ImageList1::Clear);
    file->addSeparator();
    newItem(file, "itmReport", ActionReport);
    file->addSeparator();
    // The separator just added before Exit, handed to buildLabItems.
    QAction* exitSeparator = file->actions().constLast();
    newItem(file, "itmExit", ActionExit, ImageList1::Delete);

    QMenu* device = newSubmenu(MainMenu1, "itmDevice", designText("Device"), -1);
    newItem(device, "itmGaugeRead", ActionGaugeRead);
    newItem(device, "itmScreenshot", ActionScreenshot);
    newItem(device, "itmDeviceCancel", ActionDeviceCancel);
    device->addSeparator();
    newItem(device, "itmMaterialParamEdit", ActionMaterialParamEdit, ImageList1::MaterialParam);

    QMenu* edit = newSubmenu(MainMenu1, "itmEdit", designText("Edit"), -1);
    itmUndo = newItem(edit, "itmUndo", ActionUndo, ImageList1::Undo);
    itmRedo = newItem(edit, "itmRedo", ActionRedo, ImageList1::Redo);
    edit->addSeparator();
    newItem(edit, "itmCopyMain", ActionCopyAll, ImageList1::Copy);
    newItem(edit, "itmCopySelectMain", ActionCopySelect);
    edit->addSeparator();
    newItem(edit, "itmSortUpMain", ActionSortUp, ImageList1::Sort);
    newItem(edit, "itmSortDnMain", ActionSortDn, ImageList1::Sort);
    edit->addSeparator();
    newItem(edit, "itmSortBlockUpMain", ActionSortBlockUp, ImageList1::Sort);
    newItem(edit, "itmSortBlockDnMain", ActionSortBlockDn, ImageList1::Sort);
    edit->addSeparator();
    newItem(edit, "itmDeleteLineHMain", ActionDeleteSelect, ImageList1::Clear);
    // The sort column's name is refreshed each time before the Edit menu opens.
    connect(edit, &QMenu::aboutToShow, this, &TForm1::NameSortColumn);

    QMenu* param = newSubmenu(MainMenu1, "itmParam", designText("Param"), -1);
    itmConfAutoWidth = newPlainItem(param, "itmConfAutoWidth", designText("AutoWidth"), -1, true);
    param->addSeparator();
    QMenu* report = newSubmenu(param, "itmReportParam", designText("RepParam"), ImageList1::Report);
    itmConfReportAddProjComment =
        newPlainItem(report, "itmConfReportAddProjComment", designText("AddProjCmnt"), -1, true);
    itmConfReportAddComments =
        newPlainItem(report, "itmConfReportAddComments", designText("AddCmnts"), -1, true);
    itmConfReportAutoWidth =
        newPlainItem(report, "itmConfReportAutoWidth", designText("AutoWidth"), -1, true);
    itmConfReportAddStat = newPlainItem(report, "itmConfReportAddStat", designText("AddStat"), -1, true);
    param->addSeparator();
    QMenu* debug = newSubmenu(param, "itmDebug", QStringLiteral("Отладка"), ImageList1::Debug);
    itmLogUSB =
        newPlainItem(debug, "itmLogUSB", QStringLiteral("Включение журнала отладочной информации USB"),
                     ImageList1::Debug, true);
    newItem(debug, "itmEEPROMRd", ActionEEPROMRead, ImageList1::EEPROMRead);
    param->addSeparator();
    QMenu* language = newSubmenu(param, "itmLanguage", designText("Language"), -1);
    itmLanguage = language->menuAction();
    newItem(language, "itmLangRus", ActionLangRus);
    newItem(language, "itmLangEng", ActionLangEng);
    buildLabItems(file, param, exitSeparator);

    connect(itmConfReportAddProjComment, &QAction::triggered, this,
            [this] { itmConfReportAddProjCommentClick(); });
    connect(itmConfReportAddComments, &QAction::triggered, this, [this] { itmConfReportAddCommentsClick(); });
    connect(itmConfReportAutoWidth, &QAction::triggered, this, [this] { itmConfReportAutoWidthClick(); });
    // This check item has no click method of its own; the state goes straight to the settings.
    connect(itmConfReportAddStat, &QAction::triggered, this,
            [this] { writeCheckItemThrough(CheckItem::ReportAddStat, itmConfReportAddStat); });
    connect(itmConfAutoWidth, &QAction::triggered, this, [this] { itmConfAutoWidthClick(); });
    connect(itmLogUSB, &QAction::triggered, this, [this] { itmLogUSBClick(); });

    QMenu* help = newSubmenu(MainMenu1, "itmHelp", designText("Help"), -1);
    newItem(help, "itmHelpChm", ActionHelpChm);
    help->addSeparator();
    newItem(help, "itmAbout", ActionAbout);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    newItem(PopupMenu1, "itmCopyAllH", ActionCopyAll);
    newItem(PopupMenu1, "itmCopySelectH", ActionCopySelect);
    PopupMenu1->addSeparator();
    newItem(PopupMenu1, "itmSortUp", ActionSortUp);
    newItem(PopupMenu1, "itmSortDn", ActionSortDn);
    PopupMenu1->addSeparator();
    newItem(PopupMenu1, "itmSortBlockUp", ActionSortBlockUp);
    newItem(PopupMenu1, "itmSortBlockDn", ActionSortBlockDn);
    PopupMenu1->addSeparator();
    newItem(PopupMenu1, "itmDeleteLineH", ActionDeleteSelect);
    // PopupMenu1Popup runs each time before the grid's context menu opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
}

// A flat 23 by 22 button at the given x in the tool bar, never taking focus; a click triggers the
// action, and the action's enabled state and tips are mirrored on every change.
QToolButton* TForm1::newSpeedButton(const char* name, int left, QAction* action, int glyph) {
    auto* b = new QToolButton(PanelButtonMenu);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 5, 23, 22);
    b->setIconSize(QSize(16, 16));
    b->setIcon(ImageList1::icon(glyph)); // each glyph has its own disabled drawing
    b->setToolTip(action->toolTip());
    b->setStatusTip(action->statusTip());
    b->setEnabled(action->isEnabled());
    connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
    connect(action, &QAction::changed, b, [b, action] {
        b->setEnabled(action->isEnabled());
        b->setToolTip(action->toolTip());
        b->setStatusTip(action->statusTip());
    });
    return b;
}

// A 2-pixel sunken vertical line across the tool bar's height.
QFrame* TForm1::newSeparatorPanel(const char* name, int left) {
    auto* panel = new QFrame(PanelButtonMenu);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::VLine);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(left, 1, 2, 31);
    return panel;
}

void TForm1::buildToolBar() {
    PanelButtonMenu = new QFrame(centralWidget());
    PanelButtonMenu->setObjectName(QStringLiteral("PanelButtonMenu"));
    PanelButtonMenu->setFrameShape(QFrame::Panel);
    PanelButtonMenu->setFrameShadow(QFrame::Raised);
    PanelButtonMenu->setFixedHeight(33);
    // Buttons sit 24 pixels apart, with a separator 3 pixels after a group's last button and the
    // next button 5 pixels further; e.g. Close at 78 ends at 101, the line is at 104 and Undo at
    // 109.
    SpeedButtonNewFile = newSpeedButton("SpeedButtonNewFile", 6, ActionNewFile, ImageList1::NewFile);
    SpeedButtonOpen = newSpeedButton("SpeedButtonOpen", 30, ActionOpen, ImageList1::Open);
    SpeedButtonSave = newSpeedButton("SpeedButtonSave", 54, ActionSave, ImageList1::Save);
    SpeedButtonClose = newSpeedButton("SpeedButtonClose", 78, ActionClose, ImageList1::Close);
    newSeparatorPanel("Panel1", 104);
    SpeedButtonUndo = newSpeedButton("SpeedButtonUndo", 109, ActionUndo, ImageList1::Undo);
    SpeedButton2 = newSpeedButton("SpeedButton2", 133, ActionRedo, ImageList1::Redo);
    newSeparatorPanel("Panel2", 159);
    SpeedButtonGaugeRead =
        newSpeedButton("SpeedButtonGaugeRead", 165, ActionGaugeRead, ImageList1::GaugeRead);
    SpeedButtonScreenshot =
        newSpeedButton("SpeedButtonScreenshot", 189, ActionScreenshot, ImageList1::Screenshot);
    newSeparatorPanel("Panel3", 215);
    SpeedButtonPrint = newSpeedButton("SpeedButtonPrint", 220, ActionReport, ImageList1::Report);
    newSeparatorPanel("Panel4", 246);
    SpeedButtonHelp = newSpeedButton("SpeedButtonHelp", 251, ActionHelpChm, ImageList1::Help);
    newSeparatorPanel("Panel5", 277);
    buildLabButton(282);
}

void TForm1::buildPages() {
    PageControl1 = new QTabWidget(centralWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(false);

    TabSheetComment = new QWidget;
    TabSheetComment->setObjectName(QStringLiteral("TabSheetComment"));
    // The project memo lives in page_, which exists before buildPages runs.
    MemoComment = page_->projectMemo();
    auto* commentLayout = new QVBoxLayout(TabSheetComment);
    commentLayout->setContentsMargins(0, 0, 0, 0);
    commentLayout->addWidget(MemoComment);
    PageControl1->addTab(TabSheetComment, QStringLiteral("Описание проекта"));

    TabSheetOS = page_.get();
    Splitter1 = page_->splitter();
    StringGridOSView = page_->gridView();
    MemoCommentOS = page_->resultMemo();
    TimerWriteComment = page_->commentTimer();
    PageControl1->addTab(page_.get(), QStringLiteral("Отрыв-скол"));

    // The statistics page reads the open project, the grid and its model, so it must go before
    // them on destruction.
    TabSheetStat = new StatisticsPage(openProject_, grid_, *page_->gridModel(), prompter_, statusSink());
    PageControl1->addTab(TabSheetStat, designText("TabStat"));

    // Every page change re-lays the grid and status bar through FormResize.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
}

StatusBarPanels* TForm1::makeStatusBar() {
    return new StatusBarPanels(clock_); // the window's layout takes it over
}

void TForm1::buildStatusBar() {
    StatusBar1 = statusBar_;
    sbStatus = StatusBar1->statusButton();
    ProgressBar1 = StatusBar1->progressBar();
    ShapeLink = StatusBar1->linkShape();
    connect(sbStatus, &QAbstractButton::clicked, this, &TForm1::sbStatusClick);
    // The pause of the link indicator is the window's (tests replace it).
    StatusBar1->setPause([this](int milliseconds) { pause(milliseconds); });
}

// ----------------------------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::FormCreate() {
    // While starting up, refused settings writes are collected instead of shown one by one.
    startingUp_ = true;
    startupWriteErrors_.clear();

    // A set programDirOverride_ replaces the executable's folder.
    ProgramDir = programDirOverride_.isEmpty()
                     ? programDirFromExecutableDir(QCoreApplication::applicationDirPath())
                     : programDirFromExecutableDir(programDirOverride_);
    setProgramFolders(decideProgramFolders(ProgramDir));
    // The settings file must exist before LoadSettings; the global points at it until the
    // destructor.
    settings_ = std::make_unique<IniSettings>(settingsFilePath());
    SettingsIni = settings_.get();
    HelpFilePath = helpFilePathFor(LanguageIndex);
    CheckAndCreateLanguageFolder(languageFolder());
    LoadSettings();
    LogBegin();
    MenuFill();
    if (!SettingsIni->ValueExists(QStringLiteral("FormMain"), QStringLiteral("Width")))
        PlaceOnFirstStart(*this); // after MenuFill: the size follows the column titles
    // Each of the following steps needs the settings and language set above.
    FillLastOpened();
    CreateMyEvents();
    StartDeviceThread();
    // Hints stay up for ten seconds.
    for (QToolButton* b : PanelButtonMenu->findChildren<QToolButton*>())
        b->setToolTipDuration(10000);

    startingUp_ = false;
    startupCompleted_ = true;
    // Duplicates were already dropped by reportSettingsWriteError.
    if (!startupWriteErrors_.isEmpty()) {
        // Every refused settings write of the start-up, in one message.
        MessageBoxRequest request;
        request.text = startupWriteErrors_.join(QLatin1Char('\n'));
        request.caption = ApplicationTitle;
        request.buttons = {PromptButton::Ok};
        request.icon = PromptIcon::Error;
        request.defaultButton = PromptButton::Ok;
        startupWriteErrors_.clear();
        prompter_.messageBox(request);
    }
    // Unsaved work of a run that ended without closing its window is offered back.
    if (const Command command(*this); command)
        project_.RecoverCrashedProject();
}

// An existing folder returns at once; otherwise creation is retried for as long as the user
// answers Retry. mkdir creates only the last level of the path.
void TForm1::CheckAndCreateLanguageFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    for (;;) {
        if (QDir().mkdir(folder))
            return;
        const PromptButton answer =
            askRetryCancel(prompter_, Msg(MsgCantCreateFolder) + folder, ApplicationTitle);
        if (answer != PromptButton::Retry)
            return;
    }
}

// A close already under way is accepted without asking again.
void TForm1::closeEvent(QCloseEvent* event) {
    if (closing_ || FormClose())
        event->accept();
    else
        event->ignore();
}

// Refuses while sorting, filling or running a command that is not a wait for the instrument,
// noting the wish in closeWanted_. After the save question, the order matters: the device thread
// is told to end, events are closed, settings are saved and the workspace removed before waiting
// up to 1000 ms for the thread; if that wait fails the thread is killed and the exit code is 1.
bool TForm1::FormClose() {
    if (closing_)
        return true;
    // A command is never cut short by a close, except a wait for the instrument (the close ends
    // it): the window closes once the command has ended.
    if (sorting_ || filling() || (commandRunning_ && !waitingForDevice())) {
        closeWanted_ = true;
        return false;
    }
    if (AskSaveChanges() == PromptButton::Cancel)
        return false;
    // Set before the shut-down steps, so any close arriving meanwhile is accepted at once.
    closing_ = true;
    releaseHandOverForClose();
    TerminateDeviceThread();
    CloseMyEvents();
    SaveSettings();
    RemoveWorkspace();
    if (WaitForDeviceThread(1000) == ThreadEnd::WaitFailed) {
        KillDeviceThread();
        processExit_(1);
        return true;
    }
    // No message reaches the history window any more.
    if (frmStatus) {
        frmStatus->Tag = 0;
        frmStatus = nullptr;
    }
    processExit_(0);
    return true;
}

void TForm1::ActionExitExecute() {
    close();
}

// ----------------------------------------------------------------------------------------------
// Settings

void TForm1::reportSettingsWriteError(const QString& error) {
    // The same message is kept once however often it is reported.
    if (startingUp_) {
        if (!startupWriteErrors_.contains(error))
            startupWriteErrors_ << error;
        return;
    }
    MessageBoxRequest request;
    request.text = error;
    request.caption = ApplicationTitle;
    request.buttons = {PromptButton::Ok};
    request.icon = PromptIcon::Error;
    request.defaultButton = PromptButton::Ok;
    prompter_.messageBox(request);
}

void TForm1::LoadSettings() {
    int language = 1;
    try {
        // Any exception from the choice falls back to English.
        language = startupLanguageChoice(*SettingsIni, prompter_);
    } catch (...) {
        language = 1; // the dialog failed: English
    }
    // Only 0 and 1 select a language here; other values leave the language untouched.
    if (language == 0)
        ActionLangRusExecute();
    else if (language == 1)
        ActionLangEngExecute();
    StatusBar1->setPanelText(0, QString());

    // The saved place is checked against the primary screen; the callback lets the loader create a
    // missing folder with the retry question.
    const MainWindowSettings s =
        loadMainWindowSettings(*SettingsIni, primaryScreenRect(),
                               [this](const QString& folder) { CheckAndCreateLanguageFolder(folder); });
    move(s.left, s.top);
    resize(s.width, s.height);
    if (s.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    setMemoCommentOSHeight(s.heightMemoCommentOS);
    PageControl1->setCurrentWidget(s.page == StartPage::Comment ? TabSheetComment : TabSheetOS);
    itmConfReportAddProjComment->setChecked(s.reportAddProjComment);
    itmConfReportAddComments->setChecked(s.reportAddComments);
    itmConfReportAutoWidth->setChecked(s.reportAutoWidth);
    itmConfReportAddStat->setChecked(s.reportAddStat);
    itmConfAutoWidth->setChecked(s.autoWidth);
    itmLogUSB->setChecked(s.logUSB);
    if (!s.writeError.isEmpty())
        reportSettingsWriteError(s.writeError);
}

void TForm1::SaveSettings() {
    if (!SettingsIni)
        return;
    MainWindowState state;
    state.maximized = isMaximized();
    state.geometry = QRect(pos(), size());
    // An open history window gives its live size; otherwise the saved width (622 when absent) and
    // saved height are written back unchanged.
    state.historyWindowSize =
        frmStatus ? frmStatus->size()
                  : QSize(SettingsIni->ReadInteger(SettingsNames::FrmStatus, QStringLiteral("Width"), 622),
                          readHistoryWindowHeight(*SettingsIni, primaryScreenRect().height()));
    state.heightMemoCommentOS = memoCommentOSHeight();
    state.page = PageControl1->currentWidget() == TabSheetComment ? StartPage::Comment : StartPage::OS;
    if (!saveMainWindowSettings(*SettingsIni, state))
        reportSettingsWriteError(SettingsIni->lastError());
}

// Writes the item's check state as it stands after the click; with no settings file nothing is
// written.
void TForm1::writeCheckItemThrough(CheckItem item, QAction* menuItem) {
    if (SettingsIni && !writeCheckItem(*SettingsIni, item, menuItem->isChecked()))
        reportSettingsWriteError(SettingsIni->lastError());
}

void TForm1::itmConfReportAddProjCommentClick() {
    writeCheckItemThrough(CheckItem::ReportAddProjComment, itmConfReportAddProjComment);
}

void TForm1::itmConfReportAddCommentsClick() {
    writeCheckItemThrough(CheckItem::ReportAddComments, itmConfReportAddComments);
}

void TForm1::itmConfReportAutoWidthClick() {
    writeCheckItemThrough(CheckItem::ReportAutoWidth, itmConfReportAutoWidth);
}

void TForm1::itmConfAutoWidthClick() {
    writeCheckItemThrough(CheckItem::AutoWidth, itmConfAutoWidth);
    // Re-lays the grid columns for the new automatic-width setting.
    FormResize();
}

void TForm1::itmLogUSBClick() {
    writeCheckItemThrough(CheckItem::LogUSB, itmLogUSB);
    // Restarts logging so the new setting takes effect.
    LogBegin();
}

// ----------------------------------------------------------------------------------------------
// Language

void TForm1::selectLanguageAction(int languageIndex) {
    // The language is saved and Qt's own translations switched before the menus are refilled; a
    // refused save is reported but does not stop the switch.
    const bool written = selectLanguage(languageIndex, *SettingsIni, statusSink());
    InstallQtTranslations(languageIndex);
    ActionLangRus->setChecked(languageIndex == 0);
    ActionLangEng->setChecked(languageIndex != 0);
    itmLanguage->setIcon(ImageList1::icon(languageIndex == 0 ? ImageList1::LangRus : ImageList1::LangEng));
    if (!written)
        reportSettingsWriteError(SettingsIni->lastError());
    MenuFill();
    // An empty name means no report texts to load.
    const QString reportTexts = reportResourceToLoad(languageIndex);
    if (!reportTexts.isEmpty())
        LoadReportResource(reportTexts);
}

void TForm1::ActionLangRusExecute() {
    selectLanguageAction(0);
}

void TForm1::ActionLangEngExecute() {
    selectLanguageAction(1);
}

void TForm1::MenuFill() {
    // The title is set first, as the texts below may use it.
    NewApplicationTitle();
    const QList<MenuFillText> texts =
        menuFillTexts(ForceInKilonewtons, StrengthInMegapascals, frmStatus != nullptr,
                      [](const QString& key) { return GetLangMessage(key); });
    for (const MenuFillText& text : texts)
        applyMenuFillText(text);
    retranslateDeviceCancel();
    retranslateMergeProject();
    // Undo and redo hints are redone after the general texts, which would otherwise overwrite
    // them.
    refreshUndoHints();
    PageControl1->setTabText(PageControl1->indexOf(TabSheetStat), GetLangMessage(QStringLiteral("TabStat")));
    setItemCaption(itmConfReportAddStat, GetLangMessage(QStringLiteral("AddStat")));
    retranslateLab();
    TabSheetStat->retranslate();
    FormResize();
}

void TForm1::applyMenuFillText(const MenuFillText& t) {
    // Grid column titles, the history window's title and the two page tabs are handled by name;
    // any other target is looked up first among actions, then among menu items, and an unknown
    // name only produces a warning.
    if (t.target == QLatin1String("StringGridOS")) {
        SetGridTitle(t.column, t.text);
        return;
    }
    if (t.target == QLatin1String("frmStatus")) {
        if (frmStatus)
            frmStatus->setWindowTitle(t.text);
        return;
    }
    if (t.target == QLatin1String("TabSheetComment") || t.target == QLatin1String("TabSheetOS")) {
        QWidget* page = t.target == QLatin1String("TabSheetComment") ? TabSheetComment : TabSheetOS;
        PageControl1->setTabText(PageControl1->indexOf(page), t.text);
        return;
    }
    QAction* target = actions_.value(t.target);
    if (!target)
        target = items_.value(t.target);
    if (!target) {
        qWarning("MenuFill: no window element named %s", qPrintable(t.target));
        return;
    }
    if (t.property == MenuFillProperty::Hint) {
        target->setStatusTip(t.text);
        target->setToolTip(PlainTextAsRichText(t.text)); // language files come from anyone
    } else {
        setItemCaption(target, t.text);
    }
}

// ----------------------------------------------------------------------------------------------
// Status bar

void TForm1::pause(int milliseconds) {
    // Blocks the calling thread, the window's own when the link indicator pauses.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// Toggles the history window: hiding it detaches it, showing it places it by the main window and
// records whether it is docked.
void TForm1::sbStatusClick() {
    if (!frmStatus)
        return;
    if (frmStatus->isVisible()) {
        frmStatus->hide();
        frmStatus->Tag = Dock::Free;
        return;
    }
    const HistoryPlacement place =
        placeHistoryOnOpen(frmStatus->frameRect(), frameGeometry(), primaryScreenRect().height());
    frmStatus->Tag = place.dockState;
    frmStatus->setFrameRect(place.geometry);
    frmStatus->TimerSaveFormParamTimer();
    frmStatus->show();
    // The frame of a window shown for the first time is known only now.
    if (frmStatus->Tag != Dock::Free)
        frmStatus->TimerSaveFormParamTimer();
}

// ----------------------------------------------------------------------------------------------
// Layout and window events

void TForm1::FormResize() {
    // Runs on every resize, page change, language change and automatic-width change.
    LayoutGridColumns();
    StatusBar1->layoutControls();
    if (frmStatus && frmStatus->Tag != Dock::Free)
        frmStatus->TimerSaveFormParamTimer();
}

void TForm1::PageControl1Change() {
    FormResize();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The history window travels with the main window (or attaches when the main window comes near).
void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!frmStatus)
        return;
    frmStatus->restartTimer();
    const QRect mainNew = frameGeometry();
    // The old frame is rebuilt from the move: e.g. from (100, 100) to (130, 90) the frame is
    // shifted back by (-30, 10).
    const QRect mainOld = mainNew.translated(event->oldPos() - event->pos());
    const HistoryPlacement place =
        followMainWindowMove(frmStatus->Tag, frmStatus->frameRect(), mainOld, mainNew);
    frmStatus->Tag = place.dockState;
    if (place.geometry != frmStatus->frameRect())
        frmStatus->setFrameRect(place.geometry);
}

// FormKeyDown: R with Ctrl or Alt reads the instrument (Shift alone does not count).
void TForm1::keyPressEvent(QKeyEvent* event) {
    // Accepted here, so the key goes no further; Ctrl+Shift+R still reads.
    if (event->key() == Qt::Key_R && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        ActionGaugeReadExecute();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

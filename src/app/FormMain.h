#pragma once
// The main window: menus, actions, tool bar, the project-description and results pages, the status
// bar, start-up and shut-down. The status bar panels are the program's StatusSink
// (statusSink()); the window hands them to every part that reports.
//
// Construction only builds the widgets. FormCreate() runs the start-up sequence: paths, settings
// file, language folder, settings (with the first-run language question), USB log, window texts,
// recent projects, device events and thread. Give the window its Prompter (and, for tests, its
// clock, program folder and process exit) before FormCreate().
//
// Every command of the menus and tool bar is an action whose handler is a member named
// Action<Name>Execute; handlers of commands built elsewhere are in FormMainCommands.cpp.
// The results page (ResultsPage: grid, comment memos) is what project storage and the undo
// history see of the window; the window is its frame and owns the ProjectController that the
// File menu's project commands forward to (FormMainProject.cpp).
#include "app/ResultsPage.h"
#include "app/StatusBarPanels.h"
#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "project/CommentEditor.h"
#include "project/Project.h"
#include "project/ProjectController.h"
#include "project/UndoHistory.h"
#include "settings/MainWindowSettings.h"
#include "table/ResultGrid.h"

#include <QHash>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

enum class DeviceOutcome;
enum class DeviceRequest;
class QAbstractItemView;
class RecentProjects;
class IniSettings;
class QFrame;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;
class ResultGridModel;
class StatisticsPage;
class USBThread;
struct MenuFillText;
struct ReportBlock;
struct ReportRange;
struct ScreenBuffer;
enum class DeviceOutcome;
struct USBThreadTimings;
enum class DeviceOutcome;
enum class DeviceRequest;

// Folder part of the executable's path without a final separator (the root folder stays "/").
QString programDirFromExecutableDir(const QString& executableDir);

// HelpFilePath: the start page of the manual last opened; helpFilePathFor gives it for a language
// (the folder "Help" of the program's data folder, one page set per language).
extern QString HelpFilePath;
QString helpFilePathFor(int languageIndex);

// Filters of the EEPROM dump's save dialog in the current language.
QStringList GetEEPROMbinFilter();

// The client coordinates of the last mouse button press on the results grid (sorting finds its
// column there).
extern QPoint GridMouseDownPoint;

// No selection in a grid view of any window (the selection rectangle with all four sides -1).
void AStringGridSelectCancelExecute(QAbstractItemView* grid);

class TForm1 : public QMainWindow, public ResultsPageFrame {
    Q_OBJECT
public:
    explicit TForm1(Prompter& prompter, const Clock& clock = SystemClock::instance(),
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // --- set before FormCreate -------------------------------------------------------------
    // The program folder; empty (the default) means the folder of the executable.
    void setProgramDir(const QString& dir) { programDirOverride_ = dir; }
    // How the process ends after the close sequence (exit code); by default the message loop ends.
    void setProcessExit(std::function<void(int)> exitProcess) { processExit_ = std::move(exitProcess); }
    // Pauses of the device exchange thread (tests shorten them); the real ones by default.
    void setDeviceTimings(const USBThreadTimings& timings);

    Prompter& prompter() { return prompter_; }
    // One read of the instrument's display into `buffer` through the exchange thread, waiting with
    // the window alive (FormMainDevice.cpp); the screen window's reader.
    DeviceOutcome RunScreenRead(ScreenBuffer& buffer);
    const Clock& clock() const { return clock_; }

    // --- start-up and shut-down ---------------------------------------------------------------
    void FormCreate();
    // The close sequence; false when the close was refused (the unsaved-changes question).
    bool FormClose();
    // True once FormCreate has run to its end.
    bool startupCompleted() const { return startupCompleted_; }

    // Makes sure one folder exists (a single level), asking Retry/Cancel while it cannot be made.
    void CheckAndCreateLanguageFolder(const QString& folder);

    // --- settings ----------------------------------------------------------------------------
    void LoadSettings();
    void SaveSettings();
    void itmConfReportAddProjCommentClick();
    void itmConfReportAddCommentsClick();
    void itmConfReportAutoWidthClick();
    void itmConfAutoWidthClick();
    void itmLogUSBClick();
    // A settings write the file system refused: one message box (collected into one during start-up).
    void reportSettingsWriteError(const QString& error);

    // --- language ----------------------------------------------------------------------------
    void MenuFill();
    void ActionLangRusExecute();
    void ActionLangEngExecute();

    // --- status bar ------------------------------------------------------------------------------
    // What the window hands to every part that reports: the status bar panels.
    StatusSink& statusSink() { return *statusBar_; }
    void SetStatusBarGeneral(const QString& text) { statusBar_->SetStatusBarGeneral(text); }
    void PrintErrorToStatusBar(const QString& text) { statusBar_->PrintErrorToStatusBar(text); }
    void sbStatusClick();

    // --- layout --------------------------------------------------------------------------------
    void FormResize() override;
    // The results page's frame.
    void SetWindowCaption(const QString& caption) override;
    void UndoHistoryChanged() override { refreshUndoHints(); }
    bool ResultsPageShown() const override { return resultsPageActive(); }
    void ShowResultsPage(bool resultsPage) override;
    bool AutoColumnWidths() const override;
    void SettingsWriteFailed(const QString& error) override { reportSettingsWriteError(error); }
    void PageControl1Change();
    void ActionExitExecute();

    // --- commands of other parts of the program (FormMainCommands.cpp) -----------------------
    void ActionNewFileExecute();
    void ActionOpenExecute();
    void ActionHistoryClearExecute();
    void itmProjectClick(QAction* item);
    void ActionSaveExecute();
    void ActionSaveAsExecute();
    void ActionCloseExecute();
    void ActionDeleteProjectExecute();
    // File menu, Merge project (FormMainMerge.cpp): other project files into the open one.
    void ActionMergeProjectExecute();
    void ActionReportExecute();
    virtual void ActionGaugeReadExecute();
    void ActionScreenshotExecute();
    void ActionMaterialParamEditExecute();
    void ActionEEPROMReadExecute();
    void ActionUndoExecute();
    void ActionRedoExecute();
    void ActionCopyAllExecute();
    void ActionCopySelectExecute();
    // `column` (a grid column) replaces the column under the last press: a click on a header.
    void ActionSortExecute(QAction* sender, int column = -1);
    // A click on a column header sorts the table by that column, ascending; a second click on the
    // same column reverses it. Qt's sort indicator shows the order until the rows change.
    void StringGridHeaderClicked(int column) { page_->StringGridHeaderClicked(column); }
    // The four sort commands name the column they would sort by ("Sort table ascending by «R, MPa»").
    void NameSortColumn();
    void ActionDeleteSelectExecute();
    void ActionHelpChmExecute();
    void ActionAboutExecute();
    void FormHelp();
    // F1 in every window of the program calls FormHelp.
    void installHelpKey();
    // Projects from the desktop (FormMainDesktop.cpp): a project file named at start or dropped on
    // the window opens as from the recent list (the save-changes question first; not while the
    // table is busy).
    void OpenProjectFromDesktop(const QString& path);
    void installProjectDrop();
    // Checkable items that show a picture get a checked picture with a check mark.
    void showCheckMarksOnPictures();
    void PopupMenu1Popup();
    // Steps of start-up and shut-down that belong to the device, project and report parts.
    void LogBegin();
    void FillLastOpened();
    // The recent-projects list as project storage changes it: Open and New add, Delete removes.
    void NewLastOpened(const QString& path) override;
    void DelLastOpened(const QString& path) override;
    void CreateMyEvents();
    void CloseMyEvents();
    void StartDeviceThread();
    void TerminateDeviceThread();
    enum class ThreadEnd { Ended, TimedOut, WaitFailed };
    ThreadEnd WaitForDeviceThread(int timeoutMs);
    void KillDeviceThread();
    // The device exchange thread (null before StartDeviceThread); true while the window waits
    // for one of its requests.
    USBThread* deviceThread() const;
    bool deviceRequestRunning() const;
    // The exchange thread's state (DeviceStates); 0 while there is no thread.
    uint8_t deviceState() const;
    // Signals the request and waits for its end with the window alive, the Cancel command (and
    // Esc) enabled meanwhile. Abandoned when the window closed or the user cancelled; then
    // deviceWaitCancelled() tells which.
    DeviceOutcome waitForDeviceRequest(DeviceRequest kind);
    bool deviceWaitCancelled() const;
    // Device menu: gives up the request the window waits for ("not connected").
    void ActionDeviceCancelExecute();
    // A request of another window (its buffer already given to the thread): waits for its outcome
    // with the window alive and the other device commands unavailable; Abandoned when the window
    // closes meanwhile or another request is running.
    DeviceOutcome RunWindowDeviceRequest(DeviceRequest kind);
    PromptButton AskSaveChanges();
    void RemoveWorkspace();
    void NewApplicationTitle();
    // The project commands of the File menu and the project a read creates.
    ProjectController& project() { return project_; }
    // The open project the window shows.
    Project& openProject() { return openProject_; }

    // --- one command at a time ---------------------------------------------------------------
    // Every command that changes the project, the table or the instrument holds the window's
    // command guard from its start (before its first status text or question) to its end. A
    // command that finds the guard taken is ignored: it never runs inside another one (the
    // status line and the waits process events, so queued commands would otherwise start
    // there). While the guard is held, the guarded actions are disabled.
    bool commandRunning() const { return commandRunning_; }
    class Command {
    public:
        explicit Command(TForm1& form) : form_(form), taken_(form.beginCommand()) {}
        ~Command() {
            if (taken_)
                form_.endCommand();
        }
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;
        explicit operator bool() const { return taken_; }

    private:
        TForm1& form_;
        bool taken_;
    };

    // --- the results page (ResultsPage.cpp); these forward to it ------------------------------
    ResultsPage& resultsPage() { return *page_; }
    void ClearMemos() { page_->ClearMemos(); }
    void FillStringGridOS() { page_->FillStringGridOS(); }
    void ClearGrid() { page_->ClearGrid(); }
    void FlushPendingComments() { page_->FlushPendingComments(); }
    void FillMemoComment() { page_->FillMemoComment(); }
    void ResetCurrentResultRow() { page_->ResetCurrentResultRow(); }
    // The cell-selection handler of the results grid (loads the result's comment).
    void StringGridOSSelectCell(int column, int row) { page_->StringGridOSSelectCell(column, row); }
    // The change handler of both comment memos.
    void MemoCommentChange(QObject* sender) { page_->MemoCommentChange(sender); }
    void TimerWriteCommentTimer() { page_->TimerWriteCommentTimer(); }
    // The comments of the open project as the two memos edit them.
    CommentEditor& comments() { return page_->comments(); }
    // Puts the clipboard text of grid rows first..last on the clipboard ("NoData" box when the
    // grid holds no result).
    void CopyGridRows(int firstRow, int lastRow, int columnCount);
    void LoadReportResource(const QString& path);
    // The statistics block of the report of `range` (Parameters > Report > Add statistics).
    QList<ReportBlock> reportStatistics(const ReportRange& range) const;
    void LayoutGridColumns() { page_->LayoutGridColumns(); }
    void SetGridTitle(int column, const QString& text) { page_->SetGridTitle(column, text); }

    // --- undo and redo (FormMainTable.cpp) ------------------------------------------------------
    void ClearUndoRedo() { page_->ClearUndoRedo(); }
    void MarkHistoryModified() { page_->MarkHistoryModified(); }
    void SetUndoEnabled(bool enabled) override;
    void SetRedoEnabled(bool enabled) override;
    UndoHistory& undoHistory() { return undo_; }

    // --- the lab archive (FormMainLab.cpp) ----------------------------------------------------
    // File > Publish to lab archive: the open project (saved first, when the user agrees) into the
    // lab archive, with the counts added and matched or the error and its reason.
    void ActionLabPublishExecute();
    // The lab archive window (one at a time).
    void ActionLabArchiveExecute();
    // Parameters > Lab archive...: the database's address.
    void itmLabSettingsClick();
    QAction* ActionLabPublish = nullptr;
    QAction* ActionLabArchive = nullptr;
    QAction* itmLabSettings = nullptr;
    QToolButton* SpeedButtonLabArchive = nullptr;

    // --- lookup by the designer's names ------------------------------------------------------
    QAction* item(const QString& name) const { return items_.value(name); }
    QAction* action(const QString& name) const { return actions_.value(name); }
    QStringList itemNames() const { return items_.keys(); }
    QStringList actionNames() const { return actions_.keys(); }

    // --- actions ---------------------------------------------------------------------------------
    QAction* ActionNewFile = nullptr;
    QAction* ActionOpen = nullptr;
    QAction* ActionHistoryClear = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionSaveAs = nullptr;
    QAction* ActionClose = nullptr;
    QAction* ActionDeleteProject = nullptr;
    QAction* ActionMergeProject = nullptr;
    QAction* ActionReport = nullptr;
    QAction* ActionGaugeRead = nullptr;
    QAction* ActionScreenshot = nullptr;
    QAction* ActionMaterialParamEdit = nullptr;
    QAction* ActionEEPROMRead = nullptr;
    QAction* ActionUndo = nullptr;
    QAction* ActionRedo = nullptr;
    QAction* ActionCopyAll = nullptr;
    QAction* ActionCopySelect = nullptr;
    QAction* ActionSortUp = nullptr;
    QAction* ActionSortDn = nullptr;
    QAction* ActionSortBlockUp = nullptr;
    QAction* ActionSortBlockDn = nullptr;
    QAction* ActionDeleteSelect = nullptr;
    QAction* ActionLangRus = nullptr;
    QAction* ActionLangEng = nullptr;
    QAction* ActionHelpChm = nullptr;
    QAction* ActionAbout = nullptr;
    QAction* ActionExit = nullptr;
    // Enabled only while the window waits for the instrument; Esc is its short-cut.
    QAction* ActionDeviceCancel = nullptr;

    // --- menus (items are QActions named itm...; submenus are their menu actions) -------------
    QMenuBar* MainMenu1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* itmLastOpened = nullptr;
    std::array<QAction*, 8> itmProject{};
    QAction* itmUndo = nullptr;
    QAction* itmRedo = nullptr;
    QAction* itmConfAutoWidth = nullptr;
    QAction* itmConfReportAddProjComment = nullptr;
    QAction* itmConfReportAddComments = nullptr;
    QAction* itmConfReportAutoWidth = nullptr;
    QAction* itmConfReportAddStat = nullptr; // the statistics after the results in the report
    QAction* itmLogUSB = nullptr;
    QAction* itmLanguage = nullptr;

    // --- widgets -------------------------------------------------------------------------------
    QFrame* PanelButtonMenu = nullptr;
    QToolButton* SpeedButtonNewFile = nullptr;
    QToolButton* SpeedButtonOpen = nullptr;
    QToolButton* SpeedButtonSave = nullptr;
    QToolButton* SpeedButtonClose = nullptr;
    QToolButton* SpeedButtonUndo = nullptr;
    QToolButton* SpeedButton2 = nullptr; // redo
    QToolButton* SpeedButtonGaugeRead = nullptr;
    QToolButton* SpeedButtonScreenshot = nullptr;
    QToolButton* SpeedButtonPrint = nullptr;
    QToolButton* SpeedButtonHelp = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetComment = nullptr;
    QWidget* TabSheetOS = nullptr;
    StatisticsPage* TabSheetStat = nullptr; // the statistics of the results, after the results page
    QPlainTextEdit* MemoComment = nullptr;
    QPlainTextEdit* MemoCommentOS = nullptr;
    QTableView* StringGridOSView = nullptr; // the results grid as shown (object name StringGridOS)
    QSplitter* Splitter1 = nullptr;
    StatusBarPanels* StatusBar1 = nullptr;
    FlatOverlayButton* sbStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    LinkShape* ShapeLink = nullptr;
    QTimer* TimerWriteComment = nullptr;

    // The results grid of the results page (also the global StringGridOS while the window lives).
    ResultGrid& gridOS() { return grid_; }
    ResultGridModel* gridModel() const { return page_->gridModel(); }

    // Height of the result-comment memo under the grid; the memo keeps it when the window is resized.
    int memoCommentOSHeight() const { return page_->memoCommentOSHeight(); }
    void setMemoCommentOSHeight(int height) { page_->setMemoCommentOSHeight(height); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // FormKeyDown
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // The pause of the link indicator after red (tests replace it).
    virtual void pause(int milliseconds);

private:
    void buildActions();
    void buildDeviceCancel();
    void retranslateDeviceCancel();
    void buildMergeProject(QMenu* file);
    void retranslateMergeProject();
    void buildMenus();
    void buildToolBar();
    void buildPages();
    void buildStatusBar();
    void buildLabActions();
    void buildLabItems(QMenu* file, QMenu* param, QAction* beforeExit);
    void buildLabButton(int left);
    void retranslateLab();
    QAction* newAction(const char* name, const char* langKey, int image, bool hinted);
    QAction* newItem(QMenu* menu, const char* name, QAction* linked, int ownImage = -1);
    QAction* newPlainItem(QMenu* menu, const char* name, const QString& text, int image, bool checkable);
    QMenu* newSubmenu(QWidget* parent, const char* name, const QString& text, int image);
    QToolButton* newSpeedButton(const char* name, int left, QAction* action, int glyph);
    QFrame* newSeparatorPanel(const char* name, int left);
    void applyMenuFillText(const MenuFillText& text);
    void selectLanguageAction(int languageIndex);
    void writeCheckItemThrough(CheckItem item, QAction* menuItem);
    void layoutSplitter() { page_->layoutSplitter(); }
    void showCommentOfCurrentRow() { page_->showCommentOfCurrentRow(); }
    bool resultsPageActive() const;
    // A sort whose archive could not be rewritten: the box of the result code, the grid filled
    // again from the archive (rows and records agree again), and the status text.
    void reportArchiveRewriteFailure(int result, const QString& notDone);
    void wireResultsPage();
    // True while a command that changes the grid or the archive must not start (another command
    // running, the grid being filled, an exchange with the instrument waiting).
    bool busyWithTable() const { return commandRunning_ || sorting_ || filling() || deviceRequestRunning(); }
    bool filling() const { return page_->filling(); } // the grid is being filled from a large archive
    bool beginCommand();
    void endCommand();
    // The guarded actions: enabled when no command runs and their own state allows it.
    void updateCommandActions();
    QList<QAction*> guardedActions() const;
    // The commands' bodies, run by the guarded handlers and by commands that hold the guard.
    DeviceOutcome runWindowRequest(DeviceRequest kind);
    // True while the window waits for the instrument: a close ends that wait.
    bool waitingForDevice() const;
    // A close carried out inside a hand-over of the exchange thread (a status text it shows): the
    // thread waits for that hand-over, which cannot end before the close has; it is let go so
    // that the close does not wait for it in vain.
    void releaseHandOverForClose();
    void pushUndoStep(UndoOperation operation);
    // The hints of ActionUndo and ActionRedo name the operation each would take back or repeat.
    void refreshUndoHints();
    void showLastOpened();

    Prompter& prompter_;
    const Clock& clock_;
    // The status bar and status sink (laid out in the window by buildStatusBar).
    StatusBarPanels* statusBar_ = makeStatusBar();
    StatusBarPanels* makeStatusBar();
    QString programDirOverride_;
    std::function<void(int)> processExit_;
    std::unique_ptr<IniSettings> settings_;
    std::unique_ptr<RecentProjects> recent_;
    QHash<QString, QAction*> items_;
    QHash<QString, QAction*> actions_;
    bool startingUp_ = false;
    bool startupCompleted_ = false;
    bool closing_ = false;
    QStringList startupWriteErrors_;
    // The open project (declared before everything that refers to it), then the results page
    // that shows it (the view of project storage and of the undo history).
    Project openProject_;
    std::unique_ptr<ResultsPage> page_ =
        std::make_unique<ResultsPage>(openProject_, prompter_, *statusBar_, *this);
    ResultGrid& grid_ = page_->grid();
    ProjectController project_{openProject_, prompter_, *statusBar_, *page_, clock_};
    UndoHistory& undo_ = page_->undoHistory();
    bool sorting_ = false;
    bool commandRunning_ = false;
    bool closeWanted_ = false; // the window was asked to close while a command ran
    // What the guarded actions would show with no command running.
    bool undoWanted_ = false;
    bool redoWanted_ = false;
    bool blockSortWanted_ = true;

    // The device exchange: events, thread, hand-overs, USB log (FormMainDevice.cpp). Declared
    // last so that it goes first: the thread ends before the window's parts.
    struct DeviceLink;
    struct DeviceLinkDeleter {
        void operator()(DeviceLink* link) const;
    };
    DeviceLink& device();
    std::unique_ptr<DeviceLink, DeviceLinkDeleter> device_;
};

// The main window of the running program.
extern TForm1* Form1;

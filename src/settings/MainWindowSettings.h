#pragma once
// The main window's settings: what LoadSettings reads (with every clamping rule) and what
// SaveSettings writes, as functions of the settings file and plain values, so the window only
// applies the result. Section and key names are the file's own.
#include "settings/SettingsIni.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

namespace SettingsNames {
inline const QString Config = QStringLiteral("Config");
inline const QString FormMain = QStringLiteral("FormMain");
inline const QString Debug = QStringLiteral("Debug");
inline const QString Projects = QStringLiteral("Projects");
inline const QString FrmStatus = QStringLiteral("frmStatus");
inline const QString FrmMaterialParam = QStringLiteral("frmMaterialParam");
inline const QString Screenshot = QStringLiteral("Screenshot");
} // namespace SettingsNames

// Folder that project dialogs start in; set by loadMainWindowSettings (and by the recent list).
extern QString LastProjectDir;

// The five check items of the Parameters menu that write through to the file.
enum class CheckItem {
    ReportAddProjComment,
    ReportAddComments,
    ReportAutoWidth,
    AutoWidth,
    LogUSB,
    ReportAddStat
};
struct CheckItemKey {
    QString section;
    QString key;
    bool def;
};
CheckItemKey checkItemKey(CheckItem item);
bool readCheckItem(const IniSettings& ini, CheckItem item);
// The click handlers' write: the item's new state to its key. False (ini.lastError()) on failure.
bool writeCheckItem(IniSettings& ini, CheckItem item, bool checked);

enum class StartPage { Comment, OS };

struct MainWindowSettings {
    // Window place, already clamped into the screen (frame geometry, screen coordinates).
    int left = 0;
    int top = 0;
    int width = 500;
    int height = 400;
    bool maximized = false;
    int heightMemoCommentOS = 50;
    StartPage page = StartPage::Comment;
    bool reportAddProjComment = true;
    bool reportAddComments = false;
    bool reportAutoWidth = true;
    bool reportAddStat = false; // the statistics after the results
    bool autoWidth = true;
    bool logUSB = false;
    QString lastProjectDir; // also stored in the global LastProjectDir
    int uses = 1;           // the count written back (read value + 1)
    // The first write that the file system refused ("Unable to write to <file>"), empty when
    // every write succeeded. Loading goes on after a failed write; show this once.
    QString writeError;
};

// Called with ProgramDir + "/Project/" when LastProjectDir is not an existing folder; the window
// passes its CheckAndCreateLanguageFolder (Retry/Cancel). Whether the folder exists afterwards is
// checked on disk.
using EnsureFolder = std::function<void(const QString& folder)>;

// The main window's minimum size; a stored size below it is raised to it before the place is
// clamped, so the window the user sees lies on the screen.
inline constexpr int kMainWindowMinWidth = 300;
inline constexpr int kMainWindowMinHeight = 200;

// Steps 3 to 11 of LoadSettings (the language step comes first, from lang/LanguageChoice.h).
// screen: the primary screen's geometry. Writes LastProjectDir (when it made the default folder)
// and Uses; sets the global LastProjectDir.
MainWindowSettings loadMainWindowSettings(IniSettings& ini, const QRect& screen,
                                          const EnsureFolder& ensureFolder);

// Clamping rules shared with the material-parameters window.
// Width/height: cut to the screen. Left: > screen right - width -> flush right; < screen left ->
// screen left. Top: > screen bottom - height -> 25 pixels above flush (never above the screen top);
// < screen top -> screen top.
int clampWindowLeft(int left, int width, const QRect& screen);
int clampWindowTop(int top, int height, const QRect& screen);
// Reads Left/Top of a section with the centred defaults and clamps them (frmMaterialParam).
QPoint readWindowPosition(const IniSettings& ini, const QString& section, const QSize& windowSize,
                          const QRect& screen);

// Height of the history window at its creation: frmStatus/Height (default 150) cut to the screen.
int readHistoryWindowHeight(const IniSettings& ini, int screenHeight);

struct MainWindowState {
    QRect geometry; // normal (not maximized) frame geometry of the main window
    bool maximized = false;
    QSize historyWindowSize;
    int heightMemoCommentOS = 50;
    StartPage page = StartPage::Comment; // the active page
};

// SaveSettings. Stops at the first refused write and returns false (ini.lastError()).
bool saveMainWindowSettings(IniSettings& ini, const MainWindowState& state);

// The settings file of the program: ProgramDir + "/TalvoSB7.ini".
QString settingsFilePath();

/*
 * Turns the settings file into the main window's start values and back. loadMainWindowSettings
 * reads the size first and cuts it to the minimum and to the screen. It then places the window
 * with the shared clamp functions, reads the check items through the checkItemKey table and falls
 * back to a default project folder. Its few writes are collected by noteWrite, so loading never
 * stops on them. saveMainWindowSettings writes the window state in one fixed order and stops at
 * the first refusal, while the global LastProjectDir is shared with the recent-projects list,
 * which also sets it.
 */
#include "settings/MainWindowSettings.h"

#include "core/Paths.h"
#include "core/UserFolders.h"

#include <QFileInfo>
#include <algorithm>

QString LastProjectDir;

using namespace SettingsNames;

namespace {
// Keeps the first refused write of a sequence that goes on regardless.
void noteWrite(bool ok, const IniSettings& ini, QString* firstError) {
    // Only the first failure is kept, taken from ini.lastError() right after the refused write,
    // before a later write replaces that text.
    if (!ok && firstError->isEmpty())
        *firstError = ini.lastError();
}
} // namespace

QString settingsFilePath() {
    return joinPath(settingsFolder(), QStringLiteral("TalvoSB7.ini"));
}

CheckItemKey checkItemKey(CheckItem item) {
    switch (item) {
    case CheckItem::ReportAddProjComment:
        return {Config, QStringLiteral("ReportAddProjComment"), true};
    case CheckItem::ReportAddComments:
        return {Config, QStringLiteral("ReportAddComments"), false};
    case CheckItem::ReportAutoWidth:
        return {Config, QStringLiteral("ReportAutoWidth"), true};
    case CheckItem::AutoWidth:
        return {Config, QStringLiteral("AutoWidth"), true};
    case CheckItem::LogUSB:
        return {Debug, QStringLiteral("LogUSB"), false};
    case CheckItem::ReportAddStat:
        return {Config, QStringLiteral("ReportAddStat"), false};
    }
    // Reached only for a value outside the enumerators; the empty section and key then read as
    // false.
    return {};
}

bool readCheckItem(const IniSettings& ini, CheckItem item) {
    const CheckItemKey k = checkItemKey(item);
    return ini.ReadBool(k.section, k.key, k.def);
}

bool writeCheckItem(IniSettings& ini, CheckItem item, bool checked) {
    const CheckItemKey k = checkItemKey(item);
    return ini.WriteBool(k.section, k.key, checked);
}

int clampWindowLeft(int left, int width, const QRect& screen) {
    if (left > screen.x() + screen.width() - width)
        return screen.x() + screen.width() - width;
    if (left < screen.x())
        return screen.x();
    return left;
}

int clampWindowTop(int top, int height, const QRect& screen) {
    // 25 pixels above the flush position, but never with the title bar above the screen.
    if (top > screen.y() + screen.height() - height)
        return std::max(screen.y() + screen.height() - height - 25, screen.y());
    if (top < screen.y())
        return screen.y();
    return top;
}

QPoint readWindowPosition(const IniSettings& ini, const QString& section, const QSize& windowSize,
                          const QRect& screen) {
    // The defaults centre the window: a 500-wide window on a 1920-wide screen at x 0 gets left
    // 710.
    const int left = ini.ReadInteger(section, QStringLiteral("Left"),
                                     screen.x() + (screen.width() - windowSize.width()) / 2);
    const int top = ini.ReadInteger(section, QStringLiteral("Top"),
                                    screen.y() + (screen.height() - windowSize.height()) / 2);
    return {clampWindowLeft(left, windowSize.width(), screen),
            clampWindowTop(top, windowSize.height(), screen)};
}

int readHistoryWindowHeight(const IniSettings& ini, int screenHeight) {
    return std::min(ini.ReadInteger(FrmStatus, QStringLiteral("Height"), 150), screenHeight);
}

MainWindowSettings loadMainWindowSettings(IniSettings& ini, const QRect& screen,
                                          const EnsureFolder& ensureFolder) {
    MainWindowSettings s;
    // The window's minimum size applies as soon as a size is set, so the screen cut and the place
    // rules see the size the window really gets.
    s.width = std::min(std::max(ini.ReadInteger(FormMain, QStringLiteral("Width"), 500), kMainWindowMinWidth),
                       screen.width());
    s.height =
        std::min(std::max(ini.ReadInteger(FormMain, QStringLiteral("Height"), 400), kMainWindowMinHeight),
                 screen.height());
    const QPoint place = readWindowPosition(ini, FormMain, QSize(s.width, s.height), screen);
    s.left = place.x();
    s.top = place.y();
    s.maximized = ini.ReadBool(FormMain, QStringLiteral("Maximized"), false);
    s.heightMemoCommentOS = ini.ReadInteger(FormMain, QStringLiteral("HeightMemoCommentOS"), 50);
    // Only the exact text Comment selects the Comment page; any other value, including another
    // letter case, gives OS.
    s.page = ini.ReadString(FormMain, QStringLiteral("OpenTab"), QStringLiteral("Comment")) ==
                     QLatin1String("Comment")
                 ? StartPage::Comment
                 : StartPage::OS;
    s.reportAddProjComment = readCheckItem(ini, CheckItem::ReportAddProjComment);
    s.reportAddComments = readCheckItem(ini, CheckItem::ReportAddComments);
    s.reportAutoWidth = readCheckItem(ini, CheckItem::ReportAutoWidth);
    s.autoWidth = readCheckItem(ini, CheckItem::AutoWidth);
    s.logUSB = readCheckItem(ini, CheckItem::LogUSB);
    s.reportAddStat = readCheckItem(ini, CheckItem::ReportAddStat);

    s.lastProjectDir = ini.ReadString(Projects, QStringLiteral("LastProjectDir"), QString());
    if (s.lastProjectDir.isEmpty() || !QFileInfo(s.lastProjectDir).isDir()) {
        s.lastProjectDir = defaultProjectFolder();
        if (ensureFolder)
            ensureFolder(s.lastProjectDir);
        // The default folder is written back only when it exists on disk after ensureFolder, but
        // the global below takes it either way.
        if (QFileInfo(s.lastProjectDir).isDir())
            noteWrite(ini.WriteString(Projects, QStringLiteral("LastProjectDir"), s.lastProjectDir), ini,
                      &s.writeError);
    }
    LastProjectDir = s.lastProjectDir;

    // The count wraps around after the largest integer instead of overflowing.
    s.uses = int(unsigned(ini.ReadInteger(Config, QStringLiteral("Uses"), 0)) + 1u);
    noteWrite(ini.WriteInteger(Config, QStringLiteral("Uses"), s.uses), ini, &s.writeError);
    return s;
}

bool saveMainWindowSettings(IniSettings& ini, const MainWindowState& state) {
    const QString fm = FormMain;
    if (state.maximized) {
        // When maximized, only the flag is written, so the Left/Top/Width/Height from the last
        // normal save stay for the next start.
        if (!ini.WriteBool(fm, QStringLiteral("Maximized"), true))
            return false;
    } else if (!ini.WriteBool(fm, QStringLiteral("Maximized"), false) ||
               !ini.WriteInteger(fm, QStringLiteral("Left"), state.geometry.x()) ||
               !ini.WriteInteger(fm, QStringLiteral("Top"), state.geometry.y()) ||
               !ini.WriteInteger(fm, QStringLiteral("Width"), state.geometry.width()) ||
               !ini.WriteInteger(fm, QStringLiteral("Height"), state.geometry.height())) {
        return false;
    }
    // Reached in both cases; the chain stops at the first refused write and leaves the later keys
    // as they were.
    return ini.WriteInteger(FrmStatus, QStringLiteral("Width"), state.historyWindowSize.width()) &&
           ini.WriteInteger(FrmStatus, QStringLiteral("Height"), state.historyWindowSize.height()) &&
           ini.WriteInteger(fm, QStringLiteral("HeightMemoCommentOS"), state.heightMemoCommentOS) &&
           ini.WriteString(fm, QStringLiteral("OpenTab"),
                           state.page == StartPage::Comment ? QStringLiteral("Comment")
                                                            : QStringLiteral("OS"));
}

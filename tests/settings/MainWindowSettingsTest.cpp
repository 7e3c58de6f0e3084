/*
 * Checks that loading the main window settings from the INI file gives clamped window geometry,
 * the start page, the check flags, a use count and a project folder. It also checks that saving
 * and the smaller readers use the same keys as the loader. Each test gets a fixture with a
 * temporary program directory, an IniSettings on the settings file, and a folder callback that
 * records every folder it is asked to create. The callback lets tests see when the loader asks for
 * the project folder. Tests replace the file with raw text, call loadMainWindowSettings against a
 * given screen rectangle, and compare the returned fields and the stored keys.
 */
#include "settings/MainWindowSettings.h"

#include "core/Paths.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Most cases clamp against this 1024 x 768 screen at the origin. Here the default 500 x 400 window
// centres at (262, 184), because (1024 - 500) / 2 = 262 and (768 - 400) / 2 = 184.
const QRect Screen(0, 0, 1024, 768);

// Members are built in declaration order, so the temporary program directory is set up before
// settingsFilePath() is evaluated for ini.
struct SettingsFixture : ::testing::Test {
    TempProgramDir dir;
    IniSettings ini{settingsFilePath()};
    QStringList ensured;
    // Records each requested folder in ensured and really creates it, so a later load finds the
    // folder already there and must not ask again.
    EnsureFolder mkdir = [this](const QString& folder) {
        ensured << folder;
        QDir().mkdir(folder);
    };
    // Replaces the whole settings file, so keys left out of the text fall back to their defaults.
    void file(const QByteArray& text) { writeFileBytes(settingsFilePath(), text); }
};

TEST_F(SettingsFixture, FirstStartGivesDefaultsAndCreatesProjectFolder) {
    // On a 1920 x 1080 screen the default 500 x 400 window centres at (710, 340): (1920 - 500) / 2
    // and (1080 - 400) / 2.
    const MainWindowSettings s = loadMainWindowSettings(ini, QRect(0, 0, 1920, 1080), mkdir);
    EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), QRect(710, 340, 500, 400));
    EXPECT_FALSE(s.maximized);
    EXPECT_EQ(s.heightMemoCommentOS, 50);
    EXPECT_EQ(s.page, StartPage::Comment);
    EXPECT_TRUE(s.reportAddProjComment);
    EXPECT_FALSE(s.reportAddComments);
    EXPECT_TRUE(s.reportAutoWidth);
    EXPECT_FALSE(s.reportAddStat);
    EXPECT_TRUE(s.autoWidth);
    EXPECT_FALSE(s.logUSB);
    EXPECT_EQ(s.uses, 1);
    EXPECT_TRUE(s.writeError.isEmpty());

    // The default folder ends with a slash. The loader must ask for it exactly once, and put the
    // same text in the global LastProjectDir and under [Projects] LastProjectDir.
    const QString projectDir = ProgramDir + QStringLiteral("/Project/");
    EXPECT_EQ(ensured, QStringList{projectDir});
    EXPECT_TRUE(QFileInfo(projectDir).isDir());
    EXPECT_EQ(s.lastProjectDir, projectDir);
    EXPECT_EQ(LastProjectDir, projectDir);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Projects"), QStringLiteral("LastProjectDir"), {}), projectDir);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("Uses"), -1), 1);

    // The next start counts on and keeps the folder without asking for it again.
    ensured.clear();
    // The stored count of 1 becomes 2, and the folder now exists, so the callback stays unused.
    EXPECT_EQ(loadMainWindowSettings(ini, Screen, mkdir).uses, 2);
    EXPECT_TRUE(ensured.isEmpty());

    // A count at the largest integer wraps around instead of overflowing.
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 2147483647));
    // 2147483647 + 1 wraps to the smallest int. It is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in an int.
    EXPECT_EQ(loadMainWindowSettings(ini, Screen, mkdir).uses, -2147483647 - 1);
}

// The rules traced by the cases: a size is cut to the screen and raised to 300 x 200. A missing
// place centres the window, and a negative place goes to 0. Past the right edge the window goes
// flush, but past the bottom it stops 25 above flush, then goes to 0 if that is negative. For
// example, Top=369 with height 400 gives 369 + 400 > 768, so the top becomes 768 - 400 - 25 = 343.
TEST_F(SettingsFixture, WindowPlaceIsClampedIntoTheScreen) {
    struct Case {
        const char* name;
        const char* formMain;
        QRect expected; // left, top, width, height on a 1024 x 768 screen
    };
    // Check of the first cut case: Height=900 with Top=10 gives height 768, and 768 - 768 - 25 is
    // negative, so the top becomes 0. For the minimum case, Left=1000 with width 300 gives 1024 -
    // 300 = 724, and Top=700 with height 200 gives 768 - 200 - 25 = 543.
    const Case cases[] = {
        {"defaults centred", "", {262, 184, 500, 400}},
        {"too wide and too high are cut", "Width=2000\nHeight=900\n", {0, 0, 1024, 768}},
        {"a full-height window keeps its title bar on the screen",
         "Height=900\nTop=10\n",
         {262, 0, 500, 768}},
        {"negative left and top become 0", "Left=-40\nTop=-1\n", {0, 0, 500, 400}},
        {"left past the right edge is flush", "Left=600\nTop=100\n", {524, 100, 500, 400}},
        {"top past the bottom edge stays 25 above flush", "Left=10\nTop=369\n", {10, 343, 500, 400}},
        {"flush positions are kept", "Left=524\nTop=368\n", {524, 368, 500, 400}},
        {"centre follows a stored size", "Width=300\nHeight=200\n", {362, 284, 300, 200}},
        {"unreadable numbers give defaults", "Width=wide\nLeft=\n", {262, 184, 500, 400}},
        // The window cannot be smaller than 300 x 200: the place rules use the size it really gets.
        {"a size below the minimum is raised before the place is clamped",
         "Width=10\nHeight=5\nLeft=1000\nTop=700\n",
         {724, 543, 300, 200}},
        {"junk sizes centre a minimum window",
         "Width=-2000000000\nHeight=-2147483648\n",
         {362, 284, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes only a [FormMain] section, so every key it leaves out falls back to its
        // default.
        file(QByteArray("[FormMain]\n") + c.formMain);
        const MainWindowSettings s = loadMainWindowSettings(ini, Screen, mkdir);
        EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), c.expected);
    }
    // A screen that does not start at 0,0 clamps against its own edges.
    file("[FormMain]\nLeft=-40\nTop=5000\n");
    // Left=-40 is raised to the screen's left edge, 100. Top=5000 drops to 25 above the bottom: 50
    // + 768 - 400 - 25 = 393.
    const MainWindowSettings s = loadMainWindowSettings(ini, QRect(100, 50, 1024, 768), mkdir);
    EXPECT_EQ(QPoint(s.left, s.top), QPoint(100, 50 + 768 - 400 - 25));
}

TEST_F(SettingsFixture, PageMaximizedAndCheckItemsFollowTheFile) {
    struct Case {
        const char* file;
        StartPage page;
    };
    // Only the exact text "Comment" selects the Comment page when the key is present. Any other
    // value, even lowercase or empty, gives OS, and a missing key gives Comment.
    const Case pages[] = {
        {"[FormMain]\nOpenTab=OS\n", StartPage::OS},
        {"[FormMain]\nOpenTab=Comment\n", StartPage::Comment},
        {"[FormMain]\nOpenTab=comment\n", StartPage::OS}, // compared exactly
        {"[FormMain]\nOpenTab=\n", StartPage::OS},
        {"", StartPage::Comment},
    };
    for (const Case& c : pages) {
        SCOPED_TRACE(c.file);
        file(c.file);
        EXPECT_EQ(loadMainWindowSettings(ini, Screen, mkdir).page, c.page);
    }

    // Every flag here is set to the opposite of its first-start default, so each expectation below
    // proves the key was read.
    file("[FormMain]\nMaximized=1\nHeightMemoCommentOS=120\n[Config]\nReportAddProjComment="
         "0\nReportAddComments=1\n"
         "ReportAutoWidth=0\nAutoWidth=0\nReportAddStat=1\n[Debug]\nLogUSB=1\n");
    const MainWindowSettings s = loadMainWindowSettings(ini, Screen, mkdir);
    EXPECT_TRUE(s.maximized);
    EXPECT_EQ(s.heightMemoCommentOS, 120);
    EXPECT_FALSE(s.reportAddProjComment);
    EXPECT_TRUE(s.reportAddComments);
    EXPECT_FALSE(s.reportAutoWidth);
    EXPECT_FALSE(s.autoWidth);
    EXPECT_TRUE(s.logUSB);
    EXPECT_TRUE(s.reportAddStat);

    // The click handlers' writes land under the keys the loader reads.
    const CheckItem items[] = {CheckItem::ReportAddProjComment,
                               CheckItem::ReportAddComments,
                               CheckItem::ReportAutoWidth,
                               CheckItem::AutoWidth,
                               CheckItem::LogUSB,
                               CheckItem::ReportAddStat};
    // Flipping each item through writeCheckItem and reading it back proves that both calls use the
    // same section and key.
    for (CheckItem item : items) {
        const bool flipped = !readCheckItem(ini, item);
        ASSERT_TRUE(writeCheckItem(ini, item, flipped));
        EXPECT_EQ(readCheckItem(ini, item), flipped);
    }
    // LogUSB was 1 in the file and the loop flipped it, so it is now stored as the text "0" under
    // [Debug].
    EXPECT_EQ(ini.ReadString(QStringLiteral("Debug"), QStringLiteral("LogUSB"), {}), QStringLiteral("0"));
}

TEST_F(SettingsFixture, ExistingOrUncreatableProjectFolder) {
    const QString mine = dir.file(QStringLiteral("Mine"));
    QDir().mkdir(mine);
    file("[Projects]\nLastProjectDir=" + mine.toUtf8() + "\n");
    // An existing stored folder is used as it is, with no call to the folder callback.
    EXPECT_EQ(loadMainWindowSettings(ini, Screen, mkdir).lastProjectDir, mine);
    EXPECT_TRUE(ensured.isEmpty());

    // The user cancelled the folder box: the default stands in memory but is not stored.
    file("[Projects]\nLastProjectDir=/no/such/folder\n");
    // This callback creates nothing, so the folder stays missing. The loader then uses the default
    // in memory and leaves the stored value as it was.
    const MainWindowSettings s = loadMainWindowSettings(ini, Screen, [](const QString&) {});
    EXPECT_EQ(s.lastProjectDir, ProgramDir + QStringLiteral("/Project/"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Projects"), QStringLiteral("LastProjectDir"), {}),
              QStringLiteral("/no/such/folder"));
}

TEST_F(SettingsFixture, UnwritableFileIsReportedOnceAndLoadingGoesOn) {
    // The folder "gone" does not exist, so every write to this file fails.
    IniSettings unwritable(dir.file(QStringLiteral("gone/TalvoSB7.ini")));
    const MainWindowSettings s = loadMainWindowSettings(unwritable, Screen, mkdir);
    // The error names the file with native separators and gives the system's reason. Loading still
    // returns the default geometry and folder, and counts the use as 1.
    EXPECT_EQ(s.writeError, QStringLiteral("Unable to write to ") +
                                QDir::toNativeSeparators(unwritable.filePath()) +
                                QStringLiteral(": No such file or directory"));
    EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), QRect(262, 184, 500, 400));
    EXPECT_EQ(s.lastProjectDir, ProgramDir + QStringLiteral("/Project/"));
    EXPECT_EQ(s.uses, 1);
}

// When maximized, the stored Left, Top, Width and Height stay as they were and state.geometry is
// ignored. Maximized, HeightMemoCommentOS and OpenTab are appended in that order, and
// historyWindowSize goes to a new [frmStatus] section.
TEST_F(SettingsFixture, SaveWritesPlaceUnlessMaximized) {
    file("[FormMain]\nLeft=11\nTop=22\nWidth=333\nHeight=244\n");
    MainWindowState state;
    state.geometry = QRect(1, 2, 640, 480);
    state.maximized = true;
    state.historyWindowSize = QSize(622, 141);
    state.heightMemoCommentOS = 77;
    state.page = StartPage::OS;
    ASSERT_TRUE(saveMainWindowSettings(ini, state));
    EXPECT_EQ(
        readFileBytes(settingsFilePath()),
        QByteArray("[FormMain]\nLeft=11\nTop=22\nWidth=333\nHeight=244\nMaximized=1\nHeightMemoCommentOS=77\n"
                   "OpenTab=OS\n[frmStatus]\nWidth=622\nHeight=141\n"));

    // Once not maximized, the geometry is written. It comes back unchanged because 1 + 640 <= 1024
    // and 2 + 480 <= 768, so no clamping applies.
    state.maximized = false;
    state.page = StartPage::Comment;
    ASSERT_TRUE(saveMainWindowSettings(ini, state));
    const MainWindowSettings s = loadMainWindowSettings(ini, Screen, mkdir);
    EXPECT_EQ(QRect(s.left, s.top, s.width, s.height), state.geometry);
    EXPECT_FALSE(s.maximized);
    EXPECT_EQ(s.page, StartPage::Comment);
    EXPECT_EQ(readHistoryWindowHeight(ini, 768), 141);

    IniSettings unwritable(dir.file(QStringLiteral("gone/TalvoSB7.ini")));
    // Saving reports a refused write by returning false.
    EXPECT_FALSE(saveMainWindowSettings(unwritable, state));
}

TEST_F(SettingsFixture, HistoryHeightAndOtherWindowsPosition) {
    // With no file, the history window height defaults to 150.
    EXPECT_EQ(readHistoryWindowHeight(ini, 768), 150);
    file("[frmStatus]\nHeight=2000\n[frmMaterialParam]\nLeft=-3\nTop=760\n");
    // The stored 2000 is cut to the screen height passed in, 768.
    EXPECT_EQ(readHistoryWindowHeight(ini, 768), 768);
    // Left=-3 becomes 0. Top=760 puts the 300-high window past the bottom, so the top becomes 768
    // - 300 - 25 = 443.
    EXPECT_EQ(readWindowPosition(ini, QStringLiteral("frmMaterialParam"), QSize(400, 300), Screen),
              QPoint(0, 768 - 300 - 25));
    // A section that is missing centres the window: (1024 - 400) / 2 = 312 and (768 - 300) / 2 =
    // 234.
    EXPECT_EQ(readWindowPosition(ini, QStringLiteral("Screenshot"), QSize(400, 300), Screen),
              QPoint(312, 234));
}

} // namespace

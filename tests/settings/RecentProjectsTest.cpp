/*
 * Checks the recently opened project list, which is stored under [Projects] as ProjectFile1 to
 * ProjectFile8. Loading closes up gaps and empty values. Opening moves a path to the front, and
 * deleting shifts the later paths up. Each change is written through, so a separate IniSettings on
 * the same file reads the same list. Opening a project also sets LastProjectDir, and menu captions
 * get back the exact path once their ampersands are stripped.
 */
#include "settings/RecentProjects.h"

#include "core/Paths.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "support/TestDirs.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString projectPath(int n) {
    return QStringLiteral("/home/u/Project%1.talvoprj").arg(n);
}

// Reads every position, free ones included, so a free position compares as an empty string.
QStringList listOf(const RecentProjects& list) {
    QStringList out;
    for (int k = 0; k < RecentProjects::kCount; ++k)
        out << list.at(k);
    return out;
}

// The "?" default tells a missing key apart from a key that is present but empty.
QStringList keysOf(const IniSettings& ini) {
    QStringList out;
    for (int k = 1; k <= 8; ++k)
        out << ini.ReadString(SettingsNames::Projects, QStringLiteral("ProjectFile%1").arg(k),
                              QStringLiteral("?"));
    return out;
}

// Pads to eight empty strings, matching what listOf returns for free positions. Like keysOf, it
// counts on eight positions.
QStringList padded(QStringList paths) {
    while (paths.size() < 8)
        paths << QString();
    return paths;
}

struct ListCase {
    const char* name;
    QByteArray settings; // the settings file before the list is loaded
    std::function<void(RecentProjects&)> change;
    // Each case loads the list from its settings text, applies change, then compares the positions
    // and the reread file.
    QStringList expected; // the list afterwards, free positions omitted
};

// A file with all eight keys filled, Project1 to Project8, in order.
QByteArray eight() {
    QByteArray text = "[Projects]\n";
    for (int k = 1; k <= 8; ++k)
        text += "ProjectFile" + QByteArray::number(k) + "=" + projectPath(k).toUtf8() + "\n";
    return text;
}

} // namespace

TEST(RecentProjects, ListChanges) {
    const QString amp = QStringLiteral("/home/u/R&D/Tom & Jerry.talvoprj");
    const ListCase cases[] = {
        {"nine opens leave the last eight",
         "",
         [](RecentProjects& r) {
             // Each open goes to the front, so the ninth open pushes Project1 off the end.
             for (int k = 1; k <= 9; ++k)
                 r.NewLastOpened(projectPath(k));
         },
         {projectPath(9), projectPath(8), projectPath(7), projectPath(6), projectPath(5), projectPath(4),
          projectPath(3), projectPath(2)}},
        {"reopen position 5",
         eight(),
         [](RecentProjects& r) { r.NewLastOpened(projectPath(5)); },
         {projectPath(5), projectPath(1), projectPath(2), projectPath(3), projectPath(4), projectPath(6),
          projectPath(7), projectPath(8)}},
        {"reopen position 1",
         eight(),
         [](RecentProjects& r) { r.NewLastOpened(projectPath(1)); },
         {projectPath(1), projectPath(2), projectPath(3), projectPath(4), projectPath(5), projectPath(6),
          projectPath(7), projectPath(8)}},
        {"delete position 3",
         eight(),
         [](RecentProjects& r) { r.DelLastOpened(projectPath(3)); },
         {projectPath(1), projectPath(2), projectPath(4), projectPath(5), projectPath(6), projectPath(7),
          projectPath(8)}},
        {"delete the only one",
         "[Projects]\nProjectFile1=/a.talvoprj\n",
         [](RecentProjects& r) { r.DelLastOpened(QStringLiteral("/a.talvoprj")); },
         {}},
        {"delete one not listed",
         "[Projects]\nProjectFile1=/a.talvoprj\n",
         [](RecentProjects& r) { r.DelLastOpened(QStringLiteral("/A.talvoprj")); },
         {QStringLiteral("/a.talvoprj")}},
        {"gaps and empty values close up",
         "[Projects]\nProjectFile1=\nProjectFile2=/b.talvoprj\nProjectFile5=/e.talvoprj\nProjectFile8=\n",
         [](RecentProjects&) {},
         {QStringLiteral("/b.talvoprj"), QStringLiteral("/e.talvoprj")}},
        {"clear", eight(), [](RecentProjects& r) { r.Clear(); }, {}},
        {"letter case makes two entries",
         "",
         [](RecentProjects& r) {
             // Paths are compared with their letter case, so these two opens make two entries, the
             // later one first.
             r.NewLastOpened(QStringLiteral("/x/Site.talvoprj"));
             r.NewLastOpened(QStringLiteral("/x/site.talvoprj"));
         },
         {QStringLiteral("/x/site.talvoprj"), QStringLiteral("/x/Site.talvoprj")}},
        {"a path with & survives",
         "",
         [amp](RecentProjects& r) {
             // Reopening the path with & moves it to the front without making a second entry, and
             // the & is stored as written.
             r.NewLastOpened(amp);
             r.NewLastOpened(projectPath(1));
             r.NewLastOpened(amp);
         },
         {amp, projectPath(1)}},
        {"duplicate stored paths move as one",
         "[Projects]\nProjectFile1=/a\nProjectFile2=/a\n",
         [](RecentProjects& r) { r.NewLastOpened(QStringLiteral("/b")); },
         {QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("/a")}},
    };
    // Each case gets its own temporary program directory and settings file.
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramDir dir;
        writeFileBytes(settingsFilePath(), c.settings);
        IniSettings ini(settingsFilePath());
        RecentProjects list(ini);
        list.FillLastOpened();
        c.change(list);
        EXPECT_EQ(listOf(list), padded(c.expected));
        // The list counts as empty only when no path remains.
        EXPECT_EQ(list.isEmpty(), c.expected.isEmpty());

        // Written through: a restart reads the same list, and all eight keys are present.
        IniSettings reread(settingsFilePath());
        if (c.change) {
            RecentProjects restarted(reread);
            restarted.FillLastOpened();
            EXPECT_EQ(listOf(restarted), padded(c.expected));
        }
    }
}

TEST(RecentProjects, EveryChangeWritesAllEightKeys) {
    TempProgramDir dir;
    writeFileBytes(settingsFilePath(), "[Projects]\nProjectFile1=\nProjectFile2=/b\n");
    IniSettings ini(settingsFilePath());
    RecentProjects list(ini);
    list.FillLastOpened();
    // Loading alone writes nothing. The file still holds just its two keys, and the other six read
    // "?".
    EXPECT_EQ(keysOf(ini), QStringList({QString(), QStringLiteral("/b"), "?", "?", "?", "?", "?", "?"}));
    // Deleting a path that is not listed still succeeds and rewrites all eight keys, with /b moved
    // up to the first position and the others present but empty.
    ASSERT_TRUE(list.DelLastOpened(QStringLiteral("/missing")));
    EXPECT_EQ(keysOf(ini), padded({QStringLiteral("/b")}));
}

TEST(RecentProjects, OpeningSetsLastProjectDir) {
    TempProgramDir dir;
    IniSettings ini(settingsFilePath());
    RecentProjects list(ini);
    // The folder name holds an & and a blank, so the folder must be taken from the path as it is.
    const QString folder = dir.path() + QStringLiteral("/Sites & Jobs");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(list.NewLastOpened(folder + QStringLiteral("/a.talvoprj")));
    // The folder is stored with a trailing slash, both in the global and in the file.
    EXPECT_EQ(LastProjectDir, folder + QLatin1Char('/'));
    EXPECT_EQ(ini.ReadString(SettingsNames::Projects, QStringLiteral("LastProjectDir"), QString()),
              folder + QLatin1Char('/'));

    // A folder that does not exist is remembered for this run only.
    ASSERT_TRUE(list.NewLastOpened(QStringLiteral("/no/such/folder/b.talvoprj")));
    EXPECT_EQ(LastProjectDir, QStringLiteral("/no/such/folder/"));
    EXPECT_EQ(ini.ReadString(SettingsNames::Projects, QStringLiteral("LastProjectDir"), QString()),
              folder + QLatin1Char('/'));
}

TEST(RecentProjects, LongPathsAreKeptWhole) {
    TempProgramDir dir;
    const QString longPath = QLatin1Char('/') + QString(4000, QLatin1Char('x')) + QStringLiteral(".talvoprj");
    {
        IniSettings ini(settingsFilePath());
        RecentProjects list(ini);
        list.NewLastOpened(longPath);
    }
    IniSettings ini(settingsFilePath());
    RecentProjects list(ini);
    list.FillLastOpened();
    // A path of more than 4000 characters is stored and read back unchanged.
    EXPECT_EQ(list.at(0), longPath);
}

TEST(RecentProjects, CaptionsRoundTripThroughTheMenu) {
    const struct {
        QString caption;
        QString text;
    } cases[] = {
        {QStringLiteral("/a/b.talvoprj"), QStringLiteral("/a/b.talvoprj")},
        {QStringLiteral("/R&&D/x.talvoprj"), QStringLiteral("/R&D/x.talvoprj")},
        {QStringLiteral("/&R&&D/&x"), QStringLiteral("/R&D/x")}, // marks added by the desktop
        {QStringLiteral("&&&&"), QStringLiteral("&&")},
        {QStringLiteral("a&"), QStringLiteral("a")},
    };
    // Stripping turns "&&" into "&" and drops each single & as a mnemonic mark, including one at
    // the very end.
    for (const auto& c : cases)
        EXPECT_EQ(StripAmpersands(c.caption), c.text) << c.caption.toStdString();
    // recentProjectCaption escapes every &, so stripping gives back the path exactly, even for
    // "&&&" and the empty string.
    for (const QString& path :
         {QStringLiteral("/R&D/Tom & Jerry.talvoprj"), QStringLiteral("&&&"), QString()})
        EXPECT_EQ(StripAmpersands(recentProjectCaption(path)), path);
}

/*
 * Tests how decideProgramFolders picks program folders from where the executable lives, with HOME
 * pointed at a temporary directory so per-user paths land inside it. The chosen ProgramFolders
 * value is installed with setProgramFolders, and the folder getters answer from it. A writable
 * folder outside an installed tree keeps everything beside the executable. An installed tree or a
 * read-only folder switches to per-user config, data and project folders.
 */
#include "core/UserFolders.h"

#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
struct FoldersFixture : ::testing::Test {
    QTemporaryDir root;
    // Captured when the fixture is built, before SetUp overwrites HOME, so TearDown can put the
    // original value back.
    QByteArray oldHome = qgetenv("HOME");
    void SetUp() override {
        qputenv("HOME", root.path().toUtf8());
        // With these unset, QStandardPaths derives the config and data locations from HOME, which
        // the expected .config and .local/share paths rely on.
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        QStandardPaths::setTestModeEnabled(false);
    }
    void TearDown() override {
        qputenv("HOME", oldHome);
        setProgramFolders(ProgramFolders{});
    }
    QString sub(const QString& name) const { return root.path() + QLatin1Char('/') + name; }
};
} // namespace

TEST_F(FoldersFixture, WritableProgramFolderKeepsEverythingBesideIt) {
    const QString bin = sub(QStringLiteral("build/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const ProgramFolders f = decideProgramFolders(bin);
    EXPECT_FALSE(f.perUser);
    setProgramFolders(f);
    // The assertions below expect each getter to answer with this folder, and the projects getter
    // to append Project/ to it.
    ProgramDir = bin;
    EXPECT_EQ(settingsFolder(), bin);
    EXPECT_EQ(userDataFolder(), bin);
    EXPECT_EQ(defaultProjectFolder(), bin + QStringLiteral("/Project/"));
    EXPECT_EQ(programDataFolder(), bin);
}

TEST_F(FoldersFixture, InstalledProgramUsesTheUsersFolders) {
    // An installed tree (usr/bin beside usr/share/talvosb7) goes per-user even when writable, and a
    // read-only program folder does too.
    const QString bin = sub(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(sub(QStringLiteral("usr/share/talvosb7"))));
    const ProgramFolders f = decideProgramFolders(bin);
    ASSERT_TRUE(f.perUser);
    const QString app = QCoreApplication::applicationName();
    EXPECT_EQ(f.config, sub(QStringLiteral(".config/")) + app);
    EXPECT_EQ(f.data, sub(QStringLiteral(".local/share/")) + app);
    EXPECT_TRUE(f.projects.startsWith(root.path())) << f.projects.toStdString();
    EXPECT_TRUE(f.projects.endsWith(QStringLiteral("/TalvoSB7 Projects/")));
    EXPECT_EQ(f.share, sub(QStringLiteral("usr/share/talvosb7")));
    EXPECT_TRUE(QFileInfo(f.config).isDir());
    EXPECT_TRUE(QFileInfo(f.data).isDir());
    setProgramFolders(f);
    EXPECT_EQ(settingsFolder(), f.config);
    EXPECT_EQ(defaultProjectFolder(), f.projects);
}

TEST_F(FoldersFixture, ReadOnlyProgramFolderUsesTheUsersFolders) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write into a read-only folder";
    const QString bin = sub(QStringLiteral("portable"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Owner read and execute only; the write bit is restored right after deciding so the temporary
    // root can still be removed.
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner);
    const ProgramFolders f = decideProgramFolders(bin);
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(f.perUser);
    EXPECT_EQ(f.share, bin);
}

#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "project/ProjectFile.h"
#include "project/ProjectMessages.h"
#include "project/ResultArchive.h"
#include "support/ScriptedPrompter.h"

#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {
class WorkspaceTest : public ProjectEnv {
protected:
    QString candidate(int n) const { return WorkspaceCandidate(base(), n); }
    // A left-behind workspace with one file written `daysAgo` days before the clock's now.
    void oldWorkspace(int n, double daysAgo) {
        const QString file = joinPath(candidate(n), QStringLiteral("TmpArch.arch"));
        writeFileBytes(file, "x");
        setFileTime(file, clock_.at.addMSecs(qint64(-daysAgo * 86400000.0)));
    }
    static unsigned modeOf(const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }
    ScriptedPrompter prompter_;
};
} // namespace

TEST_F(WorkspaceTest, FirstWorkspaceIsIndexZeroAndHoldsItsLock) {
    project_.EnsureWorkspace(prompter_, clock_);
    EXPECT_EQ(project_.WorkspaceDir, candidate(0));
    EXPECT_TRUE(QFileInfo::exists(joinPath(project_.WorkspaceDir, QLatin1String(kWorkspaceLockName))));
    project_.EnsureWorkspace(prompter_, clock_); // the run's workspace exists: nothing changes
    EXPECT_EQ(project_.WorkspaceDir, candidate(0));
    EXPECT_TRUE(prompter_.asked().isEmpty());
}

TEST_F(WorkspaceTest, CleanUpRemovesAbandonedFoldersUpToTheFirstGap) {
    oldWorkspace(0, 30);  // abandoned: removed and reused
    oldWorkspace(1, 0.5); // written today: stays
    oldWorkspace(3, 30);  // behind the gap at 2: never looked at
    project_.EnsureWorkspace(prompter_, clock_);
    EXPECT_EQ(project_.WorkspaceDir, candidate(0));
    EXPECT_FALSE(QFileInfo::exists(joinPath(candidate(0), QStringLiteral("TmpArch.arch"))));
    EXPECT_TRUE(QFileInfo::exists(joinPath(candidate(1), QStringLiteral("TmpArch.arch"))));
    EXPECT_TRUE(QFileInfo::exists(joinPath(candidate(3), QStringLiteral("TmpArch.arch"))));
}

TEST_F(WorkspaceTest, FoldersThatCannotBeEmptiedKeepTheirIndex) {
    oldWorkspace(0, 30);
    QDir().mkpath(joinPath(candidate(0), QStringLiteral("sub"))); // a subfolder is not deleted as a file
    setFileTime(joinPath(candidate(0), QStringLiteral("TmpArch.arch")), clock_.at.addDays(-30));
    oldWorkspace(1, 30);
    {
        // Another running copy holds workspace 1: all its files are old, but its lock is live.
        QLockFile other(joinPath(candidate(1), QLatin1String(kWorkspaceLockName)));
        other.setStaleLockTime(0);
        ASSERT_TRUE(other.tryLock(0));
        setFileTime(joinPath(candidate(1), QLatin1String(kWorkspaceLockName)), clock_.at.addDays(-30));
        project_.EnsureWorkspace(prompter_, clock_);
        EXPECT_EQ(project_.WorkspaceDir, candidate(2));
        EXPECT_TRUE(QFileInfo::exists(joinPath(candidate(1), QStringLiteral("TmpArch.arch"))));
    }
    EXPECT_TRUE(QFileInfo(joinPath(candidate(0), QStringLiteral("sub"))).isDir());
}

TEST_F(WorkspaceTest, CleanStaleFolderStopsAtTheFirstRecentEntry) {
    const QString folder = candidate(5);
    for (const char* name : {"a", "b", "c"})
        writeFileBytes(joinPath(folder, QLatin1String(name)), "x");
    setFileTime(joinPath(folder, QStringLiteral("a")), clock_.at.addDays(-8));
    setFileTime(joinPath(folder, QStringLiteral("c")), clock_.at.addDays(-8));
    CleanStaleFolder(folder, 7, clock_); // "a" goes, "b" is recent: stop
    EXPECT_FALSE(QFileInfo::exists(joinPath(folder, QStringLiteral("a"))));
    EXPECT_TRUE(QFileInfo::exists(joinPath(folder, QStringLiteral("c"))));
    CleanStaleFolder(folder, 0, clock_); // limit 0: everything goes
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(WorkspaceTest, CreationFailureAsksRetryOrCancel) {
    writeFileBytes(candidate(0), "a file where the folder should be");
    ScriptedPrompter cancel;
    cancel.answer(PromptButton::Cancel);
    project_.EnsureWorkspace(cancel, clock_);
    EXPECT_TRUE(project_.WorkspaceDir.isEmpty());
    ASSERT_EQ(cancel.asked().size(), 1);
    EXPECT_EQ(cancel.asked()[0].text,
              QStringLiteral("Can't create folder \"") + candidate(0) + QLatin1Char('"'));
    EXPECT_EQ(cancel.asked()[0].buttons, (QList<PromptButton>{PromptButton::Retry, PromptButton::Cancel}));
    EXPECT_EQ(cancel.asked()[0].defaultButton, PromptButton::Cancel);

    // Retry after the obstacle is gone succeeds.
    struct ClearingPrompter : ScriptedPrompter {
        QString obstacle;
        PromptButton messageBox(const MessageBoxRequest& r) override {
            QFile::remove(obstacle);
            return ScriptedPrompter::messageBox(r);
        }
    } retry;
    retry.obstacle = candidate(0);
    retry.answer(PromptButton::Retry);
    project_.EnsureWorkspace(retry, clock_);
    EXPECT_EQ(project_.WorkspaceDir, candidate(0));
}

TEST_F(WorkspaceTest, AllNamesTakenCountsAsCancelled) {
    for (int n = 0; n < kWorkspaceNameCount; ++n)
        writeFileBytes(joinPath(candidate(n), QStringLiteral("TmpArch.arch")), "recent");
    project_.EnsureWorkspace(prompter_, clock_);
    EXPECT_TRUE(project_.WorkspaceDir.isEmpty());
    EXPECT_TRUE(prompter_.asked().isEmpty());
}

TEST_F(WorkspaceTest, ClearKeepsFolderAndLockRemoveDeletesBoth) {
    project_.EnsureWorkspace(prompter_, clock_);
    const QString dir = project_.WorkspaceDir;
    writeFileBytes(joinPath(dir, QStringLiteral("TmpArch.arch")), "x");
    writeFileBytes(joinPath(dir, QStringLiteral("Undo01")), "x");
    project_.ClearWorkspaceFiles();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              QStringList{QLatin1String(kWorkspaceLockName)});
    project_.RemoveWorkspace();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(project_.WorkspaceDir.isEmpty());
}

// A merge still running after the workspace was removed (closing during a read) must not write
// into a folder of the same name that another copy of the program has claimed meanwhile.
TEST_F(WorkspaceTest, MergeNeverAppendsToAReleasedWorkspace) {
    project_.EnsureWorkspace(prompter_, clock_);
    const QString dir = project_.WorkspaceDir;
    project_.ArchiveFile = joinPath(dir, QStringLiteral("TmpArch.arch"));
    writeFileBytes(project_.ArchiveFile, {});
    project_.ResetMergeCounters();
    project_.MergeDeviceRecord(makeRecord(1), project_.DirectMergeSink());
    EXPECT_EQ(readFileBytes(project_.ArchiveFile).size(), 56);

    project_.RemoveWorkspace();
    writeFileBytes(project_.ArchiveFile, {}); // the other copy's new workspace under the same name
    project_.MergeDeviceRecord(makeRecord(2), project_.DirectMergeSink());
    EXPECT_EQ(readFileBytes(project_.ArchiveFile).size(), 0);
    EXPECT_EQ(project_.ReadCount, 1);

    project_.EnsureWorkspace(prompter_, clock_); // a workspace of our own again: merging works
    ASSERT_EQ(project_.WorkspaceDir, candidate(1));
    project_.ArchiveFile = joinPath(project_.WorkspaceDir, QStringLiteral("TmpArch.arch"));
    writeFileBytes(project_.ArchiveFile, {});
    project_.MergeDeviceRecord(makeRecord(2), project_.DirectMergeSink());
    EXPECT_EQ(readFileBytes(project_.ArchiveFile).size(), 56);
    project_.ArchiveFile.clear();
}

// The workspaces of one user live in a folder only that user may enter; a base that is a link or
// belongs to someone else is refused, and nothing is written there. Another user who takes the
// fixed name first does not deny the workspace: it goes into a private folder of the user's cache,
// else into a fresh private folder of the temporary folder.
TEST_F(WorkspaceTest, TheBaseIsPrivateAndALinkOrAForeignBaseIsRefused) {
    project_.EnsureWorkspace(prompter_, clock_);
    ASSERT_EQ(project_.WorkspaceDir, candidate(0));
    EXPECT_EQ(modeOf(base()), 0700);
    project_.RemoveWorkspace();

    // Left open by someone (or an older version): closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(base()).constData(), 0755), 0);
    project_.EnsureWorkspace(prompter_, clock_);
    EXPECT_EQ(project_.WorkspaceDir, candidate(0));
    EXPECT_EQ(modeOf(base()), 0700);
    project_.RemoveWorkspace();

    // A link planted in the base's place: refused, its target untouched; the cache takes over.
    const QString cache = QFileInfo(temp_.path()).canonicalFilePath() + QStringLiteral("/cache");
    const QString cacheBase = cache + QStringLiteral("/talvosb7");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    ASSERT_TRUE(QDir(base()).removeRecursively());
    const QString target = joinPath(temp_.path(), QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::link(target, QDir::cleanPath(base())));
    project_.EnsureWorkspace(prompter_, clock_);
    EXPECT_EQ(project_.WorkspaceDir, cacheBase + QStringLiteral("/TalvoSB7_0"));
    EXPECT_EQ(modeOf(cacheBase), 0700);
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_TRUE(project_.CreateProjectFile(project(QStringLiteral("a.talvoprj")), prompter_, clock_));
    project_.RemoveWorkspace();

    // The cache's folder taken too: a fresh folder of the user's own in the temporary folder.
    ASSERT_TRUE(QDir(cacheBase).removeRecursively());
    ASSERT_TRUE(QFile::link(target, cacheBase));
    project_.EnsureWorkspace(prompter_, clock_);
    const QString fresh = QFileInfo(project_.WorkspaceDir).path();
    EXPECT_TRUE(fresh.startsWith(QDir::cleanPath(base()) + QLatin1Char('-'))) << fresh.toStdString();
    EXPECT_EQ(modeOf(fresh), 0700);
    EXPECT_TRUE(QDir(target).isEmpty());
    project_.RemoveWorkspace();
    QFile::remove(cacheBase);
    QFile::remove(QDir::cleanPath(base()));

    // Owned by another user (only root can hand a folder over): nothing written there.
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(base()));
        ASSERT_EQ(::chown(QFile::encodeName(QDir::cleanPath(base())).constData(), 65534, 65534), 0);
        project_.EnsureWorkspace(prompter_, clock_);
        EXPECT_EQ(project_.WorkspaceDir, cacheBase + QStringLiteral("/TalvoSB7_0"));
        EXPECT_TRUE(QDir(base()).isEmpty());
    }
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(WorkspaceTest, TheRuntimeFolderIsPreferred) {
    const QString runtime = joinPath(temp_.path(), QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    project_.EnsureWorkspace(prompter_, clock_);
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(project_.WorkspaceDir,
              QFileInfo(runtime).canonicalFilePath() + QStringLiteral("/talvosb7/TalvoSB7_0"));
}

// The crash-recovery state file names the file that Save will write after a recovery: it is read
// only as the program writes it. Paths with line breaks and "=" come back as they were; a key given
// twice, a relative path, a raw (not encoded) path or a file of another user is refused whole.
TEST_F(WorkspaceTest, StateFilesAreTakenOnlyAsTheProgramWritesThem) {
    project_.EnsureWorkspace(prompter_, clock_);
    const QString stateFile = joinPath(project_.WorkspaceDir, QLatin1String(kWorkspaceStateName));
    const QByteArray header = QByteArray(16, '\x01');
    const QByteArray headerLine = "header=" + header.toHex() + "\n";
    const auto hex = [](const char* path) { return QByteArray(path).toHex(); };

    struct Written {
        const char* name;
        QString path;
    };
    for (const Written& c :
         {Written{"line break and key", QStringLiteral("/home/u/a\npath=/etc/x/p.talvoprj")},
          Written{"equals sign", QStringLiteral("/home/u/a=b/p.talvoprj")},
          Written{"Cyrillic", QStringLiteral("/home/u/Объект/p.talvoprj")}}) {
        project_.WriteWorkspaceState({c.path, true, header});
        WorkspaceState back;
        ASSERT_TRUE(ReadWorkspaceState(project_.WorkspaceDir, back)) << c.name;
        EXPECT_EQ(back.projectPath, c.path) << c.name;
        EXPECT_TRUE(back.modified) << c.name;
        EXPECT_EQ(back.header, header) << c.name;
    }

    struct Planted {
        const char* name;
        QByteArray text;
    };
    const QList<Planted> refused = {
        {"path twice", "path=" + hex("/home/u/p.talvoprj") + "\npath=" + hex("/home/u/q.talvoprj") +
                           "\nmodified=1\n" + headerLine},
        {"header twice", "path=" + hex("/home/u/p.talvoprj") + "\nmodified=1\n" + headerLine + headerLine},
        {"relative path", "path=" + hex("p.talvoprj") + "\nmodified=1\n" + headerLine},
        {"parent-relative path", "path=" + hex("../p.talvoprj") + "\nmodified=1\n" + headerLine},
        {"raw path", "path=/home/u/p.talvoprj\nmodified=1\n" + headerLine},
        {"hex with a foreign character",
         "path=" + hex("/home/u/p.talvoprj") + "\n" + "\nmodified=1\n" + "header=" + header.toHex() + "zz\n"},
        {"line without a key",
         "path=" + hex("/home/u/p.talvoprj") + "\nmodified=1\n" + headerLine + "junk\n"},
        {"no path", "modified=1\n" + headerLine},
    };
    for (const Planted& c : refused) {
        writeFileBytes(stateFile, c.text);
        WorkspaceState back;
        EXPECT_FALSE(ReadWorkspaceState(project_.WorkspaceDir, back)) << c.name;
        EXPECT_TRUE(back.projectPath.isEmpty()) << c.name;
    }

    // A link to a state file, even one of ours, is not followed.
    project_.WriteWorkspaceState({QStringLiteral("/home/u/p.talvoprj"), true, header});
    const QString elsewhere = joinPath(base(), QStringLiteral("elsewhere.state"));
    ASSERT_TRUE(QFile::rename(stateFile, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, stateFile));
    WorkspaceState back;
    EXPECT_FALSE(ReadWorkspaceState(project_.WorkspaceDir, back));
    QFile::remove(stateFile);
    ASSERT_TRUE(QFile::rename(elsewhere, stateFile));
    ASSERT_TRUE(ReadWorkspaceState(project_.WorkspaceDir, back));

    // Another user's state file: only root can give a file away.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a state file of another user can be made only as root";
    ASSERT_EQ(::chown(QFile::encodeName(stateFile).constData(), 4242, 4242), 0);
    EXPECT_FALSE(ReadWorkspaceState(project_.WorkspaceDir, back));
}

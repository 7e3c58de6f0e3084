#pragma once
#include <unistd.h>
// A clean project-storage world per test: its own temporary folder (TMPDIR), program folder and
// projects folder, English texts, and a project of its own with no workspace and nothing open.
// Restores everything after.
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "model/ResultRecord.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ProjectView.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/MainWindowSettings.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class FixedClock : public Clock {
public:
    QDateTime at = QDateTime::currentDateTime();
    QDateTime now() const override { return at; }
};

// Records what project storage asks of the window. Its grid holds the rows it was given and
// refills itself from the archive like the real grid (valid checksum rows, counted as read).
class RecordingProjectView : public ProjectView {
public:
    explicit RecordingProjectView(Project& project) : project_(project) {}
    QStringList calls;
    QString caption;
    int gridRows = 0;

    void SetWindowCaption(const QString& c) override {
        caption = c;
        calls << QStringLiteral("caption");
    }
    void FormResize() override { calls << QStringLiteral("resize"); }
    void ClearMemos() override { calls << QStringLiteral("clear memos"); }
    void StringGridOSAddLine(const ResultRecord&) override { ++gridRows; }
    void FillStringGridOS() override {
        calls << QStringLiteral("fill grid");
        QFile f(project_.ArchiveFile);
        if (!f.open(QIODevice::ReadOnly))
            return;
        ResultRecord r;
        while (f.read(reinterpret_cast<char*>(&r), sizeof r) == sizeof r)
            if (RecordCrcIsIntact(r)) {
                ++project_.ReadCount;
                ++gridRows;
            }
    }
    void ClearGrid() override {
        calls << QStringLiteral("clear grid");
        gridRows = 0;
    }
    void FillMemoComment() override { calls << QStringLiteral("fill memo"); }
    void FlushPendingComments() override { calls << QStringLiteral("flush comments"); }
    void SelectFirstResult() override { calls << QStringLiteral("select first"); }
    void ResetCurrentResultRow() override { calls << QStringLiteral("reset row"); }
    void NewLastOpened(const QString& path) override { calls << QStringLiteral("recent add ") + path; }
    void DelLastOpened(const QString& path) override { calls << QStringLiteral("recent del ") + path; }
    void ClearUndoRedo() override { calls << QStringLiteral("clear undo"); }
    void MarkHistoryModified() override { calls << QStringLiteral("history modified"); }

private:
    Project& project_;
};

class ProjectEnv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        oldLanguage_ = LanguageIndex;
        LanguageIndex = 1;
        projects_ = joinPath(program_.path(), QStringLiteral("Project/"));
        QDir().mkpath(projects_);
        oldProjectDir_ = LastProjectDir;
        LastProjectDir = projects_;
        project_.SetProjectView(&view_);
    }
    void TearDown() override {
        project_.SetProjectView(nullptr);
        project_.RemoveWorkspace();
        LastProjectDir = oldProjectDir_;
        LanguageIndex = oldLanguage_;
        if (oldTmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp_);
    }
    // The folder that the workspaces go into (the user's folder in the canonical temporary folder).
    QString base() const {
        return QFileInfo(temp_.path()).canonicalFilePath() + QStringLiteral("/talvosb7-%1/").arg(::geteuid());
    }
    QString project(const QString& name) const { return joinPath(projects_, name); }

    QTemporaryDir temp_;
    TempProgramDir program_;
    QString projects_;
    FixedClock clock_;
    // Each test opens its own project; nothing of another test's project is left to reset.
    Project project_;
    RecordingProjectView view_{project_};

private:
    QByteArray oldTmp_;
    int oldLanguage_ = 0;
    QString oldProjectDir_;
};

// Sets the last-write time of a file.
inline void setFileTime(const QString& path, const QDateTime& time) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

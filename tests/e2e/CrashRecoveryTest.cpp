// A run of the program killed after a read and a comment: the next start offers the unsaved work
// back; Yes opens it as it was (modified, under its name), No removes it. A copy that is still
// running is never touched.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "project/ProjectFile.h"
#include "project/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

class CrashRecovery : public testing::Test {
protected:
    void SetUp() override {
        RemoveWorkspace();
        CloseProjectFile();
        sim.writeScenario(QStringLiteral("[archive]\ngenerate = 4\nseed = 9\n"));
    }
    void TearDown() override {
        form.reset();
        RemoveWorkspace();
        CloseProjectFile();
    }

    // Runs the program until it has read and commented, then kills it; its workspace.
    QString killedRun() {
        QProcess run;
        run.start(qEnvironmentVariable("TALVO_BIN_DIR") + QStringLiteral("/talvo_crash_helper"),
                  {dir.path()});
        QString line;
        QDeadlineTimer deadline(60000);
        while (!line.endsWith(QLatin1Char('\n')) && !deadline.hasExpired() &&
               run.state() != QProcess::NotRunning) {
            run.waitForReadyRead(100);
            line += QString::fromLocal8Bit(run.readAllStandardOutput());
        }
        EXPECT_TRUE(line.startsWith(QLatin1String("ready "))) << run.readAllStandardError().toStdString();
        const QString workspace = line.mid(6).trimmed();
        // While that copy lives, its unsaved work is not offered to anyone.
        EXPECT_TRUE(CrashedWorkspaces(WorkspaceBaseFolder()).isEmpty());
        ::kill(pid_t(run.processId()), SIGKILL);
        run.waitForFinished(10000);
        return workspace;
    }
    void startWindow() {
        form = std::make_unique<TForm1>(prompter);
        form->setProgramDir(dir.path());
        form->setProcessExit([](int) {});
        form->setDeviceTimings(kFastDeviceTimings);
        form->FormCreate();
        form->show();
    }

    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    ScriptedPrompter prompter;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(CrashRecovery, UnsavedWorkOfAKilledRunIsOfferedBackOnce) {
    const QString workspace = killedRun();
    ASSERT_TRUE(QFileInfo(workspace).isDir()) << workspace.toStdString();

    prompter.answer(PromptButton::Yes);
    startWindow();
    ASSERT_EQ(prompter.asked().size(), 1);
    const QString question = prompter.asked().first().text;
    EXPECT_TRUE(
        question.startsWith(QLatin1String("The program ended while project \"NewProject0\" had unsaved "
                                          "changes (")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QLatin1String("). Recover them?")));
    const QString path = dir.file(QStringLiteral("Project/NewProject0.talvoprj"));
    EXPECT_EQ(ProjectFilePath, path);
    EXPECT_EQ(WorkspaceDir, workspace);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - NewProject0 *"));
    EXPECT_EQ(form->gridOS().RowCount(), 5);
    form->StringGridOSView->setCurrentIndex(form->StringGridOSView->model()->index(0, 0));
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("crack at the edge"));
    form->ActionSave->trigger();
    EXPECT_EQ(QFileInfo(path).size(), 16 + QFileInfo(CommentStoreFile).size() + 4 * 56);

    // Answered once: a later start asks nothing.
    form.reset();
    RemoveWorkspace();
    CloseProjectFile();
    startWindow();
    EXPECT_EQ(prompter.asked().size(), 1);
    form.reset();
    RemoveWorkspace();
    CloseProjectFile();

    // No removes the left-behind work.
    const QString second = killedRun();
    prompter.answer(PromptButton::No);
    startWindow();
    EXPECT_EQ(prompter.asked().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(ProjectFilePath.isEmpty());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

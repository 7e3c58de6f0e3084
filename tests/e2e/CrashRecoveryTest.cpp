// A run of the program killed after a read and a comment: the next start offers the unsaved work
// back; Yes opens it as it was (modified, under its name), No removes it. A copy that is still
// running is never touched.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "core/Paths.h"
#include "project/ProjectFile.h"
#include "project/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// Runs a step of the test while a question is open, before it is answered.
class HookPrompter : public ScriptedPrompter {
public:
    std::function<void()> whileAsking;
    PromptButton messageBox(const MessageBoxRequest& request) override {
        if (whileAsking) {
            const auto step = std::move(whileAsking);
            whileAsking = nullptr;
            step();
        }
        return ScriptedPrompter::messageBox(request);
    }
};

// Reads standard output of a helper until a whole line has come.
QString firstLine(QProcess& run) {
    QString line;
    QDeadlineTimer deadline(60000);
    while (!line.endsWith(QLatin1Char('\n')) && !deadline.hasExpired() &&
           run.state() != QProcess::NotRunning) {
        run.waitForReadyRead(100);
        line += QString::fromLocal8Bit(run.readAllStandardOutput());
    }
    return line;
}

QString helperPath() {
    return qEnvironmentVariable("TALVO_BIN_DIR") + QStringLiteral("/talvo_crash_helper");
}

class CrashRecovery : public testing::Test {
protected:
    void SetUp() override { sim.writeScenario(QStringLiteral("[archive]\ngenerate = 4\nseed = 9\n")); }
    void TearDown() override { form.reset(); }
    Project& opened() const { return form->openProject(); }

    // Runs the program until it has read and commented, then kills it; its workspace.
    QString killedRun() {
        QProcess run;
        run.start(helperPath(), {dir.path()});
        const QString line = firstLine(run);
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

    PrivateRuntimeDir runtime; // first: it outlives everything that makes workspaces
    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    HookPrompter prompter;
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
    const QString path = dir.file(QStringLiteral("Project/NewProject0.talvoprj"));
    // The whole path: the file that Save will write.
    EXPECT_TRUE(question.startsWith(QStringLiteral("The program ended while project \"") + path +
                                    QStringLiteral("\" had unsaved changes (")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QLatin1String("). Recover them?")));
    EXPECT_EQ(opened().ProjectFilePath, path);
    EXPECT_EQ(opened().WorkspaceDir, workspace);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - NewProject0 *"));
    EXPECT_EQ(form->gridOS().RowCount(), 5);
    form->StringGridOSView->setCurrentIndex(form->StringGridOSView->model()->index(0, 0));
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("crack at the edge"));

    // Another copy saved a file there after the crash: the first save asks before replacing it.
    const QByteArray theirs = QByteArray("1.00", 4) + QByteArray(12, 0);
    writeFileBytes(path, theirs);
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    prompter.answer(PromptButton::No);
    form->ActionSave->trigger();
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_TRUE(
        prompter.asked().last().text.startsWith(QStringLiteral("The project file \"") + path +
                                                QStringLiteral("\" was changed after the program ended")))
        << prompter.asked().last().text.toStdString();
    EXPECT_EQ(readFileBytes(path), theirs);
    EXPECT_TRUE(form->windowTitle().endsWith(QLatin1String(" *")));
    prompter.answer(PromptButton::Yes);
    form->ActionSave->trigger();
    EXPECT_EQ(QFileInfo(path).size(), 16 + QFileInfo(opened().CommentStoreFile).size() + 4 * 56);
    form->ActionSave->trigger(); // asked once: saving again asks nothing
    EXPECT_EQ(prompter.asked().size(), 3);

    // Answered once: a later start asks nothing.
    form.reset();
    startWindow();
    EXPECT_EQ(prompter.asked().size(), 3);
    form.reset();

    // No removes the left-behind work.
    const QString second = killedRun();
    prompter.answer(PromptButton::No);
    startWindow();
    EXPECT_EQ(prompter.asked().size(), 4);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(opened().ProjectFilePath.isEmpty());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// Copy A asks about a left-behind workspace; meanwhile copy B starts, is asked too and takes it
// over. A's No must then leave B's workspace alone: the lock is taken again before anything goes.
TEST_F(CrashRecovery, ANoAfterAnotherCopyTookTheWorkOverLeavesItsWorkspaceAlone) {
    const QString workspace = killedRun();
    ASSERT_TRUE(QFileInfo(workspace).isDir()) << workspace.toStdString();
    const QString archive = joinPath(workspace, QLatin1String(kArchiveFileName));
    const QByteArray records = readFileBytes(archive);
    ASSERT_EQ(records.size(), 4 * 56);

    QProcess copyB;
    prompter.whileAsking = [&] {
        copyB.start(helperPath(), {dir.path(), QStringLiteral("--recover")});
        EXPECT_EQ(firstLine(copyB).trimmed(), QStringLiteral("recovered ") + workspace);
    };
    prompter.answer(PromptButton::No);
    startWindow();
    EXPECT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(opened().ProjectFilePath.isEmpty());
    // B's files are all there, its lock among them.
    EXPECT_EQ(readFileBytes(archive), records);
    for (const char* name : {kArchiveFileName, kCommentFileName, kWorkspaceStateName, kWorkspaceLockName})
        EXPECT_TRUE(QFileInfo::exists(joinPath(workspace, QLatin1String(name)))) << name;
    EXPECT_TRUE(CrashedWorkspaces(WorkspaceBaseFolder()).isEmpty()); // B lives: nothing to offer

    ::kill(pid_t(copyB.processId()), SIGKILL);
    copyB.waitForFinished(10000);
    CleanStaleFolder(workspace, 0, SystemClock::instance());
}

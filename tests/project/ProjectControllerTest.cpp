/*
 * Tests ProjectController's commands against a real project in a test folder: New, Open, Save,
 * Save As, Close, Delete, opening from the recent list, the window-close question, and creating a
 * project for a device read. ScriptedPrompter hands out queued answers to each dialog and message
 * box in order and records what was asked. TearDown checks that every queued answer was used, so a
 * test must queue exactly what its commands consume. RecordingStatusSink and the view record
 * status messages, the caption, grid rows and view calls for the checks.
 */
#include "project/ProjectController.h"
#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "project/ProjectMessages.h"
#include "support/RecordingStatusSink.h"
#include "support/ScriptedPrompter.h"

namespace {

class ControllerTest : public ProjectEnv {
protected:
    void SetUp() override {
        ProjectEnv::SetUp();
        // Built only after ProjectEnv::SetUp, because the controller takes project_, view_ and
        // clock_ from it.
        controller_ = std::make_unique<ProjectController>(project_, prompter_, status_, view_, clock_);
    }
    void TearDown() override {
        // Released first, so the controller is gone before the answer check and before ProjectEnv
        // tears down the project it refers to.
        controller_.reset();
        EXPECT_TRUE(prompter_.allAnswersUsed());
        ProjectEnv::TearDown();
    }
    // Writes a project file and opens it with the Open command (answering the dialog).
    void openByCommand(const QString& name, const QList<ResultRecord>& records) {
        // Only the Open dialog's answer is queued. Opening an unchanged project asks nothing else
        // that needs an answer; the read summary is recorded but consumes none.
        writeFileBytes(project(name), projectFileBytes("[Note]\r\n", records));
        prompter_.answerFile(project(name));
        controller_->ActionOpenExecute();
        ASSERT_EQ(project_.ProjectFilePath, project(name));
    }
    // Lists the kind of each recorded prompt, in the order asked.
    QList<ScriptedPrompter::Asked::Kind> kinds() const {
        QList<ScriptedPrompter::Asked::Kind> out;
        for (const auto& a : prompter_.asked())
            out << a.kind;
        return out;
    }
    using K = ScriptedPrompter::Asked;

    ScriptedPrompter prompter_;
    RecordingStatusSink status_;
    std::unique_ptr<ProjectController> controller_;
};

} // namespace

TEST_F(ControllerTest, NewAddsTheExtensionThroughTheDialogAndCreatesTheProject) {
    const QString typed = project(QStringLiteral("site1"));
    // The name typed without an extension comes back as the second dialog's proposal with
    // ".talvoprj" added, and that second answer creates the file.
    prompter_.answerFile(typed).answerFile(typed + QStringLiteral(".talvoprj"));
    controller_->ActionNewFileExecute();

    ASSERT_EQ(kinds(), (QList<K::Kind>{K::SaveFile, K::SaveFile}));
    const FileDialogRequest& first = prompter_.asked()[0].file;
    EXPECT_EQ(first.directory, projects_);
    EXPECT_EQ(first.fileName, QStringLiteral("*.talvoprj"));
    EXPECT_EQ(first.filters, (QStringList{QStringLiteral("Projects files (*.talvoprj)"),
                                          QStringLiteral("All files (*.*)")}));
    EXPECT_EQ(prompter_.asked()[1].file.fileName, typed + QStringLiteral(".talvoprj"));

    EXPECT_EQ(project_.ProjectFilePath, typed + QStringLiteral(".talvoprj"));
    // A freshly created project file holds 16 bytes. The last three view calls clear the memos,
    // clear the grid and resize.
    EXPECT_EQ(readFileBytes(project_.ProjectFilePath).size(), 16);
    EXPECT_EQ(status_.generalMessages(), QStringList{QStringLiteral("New project created \"site1\"")});
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - site1"));
    EXPECT_TRUE(view_.calls.contains(QStringLiteral("recent add ") + project_.ProjectFilePath));
    EXPECT_EQ(
        view_.calls.mid(view_.calls.size() - 3),
        (QStringList{QStringLiteral("clear memos"), QStringLiteral("clear grid"), QStringLiteral("resize")}));
}

TEST_F(ControllerTest, NewOverAModifiedProjectAsksTwiceAndCancellingTheDialogKeepsItOpen) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(2));
    project_.MarkModified();
    // A modified project is asked about twice, with the two texts shown below, and both get No.
    // The cancelled dialog then leaves A open and its file unchanged.
    prompter_.answer(PromptButton::No).answer(PromptButton::No).answerFile(QString());
    controller_->ActionNewFileExecute();
    ASSERT_EQ(kinds().mid(2), (QList<K::Kind>{K::MessageBox, K::MessageBox, K::SaveFile}));
    EXPECT_EQ(prompter_.messageTexts(),
              (QStringList{QStringLiteral("Data has changed. Do you want to save changes?"),
                           QStringLiteral("Data has changed.\nDo you want to save changes?")}));
    EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));
    EXPECT_EQ(readFileBytes(project_.ProjectFilePath), projectFileBytes("[Note]\r\n", makeRecords(2)));
}

// "No" to both questions, then a cancelled dialog or a declined overwrite: the open project keeps
// its workspace files, so reads still count and Save still writes all of it.
TEST_F(ControllerTest, NewThatMakesNoProjectLeavesTheOpenOneWhole) {
    const QString existing = project(QStringLiteral("B.talvoprj"));
    writeFileBytes(existing, headerBytes(0, 0));
    const QString unwritable = project(QStringLiteral("gone/C.talvoprj")); // its folder does not exist
    // Three ways New ends without a new project: a cancelled dialog, an existing non-empty file
    // whose overwrite is declined, and a path in a missing folder whose write error is
    // acknowledged with Ok.
    for (const QString& answer : {QString(), existing, unwritable}) {
        SCOPED_TRACE(answer.toStdString());
        openByCommand(QStringLiteral("A.talvoprj"), makeRecords(2));
        // The merged record 9 makes A modified, which the "*" in the caption shows afterwards.
        project_.MergeDeviceRecord(makeRecord(9), project_.DirectMergeSink());
        prompter_.answer(PromptButton::No).answer(PromptButton::No).answerFile(answer);
        if (answer == existing) {
            writeFileBytes(existing, headerBytes(0, 0) + "x"); // not empty: the overwrite is asked
            prompter_.answer(PromptButton::No);
        }
        if (answer == unwritable)
            prompter_.answer(PromptButton::Ok);
        controller_->ActionNewFileExecute();
        if (answer == unwritable) { // the write error's box names the file and the reason
            const auto& box = prompter_.asked().last();
            EXPECT_EQ(box.text, QStringLiteral("Write error\n") + unwritable +
                                    QStringLiteral(": No such file or directory"));
            EXPECT_EQ(box.icon, PromptIcon::Warning);
        }

        EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));
        EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - A *"));
        EXPECT_EQ(view_.gridRows, 3);
        // After the counters are reset, merging record 10 counts one read and one added, so the
        // open project's merge state survived. Save then writes the two original records plus 9
        // and 10.
        project_.ResetMergeCounters();
        EXPECT_TRUE(project_.MergeDeviceRecord(makeRecord(10), project_.DirectMergeSink()));
        EXPECT_EQ((std::array{project_.ReadCount, project_.AddedCount}), (std::array{1u, 1u}));
        controller_->ActionSaveExecute();
        EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Project saved"));
        EXPECT_EQ(readFileBytes(project_.ProjectFilePath),
                  projectFileBytes("[Note]\r\n",
                                   makeRecords(2) + QList<ResultRecord>{makeRecord(9), makeRecord(10)}));
    }
}

TEST_F(ControllerTest, OpenAsksFirstShowsTheSummaryAndCancelChangesNothing) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(2));
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Opened project \"A\" (2)"));
    ASSERT_EQ(prompter_.asked().size(), 2);
    EXPECT_EQ(prompter_.asked()[1].kind, K::ReadSummary);
    // The summary carries three counts; with two records read it is 2, 0, 0.
    EXPECT_EQ(QList<int>(std::begin(prompter_.asked()[1].summary), std::end(prompter_.asked()[1].summary)),
              (QList<int>{2, 0, 0}));
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - A"));

    project_.MarkModified();
    // Cancel to the save question stops the command before the Open dialog, so only three prompts
    // were ever recorded.
    prompter_.answer(PromptButton::Cancel);
    controller_->ActionOpenExecute();
    EXPECT_EQ(kinds().size(), 3); // no open dialog after Cancel
    EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    EXPECT_EQ(view_.gridRows, 2);
}

TEST_F(ControllerTest, AFailedOpenShowsTheEarlierProjectAgainAndSaveKeepsItWhole) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(2));
    project_.MergeDeviceRecord(makeRecord(9), project_.DirectMergeSink());
    // B is written from a bare header and five records, a file this Open cannot copy. No answers
    // the save question about record 9, and Ok dismisses the box that reports the failure.
    writeFileBytes(project(QStringLiteral("B.talvoprj")), headerBytes(0, 10) + recordsBytes(makeRecords(5)));
    prompter_.answer(PromptButton::No)
        .answerFile(project(QStringLiteral("B.talvoprj")))
        .answer(PromptButton::Ok);
    controller_->ActionOpenExecute();
    EXPECT_EQ(prompter_.messageTexts().last(), Msg(MsgCantCopyProject));
    EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));
    EXPECT_EQ(view_.gridRows, 3);
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - A *"));

    controller_->ActionSaveExecute();
    EXPECT_EQ(readFileBytes(project_.ProjectFilePath),
              projectFileBytes("[Note]\r\n", makeRecords(2) + QList<ResultRecord>{makeRecord(9)}));
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Project saved"));
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - A"));
}

// The Open dialog offered for a vanished recent file proposes its old path. Cancelling it leaves
// no project open.
TEST_F(ControllerTest, RecentItemWhoseFileIsGoneOffersTheOpenDialog) {
    const QString gone = project(QStringLiteral("gone.talvoprj"));
    prompter_.answerFile(QString());
    controller_->itmProjectClick(gone);
    ASSERT_EQ(kinds(), QList<K::Kind>{K::OpenFile});
    EXPECT_EQ(prompter_.asked()[0].file.fileName, gone);
    EXPECT_TRUE(project_.ProjectFilePath.isEmpty());
}

TEST_F(ControllerTest, SaveAsWritesTheNewFileAndLeavesTheOldOne) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(1));
    const QByteArray a = readFileBytes(project_.ProjectFilePath);
    project_.MergeDeviceRecord(makeRecord(7), project_.DirectMergeSink());
    prompter_.answerFile(project(QStringLiteral("B.talvoprj")));
    controller_->ActionSaveAsExecute();
    // The Save As dialog proposes the current path. A stays as it was on disk while B receives
    // both records.
    EXPECT_EQ(prompter_.asked().last().file.fileName, project(QStringLiteral("A.talvoprj")));
    EXPECT_EQ(readFileBytes(project(QStringLiteral("A.talvoprj"))), a);
    EXPECT_EQ(readFileBytes(project(QStringLiteral("B.talvoprj"))),
              projectFileBytes("[Note]\r\n", {makeRecord(1), makeRecord(7)}));
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Project \"A\" saved as \"B\""));
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - B"));
}

// Save As with the names a user types: the file on disk always ends in the project's extension
// (the dialog comes back with it added), the saved project heads the recent list, and a file that
// cannot be written leaves the project under its old name.
TEST_F(ControllerTest, SaveAsNamesTheFileTheTitleAndTheRecentList) {
    const QString a = project(QStringLiteral("A.talvoprj"));
    writeFileBytes(project(QStringLiteral("plain")), "a regular file, not a folder");
    struct Case {
        const char* typed;      // relative to the projects folder
        const char* shownAgain; // the dialog's second proposal; null when the first name is kept
        const char* written;    // the file on disk; null when the save must fail
        const char* title;
    };
    // A name without the extension is asked again with ".talvoprj" added. An upper-case
    // ".TALVOPRJ" is kept as typed. "a.b" is not taken as having the project's extension. "plain"
    // is a regular file and "missing" does not exist, so both paths fail.
    const QList<Case> cases = {
        {"SiteA", "SiteA.talvoprj", "SiteA.talvoprj", "Talvo-SB.7 - SiteA"},
        {"SiteB.TALVOPRJ", nullptr, "SiteB.TALVOPRJ", "Talvo-SB.7 - SiteB.TALVOPRJ"},
        {"a.b", "a.b.talvoprj", "a.b.talvoprj", "Talvo-SB.7 - a.b"},
        {"plain/C.talvoprj", nullptr, nullptr, "Talvo-SB.7 - A *"},
        {"missing/D.talvoprj", nullptr, nullptr, "Talvo-SB.7 - A *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A failed case leaves the project modified, so the next Open first asks about saving.
        if (project_.ProjectHeader.modified)
            prompter_.answer(PromptButton::No); // the changes of a failed case are given up
        openByCommand(QStringLiteral("A.talvoprj"), makeRecords(1));
        project_.MergeDeviceRecord(makeRecord(7), project_.DirectMergeSink());
        const QByteArray before = readFileBytes(a);
        view_.calls.clear();
        const int asked = int(prompter_.asked().size());
        const QString typed = project(QString::fromLatin1(c.typed));
        prompter_.answerFile(typed);
        if (c.shownAgain)
            prompter_.answerFile(project(QString::fromLatin1(c.shownAgain)));
        if (!c.written) // the retry box of a file that cannot be made, then the write error
            prompter_.answer(PromptButton::Cancel).answer(PromptButton::Ok);
        controller_->ActionSaveAsExecute();

        const QList<ScriptedPrompter::Asked> dialogs = prompter_.asked().mid(asked);
        // A successful save asks once, or twice when the name is proposed again. A failed one asks
        // three times: the dialog, a Retry/Cancel box, and the write error.
        ASSERT_EQ(dialogs.size(), c.written ? (c.shownAgain ? 2 : 1) : 3);
        if (c.shownAgain) {
            EXPECT_EQ(dialogs[1].file.fileName, typed + QStringLiteral(".talvoprj"));
        }
        EXPECT_EQ(view_.caption, QString::fromLatin1(c.title));
        EXPECT_EQ(readFileBytes(a), before);
        if (c.written) {
            const QString written = project(QString::fromLatin1(c.written));
            EXPECT_EQ(project_.ProjectFilePath, written);
            EXPECT_EQ(readFileBytes(written), projectFileBytes("[Note]\r\n", {makeRecord(1), makeRecord(7)}));
            EXPECT_FALSE(QFileInfo::exists(typed) && typed != written); // no file without the extension
            EXPECT_TRUE(view_.calls.contains(QStringLiteral("recent add ") + written));
            EXPECT_EQ(project_.ProjectHeader.modified, 0);
            QFile::remove(written);
        } else {
            EXPECT_TRUE(
                dialogs[2].text.startsWith(QStringLiteral("Write error\n") + typed + QStringLiteral(": ")));
            EXPECT_EQ(dialogs[1].buttons, (QList<PromptButton>{PromptButton::Retry, PromptButton::Cancel}));
            EXPECT_EQ(project_.ProjectFilePath, a);
            EXPECT_FALSE(view_.calls.filter(QStringLiteral("recent add")).size());
            EXPECT_EQ(project_.ProjectHeader.modified, 1);
            EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Opened project \"A\" (1)"));
        }
    }
}

// Opening a saved project and choosing New asks nothing before the dialog: there is nothing to
// save. (It used to ask "Data has changed" of every open project.)
TEST_F(ControllerTest, NewAfterOpeningAnUnchangedProjectGoesStraightToTheDialog) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(2));
    prompter_.answerFile(QString());
    controller_->ActionNewFileExecute();
    EXPECT_EQ(kinds().mid(2), QList<K::Kind>{K::SaveFile});
    EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));
}

// A read-only project file (by its permission bits, which hold for the administrator too): the
// status line says so on opening, and Save offers Save As at once instead of retrying.
TEST_F(ControllerTest, ReadOnlyProjectIsNamedOnOpeningAndSaveOffersSaveAs) {
    const QString a = project(QStringLiteral("A.talvoprj"));
    writeFileBytes(a, projectFileBytes("[Note]\r\n", makeRecords(1)));
    ASSERT_TRUE(QFile::setPermissions(a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_EQ(QFileInfo(a).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
    const QByteArray before = readFileBytes(a);
    prompter_.answerFile(a);
    controller_->ActionOpenExecute();
    ASSERT_EQ(project_.ProjectFilePath, a);
    EXPECT_EQ(
        status_.calls.last(),
        QStringLiteral("error: The project file is read-only: \"Save project as...\" keeps the changes"));

    project_.MergeDeviceRecord(makeRecord(7), project_.DirectMergeSink());
    const QString b = project(QStringLiteral("B.talvoprj"));
    // Save on a read-only file asks Yes/No whether to save under another name. No writes nothing
    // and asks nothing more.
    prompter_.answer(PromptButton::No);
    controller_->ActionSaveExecute(); // No: nothing written, nothing asked again
    // Yes goes to the Save As dialog, which proposes the read-only path. The answer b becomes the
    // project's file, and a is left unchanged.
    prompter_.answer(PromptButton::Yes).answerFile(b);
    controller_->ActionSaveExecute();
    const QList<ScriptedPrompter::Asked> asked = prompter_.asked().mid(2);
    ASSERT_EQ(kinds().mid(2), (QList<K::Kind>{K::MessageBox, K::MessageBox, K::SaveFile}));
    EXPECT_EQ(asked[0].text,
              QStringLiteral("Write error\n") + a +
                  QStringLiteral(": the file is read-only\nSave the project under another name?"));
    EXPECT_EQ(asked[0].buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
    EXPECT_EQ(asked[2].file.fileName, a);
    EXPECT_EQ(readFileBytes(a), before);
    EXPECT_EQ(project_.ProjectFilePath, b);
    EXPECT_EQ(readFileBytes(b), projectFileBytes("[Note]\r\n", {makeRecord(1), makeRecord(7)}));

    // The unsaved-changes question does not replace the read-only file either.
    QFile::setPermissions(b, QFile::ReadOwner);
    project_.MarkModified();
    // Yes to saving meets the read-only b and reports a write error, dismissed with Ok.
    // FormCloseQuery then returns false, so the window stays open.
    prompter_.answer(PromptButton::Yes).answer(PromptButton::Ok);
    EXPECT_FALSE(controller_->FormCloseQuery());
    EXPECT_EQ(prompter_.asked().last().text,
              QStringLiteral("Write error\n") + b + QStringLiteral(": the file is read-only"));
    EXPECT_EQ(readFileBytes(b), projectFileBytes("[Note]\r\n", {makeRecord(1), makeRecord(7)}));
}

TEST_F(ControllerTest, SaveFailureShowsTheWriteErrorAndKeepsTheFile) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(1));
    const QByteArray a = readFileBytes(project_.ProjectFilePath);
    project_.MarkModified();
    // Without the workspace comment store, the save fails before the project file is touched. The
    // box offers only Ok, and the modified flag stays 1.
    QFile::remove(project_.CommentStoreFile);
    prompter_.answer(PromptButton::Ok);
    controller_->ActionSaveExecute();
    const auto& box = prompter_.asked().last();
    EXPECT_EQ(box.text, QStringLiteral("Write error\n") + project_.ProjectFilePath + QStringLiteral(": ") +
                            QStringLiteral("The project's files in the temporary folder cannot be read"));
    EXPECT_EQ(box.buttons, QList<PromptButton>{PromptButton::Ok});
    EXPECT_EQ(readFileBytes(project_.ProjectFilePath), a);
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
}

// Cancel to the close question keeps the project open. Close answered No discards the changes and
// closes it.
TEST_F(ControllerTest, CloseAndTheWindowCloseQuestion) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(1));
    project_.MarkModified();
    prompter_.answer(PromptButton::Cancel);
    EXPECT_FALSE(controller_->FormCloseQuery());
    EXPECT_EQ(project_.ProjectFilePath, project(QStringLiteral("A.talvoprj")));

    prompter_.answer(PromptButton::No);
    controller_->ActionCloseExecute();
    EXPECT_TRUE(project_.ProjectFilePath.isEmpty());
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Project \"A\" closed"));
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7"));
    EXPECT_TRUE(QFileInfo::exists(project_.ArchiveFile)); // the workspace files stay until the next project
    EXPECT_TRUE(controller_->FormCloseQuery());           // nothing open: no question
}

TEST_F(ControllerTest, DeleteAsksWithTheExclamationIconAndRemovesEverything) {
    openByCommand(QStringLiteral("A.talvoprj"), makeRecords(1));
    const QString path = project_.ProjectFilePath;
    // An extra workspace file stands in for other files such as undo snapshots. After the delete,
    // only the lock file may remain.
    writeFileBytes(joinPath(project_.WorkspaceDir, QStringLiteral("Undo01")), "snapshot");
    prompter_.answer(PromptButton::No).answer(PromptButton::Yes);
    // The first Delete is answered No and keeps the file. The second is answered Yes and removes
    // the project file and the workspace files.
    controller_->ActionDeleteProjectExecute();
    EXPECT_TRUE(QFileInfo::exists(path));
    controller_->ActionDeleteProjectExecute();
    const auto& box = prompter_.asked().last();
    EXPECT_EQ(box.text, QStringLiteral("Delete project permanently?\nAre you sure?"));
    EXPECT_EQ(box.buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(project_.WorkspaceDir).entryList(QDir::Files),
              QStringList{QLatin1String(kWorkspaceLockName)});
    EXPECT_TRUE(view_.calls.contains(QStringLiteral("recent del ") + path));
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Project \"A\" deleted"));
    EXPECT_TRUE(project_.ProjectFilePath.isEmpty());
}

TEST_F(ControllerTest, DeleteThatCannotRemoveTheFileSaysWhyAndKeepsTheProjectOpen) {
    openByCommand(QStringLiteral("B.talvoprj"), makeRecords(2));
    const QString path = project_.ProjectFilePath;
    // Something the program cannot remove stands under the project's name.
    ASSERT_TRUE(QFile::remove(path));
    // A non-empty directory under the project's path cannot be removed. The Yes answers the delete
    // question, and the Ok answers the warning that names the native path and the reason.
    ASSERT_TRUE(QDir().mkpath(path));
    writeFileBytes(joinPath(path, QStringLiteral("keep")), "x");
    const QByteArray archive = readFileBytes(project_.ArchiveFile);
    view_.calls.clear();
    prompter_.answer(PromptButton::Yes).answer(PromptButton::Ok);
    controller_->ActionDeleteProjectExecute();
    const auto& box = prompter_.asked().last();
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The project file \"") + QDir::toNativeSeparators(path) +
                                    QStringLiteral("\" could not be deleted: ")))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, PromptIcon::Warning);
    EXPECT_TRUE(status_.calls.contains(QStringLiteral("error: ") + box.text));
    EXPECT_FALSE(status_.generalMessages().contains(QStringLiteral("Project \"B\" deleted")));
    EXPECT_EQ(project_.ProjectFilePath, path); // still open, whole
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), archive);
    EXPECT_FALSE(view_.calls.contains(QStringLiteral("recent del ") + path));
    EXPECT_FALSE(view_.calls.contains(QStringLiteral("clear grid")));
}

// NewProject0 is taken, so the next free number, NewProject1, is chosen. The project exists only
// in the workspace and no file is written. Save As then proposes that unwritten path.
TEST_F(ControllerTest, AReadWithoutAProjectCreatesOneOnlyInTheWorkspace) {
    writeFileBytes(project(QStringLiteral("NewProject0.talvoprj")), "taken");
    ASSERT_TRUE(controller_->CreateProjectForRead());
    const QString path = project(QStringLiteral("NewProject1.talvoprj"));
    EXPECT_EQ(project_.ProjectFilePath, path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("New project created \"NewProject1\""));

    project_.MergeDeviceRecord(makeRecord(1), project_.DirectMergeSink());
    prompter_.answerFile(project(QStringLiteral("site.talvoprj")));
    controller_->ActionSaveAsExecute();
    EXPECT_EQ(prompter_.asked().last().file.fileName, path);
    EXPECT_EQ(readFileBytes(project(QStringLiteral("site.talvoprj"))), projectFileBytes({}, {makeRecord(1)}));
}

// Three bytes follow the file's content, and the status line reports that count as an error.
TEST_F(ControllerTest, OpeningAFileWithBytesBeyondItsContentSaysSo) {
    writeFileBytes(project(QStringLiteral("T.talvoprj")), projectFileBytes("", makeRecords(1)) + "abc");
    prompter_.answerFile(project(QStringLiteral("T.talvoprj")));
    controller_->ActionOpenExecute();
    EXPECT_TRUE(status_.calls.contains(QStringLiteral("error: ") + IgnoredBytesText(3)));
}

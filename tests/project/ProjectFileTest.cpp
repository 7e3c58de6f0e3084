/*
 * Tests opening, creating and saving project files through the Project of the ProjectEnv fixture.
 * ScriptedPrompter records each question and hands out the scripted answers in order, and view_
 * records the caption and the view calls the project makes. FileSizeLimit and FailingDevice make
 * writes stop part-way. The checks cover the file layout: a 16-byte header ("1.00", comment
 * length, record count at offset 8, modified flag at 12, three reserved bytes), then the comment,
 * then 56-byte records. They also check that every failure leaves both the old file and the open
 * project as they were.
 */
#include "FileSizeLimit.h"
#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "core/Cp1251.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectMessages.h"
#include "support/ScriptedPrompter.h"

#include <QBuffer>
#include <QtEndian>

#include <atomic>
#include <thread>

namespace {

// Accepts `capacity` bytes, then refuses every write.
class FailingDevice : public QIODevice {
public:
    // The device opens itself write-only in the constructor, so a writer can use it at once.
    explicit FailingDevice(qint64 capacity) : capacity_(capacity) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    // Reads are not part of these tests, so every read reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        // Each write takes as much as still fits. With a capacity of 80, a first write of 100
        // bytes takes 80, and every later write returns -1.
        const qint64 n = std::min(len, capacity_ - qint64(written.size()));
        if (n <= 0)
            return -1;
        written.append(data, n);
        return n;
    }

private:
    qint64 capacity_;
};

// openProject uses its own silent prompter, so prompter_.asked() holds only the questions of the
// test body.
class ProjectFileTest : public ProjectEnv {
protected:
    // A project file on disk, opened.
    void openProject(const QString& name, const QByteArray& comment, const QList<ResultRecord>& records) {
        writeFileBytes(project(name), projectFileBytes(comment, records));
        ScriptedPrompter quiet;
        ASSERT_TRUE(project_.OpenProjectFile(project(name), quiet, clock_));
    }
    ScriptedPrompter prompter_;
};

} // namespace

TEST_F(ProjectFileTest, SavingThreeResultsGivesTheHeaderAndTheRecords) {
    const QString path = project(QStringLiteral("a.talvoprj"));
    ASSERT_TRUE(project_.CreateProjectFile(path, prompter_, clock_));
    // A new project holds only the header, with zero comment length and zero records.
    EXPECT_EQ(readFileBytes(path), headerBytes(0, 0)); // "1.00" and twelve zero bytes
    EXPECT_EQ(project_.ArchiveFile, joinPath(project_.WorkspaceDir, QStringLiteral("TmpArch.arch")));
    const QList<ResultRecord> records = makeRecords(3);
    for (const ResultRecord& r : records)
        project_.MergeDeviceRecord(r, project_.DirectMergeSink());
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    // A merged record sets the modified flag, and the caption then ends in " *".
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - a *"));

    ASSERT_TRUE(project_.SaveProjectFile(path, prompter_));
    const QByteArray bytes = readFileBytes(path);
    // 184 = 16-byte header + 3 records of 56 bytes, with no comment.
    EXPECT_EQ(bytes.size(), 184);
    EXPECT_EQ(bytes.left(16), headerBytes(0, 3));
    EXPECT_EQ(bytes.mid(16), recordsBytes(records));
    EXPECT_EQ(project_.ProjectHeader.modified, 0);
    // Only a successful save clears the flag and notifies the view, as the failed-save test checks
    // the other way.
    EXPECT_TRUE(view_.calls.contains(QStringLiteral("history modified")));
}

TEST_F(ProjectFileTest, BadFilesLeaveTheOpenProjectAsItWas) {
    const QByteArray comment = "[Note]\r\nComment=A\r\n";
    openProject(QStringLiteral("A.talvoprj"), comment, makeRecords(2));
    project_.MergeDeviceRecord(makeRecord(50), project_.DirectMergeSink());
    const QString openPath = project_.ProjectFilePath;
    const QByteArray archive = readFileBytes(project_.ArchiveFile);

    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file at all
        MsgPair message;
        PromptIcon icon;
    };
    const QList<Case> cases = {
        {"missing", {}, MsgCantOpenProject, PromptIcon::Question},
        {"15 bytes", headerBytes(0, 0).left(15), MsgProjectDamaged, PromptIcon::Warning},
        {"N = 10 over 5", headerBytes(0, 10) + recordsBytes(makeRecords(5)), MsgCantCopyProject,
         PromptIcon::Question},
        {"huge claims", headerBytes(0xFFFFFFFFu, 0xFFFFFFFFu), MsgCantCopyProject, PromptIcon::Question},
        {"huge count", headerBytes(3, 0x80000000u) + "abc", MsgCantCopyProject, PromptIcon::Question},
        // A picture renamed to a project: no "1.00" and claims far beyond the file.
        {"renamed picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(300, 'p'),
         MsgProjectDamaged, PromptIcon::Warning},
    };
    for (const Case& c : cases) {
        // The same path serves every case. It is removed first, so the "missing" case finds no
        // file and every other case starts fresh.
        const QString bad = project(QStringLiteral("bad.talvoprj"));
        QFile::remove(bad);
        if (!c.bytes.isEmpty())
            writeFileBytes(bad, c.bytes);
        ScriptedPrompter prompter;
        // Each bad file must raise exactly one box offering only Ok, and this answer closes it.
        prompter.answer(PromptButton::Ok);
        EXPECT_FALSE(project_.OpenProjectFile(bad, prompter, clock_)) << c.name;
        ASSERT_EQ(prompter.asked().size(), 1) << c.name;
        EXPECT_EQ(prompter.asked()[0].text, Msg(c.message)) << c.name;
        EXPECT_EQ(prompter.asked()[0].buttons, QList<PromptButton>{PromptButton::Ok}) << c.name;
        EXPECT_EQ(project_.ProjectFilePath, openPath) << c.name;
        // Three records: the two opened with the project plus the one merged after opening.
        EXPECT_EQ(project_.ProjectHeader.recordCount, 3u) << c.name;
        EXPECT_EQ(project_.ProjectHeader.modified, 1) << c.name;
        EXPECT_EQ(readFileBytes(project_.CommentStoreFile), comment) << c.name;
        EXPECT_EQ(readFileBytes(project_.ArchiveFile), archive) << c.name;
    }
    // No half-written files left: lock, comment file, archive and the state file.
    EXPECT_EQ(QDir(project_.WorkspaceDir).entryList(QDir::Files).size(), 4);
    // After all the failures, a save still writes the original comment and the archive of three
    // records.
    ASSERT_TRUE(project_.SaveProjectFile(openPath, prompter_));
    EXPECT_EQ(readFileBytes(openPath), headerBytes(uint32_t(comment.size()), 3) + comment + archive);
}

TEST_F(ProjectFileTest, OpensWindowsWrittenFilesAndCarriesReservedBytes) {
    const QByteArray comment = unicodeToCp1251(QString::fromUtf8("[Note]\r\nComment=Фундамент\r\n"));
    QByteArray file = projectFileBytes(comment, makeRecords(2)) + "ignored tail";
    // Byte 12 is the modified flag; bytes 13 and 15 are reserved and must be carried through, and
    // byte 14 stays zero.
    file[12] = 1; // a modified flag left in the file
    file[13] = 'r';
    file[15] = 's';
    const QString path = project(QStringLiteral("win.talvoprj"));
    writeFileBytes(path, file);
    ASSERT_TRUE(project_.OpenProjectFile(path, prompter_, clock_));
    EXPECT_EQ(readFileBytes(project_.CommentStoreFile), comment);
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordsBytes(makeRecords(2)));
    EXPECT_EQ(DecodeCommentBlock(readFileBytes(project_.CommentStoreFile)),
              QString::fromUtf8("[Note]\r\nComment=Фундамент\r\n"));
    // A modified flag stored in the file does not mark the freshly opened project as changed.
    EXPECT_EQ(project_.ProjectHeader.modified, 0);
    // Only the order from "fill memo" onwards is checked: memo, grid, then selection of the first
    // record.
    EXPECT_EQ(view_.calls.mid(view_.calls.indexOf(QStringLiteral("fill memo"))),
              (QStringList{QStringLiteral("fill memo"), QStringLiteral("fill grid"),
                           QStringLiteral("select first")}));

    ASSERT_TRUE(project_.SaveProjectFile(path, prompter_));
    const QByteArray saved = readFileBytes(path);
    // The trailing text is dropped on save: header, the Cp1251 comment and two records.
    EXPECT_EQ(saved.size(), 16 + comment.size() + 2 * 56);
    EXPECT_EQ(saved[12], 0);
    EXPECT_EQ(saved.mid(13, 3), QByteArray("r\0s", 3));
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFileByteIdentical) {
    openProject(QStringLiteral("A.talvoprj"), "[Note]\r\n", makeRecords(4));
    const QString path = project_.ProjectFilePath;
    const QByteArray before = readFileBytes(path);
    for (int i = 0; i < 40; ++i)
        project_.MergeDeviceRecord(makeRecord(100 + i), project_.DirectMergeSink());
    {
        // The limit lets the new file grow only 100 bytes past the old size, which the 40 added
        // records exceed. It applies only inside this block.
        FileSizeLimit limit(qint64(before.size()) + 100); // the new file stops part-way
        EXPECT_FALSE(project_.SaveProjectFile(path, prompter_));
    }
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(project_.ProjectHeader.modified, 1); // still asks before the changes are lost
    // Only the original file remains in the folder, so no partial or temporary file is left beside
    // it.
    EXPECT_EQ(QDir(projects_).entryList(QDir::Files), QStringList{QStringLiteral("A.talvoprj")});
    EXPECT_FALSE(view_.calls.contains(QStringLiteral("history modified")));

    // The writer itself reports a device that fails part-way.
    FailingDevice device(16 + 8 + 56);
    EXPECT_FALSE(
        WriteProjectTo(&device, project_.ProjectHeader, project_.CommentStoreFile, project_.ArchiveFile));
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    EXPECT_TRUE(
        WriteProjectTo(&whole, project_.ProjectHeader, project_.CommentStoreFile, project_.ArchiveFile));
    // 44 records = the 4 opened plus the 40 merged, so the complete output is 16 + 8 + 44 × 56 =
    // 2488 bytes.
    EXPECT_EQ(whole.data().size(), 16 + 8 + 44 * 56);
}

TEST_F(ProjectFileTest, SaveRetriesATargetThatCannotBeCreated) {
    openProject(QStringLiteral("A.talvoprj"), {}, makeRecords(1));
    const QString target = joinPath(projects_, QStringLiteral("missing/B.talvoprj"));
    // Retry repeats the failing attempt and asks again; Cancel then ends it, so there are two
    // questions and the save fails.
    prompter_.answer(PromptButton::Retry).answer(PromptButton::Cancel);
    EXPECT_FALSE(project_.SaveProjectFile(target, prompter_));
    ASSERT_EQ(prompter_.asked().size(), 2);
    // The design's text, then the system's reason on a line of its own.
    EXPECT_EQ(prompter_.asked()[0].text,
              QStringLiteral("Can't save file \"") + target +
                  QStringLiteral("\"\nRetry write attempt?\nNo such file or directory"));
    // Cancel is the default, so pressing Enter does not loop on a target that cannot be made.
    EXPECT_EQ(prompter_.asked()[0].defaultButton, PromptButton::Cancel);
}

TEST_F(ProjectFileTest, CreatingAsksBeforeReplacingAFileAndReusesTheWorkspace) {
    const QString path = project(QStringLiteral("old.talvoprj"));
    writeFileBytes(path, "precious");
    prompter_.answer(PromptButton::No);
    // No to the overwrite question keeps the existing file's bytes and fails the create.
    EXPECT_FALSE(project_.CreateProjectFile(path, prompter_, clock_));
    EXPECT_EQ(readFileBytes(path), QByteArray("precious"));
    ASSERT_EQ(prompter_.asked().size(), 1);
    EXPECT_EQ(prompter_.asked()[0].text, QStringLiteral("File exists. Overwrite?"));
    EXPECT_EQ(prompter_.asked()[0].buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
    EXPECT_EQ(prompter_.asked()[0].defaultButton, PromptButton::No);

    const QString first = project_.WorkspaceDir;
    ASSERT_TRUE(project_.CreateProjectFile(project(QStringLiteral("one.talvoprj")), prompter_, clock_));
    project_.MergeDeviceRecord(makeRecord(1), project_.DirectMergeSink());
    ASSERT_TRUE(project_.CreateProjectFile(project(QStringLiteral("two.talvoprj")), prompter_, clock_));
    // A second create keeps the same workspace folder but empties the archive and the record
    // count.
    EXPECT_EQ(project_.WorkspaceDir, first);
    EXPECT_EQ(QFileInfo(project_.ArchiveFile).size(), 0);
    EXPECT_EQ(project_.ProjectHeader.recordCount, 0u);
    // The record was already merged into the previous archive, yet it counts as added again
    // because the new archive starts empty.
    project_.MergeDeviceRecord(makeRecord(1),
                               project_.DirectMergeSink()); // new archive: the record is new again
    EXPECT_EQ(project_.AddedCount, 1u);
}

TEST_F(ProjectFileTest, NamesTitlesAndTheUnsavedChangesQuestion) {
    writeFileBytes(project(QStringLiteral("NewProject0.talvoprj")), "x");
    // NewProject0 already exists, so the next free number is used.
    EXPECT_EQ(MakeNewProjectName(), project(QStringLiteral("NewProject1.talvoprj")));
    // The project extension is removed even when another suffix follows it.
    EXPECT_EQ(ProjectNameOf(QStringLiteral("/p/site.talvoprj.bak")), QStringLiteral("site.bak"));

    EXPECT_EQ(project_.NewApplicationTitle(), QString());
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7"));
    // With no project open, and later with an unchanged one, no question is asked and No comes
    // back.
    EXPECT_EQ(project_.AskSaveChanges(prompter_).answer, PromptButton::No); // nothing open: no question

    openProject(QStringLiteral("A.talvoprj"), {}, {});
    EXPECT_EQ(project_.AskSaveChanges(prompter_).answer, PromptButton::No); // unchanged: no question
    project_.MarkModified();
    EXPECT_EQ(ApplicationTitle, QStringLiteral("Talvo-SB.7 - A *"));
    prompter_.answer(PromptButton::Cancel).answer(PromptButton::Yes);
    // The scripted answers are Cancel, then Yes; Yes saves, which clears the modified flag.
    EXPECT_EQ(project_.AskSaveChanges(prompter_).answer, PromptButton::Cancel);
    EXPECT_EQ(project_.AskSaveChanges(prompter_).answer, PromptButton::Yes);
    EXPECT_EQ(project_.ProjectHeader.modified, 0);
    EXPECT_EQ(prompter_.asked()[0].text, QStringLiteral("Data has changed. Do you want to save changes?"));
    EXPECT_EQ(prompter_.asked()[0].buttons,
              (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    // The question's caption is the application title including the unsaved mark.
    EXPECT_EQ(prompter_.asked()[0].caption, QStringLiteral("Talvo-SB.7 - A *"));
    EXPECT_EQ(view_.calls.count(QStringLiteral("flush comments")), 2);
}

// Yes to the unsaved-changes question with a save that fails: the caller gets Cancel, so the
// window stays open (and New, Open, Close do not go on) with the project still modified.
TEST_F(ProjectFileTest, AFailedSaveAfterYesKeepsTheProjectOpenAndModified) {
    openProject(QStringLiteral("A.talvoprj"), {}, makeRecords(1));
    project_.MergeDeviceRecord(makeRecord(2), project_.DirectMergeSink());
    // The path points into a folder that does not exist, so the save that follows Yes cannot
    // create its file.
    project_.ProjectFilePath = project(QStringLiteral("gone/A.talvoprj")); // its folder was removed
    // Yes to the question, Cancel to the retry box, and Ok to the failure box shown afterwards.
    prompter_.answer(PromptButton::Yes).answer(PromptButton::Cancel).answer(PromptButton::Ok);
    const Project::SaveChangesAnswer asked = project_.AskSaveChanges(prompter_);
    EXPECT_EQ(asked.answer, PromptButton::Cancel);
    // AskSaveChanges shows no failure box itself; the failure is handed back in asked.failure and
    // shown here.
    EXPECT_EQ(prompter_.asked().size(), 2); // the failure is the caller's to show
    ShowWriteFailure(prompter_, asked.failure);
    ASSERT_EQ(prompter_.asked().size(), 3);
    EXPECT_TRUE(prompter_.asked()[1].text.startsWith(QStringLiteral("Can't save file \""))); // retry box
    EXPECT_EQ(prompter_.asked()[2].text, QStringLiteral("Write error\n") + project_.ProjectFilePath +
                                             QStringLiteral(": No such file or directory"));
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    // Two records: the one opened plus the one merged, all still unsaved.
    EXPECT_EQ(project_.ProjectHeader.recordCount, 2u);
}

// A read still merging while the project is saved (the window closes during a read): every saved
// file declares exactly the records it holds.
TEST_F(ProjectFileTest, SavingDuringAMergeWritesOneConsistentArchive) {
    openProject(QStringLiteral("A.talvoprj"), "[Note]\r\n", {});
    // A sink that does nothing on either callback, for the merge running on the other thread.
    struct Quiet : ArchiveMergeSink {
        void recordAdded(const ResultRecord&) override {}
        void projectModified() override {}
    } quiet;
    std::atomic<bool> done{false};
    std::thread merge([&] {
        for (int n = 1; n <= 3000; ++n)
            project_.MergeDeviceRecord(makeRecord(n), quiet);
        done = true;
    });
    int saves = 0;
    // Saves continue until the merge has finished and at least three saves were made, so at least
    // one save overlaps the merge.
    while (!done || saves < 3) {
        ASSERT_TRUE(project_.SaveProjectFile(project_.ProjectFilePath, prompter_));
        const QByteArray saved = readFileBytes(project_.ProjectFilePath);
        // The record count is the little-endian word at offset 8 of the header.
        const uint32_t declared = qFromLittleEndian<uint32_t>(saved.constData() + 8);
        // Header, the 8-byte comment and exactly the declared records. A save taken during the
        // merge must not declare records it lacks, nor hold records it does not declare.
        ASSERT_EQ(saved.size(), 16 + 8 + qsizetype(declared) * 56) << "save " << saves;
        ++saves;
    }
    merge.join();
    EXPECT_EQ(project_.ProjectHeader.recordCount, 3000u);
}

// Bytes after the declared content (a header whose count was damaged downwards) are not read; the
// caller learns how many, to tell the user that saving drops them.
TEST_F(ProjectFileTest, BytesBeyondTheDeclaredContentAreCounted) {
    const QString path = project(QStringLiteral("tail.talvoprj"));
    writeFileBytes(path,
                   projectFileBytes("[Note]\r\n", makeRecords(2)) + recordsBytes({makeRecord(3)}) + "xy");
    // Starting at -1 shows that the open writes the count, including when it is zero.
    qint64 ignored = -1;
    ASSERT_TRUE(project_.OpenProjectFile(path, prompter_, clock_, &ignored));
    EXPECT_EQ(ignored, 58);
    EXPECT_EQ(project_.ProjectHeader.recordCount, 2u);
    EXPECT_EQ(IgnoredBytesText(ignored), QStringLiteral("The project file holds 58 bytes beyond its declared "
                                                        "content: they were ignored and saving the project "
                                                        "will drop them"));
    // A file that ends exactly at its declared content reports 0 ignored bytes.
    writeFileBytes(path, projectFileBytes("[Note]\r\n", makeRecords(2)));
    ASSERT_TRUE(project_.OpenProjectFile(path, prompter_, clock_, &ignored));
    EXPECT_EQ(ignored, 0);
}

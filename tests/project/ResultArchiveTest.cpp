/*
 * Exercises Project's result archive: merging device records through an ArchiveMergeSink with
 * read, added and matched counters, and rewriting by deleting or reordering records. It also
 * covers the codes and status texts of failed rewrites, and result comment keys. The fixture
 * points the archive at an empty file in the temporary folder and the project file at "site".
 * setArchive replaces the file directly, so it also resets the header's count and flag and
 * invalidates the archive index.
 */
#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "support/ScriptedPrompter.h"

#include "FileSizeLimit.h"

namespace {

// Stands in for the window: it keeps the number of each record reported as added and counts
// modified notices.
struct RecordingSink : ArchiveMergeSink {
    QList<int> rows; // numbers of the records added to the grid
    int modified = 0;
    void recordAdded(const ResultRecord& r) override { rows << r.number; }
    void projectModified() override { ++modified; }
};

class ArchiveTest : public ProjectEnv {
protected:
    void SetUp() override {
        ProjectEnv::SetUp();
        project_.ArchiveFile = joinPath(temp_.path(), QStringLiteral("TmpArch.arch"));
        writeFileBytes(project_.ArchiveFile, {});
        project_.ProjectFilePath = project(QStringLiteral("site.talvoprj"));
    }
    // An archive of `records`, with the header counting them and the project unmodified.
    void setArchive(const QList<ResultRecord>& records) {
        writeFileBytes(project_.ArchiveFile, recordsBytes(records));
        project_.ProjectHeader.recordCount = uint32_t(records.size());
        project_.ProjectHeader.modified = 0;
        // The file was replaced outside Project, so the project's archive index is invalidated.
        project_.InvalidateArchiveIndex();
    }
    QList<int> archiveNumbers() const {
        QList<int> out;
        const QByteArray bytes = readFileBytes(project_.ArchiveFile);
        // Uses 56 bytes as the record stride and reads the number through the struct.
        for (qsizetype at = 0; at + 56 <= bytes.size(); at += 56)
            out << reinterpret_cast<const ResultRecord*>(bytes.constData() + at)->number;
        return out;
    }
    static QList<int> numbers(std::initializer_list<int> list) { return QList<int>(list); }
    RecordingSink sink_;
    ScriptedPrompter prompter_;
};

} // namespace

TEST_F(ArchiveTest, ReadingTheSameResultsTwiceMatchesThemAll) {
    const QList<ResultRecord> results = makeRecords(20);
    for (const ResultRecord& r : results)
        project_.MergeDeviceRecord(r, sink_);
    EXPECT_EQ((std::array{project_.ReadCount, project_.AddedCount, project_.MatchCount}),
              (std::array{20u, 20u, 0u}));
    EXPECT_EQ(sink_.rows.size(), 20);
    // Twenty additions raise the modified notice once, not once per record.
    EXPECT_EQ(sink_.modified, 1); // the flag goes up once
    EXPECT_EQ(project_.ProjectHeader.recordCount, 20u);

    // Clears the counters only; the 20 stored records stay, so the second pass matches all of
    // them.
    project_.ResetMergeCounters();
    for (const ResultRecord& r : results)
        project_.MergeDeviceRecord(r, sink_);
    EXPECT_EQ((std::array{project_.ReadCount, project_.AddedCount, project_.MatchCount}),
              (std::array{20u, 0u, 20u}));
    // Matches append nothing, so the file still holds exactly the first 20 records.
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordsBytes(results));
}

TEST_F(ArchiveTest, InvalidRecordsAreNotCountedAndAnyDifferenceIsANewResult) {
    ResultRecord zero = makeRecord(0);
    ResultRecord blank = makeRecord(0xFFFF);
    ResultRecord damaged = makeRecord(7);
    damaged.force += 1.0f; // CRC no longer checks
    ResultRecord stored = makeRecord(8);
    ResultRecord sameNumber = makeRecord(8, 1); // other time, own valid CRC
    // Number 0, number 0xFFFF and the stale checksum are not counted. Stored and sameNumber share
    // number 8 but differ in second, so both are added: read 2, added 2.
    for (const ResultRecord& r : {zero, blank, damaged, stored, sameNumber})
        project_.MergeDeviceRecord(r, sink_);
    EXPECT_EQ((std::array{project_.ReadCount, project_.AddedCount, project_.MatchCount}),
              (std::array{2u, 2u, 0u}));
    EXPECT_EQ(archiveNumbers(), numbers({8, 8}));
}

TEST_F(ArchiveTest, MergeFollowsAnArchiveChangedBehindItsBack) {
    const ResultRecord r = makeRecord(1);
    project_.MergeDeviceRecord(r, sink_);
    // With the file emptied the same record is no longer found, so it is added a second time and
    // the file holds one copy.
    writeFileBytes(project_.ArchiveFile, {}); // emptied by someone else
    project_.MergeDeviceRecord(r, sink_);
    EXPECT_EQ(project_.AddedCount, 2u);
    EXPECT_EQ(archiveNumbers(), numbers({1}));

    // ReadCount stays at 2 from the two earlier merges.
    QFile::remove(project_.ArchiveFile); // no archive: the record is dropped uncounted
    project_.MergeDeviceRecord(makeRecord(2), sink_);
    EXPECT_EQ(project_.ReadCount, 2u);
}

// A full disk: the record is not counted at all (Read = Added + Matched), the failure is told,
// and the archive is cut back so that later appends stay aligned.
TEST_F(ArchiveTest, ShortWriteIsRolledBackAndReportedAsAStoreFailure) {
    setArchive(makeRecords(2));
    {
        // Room for the two stored records plus 20 bytes, which is less than one more record.
        FileSizeLimit limit(2 * 56 + 20);
        EXPECT_TRUE(project_.MergeDeviceRecord(makeRecord(1), sink_)); // a match needs no room
        EXPECT_FALSE(project_.MergeDeviceRecord(makeRecord(3), sink_));
    }
    // Read 1 = added 0 + matched 1, because the failed record is in no counter.
    EXPECT_EQ((std::array{project_.ReadCount, project_.AddedCount, project_.MatchCount}),
              (std::array{1u, 0u, 1u}));
    EXPECT_EQ(project_.MergeStoreError(), QStringLiteral("File too large"));
    // The partial write was cut back to exactly two records.
    EXPECT_EQ(QFileInfo(project_.ArchiveFile).size(), 2 * 56);
    EXPECT_EQ(project_.ProjectHeader.modified, 0);
    EXPECT_TRUE(sink_.rows.isEmpty());

    // An archive that cannot be written at all fails the same way.
    QFile(project_.ArchiveFile).setPermissions(QFileDevice::ReadOwner);
    // If the file still opens for writing, permissions are not enforced for this user and the
    // check is skipped.
    if (!QFile(project_.ArchiveFile).open(QIODevice::ReadWrite)) { // root may write anyway
        project_.ResetMergeCounters();
        EXPECT_FALSE(project_.MergeDeviceRecord(makeRecord(3), sink_));
        EXPECT_EQ(project_.ReadCount, 0u);
        EXPECT_FALSE(project_.MergeStoreError().isEmpty());
    }
    // Restores write permission so the append below can succeed.
    QFile(project_.ArchiveFile).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    project_.ResetMergeCounters();
    // Resetting the counters also clears the stored error.
    EXPECT_TRUE(project_.MergeStoreError().isEmpty());
    EXPECT_TRUE(project_.MergeDeviceRecord(makeRecord(3), sink_));
    EXPECT_EQ(archiveNumbers(), numbers({1, 2, 3}));
    EXPECT_EQ(project_.ProjectHeader.recordCount, 3u);
}

TEST_F(ArchiveTest, DeletingRowsThreeToFiveOfTen) {
    setArchive(makeRecords(10));
    // Rows count from 1 and the range is inclusive, so numbers 3, 4 and 5 go and 7 of 10 remain.
    EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile, 3, 5, prompter_), ArchiveRewriteDone);
    EXPECT_EQ(archiveNumbers(), numbers({1, 2, 6, 7, 8, 9, 10}));
    EXPECT_EQ(project_.ProjectHeader.recordCount, 7u);
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    // The caption shows the project file's base name, with an asterisk marking it modified.
    EXPECT_EQ(view_.caption, QStringLiteral("Talvo-SB.7 - site *"));
    EXPECT_FALSE(QFileInfo::exists(project_.ArchiveFile + QStringLiteral(".tmp")));
    // The merge sees the rewritten archive: a deleted result is new again.
    project_.MergeDeviceRecord(makeRecord(4), sink_);
    // Number 4 was deleted, so the merge no longer finds it and adds it again.
    EXPECT_EQ(project_.AddedCount, 1u);
}

TEST_F(ArchiveTest, RewriteFailuresReturnTheirCodes) {
    setArchive(makeRecords(3));
    // Any path other than the project's archive file is refused.
    EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile + QStringLiteral("x"), 1, 1, prompter_),
              ArchiveNotWorkspace);
    // Rows 2 to 4 reach past the header's count of 3.
    EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile, 2, 4, prompter_),
              ArchiveReadFailed); // beyond the count

    QFile::remove(project_.ArchiveFile);
    // The prompter answers the first failed open with Retry and the second with Cancel, hence two
    // messages.
    prompter_.answer(PromptButton::Retry).answer(PromptButton::Cancel);
    EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile, 1, 1, prompter_), ArchiveReadFailed);
    ASSERT_EQ(prompter_.messageTexts().size(), 2);
    EXPECT_EQ(prompter_.messageTexts()[0],
              QStringLiteral("Can not open file \"") + project_.ArchiveFile + QLatin1Char('"'));
    // A failed rewrite leaves the header's count and flag as they were.
    EXPECT_EQ(project_.ProjectHeader.recordCount, 3u);
    EXPECT_EQ(project_.ProjectHeader.modified, 0);

    // Fewer records in the file than the header says: a short read, the temporary file goes.
    writeFileBytes(project_.ArchiveFile, recordsBytes(makeRecords(2)));
    // The header still counts 3 records, so reading the third comes up short.
    EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile, 1, 1, prompter_), ArchiveReadFailed);
    EXPECT_FALSE(QFileInfo::exists(project_.ArchiveFile + QStringLiteral(".tmp")));
    EXPECT_EQ(archiveNumbers(), numbers({1, 2}));

    // The new file cannot be written completely: the archive stays as it was.
    setArchive(makeRecords(10));
    {
        // Room for 3 records and 10 bytes, while the rewritten archive needs 9 records.
        FileSizeLimit limit(3 * 56 + 10);
        EXPECT_EQ(project_.DeleteArchiveRows(project_.ArchiveFile, 1, 1, prompter_), ArchiveWriteFailed);
    }
    EXPECT_EQ(archiveNumbers().size(), 10);
    EXPECT_FALSE(QFileInfo::exists(project_.ArchiveFile + QStringLiteral(".tmp")));
    EXPECT_EQ(project_.ProjectHeader.recordCount, 10u);

    // What the status bar says after each of these outcomes: never that the rows were deleted.
    const QString notDone = QStringLiteral("not deleted"), cancelled = QStringLiteral("cancelled");
    for (const int code : {int(ArchiveReadFailed), int(ArchiveWriteFailed), int(ArchiveNotWorkspace)})
        EXPECT_EQ(project_.ArchiveRewriteFailureText(code, notDone, cancelled), notDone) << code;
    EXPECT_EQ(project_.ArchiveRewriteFailureText(ArchiveRewriteCancelled, notDone, cancelled), cancelled);
    // Cancelled after the old archive was removed: its new version is only in the temporary file.
    ASSERT_TRUE(QFile::rename(project_.ArchiveFile, project_.ArchiveFile + QStringLiteral(".tmp")));
    // Renaming the archive to its temporary name recreates a rewrite cancelled after the old file
    // was removed. The text then names the temporary file in native separators.
    EXPECT_EQ(project_.ArchiveRewriteFailureText(ArchiveRewriteCancelled, notDone, cancelled),
              QStringLiteral("The project's archive could not be replaced by its new version, which is in "
                             "the file \"") +
                  QDir::toNativeSeparators(project_.ArchiveFile + QStringLiteral(".tmp")) + QLatin1Char('"'));
}

TEST_F(ArchiveTest, DeletingRecordsKeepsEveryOtherOneInItsPlace) {
    ResultRecord damaged = makeRecord(2);
    damaged.force += 1.0f;
    setArchive({makeRecord(1), damaged, makeRecord(3), makeRecord(4)});
    // Indices count from 0 and may come in any order. Here 3, 0 and 2 remove records 4, 1 and 3,
    // and the damaged record is kept byte for byte, stale checksum included.
    EXPECT_EQ(project_.DeleteArchiveRecords(project_.ArchiveFile, {3, 0, 2}, prompter_), ArchiveRewriteDone);
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordBytes(damaged));
    EXPECT_EQ(project_.ProjectHeader.recordCount, 1u);
    // An empty list, index 1 of the now single record, and a negative index are all refused, and
    // the file is left unchanged.
    for (const QList<int>& bad : {QList<int>{}, QList<int>{1}, QList<int>{-1}})
        EXPECT_EQ(project_.DeleteArchiveRecords(project_.ArchiveFile, bad, prompter_), ArchiveReadFailed);
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordBytes(damaged));
}

TEST_F(ArchiveTest, ReorderingKeepsEachCommentKeyWithItsResult) {
    setArchive(makeRecords(3));
    // The key of the record at index 2, which is number 3.
    const QString keyOfThird = project_.ResultCommentKey(project_.ArchiveFile, 2);
    // Entry i of the order names the old index that moves to position i, so {2, 0, 1} turns 1, 2,
    // 3 into 3, 1, 2.
    EXPECT_EQ(project_.ReorderArchive(project_.ArchiveFile, {2, 0, 1}, 3, prompter_), ArchiveRewriteDone);
    EXPECT_EQ(archiveNumbers(), numbers({3, 1, 2}));
    EXPECT_EQ(project_.ProjectHeader.recordCount, 3u);
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    EXPECT_EQ(project_.ResultCommentKey(project_.ArchiveFile, 0), keyOfThird);
    EXPECT_EQ(project_.ReorderArchive(project_.ArchiveFile, {5}, 1, prompter_), ArchiveReadFailed);
    // An empty order with a count of 0 succeeds and leaves an empty archive.
    EXPECT_EQ(project_.ReorderArchive(project_.ArchiveFile, {}, 0, prompter_), ArchiveRewriteDone);
    EXPECT_EQ(QFileInfo(project_.ArchiveFile).size(), 0);
}

TEST_F(ArchiveTest, CommentKeys) {
    ResultRecord r = makeRecord(123);
    r.year = 24, r.month = 3, r.day = 15, r.hour = 14, r.minute = 30, r.second = 5;
    // "N", then year, month, day, hour, minute and second as two digits each, then the number as
    // six digits.
    EXPECT_EQ(ResultKey(r), QStringLiteral("N240315143005000123"));
    r.year = 100;
    r.number = 65534;
    // Year 100 widens its field to three digits instead of being cut, and 65534 is padded to
    // 065534.
    EXPECT_EQ(ResultKey(r), QStringLiteral("N1000315143005065534"));
    setArchive({makeRecord(1)});
    EXPECT_FALSE(project_.ResultCommentKey(project_.ArchiveFile, 0).isEmpty());
    // Index 1 is past the single record, and on the next line another path is not the archive, so
    // both give an empty key.
    EXPECT_TRUE(project_.ResultCommentKey(project_.ArchiveFile, 1).isEmpty());
    EXPECT_TRUE(project_.ResultCommentKey(project_.ArchiveFile + QStringLiteral("x"), 0).isEmpty());
}

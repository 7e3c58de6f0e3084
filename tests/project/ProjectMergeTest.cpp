// Merging project files into an open project, and two projects open side by side in one process.
#include "project/ProjectMerge.h"
#include "project/CommentStore.h"
#include "project/Project.h"
#include "project/ProjectTestData.h"
#include "project/ProjectTestEnv.h"
#include "support/ScriptedPrompter.h"

#include <QMap>

namespace {

using Comments = QMap<int, QString>; // result number -> comment as the memo shows it

// Serializes a comment block in which each comment is filed under the ResultKey of
// makeRecord(number). The comment therefore belongs to every record with that date, time and
// number, sameKey(number) included.
QByteArray commentBytes(const Comments& comments) {
    CommentFile file;
    for (auto it = comments.cbegin(); it != comments.cend(); ++it)
        file.setResultComment(ResultKey(makeRecord(it.key())), it.value());
    return file.toBytes();
}

// With the default empty map, the comment block comes from a CommentFile with no comments set.
QByteArray projectWith(const QList<ResultRecord>& records, const Comments& comments = {}) {
    return projectFileBytes(commentBytes(comments), records);
}

// A record whose checksum no longer fits its content.
ResultRecord damaged(int number) {
    ResultRecord r = makeRecord(number);
    // makeRecord already stored the CRC, so changing force afterwards leaves the stored checksum
    // stale.
    r.force += 1.0f;
    return r;
}

// Another record with the same key (date, time and number) as makeRecord(number).
ResultRecord sameKey(int number) {
    ResultRecord r = makeRecord(number);
    // Only the content changes, while date, time and number stay the same. The CRC is recomputed,
    // so the record is valid but differs byte for byte from makeRecord(number).
    r.force += 50.0f;
    RecordUpdateCrc(r);
    return r;
}

QList<int> archiveNumbers(const Project& project) {
    const QByteArray bytes = readFileBytes(project.ArchiveFile);
    QList<int> out;
    // Steps one whole record at a time, so a trailing partial record is skipped. The first two
    // bytes of each record are read little-endian as its number; for example, bytes 05 00 give 5.
    for (qsizetype at = 0; at + kResultRecordSize <= bytes.size(); at += kResultRecordSize)
        out << (uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
    return out;
}

class ProjectMerge : public ProjectEnv {
protected:
    void openTarget(const QByteArray& bytes) {
        target_ = project(QStringLiteral("target.talvoprj"));
        writeFileBytes(target_, bytes);
        // ASSERT_TRUE in this void helper returns only from the helper, so a test that calls it
        // carries on after a failed open.
        ASSERT_TRUE(project_.OpenProjectFile(target_, prompter_, clock_));
    }
    QString comment(int number) const {
        // Reads the comment store file from disk on every call, so it shows what the merge wrote
        // there.
        return ReadCommentFile(project_.CommentStoreFile).resultComment(ResultKey(makeRecord(number)));
    }

    QString target_;
    ScriptedPrompter prompter_;
};

TEST_F(ProjectMerge, MergeCases) {
    const Comments targetComments{{1, QStringLiteral("ours")}, {2, QStringLiteral("same")}};
    // Bytes that are not a project file at all, for a NotRead case.
    const QByteArray notAProject = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x7f');
    struct Case {
        const char* name;
        QByteArray source; // empty: no file at all
        ProjectResult::Kind kind;
        // Compared field by field below as read, added, matched, damaged. In "overlapping", the
        // source's 5, 2, 4 and 1 meet a target of 1 and 2, giving {4, 2, 2, 0}.
        ProjectMergeCounts counts;
        QList<int> archive;
        Comments comments;   // of the results in the archive afterwards
        QString reason = {}; // of a source not taken
    } cases[] = {
        {"disjoint",
         projectWith(makeRecords(2, 3), {{3, QStringLiteral("three")}}),
         ProjectResult::Kind::Done,
         {2, 2, 0, 0},
         {1, 2, 3, 4},
         {{1, QStringLiteral("ours")}, {2, QStringLiteral("same")}, {3, QStringLiteral("three")}}},
        {"overlapping, in the source's order",
         projectWith({makeRecord(5), makeRecord(2), makeRecord(4), makeRecord(1)}),
         ProjectResult::Kind::Done,
         {4, 2, 2, 0},
         {1, 2, 5, 4},
         targetComments},
        {"identical",
         projectWith(makeRecords(2), targetComments),
         ProjectResult::Kind::Done,
         {2, 0, 2, 0},
         {1, 2},
         targetComments},
        {"comments on both sides",
         projectWith(makeRecords(3), {{1, QStringLiteral("theirs")},
                                      {2, QStringLiteral("same")},
                                      {3, QStringLiteral("new\r\nline")}}),
         ProjectResult::Kind::Done,
         {3, 1, 2, 0},
         {1, 2, 3},
         {{1, QStringLiteral("ours\r\ntheirs")},
          {2, QStringLiteral("same")},
          {3, QStringLiteral("new\r\nline")}}},
        {"same key, other record",
         projectWith({sameKey(1)}, {{1, QStringLiteral("theirs")}}),
         ProjectResult::Kind::Done,
         {1, 1, 0, 0},
         {1, 2, 1},
         {{1, QStringLiteral("ours\r\ntheirs")}, {2, QStringLiteral("same")}}},
        {"damaged records in the source",
         projectWith({damaged(3), makeRecord(4), makeRecord(0xFFFF), makeRecord(0), makeRecord(1)}),
         ProjectResult::Kind::Done,
         {2, 1, 1, 3},
         {1, 2, 4},
         targetComments},
        {"not a project",
         notAProject,
         ProjectResult::Kind::NotRead,
         {},
         {1, 2},
         targetComments,
         QStringLiteral("the file is not a project")},
        {"cut off",
         projectWith(makeRecords(3, 3)).chopped(60),
         ProjectResult::Kind::NotRead,
         {},
         {1, 2},
         targetComments,
         QStringLiteral("the file is shorter than its header says")},
        {"missing",
         {},
         ProjectResult::Kind::NotRead,
         {},
         {1, 2},
         targetComments,
         QStringLiteral("No such file or directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same target: records 1 and 2 with the comments "ours" and
        // "same".
        openTarget(projectWith(makeRecords(2), targetComments));
        const QString source = project(QStringLiteral("source.talvoprj"));
        // Removes the previous case's source, so the "missing" case really has no file.
        QFile::remove(source);
        if (!c.source.isEmpty())
            writeFileBytes(source, c.source);
        // Sets the grid to the target's two rows, so the row check below expects one more row per
        // added record; for "disjoint" that is 2 + 2 = 4.
        view_.gridRows = 2;

        const ProjectMergeResult merged = MergeProjectFile(project_, source, project_.DirectMergeSink());
        EXPECT_EQ(merged.result.kind, c.kind);
        EXPECT_EQ(merged.counts.read, c.counts.read);
        EXPECT_EQ(merged.counts.added, c.counts.added);
        EXPECT_EQ(merged.counts.matched, c.counts.matched);
        // In "damaged records", numbers 0 and 0xFFFF and the stale checksum of 3 make 3 damaged,
        // while 4 is added and 1 is matched.
        EXPECT_EQ(merged.counts.damaged, c.counts.damaged);
        // In "same key, other record" the archive ends as 1, 2, 1. The differing record with the
        // shared key is appended, and its "theirs" joins "ours" under that one key.
        EXPECT_EQ(archiveNumbers(project_), c.archive);
        EXPECT_EQ(project_.ProjectHeader.recordCount, uint32_t(c.archive.size()));
        EXPECT_EQ(view_.gridRows, c.archive.size()); // every added result got its row
        // Changed exactly when something was added or a comment joined.
        const bool changed = c.counts.added > 0 || c.comments != targetComments;
        EXPECT_EQ(project_.ProjectHeader.modified, changed ? 1 : 0);
        // A number missing from c.comments yields an empty QString, so such results must have no
        // comment in the store.
        for (const int number : c.archive)
            EXPECT_EQ(comment(number), c.comments.value(number)) << number;
        // Only a source that was not taken is checked for its file and reason, and its text() must
        // name the path.
        if (c.kind != ProjectResult::Kind::Done) {
            EXPECT_EQ(merged.result.file, source);
            EXPECT_EQ(merged.result.reason, c.reason);
            EXPECT_TRUE(merged.result.text().contains(source)) << merged.result.text().toStdString();
        }

        // The same source again adds nothing and appends no comment twice.
        if (c.kind == ProjectResult::Kind::Done) {
            // Snapshot of the comment store, so the second merge can be shown to leave it
            // byte-identical.
            const QByteArray comments = readFileBytes(project_.CommentStoreFile);
            // Every source record now matches, and MergedComment keeps a comment that is already
            // present, so neither the archive nor the comments grow.
            const ProjectMergeResult again = MergeProjectFile(project_, source, project_.DirectMergeSink());
            EXPECT_TRUE(again);
            EXPECT_EQ(again.counts.added, 0u);
            EXPECT_EQ(archiveNumbers(project_), c.archive);
            EXPECT_EQ(readFileBytes(project_.CommentStoreFile), comments);
        }
    }
}

// Two projects open at once: each has its own workspace, archive and flag, so merging into one
// and saving both leaves the other's file as it was, byte for byte.
TEST_F(ProjectMerge, TwoProjectsSideBySide) {
    openTarget(projectWith(makeRecords(2), {{1, QStringLiteral("ours")}}));
    const QString otherPath = project(QStringLiteral("other.talvoprj"));
    const QByteArray otherBytes = projectWith(makeRecords(3, 10), {{10, QStringLiteral("theirs")}});
    writeFileBytes(otherPath, otherBytes);
    // A second Project with no view attached, opened in the same process with the fixture's
    // prompter and clock.
    Project other;
    ASSERT_TRUE(other.OpenProjectFile(otherPath, prompter_, clock_));
    EXPECT_NE(other.WorkspaceDir, project_.WorkspaceDir);

    // Merges from the other project's file on disk, while the other Project stays open on its own
    // workspace.
    const ProjectMergeResult merged = MergeProjectFile(project_, otherPath, project_.DirectMergeSink());
    ASSERT_TRUE(merged) << merged.result.text().toStdString();
    EXPECT_EQ(merged.counts.added, 3u);
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
    EXPECT_EQ(other.ProjectHeader.modified, 0);
    // Still 3, because the merge added records to project_ only.
    EXPECT_EQ(other.ProjectHeader.recordCount, 3u);

    ASSERT_TRUE(project_.SaveProjectFile(target_, prompter_));
    ASSERT_TRUE(other.SaveProjectFile(otherPath, prompter_));
    // Saving the unmodified other project reproduces exactly the bytes it was opened from.
    EXPECT_EQ(readFileBytes(otherPath), otherBytes);
    // The expected target is records 1, 2, 10, 11 and 12 with comments on 1 and 10. It carries the
    // header that projectWith builds, with the modified flag at 0.
    EXPECT_EQ(readFileBytes(target_),
              projectWith(makeRecords(2) + makeRecords(3, 10),
                          {{1, QStringLiteral("ours")}, {10, QStringLiteral("theirs")}}));

    // Releasing one workspace leaves the other's in place.
    const QString otherWorkspace = other.WorkspaceDir;
    project_.RemoveWorkspace();
    EXPECT_TRUE(QFileInfo(otherWorkspace).isDir());
    // The other project's archive still holds its own three records.
    EXPECT_EQ(archiveNumbers(other), (QList<int>{10, 11, 12}));
}

TEST(MergedComment, AppendsADifferentCommentOnce) {
    const struct {
        const char *target, *source, *merged;
    } cases[] = {
        {"", "", ""},
        {"a", "", "a"},
        {"", "b", "b"},
        {"a", "a", "a"},
        {"a", "b", "a\r\nb"},
        {"a\r\nb", "b", "a\r\nb"},
        {"a\r\nb", "a", "a\r\nb"},
        {"ab", "b", "ab\r\nb"},
        {"a\r\nb\r\nc", "b\r\nc", "a\r\nb\r\nc"},
    };
    // The cases show that a source already present as whole lines of the target is not appended
    // ("a\r\nb" + "a"). A source found only inside a line is appended ("ab" + "b" gives
    // "ab\r\nb"), and an empty side yields the other unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(MergedComment(QString::fromUtf8(c.target), QString::fromUtf8(c.source)),
                  QString::fromUtf8(c.merged))
            << c.target << " + " << c.source;
}

} // namespace

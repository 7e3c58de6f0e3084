// talvosb7-cli merge against project files built here: what it prints, how it ends, and that the
// target is either the merged project or exactly the file it was.
#include "cli/CliRunner.h"
#include "project/CommentStore.h"
#include "project/ResultArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each number gives its own record, with force 10 plus the number (number 3 gives 13), so records
// of different numbers never match in a merge, while the same number built twice does.
ResultRecord numbered(uint16_t number) {
    return statsRecord(number, "B25", 10.0f + number);
}

// Records come out in the order listed, which is the order they are stored in the project file.
QList<ResultRecord> numbers(std::initializer_list<uint16_t> list) {
    QList<ResultRecord> out;
    for (const uint16_t n : list)
        out << numbered(n);
    return out;
}

// Keys each comment by the record numbered() builds, so a comment lands on the record of that
// number in any project built with numbers().
QByteArray comments(std::initializer_list<std::pair<uint16_t, const char*>> list) {
    CommentFile file;
    for (const auto& [number, text] : list)
        file.setResultComment(ResultKey(numbered(number)), QString::fromUtf8(text));
    return file.toBytes();
}

// An unreadable or missing file reads as empty, which equals an empty expected target in the
// checks below.
QByteArray mergeFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeMergeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(CliMerge, SummariesExitCodesAndAnUnchangedTargetOnFailure) {
    const QByteArray target = projectBytes(comments({{1, "ours"}}), numbers({1, 2}));
    const QByteArray a = projectBytes(comments({{1, "theirs"}, {3, "new"}}), numbers({3, 1}));
    const QByteArray b = projectBytes({}, numbers({4, 3, 2}));
    // Merging a and then b into target: target's records come first, then each new one in source
    // order (3 from a, 4 from b), and the two comments on record 1 are joined by CRLF.
    const QByteArray merged =
        projectBytes(comments({{1, "ours\r\ntheirs"}, {3, "new"}}), numbers({1, 2, 3, 4}));
    // Bytes that do not form a project at all.
    const QByteArray notAProject = QByteArray(300, 'x');
    // With two sources, a adds 3 and matches 1, and b adds 4 and matches 3 and 2, giving one
    // summary line per source. A failing source, even after a good one, leaves the target
    // untouched, and the error names that file (source1 or source0). An empty targetAfter also
    // demands an unchanged modification time, so "nothing new" must not rewrite the file.
    const struct {
        const char* name;
        QByteArray target; // empty: no target file
        bool readOnly;
        QList<QByteArray> sources;
        int exitCode;
        QByteArray out;
        QByteArray targetAfter; // empty: unchanged
        const char* errNames;   // a text the error output must hold
    } cases[] = {
        {"two sources",
         target,
         false,
         {a, b},
         0,
         "Merged 2, added 1, matched 1\nMerged 3, added 1, matched 2\n",
         merged,
         ""},
        {"a new target",
         {},
         false,
         {a},
         0,
         "Merged 2, added 2, matched 0\n",
         projectBytes(comments({{3, "new"}, {1, "theirs"}}), numbers({3, 1})),
         ""},
        {"nothing new", merged, false, {b}, 0, "Merged 3, added 0, matched 3\n", {}, ""},
        {"a source that is not a project", target, false, {a, notAProject}, 2, "", {}, "source1"},
        {"a cut-off source", target, false, {b.chopped(20)}, 2, "", {}, "source0"},
        {"a read-only target", target, true, {a}, 5, "", {}, "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString targetPath = dir.filePath(QStringLiteral("target.talvoprj"));
        // An empty target means no file at all, so the tool must create it.
        if (!c.target.isEmpty())
            writeMergeFile(targetPath, c.target);
        // Owner-read only, so the tool cannot replace the file and must end with status 5.
        if (c.readOnly)
            QFile::setPermissions(targetPath, QFileDevice::ReadOwner);
        QStringList args{QStringLiteral("merge"), targetPath};
        // Sources are named source0, source1, ... by position; these are the names the error
        // output is checked for.
        for (qsizetype i = 0; i < c.sources.size(); ++i) {
            args << dir.filePath(QStringLiteral("source%1.talvoprj").arg(i));
            writeMergeFile(args.last(), c.sources[i]);
        }
        // Taken before the run, to prove that an unchanged target was not rewritten at all.
        const QDateTime before = QFileInfo(targetPath).lastModified();

        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
        // An empty errNames is contained in any text, so only the failing cases test the error
        // output.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errNames))) << run.err.toStdString();
        if (!c.targetAfter.isEmpty()) {
            EXPECT_EQ(mergeFileBytes(targetPath), c.targetAfter);
        } else {
            EXPECT_EQ(mergeFileBytes(targetPath), c.target);
            EXPECT_EQ(QFileInfo(targetPath).lastModified(), before);
        }
        // Nothing left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  c.sources.size() + (QFileInfo::exists(targetPath) ? 1 : 0));
    }
}

} // namespace

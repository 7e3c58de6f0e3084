/*
 * Tests the project file reader and the comment block decoder. In-memory bytes go through a
 * QBuffer to ReadProjectFileData, which fills a ProjectFileData and returns a status; the same
 * reader is also called with a path on disk. The cases cover a valid file with trailing bytes,
 * headers that are cut short or claim more than the file holds, a file that is not a project, the
 * status texts, and comment blocks in Cp1251, UTF-8, UTF-8 with a mark, and UTF-16.
 */
#include "project/ProjectFileFormat.h"
#include "project/CommentStore.h"

#include "ProjectTestData.h"
#include "core/Cp1251.h"
#include "project/ProjectMessages.h"
#include "support/TestDirs.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
// QBuffer needs a non-const QByteArray to point at, so it reads from a local copy that lives until
// the reader returns.
ProjectFileStatus readBytes(const QByteArray& bytes, ProjectFileData& out) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadProjectFileData(&buffer, out);
}
} // namespace

TEST(ProjectFileFormat, ReadsHeaderCommentAndRecordsAndIgnoresTail) {
    const QList<ResultRecord> records = makeRecords(3);
    const QByteArray comment = "[Note]\r\nComment=x\r\n";
    ProjectFileData data;
    // The header's count is three, so the four bytes "tail" after the last record become neither a
    // fourth record nor a failure.
    ASSERT_EQ(readBytes(projectFileBytes(comment, records) + "tail", data), ProjectFileStatus::Ok);
    EXPECT_EQ(QByteArray(data.header.version, 4), QByteArray("1.00"));
    EXPECT_EQ(data.comment, comment);
    ASSERT_EQ(data.records.size(), 3);
    EXPECT_EQ(recordsBytes(data.records), recordsBytes(records));
}

TEST(ProjectFileFormat, RejectsShortAndOverclaimingFilesWithoutReadingBeyond) {
    struct Case {
        const char* name;
        QByteArray bytes;
        ProjectFileStatus expected;
    };
    // The header is 16 bytes, so 15 bytes is Damaged while a bare header with zero counts is Ok.
    // Claims larger than the bytes present, up to 0xFFFFFFFF against 64 bytes, come back as
    // BlockShort. A file without the version text is Damaged.
    const QList<Case> cases = {
        {"15 bytes", headerBytes(0, 0).left(15), ProjectFileStatus::Damaged},
        {"header only", headerBytes(0, 0), ProjectFileStatus::Ok},
        {"N = 10 over 5 records", headerBytes(0, 10) + recordsBytes(makeRecords(5)),
         ProjectFileStatus::BlockShort},
        {"comment longer than file", headerBytes(100, 0) + QByteArray(99, 'c'),
         ProjectFileStatus::BlockShort},
        {"huge claims", headerBytes(0xFFFFFFFFu, 0xFFFFFFFFu) + QByteArray(64, 'x'),
         ProjectFileStatus::BlockShort},
        {"renamed picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(300, 'p'),
         ProjectFileStatus::Damaged},
    };
    for (const Case& c : cases) {
        ProjectFileData data;
        EXPECT_EQ(readBytes(c.bytes, data), c.expected) << c.name;
        // A rejected file must leave no records in the output, so a caller never sees part of a
        // bad file.
        if (c.expected != ProjectFileStatus::Ok) {
            EXPECT_TRUE(data.records.isEmpty()) << c.name;
        }
    }
    // The global language index is set before the comparison, so the status text and Msg resolve
    // in the same language.
    LanguageIndex = 1;
    EXPECT_EQ(ProjectFileStatusText(ProjectFileStatus::BlockShort), Msg(MsgCantCopyProject));
    EXPECT_EQ(ProjectFileStatusText(ProjectFileStatus::Damaged), Msg(MsgProjectDamaged));
}

TEST(ProjectFileFormat, ReadsFileFromDiskAndReportsMissingFile) {
    TempProgramDir dir;
    writeFileBytes(dir.file("p.talvoprj"), projectFileBytes({}, makeRecords(2)));
    ProjectFileData data;
    EXPECT_EQ(ReadProjectFileData(dir.file("p.talvoprj"), data), ProjectFileStatus::Ok);
    EXPECT_EQ(data.records.size(), 2);
    EXPECT_EQ(ReadProjectFileData(dir.file("missing.talvoprj"), data), ProjectFileStatus::CantOpen);
}

TEST(ProjectFileFormat, DecodesCommentBlocksOfEveryWriter) {
    const QString text = QString::fromUtf8("[Note]\r\nComment=Фундамент №2\r\n");
    // An FF FE mark followed by the QString's code units in host order, which matches that mark on
    // a little-endian machine.
    QByteArray utf16("\xFF\xFE");
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(DecodeCommentBlock(unicodeToCp1251(text)), text); // the Windows program's own form
    EXPECT_EQ(DecodeCommentBlock(text.toUtf8()), text);
    EXPECT_EQ(DecodeCommentBlock("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(DecodeCommentBlock(utf16), text);

    // After the byte-order mark every code unit is text: a second mark, or a reversed one, does
    // not change the byte order, so that a block written back reads the same (found by fuzzing:
    // a comment beginning with U+FFFE came back byte-swapped after a save).
    for (const char16_t first : {u'\uFEFF', u'\uFFFE'}) {
        // A second mark, either FEFF or FFFE, placed as the first character after the real mark
        // must survive decoding as text.
        const QString marked = QChar(first) + text;
        QByteArray bytes("\xFF\xFE");
        bytes += QByteArray(reinterpret_cast<const char*>(marked.utf16()), marked.size() * 2);
        EXPECT_EQ(DecodeCommentBlock(bytes), marked) << int(first);
        const CommentFile file = CommentFile::fromBytes(bytes);
        // Reading, writing and reading again must give the same text, so a save never flips the
        // byte order of such a comment.
        EXPECT_EQ(CommentFile::fromBytes(file.toBytes()).toText(), file.toText()) << int(first);
    }
}

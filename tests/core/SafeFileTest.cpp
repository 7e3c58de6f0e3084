// The one writer of every file: a failure at any system call leaves the older file as it was and
// no temporary file behind, and says why; links are followed only where the kernel would.
#include "core/SafeFile.h"
#include "support/FaultInject.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SafeFileTest : public ::testing::Test {
protected:
    // Disarms fault injection after each test, so an armed fault never reaches the next one.
    void TearDown() override { talvo_fault_arm(nullptr, 0, 0); }

    QString path(const QString& name) const { return dir_.file(name); }
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Uses lstat, so a link is examined itself rather than its target; the mask keeps the
    // permission, set-id and sticky bits.
    static unsigned modeOf(const QString& file) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        return st.st_mode & 07777;
    }

    TempProgramDir dir_;
};

// Larger than the writer's buffer, so that the data takes several writes.
QByteArray bigBytes(char fill) {
    return QByteArray(150 * 1024 + 17, fill);
}

// Writes bigBytes(fill) in pieces of 10,000 bytes, as a report or picture writer does.
FileResult writeInPieces(const QString& path, char fill) {
    return WriteFileSafely(path, [fill](QIODevice* out) {
        const QByteArray all = bigBytes(fill);
        // 153,617 bytes go out in 16 writes, the last of 3,617 bytes; a failed write makes the
        // callback return false.
        for (qsizetype at = 0; at < all.size(); at += 10000)
            if (out->write(all.mid(at, 10000)) < 0)
                return false;
        return true;
    });
}

TEST_F(SafeFileTest, ReplacesTheFileAndKeepsOrSetsItsPermissions) {
    const QString target = path(QStringLiteral("out.bin"));
    // An existing file with mode 0640, to check that replacing it keeps the mode.
    writeFileBytes(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);

    const FileResult written = WriteFileSafely(target, bigBytes('n'));
    ASSERT_TRUE(written) << written.text().toStdString();
    EXPECT_EQ(readFileBytes(target), bigBytes('n'));
    EXPECT_EQ(modeOf(target), 0640u);

    // setPermissions before open sets the mode of the new file instead of keeping the old one.
    SafeFile privateFile(target);
    privateFile.setPermissions(0600);
    ASSERT_TRUE(privateFile.open(QIODevice::WriteOnly));
    privateFile.write("private");
    ASSERT_TRUE(privateFile.commit());
    EXPECT_EQ(modeOf(target), 0600u);
    // No temporary file is left after either write.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("out.bin")});
}

TEST_F(SafeFileTest, AFailureAtAnyCallKeepsTheOlderFileAndSaysWhy) {
    const QString target = path(QStringLiteral("out.bin"));
    const QByteArray dirName = QFile::encodeName(dir_.path());
    for (const int half : {0, 1}) {
        writeFileBytes(target, "older");
        // Call 0 fails nothing: this pass only counts the calls a full write makes under the
        // folder, which sets the range the loop then tries one by one.
        talvo_fault_arm(dirName.constData(), 0, half);
        ASSERT_TRUE(writeInPieces(target, 'a'));
        const long calls = talvo_fault_count();
        ASSERT_GE(calls, half ? 3 : 6); // several writes (and open, sync, rename when failing)
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE(testing::Message() << (half ? "half" : "fail") << " at call " << at);
            writeFileBytes(target, "older");
            // Faults exactly call `at`. In the half mode a write may still succeed, when the
            // writer completes a short write.
            talvo_fault_arm(dirName.constData(), at, half);
            const FileResult result = writeInPieces(target, 'b');
            talvo_fault_arm(nullptr, 0, 0);
            if (result) {
                EXPECT_EQ(readFileBytes(target), bigBytes('b')); // a short write was completed
            } else {
                EXPECT_EQ(readFileBytes(target), QByteArray("older"));
                EXPECT_EQ(result.path, target);
                EXPECT_FALSE(result.reason.isEmpty());
            }
            // In the plain failure mode, every injected fault must end in failure.
            if (!half) {
                EXPECT_FALSE(result) << "an injected failure was not noticed";
            }
            // Whether the write succeeds or fails, the folder holds only the target.
            EXPECT_EQ(entries(), QStringList{QStringLiteral("out.bin")});
        }
    }
}

TEST_F(SafeFileTest, WritesInPlaceOnlyWhereNoTemporaryFileCanBeMadeAndPutsTheOldBytesBack) {
    const QString target = path(QStringLiteral("TalvoSB7.ini"));
    const QByteArray dirName = QFile::encodeName(dir_.path());
    // Call 1 is the temporary file's open (refused: the folder takes no new file), 2 the open of
    // the file itself, 3 its write, 4 its sync.
    struct Case {
        long alsoFailing;
        bool written;
    };
    // With alsoFailing 0 only the temporary file is refused, so the in-place write must succeed; a
    // second fault on the file's own open, write or sync must leave the old text.
    for (const Case c : {Case{0, true}, Case{2, false}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.alsoFailing);
        writeFileBytes(target, "[Config]\nLangId=Eng\n");
        const long calls[] = {1, c.alsoFailing};
        talvo_fault_arm_list(dirName.constData(), calls, 2, 0);
        SafeFile file(target);
        // Without this, a refused temporary file would end the write.
        file.setInPlaceFallback(true);
        const bool ok =
            file.open(QIODevice::WriteOnly) && file.write("[Config]\nLangId=Rus\n") > 0 && file.commit();
        talvo_fault_arm(nullptr, 0, 0);
        EXPECT_EQ(ok, c.written);
        EXPECT_EQ(readFileBytes(target),
                  QByteArray(c.written ? "[Config]\nLangId=Rus\n" : "[Config]\nLangId=Eng\n"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("TalvoSB7.ini")});
    }
}

TEST_F(SafeFileTest, FollowsTheUsersOwnLinkButNotAnotherUsersLinkInASharedFolder) {
    const QString victim = path(QStringLiteral("victim.txt"));
    writeFileBytes(victim, "mine");
    const QString shared = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    // 01777 makes the folder writable by all and sets the sticky bit, the kind of shared folder
    // where the owner of a link matters.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/report.txt");
    ASSERT_TRUE(QFile::link(victim, link));

    // The user's own link: written through, and it stays a link.
    ASSERT_TRUE(WriteFileSafely(link, QByteArray("through the link")));
    EXPECT_EQ(readFileBytes(victim), QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    // lchown changes the owner of the link itself; the target file stays the user's.
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    const FileResult refused = WriteFileSafely(link, QByteArray("the attacker's text"));
    EXPECT_FALSE(refused);
    // The write is refused with a reason naming the link, and the target keeps the earlier text.
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("symbolic link"))) << refused.text().toStdString();
    EXPECT_EQ(readFileBytes(victim), QByteArray("through the link"));
    // No temporary file or other new entry appears in the shared folder.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("report.txt")});
}

} // namespace

/*
 * Checks IniSettings, which reads and writes values in an INI file. Reads match section and key
 * names without case, take the first match, and handle byte-order marks, Windows-1251 lines and
 * backslash escapes. Writes go straight to disk and keep foreign lines, key order, the encoding
 * mark and line ends, and leave the file readable by its owner alone. A refused write leaves the
 * file unchanged and sets lastError with a reason. A fault-injection hook makes each file-changing
 * call of a write fail or write half its bytes, to show the file is always either unchanged or
 * fully rewritten. Reads also pick up edits made from outside between calls.
 */
#include "settings/SettingsIni.h"

#include "support/FaultInject.h"
#include "support/TestDirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Member order matters: path uses dir and ini uses path, so each is built after the one it depends
// on.
struct IniFile {
    TempProgramDir dir;
    QString path = dir.file(QStringLiteral("test.ini"));
    IniSettings ini{path};
    void write(const QByteArray& bytes) { writeFileBytes(path, bytes); }
    QByteArray bytes() const { return readFileBytes(path); }
};

struct ReadCase {
    const char* name;
    QByteArray file; // empty: no file at all
    const char* section;
    const char* key;
    const char* expected; // read with default "DEF"
};

TEST(IniSettingsTest, ReadsStringsByFileRules) {
    const QByteArray cp1251Line = QByteArray("[Projects]\nLastProjectDir=C:\\\xcf\xf0\xee\xe5\xea\xf2\n");
    // As the cases show, names match without case but values keep their case and their trailing
    // blanks, and blanks around the name and after "=" are dropped. The first matching key wins,
    // even across a repeated section. A key before any section is ignored. The escape \n becomes a
    // line feed, while an unknown escape such as \D stays as written.
    const ReadCase cases[] = {
        {"missing file", QByteArray(), "Config", "LangId", "DEF"},
        {"missing section", "[Other]\nLangId=Rus\n", "Config", "LangId", "DEF"},
        {"missing key", "[Config]\nUses=3\n", "Config", "LangId", "DEF"},
        {"present but empty", "[Config]\nLangId=\n", "Config", "LangId", ""},
        {"names without case", "[config]\nLANGID=Rus\n", "Config", "LangId", "Rus"},
        {"value keeps its case", "[Config]\nLangId=rus\n", "Config", "LangId", "rus"},
        {"first duplicate wins", "[Config]\nLangId=Rus\nLangId=Eng\n[Config]\nLangId=X\n", "Config", "LangId",
         "Rus"},
        {"key of another section", "[A]\nK=1\n[B]\nK=2\n", "B", "K", "2"},
        {"blanks around name, trailing blanks kept", "[ Config ]\n  LangId =  Rus  \n", "Config", "LangId",
         "Rus  "},
        {"CRLF lines", "[Config]\r\nLangId=Eng\r\nUses=4\r\n", "Config", "LangId", "Eng"},
        {"no final line end", "[Config]\nLangId=Eng", "Config", "LangId", "Eng"},
        {"lines without = and junk ignored",
         QByteArrayLiteral("garbage\n[Config]\n\xff\xfe\x00\x01 junk\n=novalue\nLangId=Eng\n"), "Config",
         "LangId", "Eng"},
        {"key before any section ignored", "LangId=Rus\n[Config]\n", "Config", "LangId", "DEF"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Config]\nLangId=Рус\n", "Config", "LangId", "Рус"},
        {"UTF-16LE byte-order mark", QByteArrayLiteral("\xFF\xFE[\0C\0]\0\n\0K\0=\0\x1f\x04\n\0"), "C", "K",
         "П"},
        {"Windows-1251 line", cp1251Line, "Projects", "LastProjectDir", "C:\\Проект"},
        {"escaped line feed", "[Messages]\nErrSaveFile2=\\nRetry\n", "Messages", "ErrSaveFile2", "\nRetry"},
        {"unknown escape stays", "[P]\nDir=C:\\Data\\x\n", "P", "Dir", "C:\\Data\\x"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile f;
        // Empty bytes mean no file is written at all, so "missing file" really tests a file that
        // does not exist.
        if (!c.file.isEmpty())
            f.write(c.file);
        EXPECT_EQ(
            f.ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("DEF")),
            QString::fromUtf8(c.expected));
    }
}

TEST(IniSettingsTest, ReadsNumbersAndBooleansWithDefaults) {
    struct NumCase {
        const char* value;
        int integer;  // read with default 77
        bool boolean; // read with default true
    };
    // Blanks around a number are trimmed, and "0x10" reads as hexadecimal 16. Trailing letters,
    // non-numbers, an empty value and anything beyond int range give the default. A boolean is
    // false only for 0: any other number is true, and anything unparsable gives the default.
    const NumCase cases[] = {
        {"42", 42, true},    {" -5 ", -5, true},       {"0", 0, false},    {"2", 2, true},    {"", 77, true},
        {"12abc", 77, true}, {"9999999999", 77, true}, {"0x10", 16, true}, {"abc", 77, true},
    };
    IniFile f;
    // One object serves every case, so each read must notice that the file was just replaced.
    for (const NumCase& c : cases) {
        SCOPED_TRACE(c.value);
        f.write(QByteArray("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(f.ini.ReadInteger(QStringLiteral("S"), QStringLiteral("K"), 77), c.integer);
        EXPECT_EQ(f.ini.ReadBool(QStringLiteral("S"), QStringLiteral("K"), true), c.boolean);
    }
    EXPECT_EQ(f.ini.ReadInteger(QStringLiteral("S"), QStringLiteral("Missing"), 5), 5);
    EXPECT_FALSE(f.ini.ReadBool(QStringLiteral("S"), QStringLiteral("Missing"), false));
}

TEST(IniSettingsTest, WritesThroughKeepingOrderAndForeignLines) {
    IniFile f;
    // The existing key is matched without case and keeps its stored spelling "langid". A new key
    // goes after the last key of its section, before the blank line. A new section is appended at
    // the end, and the comment and junk lines stay.
    f.write("; my notes\n[Config]\nlangid=Eng\nUses=3\n\n[FormMain]\nWidth=500\njunk line\n");
    ASSERT_TRUE(f.ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus")));
    ASSERT_TRUE(f.ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("AutoWidth"), 1));
    ASSERT_TRUE(f.ini.WriteBool(QStringLiteral("FormMain"), QStringLiteral("Maximized"), true));
    ASSERT_TRUE(f.ini.WriteString(QStringLiteral("Projects"), QStringLiteral("ProjectFile1"),
                                  QStringLiteral("/p/a")));
    EXPECT_EQ(f.bytes(), QByteArray("; my notes\n[Config]\nlangid=Rus\nUses=3\nAutoWidth=1\n\n[FormMain]\n"
                                    "Width=500\njunk line\nMaximized=1\n[Projects]\nProjectFile1=/p/a\n"));
    // Every write goes to the file: a second object sees it at once.
    EXPECT_EQ(IniSettings(f.path).ReadString(QStringLiteral("Projects"), QStringLiteral("ProjectFile1"), {}),
              QStringLiteral("/p/a"));
    // Section names match without case, and keys come back in file order with their stored
    // spelling.
    EXPECT_EQ(f.ini.ReadSectionKeys(QStringLiteral("config")),
              (QStringList{QStringLiteral("langid"), QStringLiteral("Uses"), QStringLiteral("AutoWidth")}));
}

// The settings name the user's projects and folders: only the user may read them, whether the
// file is new or an older one others could read.
TEST(IniSettingsTest, TheFileIsTheUsersAlone) {
    // A new file and an existing file readable by group and others must both end up with mode 0600
    // after one write.
    for (const bool existing : {false, true}) {
        IniFile f;
        if (existing) {
            f.write("[Config]\nLangId=Eng\n");
            ASSERT_TRUE(QFile::setPermissions(f.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        ASSERT_TRUE(f.ini.WriteString(QStringLiteral("Projects"), QStringLiteral("ProjectFile1"),
                                      QStringLiteral("/home/u/site.talvoprj")));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(f.path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << (existing ? "existing" : "new");
    }
}

// A write keeps a UTF-8 byte-order mark and CRLF line ends, and appends the new key in the same
// form.
TEST(IniSettingsTest, KeepsEncodingMarkAndLineEndsOnRewrite) {
    IniFile f;
    f.write("\xEF\xBB\xBF[A]\r\nK=Я\r\n");
    ASSERT_TRUE(f.ini.WriteString(QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("ж")));
    EXPECT_EQ(f.bytes(), QByteArray("\xEF\xBB\xBF[A]\r\nK=Я\r\nL=ж\r\n"));

    // A UTF-16LE file with LF line ends is rewritten as UTF-16LE with its mark and LF line ends.
    f.write(QByteArrayLiteral("\xFF\xFE[\0A\0]\0\n\0"));
    ASSERT_TRUE(f.ini.WriteString(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("П")));
    EXPECT_EQ(f.bytes(), QByteArrayLiteral("\xFF\xFE[\0A\0]\0\n\0K\0=\0\x1f\x04\n\0"));

    // A Windows-1251 file is read correctly and rewritten as UTF-8 without losing a letter.
    f.write("[A]\nK=\xcf\xf0\xee\xe5\xea\xf2\n");
    ASSERT_TRUE(f.ini.WriteString(QStringLiteral("A"), QStringLiteral("L"), QStringLiteral("x")));
    EXPECT_EQ(f.bytes(), QByteArray("[A]\nK=Проект\nL=x\n"));
}

// These values cover leading blanks, tabs, backslashes, CR and LF, bracketed text, extra "="
// signs, a lone backslash and the empty string.
TEST(IniSettingsTest, EveryTextReadsBackWhole) {
    const QString values[] = {
        QStringLiteral("\nПовторить попытку записи?"),
        QStringLiteral("Talvo-SB.7. Measurement of anchor breakage strength. "),
        QStringLiteral("  two leading blanks"),
        QStringLiteral("\ttab"),
        QStringLiteral("C:\\new\\folder\\"),
        QStringLiteral("\\n literally"),
        QStringLiteral("line1\r\nline2\n"),
        QStringLiteral("[NotASection]"),
        QStringLiteral("a=b=c"),
        QStringLiteral("\\"),
        QString(),
    };
    IniFile f;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        ASSERT_TRUE(f.ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), v));
        // Writing a second key afterwards, then listing exactly two keys, shows the first value
        // did not spill into extra lines or sections.
        ASSERT_TRUE(f.ini.WriteString(QStringLiteral("S"), QStringLiteral("Next"), QStringLiteral("n")));
        EXPECT_EQ(f.ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("DEF")), v);
        EXPECT_EQ(f.ini.ReadSectionKeys(QStringLiteral("S")),
                  (QStringList{QStringLiteral("K"), QStringLiteral("Next")}));
        // Escaping and unescaping alone must also round-trip each value.
        EXPECT_EQ(iniUnescapeValue(iniEscapeValue(v)), v);
    }
}

TEST(IniSettingsTest, RefusedWriteReportsTheFileAndChangesNothing) {
    TempProgramDir dir;
    const QString inMissingFolder = dir.file(QStringLiteral("no/such/TalvoSB7.ini"));
    IniSettings ini(inMissingFolder);
    EXPECT_FALSE(ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 1));
    // The message has the form "Unable to write to <native path>: <system reason>".
    EXPECT_EQ(ini.lastError(), QStringLiteral("Unable to write to ") +
                                   QDir::toNativeSeparators(inMissingFolder) +
                                   QStringLiteral(": No such file or directory"));
    // Nothing was created, so a read still gives the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Config"), QStringLiteral("Uses"), 7), 7);

    // A write to a folder path fails, and a read on it gives the default.
    IniSettings onFolder(dir.path()); // the path is a folder
    EXPECT_FALSE(onFolder.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")));
    EXPECT_EQ(onFolder.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")),
              QStringLiteral("d"));

    // A later successful write clears the error.
    IniSettings good(dir.file(QStringLiteral("ok.ini")));
    EXPECT_TRUE(good.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")));
    EXPECT_TRUE(good.lastError().isEmpty());
}

// Every file-changing call of a settings write failed once, or made to write half its bytes:
// the write reports the failure with its reason and the file stays as it was, or it succeeds
// whole. The file is the user's alone.
TEST(IniSettingsTest, AFailureAtAnyCallKeepsTheFileAndIsReported) {
    IniFile f;
    const QByteArray older("[Config]\nLangId=Eng\n");
    const QByteArray dir = QFile::encodeName(f.dir.path());
    for (const int half : {0, 1}) {
        f.write(older);
        // Arming with call 0 lets the write succeed, and talvo_fault_count then reports how many
        // file-changing calls one write makes. Each later pass targets one of those calls in turn.
        talvo_fault_arm(dir.constData(), 0, half);
        ASSERT_TRUE(
            f.ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus")));
        const long calls = talvo_fault_count();
        ASSERT_GT(calls, 0);
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE(testing::Message() << (half ? "half" : "fail") << " at call " << at);
            f.write(older);
            talvo_fault_arm(dir.constData(), at, half);
            const bool written =
                f.ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Rus"));
            // Disarming before the checks keeps the injected fault away from the test's own file
            // reads.
            talvo_fault_arm(nullptr, 0, 0);
            // A write that still succeeds must leave the full new text. A write that fails must
            // leave the old bytes exactly, and an error containing ": " followed by a reason.
            if (written) {
                EXPECT_EQ(f.bytes(), QByteArray("[Config]\nLangId=Rus\n"));
            } else {
                EXPECT_EQ(f.bytes(), older);
                EXPECT_TRUE(f.ini.lastError().contains(QStringLiteral(": "))) << "no reason given";
            }
            // No temporary or leftover file may remain beside the settings file after any outcome.
            EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("test.ini")});
        }
    }
    // After all the faulted writes the file still has owner read and write only.
    EXPECT_EQ(QFile::permissions(f.path) & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(IniSettingsTest, ReadOnlyFileIsRefusedEvenInAWritableFolder) {
    // The superuser ignores file permissions, so the refusal cannot be checked as root.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    IniFile f;
    f.write("[A]\nK=1\n");
    // The file is made read-only while its folder stays writable, so a write that replaced the
    // file through the folder could still succeed. The expectations require the write to be
    // refused and the bytes left unchanged.
    QFile::setPermissions(f.path, QFile::ReadOwner | QFile::ReadUser);
    EXPECT_FALSE(f.ini.WriteInteger(QStringLiteral("A"), QStringLiteral("K"), 2));
    EXPECT_EQ(f.bytes(), QByteArray("[A]\nK=1\n"));
    QFile::setPermissions(f.path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(IniSettingsTest, OutsideEditsAreSeenAfterEarlierReads) {
    IniFile f;
    f.write("[A]\nK=one\n");
    EXPECT_EQ(f.ini.ReadString(QStringLiteral("A"), QStringLiteral("K"), QString()), QStringLiteral("one"));

    // Another size.
    f.write("[A]\nK=three\n");
    EXPECT_EQ(f.ini.ReadString(QStringLiteral("A"), QStringLiteral("K"), QString()), QStringLiteral("three"));

    // The same size at once (within the time stamps' granularity).
    f.write("[A]\nK=eerht\n");
    EXPECT_EQ(f.ini.ReadString(QStringLiteral("A"), QStringLiteral("K"), QString()), QStringLiteral("eerht"));

    // The same size, a later modification time.
    f.write("[A]\nK=seven\n");
    QFile file(f.path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is moved 5 seconds ahead without changing the size.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    // Lowercase section and key names still find "A" and "K".
    EXPECT_EQ(f.ini.ReadString(QStringLiteral("a"), QStringLiteral("k"), QString()), QStringLiteral("seven"));

    // Our own write is seen by another object on the same file, and the outside text is kept.
    f.write("[A]\nK=1\n; note\n");
    IniSettings other(f.path);
    EXPECT_EQ(other.ReadInteger(QStringLiteral("A"), QStringLiteral("K"), 0), 1);
    // other has already read K=1. After f.ini writes 2, other must return 2, and the foreign ";
    // note" line stays in place.
    ASSERT_TRUE(f.ini.WriteInteger(QStringLiteral("A"), QStringLiteral("K"), 2));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("A"), QStringLiteral("K"), 0), 2);
    EXPECT_EQ(f.bytes(), QByteArray("[A]\nK=2\n; note\n"));

    // A file removed from outside reads as missing.
    QFile::remove(f.path);
    // Once the file is removed, reads give the default instead of a remembered value.
    EXPECT_EQ(other.ReadInteger(QStringLiteral("A"), QStringLiteral("K"), 9), 9);
}

} // namespace

// The USB exchange log: switch, date headers, line format and clean-up.
#include "DeviceTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads the whole file and decodes it as UTF-8.
QString fileText(const QString& path) {
    return QString::fromUtf8(readFileBytes(path));
}

// With logging off, a write creates no file.
TEST(UsbLog, OffWritesNothingAndCreatesNoFile) {
    TempProgramDir dir;
    FixedClock clock;
    UsbLog log(UsbLogFilePath(), clock);
    log.LogBegin(false);
    log.LogUSBWrite(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (01 FE)"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("LogUSB.log"))));
}

TEST(UsbLog, SwitchingOnCreatesTheFileWithAHeaderAndLinesFollow) {
    TempProgramDir dir;
    FixedClock clock;
    UsbLog log(UsbLogFilePath(), clock);
    EXPECT_EQ(log.filePath(), dir.file(QStringLiteral("LogUSB.log")));
    log.LogBegin(true);
    // Outer breaks are dropped and inner ones become spaces: "\r\nabc\r\ndef\r\n" becomes "abc
    // def", with one space for \r and one for \n.
    log.LogUSBWrite(QStringLiteral("\r\nabc\r\ndef\r\n"));
    // An empty message still gets a line holding only its time stamp.
    log.LogUSBWrite(QString());
    // Advancing 15 ms takes the stamp from 02.031 to 02.046.
    clock.time = clock.time.addMSecs(15);
    log.LogUSBWrite(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (01 FE)"));
    EXPECT_EQ(fileText(log.filePath()),
              QStringLiteral("\r\n========== 14.12.2026 ==========\r\n"
                             "10:15:02.031 abc  def\r\n"
                             "10:15:02.031 \r\n"
                             "10:15:02.046 LibUsb WriteData(), 2 byte(s), OK (01 FE)\r\n"));
    // Switching off again writes nothing more.
    log.LogBegin(false);
    // After switching off, the line is dropped rather than appended.
    log.LogUSBWrite(QStringLiteral("dropped"));
    EXPECT_FALSE(fileText(log.filePath()).contains(QLatin1String("dropped")));
}

// The log names the user's projects: only the user may read it, whether it is new or an older log
// others could read.
TEST(UsbLog, TheFileIsTheUsersAlone) {
    // In both cases the file ends up with mode 0600, even though the existing file starts out
    // readable by group and others.
    for (const bool existing : {false, true}) {
        TempProgramDir dir;
        FixedClock clock;
        UsbLog log(UsbLogFilePath(), clock);
        if (existing) {
            writeFileBytes(log.filePath(), "old\r\n");
            ASSERT_TRUE(
                QFile::setPermissions(log.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        log.LogBegin(true);
        log.LogUSBWrite(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (01 FE)"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(log.filePath()).constData(), &info), 0);
        // Only the permission bits are compared; the file-type bits are masked off.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << (existing ? "existing" : "new");
    }
}

TEST(UsbLog, CleanLineRemovesOuterBreaksAndBlanksInnerOnes) {
    // Each inner \r or \n becomes one space. A string made only of breaks becomes empty.
    EXPECT_EQ(UsbLog::cleanLine(QStringLiteral("\n\r\nx\ry\nz\n\r")), QStringLiteral("x y z"));
    EXPECT_EQ(UsbLog::cleanLine(QStringLiteral("\r\n")), QString());
}

// The clock crosses midnight between the first and second lines; the new date's header comes once,
// before "after 1" only.
TEST(UsbLog, ANewDayGetsExactlyOneHeaderBeforeItsFirstLine) {
    TempProgramDir dir;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 900)));
    UsbLog log(UsbLogFilePath(), clock);
    log.LogBegin(true);
    log.LogUSBWrite(QStringLiteral("before"));
    clock.time = QDateTime(QDate(2026, 12, 15), QTime(0, 0, 0, 5));
    log.LogUSBWrite(QStringLiteral("after 1"));
    log.LogUSBWrite(QStringLiteral("after 2"));
    EXPECT_EQ(fileText(log.filePath()), QStringLiteral("\r\n========== 14.12.2026 ==========\r\n"
                                                       "23:59:59.900 before\r\n"
                                                       "\r\n========== 15.12.2026 ==========\r\n"
                                                       "00:00:00.005 after 1\r\n"
                                                       "00:00:00.005 after 2\r\n"));
}

TEST(UsbLog, ADeletedFileStaysAbsentUntilTheNextHeader) {
    TempProgramDir dir;
    FixedClock clock;
    UsbLog log(UsbLogFilePath(), clock);
    log.LogBegin(true);
    // Removing the file after the header makes later writes go nowhere; they do not recreate it.
    ASSERT_TRUE(QFile::remove(log.filePath()));
    log.LogUSBWrite(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(log.filePath()));
    // Switching on again writes a fresh header and creates the file, and "lost" never appears.
    log.LogBegin(true);
    log.LogUSBWrite(QStringLiteral("kept"));
    EXPECT_EQ(fileText(log.filePath()),
              QStringLiteral("\r\n========== 14.12.2026 ==========\r\n10:15:02.031 kept\r\n"));
}

} // namespace

namespace {

TEST(UsbLog, TheSwitchComesFromSectionDebugKeyLogUsb) {
    TempProgramDir dir;
    FixedClock clock;
    UsbLog log(UsbLogFilePath(), clock);
    IniSettings settings(dir.file(QStringLiteral("TalvoSB7.ini")));
    // With no Debug/LogUSB key, logging stays off and no file is created.
    log.LogBegin(settings); // missing key: off
    EXPECT_FALSE(log.enabled());
    EXPECT_FALSE(QFile::exists(log.filePath()));
    ASSERT_TRUE(settings.WriteBool(QStringLiteral("Debug"), QStringLiteral("LogUSB"), true));
    // Once the key is true, switching on writes only the date header.
    log.LogBegin(settings);
    EXPECT_TRUE(log.enabled());
    EXPECT_EQ(fileText(log.filePath()), QStringLiteral("\r\n========== 14.12.2026 ==========\r\n"));
}

} // namespace

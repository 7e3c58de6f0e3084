// Each instrument command against the simulated instrument, with the replies that matter.
#include "DeviceTestSupport.h"

#include "core/Cp1251.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Turns bytes into upper-case hex pairs separated by spaces, the same form the expected packet
// strings use.
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// --- clock -------------------------------------------------------------------------------

TEST(DeviceCommands, ClockPacketFromLocalTime) {
    SimulatedInstrument sim{QString()};
    sim.connect();
    // A zero return means every step passed; the three transfers are the command frame, the clock
    // packet built from sim.clock, and a one-byte acknowledgement read.
    EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), 0);
    ASSERT_EQ(sim.wire->transfers.size(), 3u);
    // In each command frame checked in this file the second byte is the bitwise complement of the
    // first: 08 and F7 for the clock, 07 and F8 for materials.
    EXPECT_EQ(sim.wire->transfers[0].text(), QStringLiteral("W 08 F7"));
    EXPECT_EQ(sim.wire->transfers[1].text(), QStringLiteral("W 1F 00 02 0F 0A 0E 0C 1A"));
    EXPECT_EQ(sim.wire->transfers[2].text(), QStringLiteral("R 1 = 1"));
    EXPECT_EQ(sim.status.calls,
              QStringList({QStringLiteral("link green"), QStringLiteral("general: The device clock is set"),
                           QStringLiteral("link grey")}));
    // Milliseconds above 255 use the high byte; the year is taken modulo 256 after 2000.
    EXPECT_EQ(hex(ClockPacket(QDateTime(QDate(2300, 1, 2), QTime(3, 4, 5, 999)))),
              QStringLiteral("E7 03 05 04 03 02 01 2C"));
}

// The return value numbers the failing step: a time-out on transfer 1, 2 or 3 of command 8 returns
// that number, and an acknowledgement byte of 0x00 returns 4. No failure adds a status message or
// turns the link grey.
TEST(DeviceCommands, ClockFailuresNameTheirStep) {
    struct Case {
        const char* scenario;
        int expected;
    };
    const Case cases[] = {
        {"[fault]\ntimeout = 8:1\n", 1},
        {"[fault]\ntimeout = 8:2\n", 2},
        {"[fault]\ntimeout = 8:3\n", 3},
        {"[device]\nclock_ack = 0x00\n", 4},
    };
    for (const Case& c : cases) {
        SimulatedInstrument sim(QString::fromLatin1(c.scenario));
        sim.connect();
        EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), c.expected) << c.scenario;
        EXPECT_EQ(sim.status.calls, QStringList(QStringLiteral("link green"))) << c.scenario;
    }
}

// --- identity ----------------------------------------------------------------------------

TEST(DeviceCommands, IdentityIsCappedAt99Bytes) {
    // 150 bytes are announced, yet the command asks for the 4 length bytes and then for only 99
    // bytes of text.
    SimulatedInstrument sim(QStringLiteral("[device]\nidentity = ") + QString(150, QLatin1Char('x')) +
                            QLatin1Char('\n'));
    sim.connect();
    QByteArray identity;
    ASSERT_TRUE(ReadIdentity(*sim.wire, identity));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 99}));
    EXPECT_EQ(identity, QByteArray(99, 'x'));
}

// The read still succeeds when fewer bytes arrive than were asked for; IdentityText shows each
// zero byte as a space and decodes the other bytes as Windows-1251.
TEST(DeviceCommands, IdentityShortReplyAndZeroBytes) {
    // Announces 10, delivers 6 bytes, two of them zero.
    SimulatedInstrument sim(
        QStringLiteral("[device]\nidentity_hex = C2 31 00 32 00 D0\nidentity_length = 10\n"));
    sim.connect();
    QByteArray identity;
    ASSERT_TRUE(ReadIdentity(*sim.wire, identity));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 10}));
    EXPECT_EQ(IdentityText(identity), QStringLiteral("В1 2 Р"));
}

// CR, LF, ESC, BEL, TAB, 0x7F and the backslash itself are shown as \xHH in upper-case hex, so the
// shown text never carries a raw control sequence.
TEST(DeviceCommands, IdentityControlCharactersAreShownEscaped) {
    const struct {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"No 7\r\n", QStringLiteral("No 7\\x0D\\x0A")},
        {"\x1B[2J\x1B]0;x\x07", QStringLiteral("\\x1B[2J\\x1B]0;x\\x07")},
        {"a\tb\x7F", QStringLiteral("a\\x09b\\x7F")},
        {"C:\\x41", QStringLiteral("C:\\x5Cx41")}, // a backslash cannot fake an escape
        {"\xC2\xF0 1", QStringLiteral("Вр 1")},    // Windows-1251 letters stay letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdentityText(c.bytes), c.shown) << c.bytes.toHex().constData();
}

// A negative announced length fails the call right after the 4 length bytes, with no attempt to
// read text.
TEST(DeviceCommands, IdentityWithANegativeLengthFailsWithoutReading) {
    SimulatedInstrument sim(QStringLiteral("[device]\nidentity_length = -5\n"));
    sim.connect();
    QByteArray identity;
    EXPECT_FALSE(ReadIdentity(*sim.wire, identity));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4}));
}

// --- archive header ----------------------------------------------------------------------

TEST(DeviceCommands, ArchiveHeaderChecks) {
    // Every rejection in the table below adds this second message after the one that names the
    // failed check.
    const QString impossible =
        QStringLiteral("general: Wrong version of the protocol, possibly an older version of programm");
    struct Case {
        const char* scenario;
        ArchiveHeaderResult::Outcome outcome;
        int count;
        QStringList messages;
    };
    // A count of 1000 is the largest accepted and 1001 is rejected; a header length of -1 and a
    // time-out both give Failure with no message at all, unlike a rejection.
    const Case cases[] = {
        {"[archive]\ngenerate = 3\n", ArchiveHeaderResult::Records, 3, {}},
        {"[archive]\ncount = 1000\n", ArchiveHeaderResult::Records, 1000, {}},
        {"[archive]\n", ArchiveHeaderResult::Empty, 0, {}},
        {"[archive]\ncount = 1001\n",
         ArchiveHeaderResult::Rejected,
         0,
         {QStringLiteral("general: The number of entries exceeds the size of the archive"), impossible}},
        {"[archive]\nversion = 2\ngenerate = 3\n",
         ArchiveHeaderResult::Rejected,
         0,
         {QStringLiteral("general: Wrong version of the protocol"), impossible}},
        {"[archive]\nrecord_size = 57\ngenerate = 3\n",
         ArchiveHeaderResult::Rejected,
         0,
         {QStringLiteral("general: It does not match the size of the result in the archive"), impossible}},
        // An announced length above the reply buffer is read as 512 bytes.
        {"[archive]\nheader_length = 5000\ngenerate = 2\n", ArchiveHeaderResult::Records, 2, {}},
        // Nothing announced: no header bytes, so the version is wrong.
        {"[archive]\nheader_length = 0\ngenerate = 2\n",
         ArchiveHeaderResult::Rejected,
         0,
         {QStringLiteral("general: Wrong version of the protocol"), impossible}},
        {"[archive]\nheader_length = -1\ngenerate = 2\n", ArchiveHeaderResult::Failure, 0, {}},
        {"[fault]\ntimeout = 2:3\n", ArchiveHeaderResult::Failure, 0, {}},
    };
    for (const Case& c : cases) {
        SimulatedInstrument sim(QString::fromLatin1(c.scenario));
        sim.connect();
        const ArchiveHeaderResult r = ReadArchiveHeader(*sim.wire, sim.status);
        EXPECT_EQ(r.outcome, c.outcome) << c.scenario;
        // The count is only meaningful for Records, so it is checked only there.
        if (c.outcome == ArchiveHeaderResult::Records) {
            EXPECT_EQ(r.count, c.count) << c.scenario;
        }
        // Each run starts with a progress start call, whatever the outcome.
        EXPECT_EQ(sim.status.calls, QStringList(QStringLiteral("progress start")) + c.messages) << c.scenario;
        // Even the 5000-byte announcement never leads to a read larger than the reply buffer.
        for (int length : sim.wire->readLengths())
            EXPECT_LE(length, kReplyBufferSize) << c.scenario;
    }
}

// --- archive records ---------------------------------------------------------------------

TEST(DeviceCommands, RecordsAreMergedWithProgressFrom5To95) {
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 20\nseed = 3\n"));
    sim.connect();
    CountingRecordSink sink;
    sink.read = 99; // the command resets the counters
    uint16_t count = 0;
    // The optional pointer receives the number of records the device reported.
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink, &count), ArchiveRecordsResult::Done);
    EXPECT_EQ(count, 20);
    // One progress position per record, starting at 5 and ending at 95, rising in steps of 4 or 5
    // across the twenty records.
    EXPECT_EQ(sim.status.progressPositions(),
              QList<int>({5, 9, 14, 19, 24, 28, 33, 38, 43, 47, 52, 57, 62, 66, 71, 76, 81, 85, 90, 95}));
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Data from the device read (20, added 20)")));
    EXPECT_EQ(sink.archive.size(), 20u);
    // Records reach the sink in archive order, numbered from 1.
    for (size_t i = 0; i < sink.archive.size(); ++i)
        EXPECT_EQ(sink.archive[i].number, i + 1);

    // The same archive again: everything matches.
    sim.status.calls.clear();
    // Index 0 switches the summary to the Russian text checked below; the sink still holds the
    // first run's archive, so all 20 records match and none is added.
    LanguageIndex = 0;
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Done);
    EXPECT_EQ(sink.matched, 20u);
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Данные из прибора считаны (20, добавлено 0)")));
}

TEST(DeviceCommands, DamagedRecordsAreHandedOnButNotCounted) {
    // Records 2, 4 and 5 are damaged in three different ways; all six still reach the sink, but
    // only the three intact ones are counted and reported as read and added.
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 6\ndamage = 2:crc, 4:zero, 5:ffff\n"));
    sim.connect();
    CountingRecordSink sink;
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Done);
    EXPECT_EQ(sink.offered, 6);
    EXPECT_EQ(sink.read, 3u);
    EXPECT_EQ(sim.status.generalMessages().last(), QStringLiteral("Data from the device read (3, added 3)"));
}

TEST(DeviceCommands, RecordSize57IsRejectedBeforeAnyRecordIsRead) {
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 4\nreply_record_size = 57\n"));
    sim.connect();
    CountingRecordSink sink;
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Rejected);
    // Only the 8-byte counts reply is read: the record size it reports, 57, is rejected before any
    // record transfer starts.
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({8}));
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(
                  {QStringLiteral("It does not match the size of the result in the archive"),
                   QStringLiteral("Wrong version of the protocol, possibly an older version of programm")}));
}

TEST(DeviceCommands, AnInterruptedReadKeepsTheRecordsMergedSoFar) {
    // Transfers: frame 1, counts 2, records 3, 4, 5 ...
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 5\n[fault]\ntimeout = 3:5\n"));
    sim.connect();
    CountingRecordSink sink;
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Failure);
    // Transfer 5 is the third record, so records 1 and 2 are merged before the time-out; a failed
    // read leaves no summary message.
    EXPECT_EQ(sink.added, 2u);
    EXPECT_TRUE(sim.status.generalMessages().isEmpty());
}

TEST(DeviceCommands, ACountOfZeroReadsNoRecord) {
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 3\nreply_count = 0\n"));
    sim.connect();
    CountingRecordSink sink;
    EXPECT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Done);
    // A reply count of 0 ends the command after the counts reply, yet a summary with zeros is
    // still reported.
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({8}));
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Data from the device read (0, added 0)")));
}

// --- EEPROM ------------------------------------------------------------------------------

TEST(DeviceCommands, EepromDumpWritesTheBlocksBackToBack) {
    // Block size and count come from the 4-byte header read first; each block is then read at its
    // own size.
    SimulatedInstrument sim(QStringLiteral("[eeprom]\nblock_size = 128\nblock_count = 4\n"));
    sim.connect();
    const QString path = sim.file(QStringLiteral("EEPROM_TalvoSB7.bin"));
    // The 5000 bytes already at the path are replaced, so afterwards the file holds exactly the
    // 512 bytes read.
    writeFileBytes(path, QByteArray(5000, 'o')); // replaced
    ASSERT_TRUE(DumpEeprom(*sim.wire, sim.status, path));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 128, 128, 128, 128}));
    // Everything read after the 4 header bytes lands in the file: 4 blocks of 128 give 512 bytes.
    EXPECT_EQ(readFileBytes(path), sim.wire->bytesRead().mid(4));
    EXPECT_EQ(readFileBytes(path).size(), 512);
    // Each block read successfully reports its index times 100 divided by the count, so four
    // blocks give 0, 25, 50 and 75; the next test shows the third block's 50 in the error text
    // instead.
    EXPECT_EQ(sim.status.progressPositions(), QList<int>({0, 25, 50, 75}));
    // On success the wire is closed once and the device is left closed.
    EXPECT_EQ(sim.wire->closes, 1);
    EXPECT_FALSE(sim.usb->deviceOpen());
}

TEST(DeviceCommands, EepromFailureInTheThirdOfFourBlocksReportsPosition50) {
    // Transfers: frame 1, header 2, blocks 3, 4, 5, 6.
    SimulatedInstrument sim(
        QStringLiteral("[eeprom]\nblock_size = 64\nblock_count = 4\n[fault]\ntimeout = 4:5\n"));
    sim.connect();
    const QString path = sim.file(QStringLiteral("dump.bin"));
    writeFileBytes(path, "an older, complete dump");
    // Transfer 5 is the third block; blocks one and two report 0 and 25, and the error text names
    // position 50% together with the transport's -ETIMEDOUT.
    EXPECT_FALSE(DumpEeprom(*sim.wire, sim.status, path));
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Error reading the EEPROM-memory of the device Position 50%, err %1")
                              .arg(-ETIMEDOUT)));
    EXPECT_EQ(sim.status.progressPositions(), QList<int>({0, 25}));
    // The two blocks read never replace the older dump.
    EXPECT_EQ(readFileBytes(path), QByteArray("an older, complete dump"));
    // A failed dump leaves the wire open.
    EXPECT_EQ(sim.wire->closes, 0);
}

TEST(DeviceCommands, EepromRepliesBeyondTheBufferOrWithoutBlocksAreRefused) {
    // A block of 513 bytes is larger than the reply buffer, 65535 blocks of 65535 bytes are
    // refused as well, and a count of 0 gives nothing to read; each stops after the header,
    // creates no file and leaves one message.
    for (const char* scenario : {"[eeprom]\nblock_size = 513\nblock_count = 2\n",
                                 "[eeprom]\nblock_size = 65535\nblock_count = 65535\n",
                                 "[eeprom]\nblock_size = 128\nblock_count = 0\n"}) {
        SimulatedInstrument sim(QString::fromLatin1(scenario));
        sim.connect();
        const QString path = sim.file(QStringLiteral("dump.bin"));
        EXPECT_FALSE(DumpEeprom(*sim.wire, sim.status, path)) << scenario;
        EXPECT_EQ(sim.wire->readLengths(), QList<int>({4})) << scenario;
        EXPECT_FALSE(QFile::exists(path)) << scenario;
        EXPECT_EQ(sim.status.generalMessages(),
                  QStringList(QStringLiteral("Error reading the EEPROM-memory of the device")))
            << scenario;
    }
}

TEST(DeviceCommands, EepromDumpGoesOnWhenTheFileCannotBeCreated) {
    SimulatedInstrument sim(QStringLiteral("[eeprom]\nblock_size = 16\nblock_count = 2\n"));
    sim.connect();
    const QString path = sim.file(QStringLiteral("missing-folder/dump.bin"));
    // A file that cannot be created does not stop the dump: every block is still read, the call
    // returns true, and the message carries the system's error text with the path.
    EXPECT_TRUE(DumpEeprom(*sim.wire, sim.status, path));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 16, 16}));
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Can't save file \"%1\": No such file or directory").arg(path)));
}

// --- screen ------------------------------------------------------------------------------

TEST(DeviceCommands, ScreenReadsAtMost1024BytesAndKeepsTheAnnouncedLength) {
    SimulatedInstrument sim(QStringLiteral("[screen]\nlength = 2000\npattern = checker\n"));
    sim.connect();
    std::array<uint8_t, kScreenBufferSize> image{};
    int32_t length = 0;
    // The announced 2000 is kept in length although only 1024 bytes are read; the checker pattern
    // puts 0x55 first and 0xAA at the last byte of the buffer.
    ASSERT_TRUE(ReadScreen(*sim.wire, image, length));
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 1024}));
    EXPECT_EQ(image[0], 0x55);
    EXPECT_EQ(image[1023], 0xAA);
    // A successful screen read leaves the device closed.
    EXPECT_FALSE(sim.usb->deviceOpen());
}

TEST(DeviceCommands, ScreenLengthsZeroAndNegative) {
    {
        SimulatedInstrument sim(QStringLiteral("[screen]\nlength = 0\n"));
        sim.connect();
        std::array<uint8_t, kScreenBufferSize> image{};
        int32_t length = 7;
        // Length 0 succeeds with no image read and overwrites the 7 placed beforehand.
        EXPECT_TRUE(ReadScreen(*sim.wire, image, length));
        EXPECT_EQ(length, 0);
        EXPECT_EQ(sim.wire->readLengths(), QList<int>({4}));
    }
    {
        SimulatedInstrument sim(QStringLiteral("[screen]\nlength = -2\n"));
        sim.connect();
        std::array<uint8_t, kScreenBufferSize> image{};
        int32_t length = 0;
        // A negative length fails, is still stored as -2, and leaves the device open.
        EXPECT_FALSE(ReadScreen(*sim.wire, image, length));
        EXPECT_EQ(length, -2);
        EXPECT_EQ(sim.wire->readLengths(), QList<int>({4}));
        EXPECT_TRUE(sim.usb->deviceOpen());
    }
}

// --- material parameters -----------------------------------------------------------------

TEST(DeviceCommands, MaterialBlockWrittenIsReadBackUnchanged) {
    SimulatedInstrument sim{QString()};
    sim.connect();
    std::array<uint8_t, kMaterialParamSize> block{};
    ASSERT_TRUE(ReadMaterialParam(*sim.wire, sim.status, block));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4, 272}));
    // The block is 272 bytes; byte 0 holds the name's length and the name follows from byte 1 in
    // Windows-1251.
    EXPECT_EQ(cp1251ToUnicode(reinterpret_cast<const char*>(&block[1]), block[0]),
              QStringLiteral("Бетон тяжелый"));
    // Crc32Words over the start of the block equals the little-endian value stored in bytes 168 to
    // 171.
    EXPECT_EQ(Crc32Words(block.data(), 42),
              uint32_t(block[168] | block[169] << 8 | block[170] << 16 | block[171] << 24));

    std::array<uint8_t, kMaterialParamSize> changed;
    for (size_t i = 0; i < changed.size(); ++i)
        changed[i] = static_cast<uint8_t>(i * 7);
    // FindDevice is called again before the write, and clearing the log leaves only the write's
    // transfers to check.
    ASSERT_TRUE(sim.usb->FindDevice(sim.status) == LibUSB::kDeviceFound);
    sim.wire->transfers.clear();
    ASSERT_TRUE(WriteMaterialParam(*sim.wire, sim.status, changed));
    ASSERT_EQ(sim.wire->transfers.size(), 4u);
    EXPECT_EQ(sim.wire->transfers[0].text(), QStringLiteral("W 07 F8"));
    // 10 01 00 00 is 272 (0x110) as a little-endian 32-bit length; the raw block and a one-byte
    // acknowledgement read follow.
    EXPECT_EQ(sim.wire->transfers[1].text(), QStringLiteral("W 10 01 00 00"));
    EXPECT_EQ(sim.wire->transfers[2].data, QByteArray(reinterpret_cast<const char*>(changed.data()), 272));
    EXPECT_EQ(sim.wire->transfers[3].text(), QStringLiteral("R 1 = 1"));
    // A successful write leaves the device closed, so it is found again before reading back.
    EXPECT_FALSE(sim.usb->deviceOpen());

    ASSERT_TRUE(sim.usb->FindDevice(sim.status) == LibUSB::kDeviceFound);
    block.fill(0);
    ASSERT_TRUE(ReadMaterialParam(*sim.wire, sim.status, block));
    // Reading back returns exactly what the write sent, and none of the three commands added a
    // status message.
    EXPECT_EQ(block, changed);
    EXPECT_TRUE(sim.status.calls.isEmpty());
}

TEST(DeviceCommands, MaterialReadWithLength271FailsAndLeavesTheBlock) {
    // A length of 271 instead of 272 fails right after the 4 length bytes, so the 0xAB fill stays
    // and the message names the length step.
    SimulatedInstrument sim(QStringLiteral("[materials]\nlength = 271\n"));
    sim.connect();
    std::array<uint8_t, kMaterialParamSize> block;
    block.fill(0xAB);
    EXPECT_FALSE(ReadMaterialParam(*sim.wire, sim.status, block));
    EXPECT_EQ(sim.wire->readLengths(), QList<int>({4}));
    for (uint8_t b : block)
        ASSERT_EQ(b, 0xAB);
    EXPECT_EQ(sim.status.generalMessages(),
              QStringList(QStringLiteral("Error reading the names of materials (чтение длины)")));
}

// Command 6 reads and command 7 writes; a time-out on transfers 1 to 3 names that step in the
// message, while a missing or refused acknowledgement on transfer 4 fails without any message.
TEST(DeviceCommands, MaterialFailuresAndTheirDetails) {
    struct Case {
        const char* scenario;
        bool write;
        QStringList messages;
    };
    const Case cases[] = {
        {"[fault]\ntimeout = 6:1\n",
         false,
         {QStringLiteral("Error reading the names of materials (передача команды)")}},
        {"[fault]\ntimeout = 6:2\n",
         false,
         {QStringLiteral("Error reading the names of materials (чтение длины)")}},
        {"[fault]\ntimeout = 6:3\n",
         false,
         {QStringLiteral("Error reading the names of materials (чтение MaterialParam)")}},
        {"[fault]\ntimeout = 7:1\n",
         true,
         {QStringLiteral("Error writing the names of materials (передача команды)")}},
        {"[fault]\ntimeout = 7:2\n",
         true,
         {QStringLiteral("Error writing the names of materials (передача длины)")}},
        {"[fault]\ntimeout = 7:3\n",
         true,
         {QStringLiteral("Error writing the names of materials (передача MaterialParam)")}},
        // No acknowledgement, or a refused one: failure without a text.
        {"[fault]\ntimeout = 7:4\n", true, {}},
        {"[device]\nwrite_ack = 0x00\n", true, {}},
    };
    for (const Case& c : cases) {
        SimulatedInstrument sim(QString::fromLatin1(c.scenario));
        sim.connect();
        std::array<uint8_t, kMaterialParamSize> block{};
        const bool ok = c.write ? WriteMaterialParam(*sim.wire, sim.status, block)
                                : ReadMaterialParam(*sim.wire, sim.status, block);
        EXPECT_FALSE(ok) << c.scenario;
        EXPECT_EQ(sim.status.generalMessages(), c.messages) << c.scenario;
        EXPECT_TRUE(sim.usb->deviceOpen()) << c.scenario; // the error path decides
    }
}

TEST(DeviceCommands, DrainReadsUntilNothingComes) {
    SimulatedInstrument sim(QStringLiteral("[device]\nidentity = 12345\n"));
    sim.connect();
    const QByteArray frame = CommandFrame(DeviceCommand::Identify);
    // Only the 2-byte identify frame is written by hand, so the whole reply stays queued for
    // DrainDevice to read.
    ASSERT_EQ(sim.wire->WriteData(frame.constData(), 2), 2);
    DrainDevice(*sim.wire);
    // Whole buffers: the 4 length bytes and 5 text bytes in one read, then the time-out.
    EXPECT_EQ(sim.wire->readLengths(), QList<int>(2, kReplyBufferSize));
    // The 4 length bytes plus the 5 characters of 12345.
    EXPECT_EQ(sim.wire->bytesRead().size(), 9);
    EXPECT_EQ(sim.wire->transfers.back().result, -ETIMEDOUT);
}

} // namespace

#pragma once
// The instrument's command protocol: each command is a two-byte frame (n, 0xFF - n) written to the
// OUT endpoint, an optional request payload, then replies each read by its own bulk read of exactly
// the expected size. The operations run on the exchange thread; messages, progress and the link
// indicator go to the StatusSink (SetStatusBarGeneral is the status hand-over), so the thread
// passes a sink that forwards to the main thread. A transfer fails when it returns a negative
// value, and also when it moves fewer bytes than asked: every write, and every read of an item of
// fixed size (length word, count, record, block, material block, acknowledgement). Only the
// identity text and the screen image may come short. No length announced by the instrument can
// make a read leave its buffer.
#include "core/Messages.h"
#include "model/ResultRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <span>

class Clock;
class StatusSink;
class UsbTransport;

namespace DeviceCommand {
inline constexpr uint8_t Identify = 1;
inline constexpr uint8_t ArchiveHeader = 2;
inline constexpr uint8_t ArchiveRecords = 3;
inline constexpr uint8_t EepromDump = 4;
inline constexpr uint8_t ScreenImage = 5;
inline constexpr uint8_t ReadMaterials = 6;
inline constexpr uint8_t WriteMaterials = 7;
inline constexpr uint8_t SetClock = 8;
} // namespace DeviceCommand

inline constexpr int kIdentityBufferSize = 100; // 99 characters and a terminator
inline constexpr int kReplyBufferSize = 512;    // header, counts, each record, each EEPROM block
inline constexpr int kScreenBufferSize = 1024;  // 128 x 64 pixels, one bit each
inline constexpr int kMaterialParamSize = 272;
inline constexpr int kMaxArchiveRecords = 1000;
inline constexpr int kProtocolVersion = 1;
inline constexpr uint8_t kAcknowledge = 0x55; // 'U'

// Texts of the commands (and of the exchange thread that runs them).
namespace DeviceMsg {
inline constexpr MsgPair ClockSet{"Установлены часы прибора", "The device clock is set"};
inline constexpr MsgPair WrongProtocol{"Неверная версия протокола", "Wrong version of the protocol"};
inline constexpr MsgPair ReadImpossible{
    "Чтение из прибора невозможно (возможно, устаревшая версия программы связи)",
    "Wrong version of the protocol, possibly an older version of programm"};
inline constexpr MsgPair RecordSizeMismatch{"Не совпадает размер результата в архиве",
                                            "It does not match the size of the result in the archive"};
inline constexpr MsgPair TooManyRecords{"Количество записей превышает размер архива",
                                        "The number of entries exceeds the size of the archive"};
inline constexpr MsgPair DataRead{"Данные из прибора считаны", "Data from the device read"};
inline constexpr MsgPair Added{", добавлено ", ", added "};
inline constexpr MsgPair CantSaveFile{"Программе не удалось сохранить файл ", "Can't save file "};
inline constexpr MsgPair EepromReadError{"Ошибка чтения EEPROM-памяти прибора",
                                         "Error reading the EEPROM-memory of the device"};
inline constexpr MsgPair MaterialReadError{"Ошибка чтения имен материалов",
                                           "Error reading the names of materials"};
inline constexpr MsgPair MaterialWriteError{"Ошибка записи имен материалов",
                                            "Error writing the names of materials"};
inline constexpr MsgPair ReadingEeprom{"Чтение EEPROM-памяти прибора",
                                       "Reading the EEPROM-memory of the device"};
inline constexpr MsgPair CheckConnection{"Проверьте подключение", "Check Connection"};
} // namespace DeviceMsg

// Where the records of an archive read go: the archive merge of the open project and its three
// counters. Called on the exchange thread while the requester waits.
class DeviceRecordSink {
public:
    virtual ~DeviceRecordSink() = default;
    // Zeroes ReadCount, AddedCount and MatchCount.
    virtual void ResetMergeCounters() = 0;
    // Validates the record, appends it when new and counts it.
    virtual void MergeDeviceRecord(const ResultRecord& record) = 0;
    virtual uint32_t readCount() const = 0;
    virtual uint32_t addedCount() const = 0;
    // Why the last record could not be stored (a full disk); empty while every record was kept.
    // A read stops as failed at the first record that was not stored.
    virtual QString storeError() const { return {}; }
};

// The two bytes n, 0xFF - n.
QByteArray CommandFrame(uint8_t command);
// The 8-byte time packet of the clock command: milliseconds (little-endian 16-bit), second,
// minute, hour, day, month, (year - 2000) mod 256.
QByteArray ClockPacket(const QDateTime& localTime);

// 0 success; 1 command write failed, 2 packet write failed, 3 reply read failed, 4 reply not 0x55.
// Link green while it runs, grey and "The device clock is set" on success.
int SetDeviceClock(UsbTransport& usb, StatusSink& status, const Clock& clock);

// The identity text as the instrument sent it (at most 99 bytes, Windows-1251, zero bytes
// replaced by blanks). False when a transfer failed or the announced length is negative.
bool ReadIdentity(UsbTransport& usb, QByteArray& identity);
// The identity bytes as text to show: control characters and the backslash as \xHH.
QString IdentityText(const QByteArray& identity);

struct ArchiveHeaderResult {
    enum Outcome { Failure, Rejected, Empty, Records } outcome = Failure;
    int count = 0; // 1..1000 when outcome is Records
};
// Shows the progress bar at 0, asks for the header and checks protocol version 1, record size 56
// and at most 1000 records; a refused header shows its two messages and gives Rejected.
ArchiveHeaderResult ReadArchiveHeader(UsbTransport& usb, StatusSink& status);

enum class ArchiveRecordsResult { Failure, Rejected, Done };
// Resets the merge counters, reads the count the records reply announces and hands every record
// to the sink, moving the progress bar from 5 to at most 99. Done shows the read summary
// ("Data from the device read (<read>, added <added>)"). Records merged before a failed read stay;
// a record the sink cannot store fails the read.
// `recordCount` receives the count of the records reply.
ArchiveRecordsResult ReadArchiveRecords(UsbTransport& usb, StatusSink& status, DeviceRecordSink& records,
                                        uint16_t* recordCount = nullptr);
// "Data from the device read (<read>, added <added>)".
QString ReadSummaryText(uint32_t readCount, uint32_t addedCount);

// Dumps the EEPROM blocks back to back into `path` (replaced), progress 0..100 - 100/C. A file that
// cannot be written does not stop the dump ("Can't save file"); a failed read reports its position.
// A reply announcing blocks larger than the 512-byte reply buffer, or no block at all, is refused
// as a failure. Closes the device on success.
bool DumpEeprom(UsbTransport& usb, StatusSink& status, const QString& path);

// Reads the announced length into `length` (kept as announced) and min(length, 1024) bytes into
// `image`; the image may come short, and the bytes that did not arrive are set to 0. A negative or
// short length word is a failure. Closes the device on success.
bool ReadScreen(UsbTransport& usb, std::span<uint8_t, kScreenBufferSize> image, int32_t& length);

// Reads the 272-byte material block; a reply length other than 272 is a failure and leaves the
// block untouched. Failures show "Error reading the names of materials (<step>)". Closes the
// device on success.
bool ReadMaterialParam(UsbTransport& usb, StatusSink& status, std::span<uint8_t, kMaterialParamSize> block);

// Sends the length 272 and the block, then expects the acknowledgement 0x55. Failed writes show
// "Error writing the names of materials (<step>)"; a missing or refused acknowledgement fails
// without a text. Closes the device on success.
bool WriteMaterialParam(UsbTransport& usb, StatusSink& status,
                        std::span<const uint8_t, kMaterialParamSize> block);

// Error path of the exchange: reads what the instrument still has to say, in transfers of the reply
// buffer's size, until a read brings nothing, and at most kDrainMaxTransfers transfers or
// kDrainBudgetMs (a transfer under way is let finish).
inline constexpr int kDrainMaxTransfers = 256;
inline constexpr int kDrainBudgetMs = 2000;
void DrainDevice(UsbTransport& usb);

#include "device/DeviceCommands.h"

#include "core/Clock.h"
#include "core/ControlText.h"
#include "core/Cp1251.h"
#include "core/SafeFile.h"
#include "core/StatusSink.h"
#include "device/UsbTransport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Writes the whole buffer; a write that moved fewer bytes left the instrument with a truncated
// frame or payload and fails like a transfer error.
bool writeExact(UsbTransport& usb, const void* buffer, int length) {
    return usb.WriteData(buffer, length) == length;
}

bool sendCommand(UsbTransport& usb, uint8_t command) {
    const uint8_t frame[2] = {command, static_cast<uint8_t>(0xFF - command)};
    return writeExact(usb, frame, 2);
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads an item of fixed size: anything but exactly `length` bytes fails, so that no stale bytes
// are taken for the instrument's and the stream cannot fall out of step unnoticed. `result`
// receives the transfer's result (a short count or a negative error).
bool readExact(UsbTransport& usb, void* buffer, int length, int* result = nullptr) {
    const int got = usb.ReadData(buffer, length);
    if (result)
        *result = got;
    return got == length;
}

// Reads a 32-bit signed length; false when the read fails or is short.
bool readLength(UsbTransport& usb, int32_t& length) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!readExact(usb, bytes, 4))
        return false;
    length = static_cast<int32_t>(le32(bytes));
    return true;
}

void showPair(StatusSink& status, const MsgPair& first, const MsgPair& second) {
    status.SetStatusBarGeneral(Msg(first));
    status.SetStatusBarGeneral(Msg(second));
}

} // namespace

QByteArray CommandFrame(uint8_t command) {
    QByteArray frame(2, '\0');
    frame[0] = static_cast<char>(command);
    frame[1] = static_cast<char>(0xFF - command);
    return frame;
}

QByteArray ClockPacket(const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    const int ms = t.msec();
    QByteArray packet(8, '\0');
    packet[0] = static_cast<char>(ms & 0xFF);
    packet[1] = static_cast<char>((ms >> 8) & 0xFF);
    packet[2] = static_cast<char>(t.second());
    packet[3] = static_cast<char>(t.minute());
    packet[4] = static_cast<char>(t.hour());
    packet[5] = static_cast<char>(d.day());
    packet[6] = static_cast<char>(d.month());
    packet[7] = static_cast<char>((d.year() - 2000) & 0xFF);
    return packet;
}

int SetDeviceClock(UsbTransport& usb, StatusSink& status, const Clock& clock) {
    status.LinkGreen();
    if (!sendCommand(usb, DeviceCommand::SetClock))
        return 1;
    const QByteArray packet = ClockPacket(clock.now());
    if (!writeExact(usb, packet.constData(), static_cast<int>(packet.size())))
        return 2;
    uint8_t reply = 0;
    if (!readExact(usb, &reply, 1))
        return 3;
    if (reply != kAcknowledge)
        return 4;
    status.SetStatusBarGeneral(Msg(DeviceMsg::ClockSet));
    status.LinkGrey();
    return 0;
}

bool ReadIdentity(UsbTransport& usb, QByteArray& identity) {
    identity.clear();
    if (!sendCommand(usb, DeviceCommand::Identify))
        return false;
    int32_t length = 0;
    if (!readLength(usb, length) || length < 0)
        return false;
    if (length >= kIdentityBufferSize)
        length = kIdentityBufferSize - 1;
    std::array<char, kIdentityBufferSize> buffer{};
    if (length > 0) {
        const int got = usb.ReadData(buffer.data(), length);
        if (got < 0)
            return false;
        if (got < length)
            length = got;
    }
    for (int i = 0; i < length; ++i)
        if (buffer[i] == '\0')
            buffer[i] = ' ';
    identity = QByteArray(buffer.data(), length);
    return true;
}

QString IdentityText(const QByteArray& identity) {
    // The instrument's bytes reach a terminal and the status line: a control character (a line
    // break, an escape sequence's ESC) is shown as \xHH instead of acting, and so is a backslash
    // (\x5C), so that the shown text tells exactly what arrived.
    return EscapeControlCharacters(cp1251ToUnicode(identity), {}, true);
}

ArchiveHeaderResult ReadArchiveHeader(UsbTransport& usb, StatusSink& status) {
    ArchiveHeaderResult result;
    status.ProgressStart();
    if (!sendCommand(usb, DeviceCommand::ArchiveHeader))
        return result;
    int32_t length = 0;
    if (!readLength(usb, length) || length < 0)
        return result;
    if (length > kReplyBufferSize)
        length = kReplyBufferSize;
    std::array<uint8_t, kReplyBufferSize> reply{};
    if (length > 0 && !readExact(usb, reply.data(), length))
        return result;

    if (reply[0] != kProtocolVersion) {
        showPair(status, DeviceMsg::WrongProtocol, DeviceMsg::ReadImpossible);
        result.outcome = ArchiveHeaderResult::Rejected;
        return result;
    }
    if (reply[1] != kResultRecordSize) {
        showPair(status, DeviceMsg::RecordSizeMismatch, DeviceMsg::ReadImpossible);
        result.outcome = ArchiveHeaderResult::Rejected;
        return result;
    }
    const int count = le16(&reply[2]);
    if (count > kMaxArchiveRecords) {
        showPair(status, DeviceMsg::TooManyRecords, DeviceMsg::ReadImpossible);
        result.outcome = ArchiveHeaderResult::Rejected;
        return result;
    }
    result.outcome = count == 0 ? ArchiveHeaderResult::Empty : ArchiveHeaderResult::Records;
    result.count = count;
    return result;
}

QString ReadSummaryText(uint32_t readCount, uint32_t addedCount) {
    return Msg(DeviceMsg::DataRead) + QStringLiteral(" (") + QString::number(readCount) +
           Msg(DeviceMsg::Added) + QString::number(addedCount) + QLatin1Char(')');
}

ArchiveRecordsResult ReadArchiveRecords(UsbTransport& usb, StatusSink& status, DeviceRecordSink& records,
                                        uint16_t* recordCount) {
    if (!sendCommand(usb, DeviceCommand::ArchiveRecords))
        return ArchiveRecordsResult::Failure;
    records.ResetMergeCounters();
    std::array<uint8_t, kReplyBufferSize> reply{};
    if (!readExact(usb, reply.data(), 8))
        return ArchiveRecordsResult::Failure;
    const int count = le16(&reply[0]);
    if (recordCount)
        *recordCount = static_cast<uint16_t>(count);
    if (le32(&reply[4]) != static_cast<uint32_t>(kResultRecordSize)) {
        showPair(status, DeviceMsg::RecordSizeMismatch, DeviceMsg::ReadImpossible);
        return ArchiveRecordsResult::Rejected;
    }
    for (int i = 0; i < count; ++i) {
        status.ProgressSet(i * 95 / count + 5);
        // A short record fails the read: the stream would be out of step for every later one.
        if (!readExact(usb, reply.data(), kResultRecordSize))
            return ArchiveRecordsResult::Failure;
        ResultRecord record;
        std::memcpy(&record, reply.data(), sizeof record);
        records.MergeDeviceRecord(record);
        if (!records.storeError().isEmpty())
            return ArchiveRecordsResult::Failure; // never report a read whose results were not kept
    }
    status.SetStatusBarGeneral(ReadSummaryText(records.readCount(), records.addedCount()));
    return ArchiveRecordsResult::Done;
}

bool DumpEeprom(UsbTransport& usb, StatusSink& status, const QString& path) {
    if (!sendCommand(usb, DeviceCommand::EepromDump))
        return false;
    uint8_t header[4] = {0, 0, 0, 0};
    if (!readExact(usb, header, 4))
        return false;
    const int blockSize = le16(&header[0]);
    const int blockCount = le16(&header[2]);
    if (blockSize > kReplyBufferSize || blockCount == 0) {
        status.SetStatusBarGeneral(Msg(DeviceMsg::EepromReadError));
        return false;
    }

    const QString cantSave = Msg(DeviceMsg::CantSaveFile) + QLatin1Char('"') + path + QLatin1Char('"');
    // The dump replaces an older one only when complete: a read that stops keeps the older file.
    SafeFile file(path);
    bool writing = file.open(QIODevice::WriteOnly);
    if (!writing)
        status.SetStatusBarGeneral(cantSave + QStringLiteral(": ") + file.result().reason);

    std::array<uint8_t, kReplyBufferSize> block{};
    int remaining = blockCount;
    for (int n = 0; n < blockCount; ++n) {
        const int position = 100 - remaining * 100 / blockCount;
        int got = 0;
        if (!readExact(usb, block.data(), blockSize, &got)) {
            status.SetStatusBarGeneral(Msg(DeviceMsg::EepromReadError) + QStringLiteral(" Position ") +
                                       QString::number(position) + QStringLiteral("%, err ") +
                                       QString::number(got));
            file.cancel();
            return false;
        }
        if (writing && file.write(reinterpret_cast<const char*>(block.data()), blockSize) != blockSize) {
            // The dump goes on, as when the file could not be created, but the user is told.
            writing = false;
            status.SetStatusBarGeneral(cantSave + QStringLiteral(": ") + file.result().reason);
        }
        status.ProgressSet(position);
        --remaining;
    }
    usb.CloseDevice();
    if (writing) {
        if (const FileResult saved = file.commit(); !saved)
            status.SetStatusBarGeneral(cantSave + QStringLiteral(": ") + saved.reason);
    } else {
        file.cancel();
    }
    return true;
}

bool ReadScreen(UsbTransport& usb, std::span<uint8_t, kScreenBufferSize> image, int32_t& length) {
    if (!sendCommand(usb, DeviceCommand::ScreenImage))
        return false;
    if (!readLength(usb, length) || length < 0)
        return false;
    const int wanted = length > kScreenBufferSize ? kScreenBufferSize : length;
    // The image alone may come short: the bytes that did not arrive are background.
    const int got = wanted > 0 ? usb.ReadData(image.data(), wanted) : 0;
    if (got < 0)
        return false;
    std::fill(image.begin() + std::min(got, wanted), image.end(), uint8_t{0});
    usb.CloseDevice();
    return true;
}

bool ReadMaterialParam(UsbTransport& usb, StatusSink& status, std::span<uint8_t, kMaterialParamSize> block) {
    auto fail = [&status](const char* detail) {
        status.SetStatusBarGeneral(Msg(DeviceMsg::MaterialReadError) + QLatin1Char(' ') +
                                   QString::fromUtf8(detail));
        return false;
    };
    if (!sendCommand(usb, DeviceCommand::ReadMaterials))
        return fail("(передача команды)");
    int32_t length = 0;
    if (!readLength(usb, length) || length != kMaterialParamSize)
        return fail("(чтение длины)");
    // Read aside and taken only whole: a short reply must not leave stale bytes in the block.
    std::array<uint8_t, kMaterialParamSize> received{};
    if (!readExact(usb, received.data(), kMaterialParamSize))
        return fail("(чтение MaterialParam)");
    std::memcpy(block.data(), received.data(), kMaterialParamSize);
    usb.CloseDevice();
    return true;
}

bool WriteMaterialParam(UsbTransport& usb, StatusSink& status,
                        std::span<const uint8_t, kMaterialParamSize> block) {
    auto fail = [&status](const char* detail) {
        status.SetStatusBarGeneral(Msg(DeviceMsg::MaterialWriteError) + QLatin1Char(' ') +
                                   QString::fromUtf8(detail));
        return false;
    };
    if (!sendCommand(usb, DeviceCommand::WriteMaterials))
        return fail("(передача команды)");
    const uint8_t length[4] = {kMaterialParamSize & 0xFF, (kMaterialParamSize >> 8) & 0xFF, 0, 0};
    if (!writeExact(usb, length, 4))
        return fail("(передача длины)");
    if (!writeExact(usb, block.data(), kMaterialParamSize))
        return fail("(передача MaterialParam)");
    uint8_t reply = 0;
    if (!readExact(usb, &reply, 1) || reply != kAcknowledge)
        return false;
    usb.CloseDevice();
    return true;
}

void DrainDevice(UsbTransport& usb) {
    // Whole buffers at a time, so that a long leftover reply costs a few transfers; the first
    // read that brings nothing (a time-out) ends it, and so does the budget, so that an
    // instrument that keeps talking cannot hold the thread.
    std::array<uint8_t, kReplyBufferSize> sink{};
    QElapsedTimer elapsed;
    elapsed.start();
    for (int n = 0; n < kDrainMaxTransfers && elapsed.elapsed() < kDrainBudgetMs; ++n) {
        if (usb.ReadData(sink.data(), kReplyBufferSize) <= 0)
            return;
    }
}

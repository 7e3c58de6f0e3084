// The instrument's replies to each of the eight commands, through a transport that answers every
// read with the next bytes of the input (a time-out when none are left) and accepts every write.
// The first byte chooses the command.
#include "FuzzSupport.h"

#include "core/Clock.h"
#include "core/StatusSink.h"
#include "device/DeviceCommands.h"
#include "device/UsbTransport.h"
#include "model/GaugeModel.h"
#include "project/ResultArchive.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

class ReplyTransport final : public UsbTransport {
public:
    ReplyTransport(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int WriteData(const void*, int length) override { return length; }
    int ReadData(void* buffer, int length) override {
        if (pos_ >= size_ || length <= 0)
            return -110; // time-out
        const size_t n = std::min(size_ - pos_, size_t(length));
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return int(n);
    }
    void CloseDevice() override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class NoStatus final : public StatusSink {
public:
    void SetStatusBarGeneral(const QString&) override {}
    void PrintErrorToStatusBar(const QString&) override {}
    void ProgressStart() override {}
    void ProgressSet(int position) override {
        if (position < 0 || position > 100)
            __builtin_trap(); // the progress bar only knows 0..100
    }
    void ProgressHide() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkGreen() override {}
    void LinkGrey() override {}
};

// Every record is looked at as the grid would show it.
class ShowingSink final : public DeviceRecordSink {
public:
    void ResetMergeCounters() override { read_ = 0; }
    void MergeDeviceRecord(const ResultRecord& record) override {
        if (!RecordIsValid(record))
            return;
        ++read_;
        ResultKey(record);
        Strength(record);
        ConcreteClass(Strength(record));
    }
    uint32_t readCount() const override { return read_; }
    uint32_t addedCount() const override { return read_; }

private:
    uint32_t read_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    ReplyTransport usb(data + 1, size - 1);
    NoStatus status;
    switch (data[0] % 8) {
    case 0: {
        QByteArray identity;
        if (ReadIdentity(usb, identity))
            IdentityText(identity);
        break;
    }
    case 1:
        SetDeviceClock(usb, status, SystemClock::instance());
        break;
    case 2:
        ReadArchiveHeader(usb, status);
        break;
    case 3: {
        ShowingSink sink;
        ReadArchiveRecords(usb, status, sink);
        break;
    }
    case 4:
        DumpEeprom(usb, status, fuzz::scratchFolder() + QStringLiteral("/eeprom.bin"));
        break;
    case 5: {
        std::array<uint8_t, kScreenBufferSize> image{};
        int32_t length = 0;
        ReadScreen(usb, image, length);
        break;
    }
    case 6: {
        std::array<uint8_t, kMaterialParamSize> block{};
        ReadMaterialParam(usb, status, block);
        break;
    }
    default: {
        const std::array<uint8_t, kMaterialParamSize> block{};
        WriteMaterialParam(usb, status, block);
        break;
    }
    }
    return 0;
}

#pragma once
// The program's gateway to the instrument: loads the libusb 0.1 library at run time, finds the
// instrument on the bus, opens and configures it, moves bulk data with a fixed time-out and turns
// the library's negative error codes into texts. Every step is written to the USB log. Used from
// one thread at a time; status-line texts go to the StatusSink passed to FindDevice (the caller
// routes them to the main thread).
#include "device/UsbTransport.h"

#include <QString>
#include <cstdint>

class StatusSink;
class UsbLog;
struct MsgPair;

// "The device is not connected to the USB bus or is switched off. ..." (Russian / English).
extern const MsgPair MsgNotConnected;
struct usb_bus;
struct usb_device;
struct usb_dev_handle;

class LibUSB final : public UsbTransport {
public:
    static constexpr uint16_t kVendorId = 0x0483;
    static constexpr uint16_t kProductId = 0x0190;
    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 0;
    static constexpr int kEndpointOut = 0x01;
    static constexpr int kEndpointIn = 0x82;
    static constexpr int kTimeoutMs = 3000;

    // Results of Initialize.
    static constexpr int kLibraryReady = 0;
    static constexpr int kLoadFailed = 1;
    static constexpr int kEntryPointMissing = 2;
    // Results of FindDevice.
    static constexpr int kDeviceFound = 0;
    static constexpr int kDeviceNotFound = 1;

    // `log` may be null (nothing is logged).
    explicit LibUSB(UsbLog* log = nullptr);
    ~LibUSB() override; // releases the device and the library without log lines
    LibUSB(const LibUSB&) = delete;
    LibUSB& operator=(const LibUSB&) = delete;

    // 0 library ready (loaded now or before), 1 the file could not be loaded, 2 an entry point is
    // missing (the library is let go; the next call loads it again).
    int Initialize();
    // 0 the instrument is present and a handle is open, 1 not found (the not-connected text goes
    // to the status line). An open handle is reused when the library reports no bus or device
    // changes since the previous search.
    int FindDevice(StatusSink& status);
    // The library's result: bytes moved or a negative error code. Without an open device the
    // library is not called and -ENODEV is returned.
    int WriteData(const void* buffer, int length) override;
    int ReadData(void* buffer, int length) override;
    void CloseDevice() override;
    // Closes the device and unloads the library.
    void Close();

    // The result of the latest transfer that failed (negative), 0 when none failed since the last
    // clearTransferError().
    int lastTransferError() const { return lastTransferError_; }
    void clearTransferError() { lastTransferError_ = 0; }

    bool libraryLoaded() const { return library_ != nullptr; }
    bool deviceOpen() const { return device_ != nullptr; }

    // Text of a library result code in the interface language (LanguageIndex) or in the given
    // language (0 Russian, 1 English).
    static QString LibUsbErrorText(int code);
    static QString LibUsbErrorText(int code, int languageIndex);

    // The library file: $TALVOSB7_USB_LIBRARY, otherwise "libusb-0.1.so.4".
    static QString libraryFileName();

    // The not-connected text of FindDevice in the interface language or in the given one.
    static QString notConnectedText();
    static QString notConnectedText(int languageIndex);

private:
    // The ten entry points the program calls, resolved by name.
    struct EntryPoints {
        void (*usb_init)() = nullptr;
        int (*usb_find_busses)() = nullptr;
        int (*usb_find_devices)() = nullptr;
        usb_bus* (*usb_get_busses)() = nullptr;
        usb_dev_handle* (*usb_open)(struct usb_device*) = nullptr;
        int (*usb_set_configuration)(usb_dev_handle*, int) = nullptr;
        int (*usb_claim_interface)(usb_dev_handle*, int) = nullptr;
        int (*usb_bulk_write)(usb_dev_handle*, int, const char*, int, int) = nullptr;
        int (*usb_bulk_read)(usb_dev_handle*, int, char*, int, int) = nullptr;
        int (*usb_close)(usb_dev_handle*) = nullptr;
    };

    void log(const QString& text);
    void releaseSilently();
    QString transferLine(const char* prefix, int length, int result, const void* buffer) const;

    UsbLog* log_;
    void* library_ = nullptr;
    usb_dev_handle* device_ = nullptr;
    EntryPoints fn_;
    int lastTransferError_ = 0;
    bool lastSearchFailed_ = false; // a repeated search that finds nothing is not logged again
};

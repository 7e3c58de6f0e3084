#pragma once
// The bulk link to the instrument as the commands see it: a write to the OUT endpoint, a read
// from the IN endpoint (each the library's result: bytes moved or a negative error code) and
// closing the device. LibUSB is the real one.

class UsbTransport {
public:
    virtual ~UsbTransport() = default;
    virtual int WriteData(const void* buffer, int length) = 0;
    virtual int ReadData(void* buffer, int length) = 0;
    virtual void CloseDevice() = 0;
};

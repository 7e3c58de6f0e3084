#pragma once
// Shared pieces of the device tests: a settable clock, the simulated instrument loaded through the
// real dlopen path with a scenario written into a temporary program folder, a transport wrapper
// that records every transfer, and a record sink with the archive's counting rules.
#include "core/Clock.h"
#include "device/DeviceCommands.h"
#include "device/LibUSB.h"
#include "device/UsbLog.h"
#include "support/RecordingStatusSink.h"
#include "support/TestDirs.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <vector>

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(10, 15, 2, 31)))
        : time(std::move(t)) {}
    QDateTime now() const override { return time; }
    QDateTime time;
};

// Path of the simulator library built beside the tests.
QString simulatorLibraryPath();

// One transfer as the commands made it.
struct Transfer {
    bool write = false;
    int length = 0;       // requested
    int result = 0;       // returned
    QByteArray data;      // bytes written, or bytes read (result bytes)
    QString text() const; // "W 01 FE" / "R 4 = 4"
};

class RecordingTransport : public UsbTransport {
public:
    explicit RecordingTransport(UsbTransport& inner) : inner_(inner) {}
    int WriteData(const void* buffer, int length) override;
    int ReadData(void* buffer, int length) override;
    void CloseDevice() override;

    std::vector<Transfer> transfers;
    int closes = 0;
    QList<int> readLengths() const;
    bool wroteFrame(uint8_t command) const;
    QByteArray bytesRead() const; // all read data, in order

private:
    UsbTransport& inner_;
};

// Counts like the archive merge: invalid records are dropped, equal records match.
class CountingRecordSink : public DeviceRecordSink {
public:
    void ResetMergeCounters() override { read = added = matched = 0; }
    void MergeDeviceRecord(const ResultRecord& record) override;
    uint32_t readCount() const override { return read; }
    uint32_t addedCount() const override { return added; }

    std::vector<ResultRecord> archive;
    int offered = 0;
    uint32_t read = 0, added = 0, matched = 0;
};

// A program folder with LogUSB.log switched on and the simulator selected by environment.
class SimulatedInstrument {
public:
    // `scenario` is the text of the scenario file.
    explicit SimulatedInstrument(const QString& scenario, int languageIndex = 1);
    ~SimulatedInstrument();

    // Initialize and FindDevice; fails the test when either does not succeed.
    void connect();
    QStringList logLines() const; // the log's lines without time stamps and date headers
    QString file(const QString& name) const { return dir.file(name); }

    TempProgramDir dir;
    FixedClock clock;
    RecordingStatusSink status;
    std::unique_ptr<UsbLog> log;
    std::unique_ptr<LibUSB> usb;
    std::unique_ptr<RecordingTransport> wire;

private:
    int previousLanguage_;
    QByteArray previousLibrary_, previousScenario_;
};

#pragma once
// One request to the instrument from the command line: the exchange thread as the program runs it
// (without its start-up pause), its events and hand-overs, the wait with the --wait deadline and
// the exit status of a request that did not succeed. Shared by the commands that talk to the
// instrument.
#include "core/StatusSink.h"
#include "device/DeviceEvents.h"
#include "device/HandOverStatusSink.h"
#include "device/USBThread.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace cli {

inline constexpr double kDefaultWaitSeconds = 10.0;

// The exchange's messages on standard error, each once in a row (the not-connected text comes
// every cycle while the instrument is missing).
class StderrStatus final : public StatusSink {
public:
    void SetStatusBarGeneral(const QString& text) override { print(text); }
    void PrintErrorToStatusBar(const QString& text) override { print(text); }
    void ProgressStart() override {}
    void ProgressSet(int) override {}
    void ProgressHide() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkGreen() override {}
    void LinkGrey() override {}

    void print(const QString& text);

private:
    QString last_;
};

// Takes "--wait SECONDS" or "--wait=SECONDS" at args[i] (advancing i past a separate value).
// False when args[i] is not that option; `error` is set when its value is wrong.
bool takeWaitOption(const QStringList& args, qsizetype& i, double& seconds, QString& error);

// For requests that merge no records (screen, materials).
class NoRecords final : public DeviceRecordSink {
public:
    void ResetMergeCounters() override {}
    void MergeDeviceRecord(const ResultRecord&) override {}
    uint32_t readCount() const override { return 0; }
    uint32_t addedCount() const override { return 0; }
};

class DeviceSession {
public:
    explicit DeviceSession(StderrStatus& status);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The thread's status sink (delivers in this thread while the request waits).
    HandOverStatusSink& handOver() { return handOver_; }
    // Creates and starts the thread; `records` must outlive the session.
    USBThread& start(DeviceRecordSink& records);
    // The same for a request that merges no records.
    USBThread& start() { return start(noRecords_); }
    // Signals the request and waits for its end; cancels it while the instrument has not been
    // found (or the library not loaded) by the deadline, and lets a running exchange finish, so
    // that a failure is reported as one however long its error path takes. The thread is stopped
    // afterwards.
    DeviceOutcome run(DeviceRequest kind, double waitSeconds);

    // The exit status and messages of an outcome other than Done and Empty.
    int failureExit(DeviceOutcome outcome);

private:
    StderrStatus& status_;
    NoRecords noRecords_;
    DeviceEvents events_;
    QObject mainThread_;
    HandOverStatusSink handOver_;
    std::unique_ptr<USBThread> thread_;
    uint8_t stateAtEnd_ = 0;
};

} // namespace cli

#pragma once
// The exchange with the instrument for the commands of talvosb7-cli: the program's own exchange
// thread, events and hand-overs, run for one request with a deadline for finding the instrument.
#include "core/StatusSink.h"
#include "device/DeviceEvents.h"
#include "device/HandOverStatusSink.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class DeviceRecordSink;
class USBThread;

namespace cli {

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
    void LinkGreen() override { found_ = true; }
    void LinkGrey() override {}

    void print(const QString& text);
    // The instrument was found (the link went green): the exchange has begun.
    bool found() const { return found_; }

private:
    QString last_;
    bool found_ = false;
};

inline constexpr double kDefaultWaitSeconds = 10.0;

// Takes "--wait SECONDS" or "--wait=SECONDS" at args[i] (moving i past its value). False when
// args[i] is not that option; `error` is set when its value is missing or wrong.
bool takeWaitOption(const QStringList& args, qsizetype& i, double& seconds, QString& error);

// One request to a freshly started exchange thread (without its start-up pause).
class DeviceSession {
public:
    explicit DeviceSession(StderrStatus& status);
    ~DeviceSession();

    // The sink whose calls reach `status` in this (the main) thread, for record sinks.
    HandOverStatusSink& handOver() { return handOver_; }

    // Runs the request; gives up while the instrument has not been found (or the library not
    // loaded) by the deadline, and lets a started exchange finish. `prepare` hands the thread its
    // buffers before the request; `records` may be null (no archive read).
    DeviceOutcome run(DeviceRequest kind, double waitSeconds, DeviceRecordSink* records,
                      const std::function<void(USBThread&)>& prepare = {});

    // For an outcome other than Done (and Empty): its messages on standard error and the exit
    // status (3 not found, 4 failed or refused).
    int failureExit(DeviceOutcome outcome);

    const QByteArray& identity() const { return identity_; }

private:
    StderrStatus& status_;
    QObject mainThread_;
    HandOverStatusSink handOver_;
    uint8_t stateAtEnd_ = 0;
    int failureCode_ = 0;
    QByteArray identity_;
};

} // namespace cli

/*
 * Runs one instrument request per DeviceSession. run creates fresh events and an exchange thread
 * without its start-up pause, lets `prepare` hand the thread its buffers, starts it, and waits in
 * RunDeviceRequest under the --wait deadline. The events are then closed and the thread stopped,
 * and its failure code and identity are kept for failureExit and identity(). StderrStatus prints
 * each exchange message once in a row and notes when the link goes green, which ends the search
 * deadline. takeWaitOption parses the --wait value used by the device commands.
 */
#include "tools/cli/CliDevice.h"

#include "core/Clock.h"
#include "device/LibUSB.h"
#include "device/USBThread.h"
#include "tools/cli/CliCommand.h"

#include <QDeadlineTimer>
#include <cmath>

namespace cli {

namespace {
// Milliseconds given to the exchange thread to end once the events are closed.
constexpr int kThreadEndWaitMs = 30000;

// A request without archive records.
class NoRecords final : public DeviceRecordSink {
public:
    void ResetMergeCounters() override {}
    void MergeDeviceRecord(const ResultRecord&) override {}
    uint32_t readCount() const override { return 0; }
    uint32_t addedCount() const override { return 0; }
};
} // namespace

void StderrStatus::print(const QString& text) {
    // Only consecutive repeats are dropped: a different text in between lets a text print again,
    // and empty text never prints.
    if (text.isEmpty() || text == last_)
        return;
    last_ = text;
    writeErr(text + QLatin1Char('\n'));
}

bool takeWaitOption(const QStringList& args, qsizetype& i, double& seconds, QString& error) {
    const QString arg = args.at(i);
    if (arg != QLatin1String("--wait") && !arg.startsWith(QLatin1String("--wait=")))
        return false;
    QString value;
    if (arg.contains(QLatin1Char('='))) {
        value = arg.section(QLatin1Char('='), 1);
    } else if (i + 1 < args.size()) {
        value = args.at(++i);
    } else {
        error = QStringLiteral("option '--wait' needs a value");
        return true;
    }
    bool ok = false;
    seconds = value.toDouble(&ok);
    // Accepts 0 to 86400 seconds; "abc", "inf" or "-1" set the error.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        error = QStringLiteral("--wait: '%1' is not a number of seconds").arg(value);
    return true;
}

DeviceSession::DeviceSession(StderrStatus& status) : status_(status), handOver_(status, &mainThread_) {}

DeviceSession::~DeviceSession() = default;

DeviceOutcome DeviceSession::run(DeviceRequest kind, double waitSeconds, DeviceRecordSink* records,
                                 const std::function<void(USBThread&)>& prepare) {
    // Reset before the thread starts, so the callback sees only this request's states.
    DeviceState = 0;
    DeviceEvents events;
    events.CreateMyEvents();
    NoRecords noRecords;
    USBThreadTimings timings;
    timings.startPauseMs = 0;
    // With `records` null, the local NoRecords takes the merges; it outlives the thread, which is
    // stopped before run returns.
    USBThread thread(events, handOver_, records ? *records : noRecords, SystemClock::instance(), nullptr,
                     timings);
    if (prepare)
        prepare(thread);
    thread.start();

    // The deadline counts from here, after thread.start(); the default 10 seconds gives 10000 ms.
    const QDeadlineTimer deadline(qint64(waitSeconds * 1000.0));
    const DeviceOutcome outcome = RunDeviceRequest(events, kind, [&] {
        stateAtEnd_ = DeviceState.load();
        // The material and screen requests search in their own state; the link turns green when
        // the instrument is found.
        const bool searching =
            !status_.found() &&
            (stateAtEnd_ == DeviceStates::Connect || stateAtEnd_ == DeviceStates::LoadLibrary ||
             stateAtEnd_ == DeviceStates::Idle || stateAtEnd_ == DeviceStates::Screen ||
             stateAtEnd_ == DeviceStates::ReadMaterials || stateAtEnd_ == DeviceStates::WriteMaterials);
        // False only while the instrument is still being searched for past the deadline; once the
        // link went green the exchange runs to its own end.
        return !(searching && deadline.hasExpired());
    });
    events.CloseMyEvents();
    thread.stopAndWait(kThreadEndWaitMs, &mainThread_);
    // Read after stopAndWait, from the stopped thread, for failureExit and identity().
    failureCode_ = thread.failureCode();
    identity_ = thread.identity();
    return outcome;
}

int DeviceSession::failureExit(DeviceOutcome outcome) {
    switch (outcome) {
    case DeviceOutcome::Abandoned:
        // The library text is added only when the last state seen was LoadLibrary; the
        // not-connected text always follows.
        if (stateAtEnd_ == DeviceStates::LoadLibrary)
            status_.print(QStringLiteral("talvosb7-cli: the USB library \"%1\" cannot be loaded")
                              .arg(LibUSB::libraryFileName()));
        status_.print(LibUSB::notConnectedText());
        return ExitNotConnected;
    case DeviceOutcome::Failed:
        status_.print(ExchangeFailedText(failureCode_));
        return ExitDeviceFailed;
    default:
        return ExitDeviceFailed; // refused: the refusal's messages are on standard error
    }
}

} // namespace cli

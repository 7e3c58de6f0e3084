#include "tools/cli/DeviceSession.h"

#include "core/Clock.h"
#include "device/LibUSB.h"
#include "tools/cli/CliCommand.h"

#include <QDeadlineTimer>

#include <cmath>

namespace cli {

namespace {
constexpr int kThreadEndWaitMs = 30000;
}

void StderrStatus::print(const QString& text) {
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
    if (arg.contains(QLatin1Char('=')))
        value = arg.section(QLatin1Char('='), 1);
    else if (i + 1 < args.size())
        value = args.at(++i);
    else {
        error = QStringLiteral("option '--wait' needs a value");
        return true;
    }
    bool ok = false;
    seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        error = QStringLiteral("--wait: '%1' is not a number of seconds").arg(value);
    return true;
}

DeviceSession::DeviceSession(StderrStatus& status) : status_(status), handOver_(status, &mainThread_) {
    events_.CreateMyEvents();
}

DeviceSession::~DeviceSession() {
    events_.CloseMyEvents();
    if (thread_)
        thread_->stopAndWait(kThreadEndWaitMs, &mainThread_);
}

USBThread& DeviceSession::start(DeviceRecordSink& records) {
    USBThreadTimings timings;
    timings.startPauseMs = 0;
    thread_ =
        std::make_unique<USBThread>(events_, handOver_, records, SystemClock::instance(), nullptr, timings);
    thread_->start();
    return *thread_;
}

DeviceOutcome DeviceSession::run(DeviceRequest kind, double waitSeconds) {
    // Give up while the instrument has not been found (or the library not loaded) by the deadline:
    // the thread drops the request, so that it cannot start an exchange after all. Once the
    // instrument was found the exchange is let finish and reports its own outcome, however long
    // its error path takes.
    const QDeadlineTimer deadline(qint64(waitSeconds * 1000.0));
    bool cancelled = false;
    const DeviceOutcome outcome = RunDeviceRequest(events_, kind, [&] {
        stateAtEnd_ = thread_->DeviceState.load();
        if (!cancelled && deadline.hasExpired() && !thread_->instrumentFound()) {
            thread_->cancelRequest(kind);
            cancelled = true;
        }
        return true;
    });
    events_.CloseMyEvents();
    thread_->stopAndWait(kThreadEndWaitMs, &mainThread_);
    return outcome;
}

int DeviceSession::failureExit(DeviceOutcome outcome) {
    switch (outcome) {
    case DeviceOutcome::Abandoned:
        if (stateAtEnd_ == DeviceStates::LoadLibrary)
            status_.print(QStringLiteral("talvosb7-cli: the USB library \"%1\" cannot be loaded")
                              .arg(LibUSB::libraryFileName()));
        status_.print(LibUSB::notConnectedText());
        return ExitNotConnected;
    case DeviceOutcome::Failed:
        status_.print(ExchangeFailedText(thread_->failureCode()));
        return ExitDeviceFailed;
    default: // Rejected: the refusal's messages are on standard error
        return ExitDeviceFailed;
    }
}

} // namespace cli

/*
 * Runs the instrument exchange on its own std::thread as a state machine in DeviceState: each loop
 * pass pauses, serves cancellations and carries out one step of the current state, so a request
 * moves from Idle through search, the operation and Finish or Idle over several cycles. Requests
 * arrive on the request events of DeviceEvents; idle picks one, and finishRequest ends it at most
 * once, setting the completion event on success or reporting the outcome otherwise. Terminate
 * wakes the pauses so the loop ends, the device and library are closed and a running request is
 * reported Abandoned. The destructor also abandons a hand-over sink before joining.
 */
#include "device/USBThread.h"

#include "core/StatusSink.h"
#include "device/HandOverStatusSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>


namespace {
// Indexed by DeviceRequest: the first state of each kind of request, so its order must follow the
// enum.
constexpr uint8_t kRequestStates[kDeviceRequestCount] = {DeviceStates::Connect, DeviceStates::EepromDump,
                                                         DeviceStates::Screen, DeviceStates::ReadMaterials,
                                                         DeviceStates::WriteMaterials};
}

// The library text is added only for a negative code; 0, no failed transfer, gives the bare
// message.
QString ExchangeFailedText(int failureCode) {
    QString text = Msg(MsgExchangeFailed);
    if (failureCode < 0)
        text += QStringLiteral(": ") + LibUSB::LibUsbErrorText(failureCode);
    return text;
}

USBThread::USBThread(DeviceEvents& events, StatusSink& status, DeviceRecordSink& records, const Clock& clock,
                     UsbLog* log, USBThreadTimings timings)
    : events_(events), status_(status), records_(records), clock_(clock), timings_(timings), usb_(log) {}

USBThread::~USBThread() {
    // Terminate comes first so the loop stops; abandon then frees a hand-over waiting on the main
    // thread, which is itself blocked in wait() here.
    Terminate();
    // Nobody serves hand-overs any more: let a waiting one go so that the thread can end.
    if (auto* handOver = dynamic_cast<HandOverStatusSink*>(&status_))
        handOver->abandon();
    wait();
}

void USBThread::start() {
    // A second start while the thread is joinable does nothing.
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] {
        run();
        {
            // ended_ is set under endMutex_ after run returns, so wait can use a deadline on the
            // condition variable; a join alone cannot time out.
            std::lock_guard<std::mutex> lock(endMutex_);
            ended_ = true;
        }
        endCv_.notify_all();
    });
}

bool USBThread::wait(QDeadlineTimer deadline) {
    if (!thread_.joinable())
        return true;
    {
        std::unique_lock<std::mutex> lock(endMutex_);
        const auto ended = [this] { return ended_; };
        // With a finite deadline, false means the thread still runs and is not joined.
        if (deadline.isForever())
            endCv_.wait(lock, ended);
        else if (!endCv_.wait_for(lock, deadline.remainingTimeAsDuration(), ended))
            return false;
    }
    thread_.join();
    return true;
}

void USBThread::Terminate() {
    {
        std::lock_guard<std::mutex> lock(pauseMutex_);
        // Stored under pauseMutex_ so a pause checking its predicate cannot miss the flag and
        // sleep its full time.
        terminate_.store(true);
    }
    pauseCv_.notify_all();
}

bool USBThread::stopAndWait(int timeoutMs, QObject* handOverContext) {
    Terminate();
    QDeadlineTimer deadline(timeoutMs);
    // Waits in 1 ms slices; between them only the context's queued meta-calls run, so a hand-over
    // the thread is blocked on is carried out. Example: timeoutMs 500 returns false about 500 ms
    // after Terminate if the thread has not ended.
    while (!wait(QDeadlineTimer(1))) {
        if (deadline.hasExpired())
            return false;
        // Run the thread's pending hand-overs (and nothing else) so that it can finish its state.
        if (handOverContext)
            QCoreApplication::sendPostedEvents(handOverContext, QEvent::MetaCall);
    }
    return true;
}

bool USBThread::pause(int ms) {
    std::unique_lock<std::mutex> lock(pauseMutex_);
    pauseCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return terminate_.load(); });
    // False after Terminate, which also ends the pause at once.
    return !terminate_.load();
}

void USBThread::ShowStatus(const QString& text) {
    statusText_ = text;
    status_.SetStatusBarGeneral(statusText_);
}

void USBThread::run() {
    pause(timings_.startPauseMs);
    DeviceState = DeviceStates::LoadLibrary;
    while (!terminate_.load()) {
        if (!pause(timings_.cycleMs))
            break;
        cycle();
    }
    usb_.CloseDevice();
    usb_.Close();
    // A request still running when the loop ends is reported Abandoned so its requester's wait
    // ends.
    if (requestRunning_)
        finishRequest(DeviceOutcome::Abandoned);
}

void USBThread::cancelRequest(DeviceRequest kind) {
    // Only sets a flag; the thread acts on it at the start of its next cycle, between two states.
    cancelled_[static_cast<size_t>(kind)].store(true);
}

void USBThread::serveCancellations() {
    for (int i = 0; i < kDeviceRequestCount; ++i) {
        // exchange clears the flag, so each cancel is served once.
        if (!cancelled_[i].exchange(false))
            continue;
        const auto kind = static_cast<DeviceRequest>(i);
        if (requestRunning_ && active_ == kind) {
            // Between two states of the operation: nothing is half done on the wire.
            if (usb_.deviceOpen())
                usb_.CloseDevice();
            status_.ProgressHide();
            status_.LinkGrey();
            DeviceState = DeviceStates::Idle;
            finishRequest(DeviceOutcome::Abandoned);
        } else if (deferred_[i] || events_.request(kind).Wait(0)) {
            deferred_[i] = false; // signalled but not taken yet
            events_.reportEnd(kind, DeviceOutcome::Abandoned);
        }
    }
}

bool USBThread::findDevice() {
    const bool found = usb_.FindDevice(status_) == LibUSB::kDeviceFound;
    // Records that the current request reached the instrument; idle resets it for each new
    // request.
    if (found)
        instrumentFound_ = true;
    return found;
}

void USBThread::finishRequest(DeviceOutcome outcome) {
    // errorPath, cancellation and the end of run can each reach here, so a request is reported
    // once.
    if (!requestRunning_)
        return;
    requestRunning_ = false;
    if (outcome == DeviceOutcome::Done)
        events_.completion(active_).Set();
    else
        events_.reportEnd(active_, outcome);
}

void USBThread::idle() {
    int chosen = -1;
    for (int i = 0; i < kDeviceRequestCount; ++i) {
        AutoResetEvent& request = events_.request(static_cast<DeviceRequest>(i));
        // A deferred request's signal was already consumed, so it is not waited on again; others
        // are waited on for up to pollMs each. Example: with requests 0 and 3 signalled, both
        // become deferred, chosen ends at 3, and 0 stays deferred for the next idle cycle.
        if (request.Wait(deferred_[i] ? 0 : timings_.pollMs) || deferred_[i]) {
            deferred_[i] = true;
            chosen = i;
        }
    }
    if (chosen < 0)
        return;
    // The last request in the order decides; the others wait for a later idle cycle.
    deferred_[chosen] = false;
    // The per-request state is cleared so errors and the found flag belong to the new request.
    usb_.clearTransferError();
    failureCode_ = 0;
    instrumentFound_ = false;
    active_ = static_cast<DeviceRequest>(chosen);
    requestRunning_ = true;
    DeviceState = kRequestStates[chosen];
}

void USBThread::errorPath() {
    // Saved before DrainDevice, whose reads can time out and replace the recorded error.
    failureCode_ = usb_.lastTransferError(); // before the drain's own time-out
    status_.LinkRed();
    DrainDevice(usb_);
    pause(timings_.errorPauseMs);
    status_.ProgressHide();
    // Idle only now: until the drain is over the thread is busy with this request, and an
    // observer of the state must not take it for one that is still looking for the instrument.
    DeviceState = DeviceStates::Idle;
    finishRequest(DeviceOutcome::Failed);
}

void USBThread::cycle() {
    serveCancellations();
    switch (DeviceState.load()) {
    case DeviceStates::LoadLibrary:
        // Retried every cycle until the library loads with all its entry points.
        if (usb_.Initialize() == LibUSB::kLibraryReady)
            DeviceState = DeviceStates::Idle;
        return;

    case DeviceStates::Idle:
        idle();
        return;

    case DeviceStates::Connect:
        if (!findDevice())
            return; // the not-connected text is on the status line; try again next cycle
        status_.LinkGreen();
        // The pause's result is not checked here; a Terminate during it ends the loop at the next
        // check.
        pause(timings_.settleMs);
        DeviceState = DeviceStates::Identify;
        return;

    case DeviceStates::Identify:
        if (!ReadIdentity(usb_, identity_) || SetDeviceClock(usb_, status_, clock_) != 0) {
            errorPath();
            return;
        }
        ShowStatus(IdentityText(identity_));
        DeviceState = DeviceStates::Header;
        return;

    case DeviceStates::Header: {
        const ArchiveHeaderResult header = ReadArchiveHeader(usb_, status_);
        switch (header.outcome) {
        case ArchiveHeaderResult::Failure:
            errorPath();
            return;
        case ArchiveHeaderResult::Rejected:
            // Rejected ends the request at once but still passes through Finish, which closes the
            // device.
            DeviceState = DeviceStates::Finish;
            finishRequest(DeviceOutcome::Rejected);
            return;
        case ArchiveHeaderResult::Empty:
            DeviceState = DeviceStates::Finish;
            status_.LinkGrey();
            status_.ProgressHide();
            finishRequest(DeviceOutcome::Empty);
            return;
        case ArchiveHeaderResult::Records:
            // The count is narrowed to 16 bits; the records step gets it through a pointer.
            recordCount_ = static_cast<uint16_t>(header.count);
            DeviceState = DeviceStates::Records;
            status_.LinkGreen();
            return;
        }
        return;
    }

    case DeviceStates::Records:
        // The read summary is shown by the command itself when it is done.
        switch (ReadArchiveRecords(usb_, status_, records_, &recordCount_)) {
        case ArchiveRecordsResult::Failure:
            errorPath();
            return;
        case ArchiveRecordsResult::Rejected:
            DeviceState = DeviceStates::Finish;
            finishRequest(DeviceOutcome::Rejected);
            return;
        case ArchiveRecordsResult::Done:
            finishRequest(DeviceOutcome::Done);
            DeviceState = DeviceStates::Finish;
            status_.LinkGrey();
            return;
        }
        return;

    case DeviceStates::Finish:
        // Closes the handle opened by the search, so the next request searches and opens the
        // device again.
        usb_.CloseDevice();
        status_.ProgressHide();
        DeviceState = DeviceStates::Idle;
        return;

    case DeviceStates::EepromDump:
        ShowStatus(Msg(DeviceMsg::ReadingEeprom));
        // Not found leaves the state as it is: the search repeats every cycle with a yellow link
        // until the instrument appears or the request is cancelled.
        if (!findDevice()) {
            status_.LinkYellow();
            return;
        }
        if (SetDeviceClock(usb_, status_, clock_) != 0) {
            errorPath();
            return;
        }
        status_.ProgressStart();
        status_.LinkGreen();
        if (!DumpEeprom(usb_, status_, eepromPath_)) {
            errorPath();
            return;
        }
        finishRequest(DeviceOutcome::Done);
        DeviceState = DeviceStates::Idle;
        status_.LinkGrey();
        status_.ProgressHide();
        return;

    case DeviceStates::Screen:
        if (!findDevice()) {
            status_.LinkYellow();
            return;
        }
        if (SetDeviceClock(usb_, status_, clock_) != 0) {
            errorPath();
            return;
        }
        status_.LinkGreen();
        if (!ReadScreen(usb_, screen_->image, screen_->length)) {
            errorPath();
            return;
        }
        finishRequest(DeviceOutcome::Done);
        DeviceState = DeviceStates::Idle;
        status_.LinkGrey();
        return;

    case DeviceStates::ReadMaterials:
        if (!findDevice()) {
            ShowStatus(Msg(DeviceMsg::CheckConnection));
            status_.LinkYellow();
            return;
        }
        if (SetDeviceClock(usb_, status_, clock_) != 0) {
            errorPath();
            return;
        }
        status_.LinkGreen();
        if (!ReadMaterialParam(usb_, status_, materialParam_)) {
            errorPath();
            return;
        }
        finishRequest(DeviceOutcome::Done);
        DeviceState = DeviceStates::Idle;
        status_.LinkGrey();
        return;

    case DeviceStates::WriteMaterials:
        if (!findDevice()) {
            ShowStatus(Msg(DeviceMsg::CheckConnection));
            status_.LinkYellow();
            return;
        }
        status_.LinkGreen(); // the clock is not set before a write
        if (!WriteMaterialParam(usb_, status_, materialParam_)) {
            errorPath();
            return;
        }
        finishRequest(DeviceOutcome::Done);
        DeviceState = DeviceStates::Idle;
        status_.LinkGrey();
        return;

    default:
        // A state with no case is handled as a failed operation.
        errorPath();
        return;
    }
}

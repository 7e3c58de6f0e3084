/*
 * Passes requests from the main thread to the exchange thread and their results back, through
 * events that release one waiter and clear when taken. For each request kind, DeviceEvents holds a
 * request event, a completion event, an end event named after the request plus "End", and an
 * atomic outcome. CreateMyEvents opens all of them, and CloseMyEvents closes them, which wakes
 * every waiter with false. RunDeviceRequest clears leftover ends and completions, sets the
 * request, then runs the Qt event loop until one of four things happens: a completion, a reported
 * end, a closed request, or a false keepWaiting.
 */
#include "device/DeviceEvents.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A closed event ignores Set, so no signal can build up while it is closed.
        if (!open_)
            return;
        signalled_ = true;
    }
    cv_.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A poll looks without sleeping (a timed wait of 0 would still sleep for the timer slack).
    const bool got = timeoutMs <= 0 ? (signalled_ || !open_)
                                    : cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                                   [this] { return signalled_ || !open_; });
    // A close wins over a pending signal, so a woken waiter sees false rather than taking the
    // signal.
    if (!got || !open_)
        return false;
    // Taking the signal clears it, so one Set releases exactly one Wait.
    signalled_ = false;
    return true;
}

void AutoResetEvent::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
        signalled_ = false;
    }
    cv_.notify_all();
}

void AutoResetEvent::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    signalled_ = false;
}

bool AutoResetEvent::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

DeviceEvents::DeviceEvents()
    : requests_{&DataRdEvent, &EEPROMRdEvent, &ScreenRdEvent, &MaterialsParamRdEvent, &MaterialsParamWrEvent},
      completions_{&DataReadedEvent, &EEPROMReadedEvent, &ScrReadedEvent, &MaterialsParamReadedEvent,
                   &MaterialsParamWritedEvent} {
    for (int i = 0; i < kDeviceRequestCount; ++i) {
        ends_[i] = std::make_unique<AutoResetEvent>(requests_[i]->name() + QStringLiteral("End"));
        // An end that is taken before any report reads Failed.
        outcomes_[i].store(DeviceOutcome::Failed);
    }
}

void DeviceEvents::CreateMyEvents() {
    for (int i = 0; i < kDeviceRequestCount; ++i) {
        requests_[i]->Open();
        completions_[i]->Open();
        ends_[i]->Open();
    }
}

void DeviceEvents::CloseMyEvents() {
    for (int i = 0; i < kDeviceRequestCount; ++i) {
        requests_[i]->Close();
        completions_[i]->Close();
        ends_[i]->Close();
    }
}

AutoResetEvent& DeviceEvents::request(DeviceRequest kind) {
    return *requests_[static_cast<int>(kind)];
}
AutoResetEvent& DeviceEvents::completion(DeviceRequest kind) {
    return *completions_[static_cast<int>(kind)];
}

void DeviceEvents::reportEnd(DeviceRequest kind, DeviceOutcome outcome) {
    const int i = static_cast<int>(kind);
    // The outcome is stored before Set, so a takeEnd that succeeds loads this report's value and
    // not an older one.
    outcomes_[i].store(outcome);
    ends_[i]->Set();
}

bool DeviceEvents::takeEnd(DeviceRequest kind, DeviceOutcome& outcome) {
    const int i = static_cast<int>(kind);
    if (!ends_[i]->Wait(0))
        return false;
    outcome = outcomes_[i].load();
    return true;
}

DeviceOutcome RunDeviceRequest(DeviceEvents& events, DeviceRequest kind,
                               const std::function<bool()>& keepWaiting) {
    // Without this drain, an earlier abandoned request whose end was later reported as Failed
    // would end this request at once.
    DeviceOutcome ended;
    // Reports of an earlier request whose wait was abandoned must not end this one.
    while (events.takeEnd(kind, ended) || events.completion(kind).Wait(0)) {
    }
    events.request(kind).Set();
    // The slices: a timer wakes the event loop every millisecond to look at the events, while
    // a hand-over posted by the thread wakes it at once (the thread waits for each one).
    QTimer slice;
    slice.setTimerType(Qt::PreciseTimer);
    slice.start(1);
    for (;;) {
        if (events.completion(kind).Wait(0))
            return DeviceOutcome::Done;
        if (events.takeEnd(kind, ended))
            return ended;
        // The request event is closed only by CloseMyEvents, so shutdown or a false keepWaiting
        // gives Abandoned.
        if (!events.request(kind).isOpen() || (keepWaiting && !keepWaiting()))
            return DeviceOutcome::Abandoned;
        // This sleeps until the 1 ms timer fires or something posts an event, then the loop polls
        // the events again.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

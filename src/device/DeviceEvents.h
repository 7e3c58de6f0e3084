#pragma once
// The named auto-reset events between the requesting windows and the exchange thread, and the
// requester's side of a request: signal it, then keep the event loop running until the thread
// reports the end of the operation.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// An auto-reset event: Set lets exactly one Wait through (or the next one); a closed event is
// never signalled.
class AutoResetEvent {
public:
    explicit AutoResetEvent(QString name) : name_(std::move(name)) {}
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    const QString& name() const { return name_; }
    void Set();
    // True when the event was signalled within `timeoutMs` (0 polls); the signal is consumed.
    bool Wait(int timeoutMs);
    void Close();
    void Open();
    bool isOpen() const;

private:
    QString name_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
    bool open_ = false;
};

// The five kinds of request, in the order the idle thread looks at them.
enum class DeviceRequest { DataRead = 0, EepromRead, ScreenRead, MaterialsRead, MaterialsWrite };
inline constexpr int kDeviceRequestCount = 5;

// How an operation ended. Done is the only outcome announced by the completion event; the others
// end the requester's wait through the request's end event. Abandoned: the wait was given up (the
// program closing) or the request cancelled (USBThread::cancelRequest) before it read anything.
enum class DeviceOutcome { Done, Failed, Rejected, Empty, Abandoned };

class DeviceEvents {
public:
    DeviceEvents();

    // Requests (main thread to exchange thread).
    AutoResetEvent DataRdEvent{QStringLiteral("DataRdEvent")};
    AutoResetEvent EEPROMRdEvent{QStringLiteral("EEPROMRdEvent")};
    AutoResetEvent ScreenRdEvent{QStringLiteral("ScreenRdEvent")};
    AutoResetEvent MaterialsParamRdEvent{QStringLiteral("MaterialsParamRdEvent")};
    AutoResetEvent MaterialsParamWrEvent{QStringLiteral("MaterialsParamWrEvent")};
    // Completions (exchange thread to main thread), signalled when an operation succeeds.
    AutoResetEvent DataReadedEvent{QStringLiteral("DataReadedEvent")};
    AutoResetEvent EEPROMReadedEvent{QStringLiteral("EEPROMReadedEvent")};
    AutoResetEvent ScrReadedEvent{QStringLiteral("ScrReadedEvent")};
    AutoResetEvent MaterialsParamReadedEvent{QStringLiteral("MaterialsParamReadedEvent")};
    AutoResetEvent MaterialsParamWritedEvent{QStringLiteral("MaterialsParamWritedEvent")};

    // Opens all events (none signalled) / closes them; a closed event is never signalled.
    void CreateMyEvents();
    void CloseMyEvents();

    AutoResetEvent& request(DeviceRequest kind);
    AutoResetEvent& completion(DeviceRequest kind);

    // The thread's report of an operation that ended without success; the requester reads the
    // outcome after its wait ends.
    void reportEnd(DeviceRequest kind, DeviceOutcome outcome);
    bool takeEnd(DeviceRequest kind, DeviceOutcome& outcome);

private:
    AutoResetEvent* requests_[kDeviceRequestCount];
    AutoResetEvent* completions_[kDeviceRequestCount];
    std::unique_ptr<AutoResetEvent> ends_[kDeviceRequestCount];
    std::atomic<DeviceOutcome> outcomes_[kDeviceRequestCount];
};

// The request pattern: signals the request event and waits in 1 ms slices for the completion (or
// the end without success), processing pending events between slices so that the thread's
// hand-overs and repaints run; a hand-over is served as soon as it is posted. Main thread (the
// thread must have an event loop). `keepWaiting` (optional) is asked every slice; false abandons the
// wait (for example when the program closes).
DeviceOutcome RunDeviceRequest(DeviceEvents& events, DeviceRequest kind,
                               const std::function<bool()>& keepWaiting = {});

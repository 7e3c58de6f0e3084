#pragma once
// The exchange thread: the only user of the USB transport. After a pause it loads the USB library,
// then idles polling the five request events; a request walks through the states of its
// operation, runs the instrument commands, hands every visible effect to the main thread through
// the given sink and ends with an outcome: the completion event on success, the request's end
// report otherwise (so the requester's wait always ends).
#include "device/DeviceCommands.h"
#include "device/DeviceEvents.h"
#include "device/LibUSB.h"

#include <QDeadlineTimer>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

class Clock;
class StatusSink;
class UsbLog;

namespace DeviceStates {
inline constexpr uint8_t Connect = 0;  // archive read: find the instrument
inline constexpr uint8_t Identify = 1; // identity and clock
inline constexpr uint8_t Header = 2;   // archive header
inline constexpr uint8_t Records = 3;  // archive records
inline constexpr uint8_t EepromDump = 4;
inline constexpr uint8_t Screen = 5;
inline constexpr uint8_t ReadMaterials = 6;
inline constexpr uint8_t WriteMaterials = 7;
inline constexpr uint8_t Finish = 11; // close the device, hide the progress bar
inline constexpr uint8_t Idle = 12;
inline constexpr uint8_t LoadLibrary = 255;
} // namespace DeviceStates

// The requester's report of a request that ended on the error path: "Exchange with the device
// failed", followed by ": " and the library's text when a transfer failed (`failureCode` < 0).
inline constexpr MsgPair MsgExchangeFailed{"Ошибка обмена с прибором", "Exchange with the device failed"};
QString ExchangeFailedText(int failureCode);
// A window's request refused because another exchange with the instrument is running.
inline constexpr MsgPair MsgDeviceBusy{
    "Идёт другой обмен с прибором; повторите, когда он закончится",
    "Another exchange with the instrument is running; try again when it ends"};

struct USBThreadTimings {
    int startPauseMs = 1000;
    int cycleMs = 50;
    int pollMs = 5;     // per request event in idle
    int settleMs = 300; // after the instrument is found for an archive read
    int errorPauseMs = 100;
};

// The screen window's buffer and the length the instrument announced.
struct ScreenBuffer {
    std::array<uint8_t, kScreenBufferSize> image{};
    int32_t length = 0;
};

// A joined OS thread rather than a QThread: QThread's threads are detached, so a finished one may
// still be releasing its thread data when the process ends; joining leaves nothing behind.
class USBThread final {
public:
    // `status` must deliver its calls in the main thread (a HandOverStatusSink); `records` is the
    // archive merge; `log` may be null. Everything must outlive the thread.
    USBThread(DeviceEvents& events, StatusSink& status, DeviceRecordSink& records, const Clock& clock,
              UsbLog* log, USBThreadTimings timings = {});
    ~USBThread();
    USBThread(const USBThread&) = delete;
    USBThread& operator=(const USBThread&) = delete;

    // The thread's own state: 0 before it runs, 255 while the library is loaded, 12 idle; the
    // other values are the steps of the operations (DeviceStates). Written by the thread, read by
    // anyone.
    std::atomic<uint8_t> DeviceState{0};

    // Starts the thread (once).
    void start();
    // True once the thread has ended (it is then joined), false when the deadline passed first.
    // A thread never started counts as ended. Owner's thread only.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Shared buffers, touched by the requester only while no request of theirs is running.
    void setMaterialParamBlock(std::span<uint8_t, kMaterialParamSize> block) { materialParam_ = block; }
    void setScreenBuffer(ScreenBuffer* buffer) { screen_ = buffer ? buffer : &ownScreen_; }
    void setEepromDumpPath(const QString& path) { eepromPath_ = path; }

    // Asks the thread to end after the work of its current state; it then closes the device and
    // the library.
    void Terminate();
    // Terminate, then wait up to `timeoutMs` for the end while running the thread's pending
    // hand-overs to `handOverContext` (the main-thread object of its HandOverStatusSink). False
    // when the thread is still running.
    bool stopAndWait(int timeoutMs, QObject* handOverContext);

    // Gives up the request of this kind on behalf of its requester: one still waiting to be taken
    // (or for the library) is dropped, a running one is ended at its next state, before any
    // further exchange, with the device closed. Either ends the requester's wait as Abandoned;
    // a request that has already ended is not touched. Any thread.
    void cancelRequest(DeviceRequest kind);
    // True once the instrument was found for the latest request taken: from then on the request
    // is an exchange and ends with its own outcome, not as "not found". Any thread.
    bool instrumentFound() const { return instrumentFound_.load(); }

    const QByteArray& identity() const { return identity_; }
    // Why the latest request ended on the error path: the library's result of the transfer that
    // failed (negative), or 0 when the failure was not a transfer error (a refused clock, a
    // negative announced length). Read it after the request's wait has ended.
    int failureCode() const { return failureCode_.load(); }

private:
    void run();
    void cycle();
    void serveCancellations();
    bool findDevice();
    void idle();
    void errorPath();
    void finishRequest(DeviceOutcome outcome);
    void ShowStatus(const QString& text);
    bool pause(int ms); // false when asked to terminate

    DeviceEvents& events_;
    StatusSink& status_;
    DeviceRecordSink& records_;
    const Clock& clock_;
    USBThreadTimings timings_;
    LibUSB usb_;

    std::atomic<bool> terminate_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseCv_;

    DeviceRequest active_ = DeviceRequest::DataRead;
    bool requestRunning_ = false;
    std::array<bool, kDeviceRequestCount> deferred_{}; // requests seen while another was chosen

    std::atomic<int> failureCode_{0};
    std::atomic<bool> instrumentFound_{false};
    std::array<std::atomic<bool>, kDeviceRequestCount> cancelled_{};
    QString statusText_;
    uint16_t recordCount_ = 0;
    QByteArray identity_;
    std::array<uint8_t, kMaterialParamSize> ownMaterialParam_{};
    std::span<uint8_t, kMaterialParamSize> materialParam_{ownMaterialParam_};
    ScreenBuffer ownScreen_;
    ScreenBuffer* screen_ = &ownScreen_;
    QString eepromPath_;

    std::thread thread_;
    std::mutex endMutex_;
    std::condition_variable endCv_;
    bool ended_ = false;
};

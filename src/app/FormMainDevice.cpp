// The main window's side of the device exchange: the USB log switch, the named events, the
// exchange thread with its hand-overs, the read of the instrument's archive and the EEPROM dump.
#include "app/FormMain.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/UserFolders.h"
#include "device/DeviceEvents.h"
#include "device/HandOverStatusSink.h"
#include "device/USBThread.h"
#include "device/UsbLog.h"
#include "lang/LangFiles.h"
#include "project/ArchiveDeviceSink.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFile.h"
#include "project/ProjectMessages.h"
#include "project/ResultArchive.h"
#include "settings/SettingsIni.h"
#include "table/GridText.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QTableView>
#include <cstdlib>

namespace {
const MsgPair MsgReadFromDevice{"Чтение из прибора", "Read from device"};
const MsgPair MsgDeviceCancel{"Отмена", "Cancel"};
const MsgPair MsgEEPROMbinFilter{"Двоичные файлы (*.bin)", "Binary files (*.bin)"};
const char* const kEEPROMFileName = "EEPROM_TalvoSB7.bin";

// How long the window's end waits for a thread that is still finishing its state after the close
// sequence gave up on it; after that the process ends, which ends the thread too.
constexpr int kFinalThreadWaitMs = 10000;
} // namespace

QStringList GetEEPROMbinFilter() {
    return {Msg(MsgEEPROMbinFilter), Msg(MsgAllFilesFilter)};
}

// Everything the window shares with the exchange thread. The hand-overs run in the window's
// thread; the red pause is the status bar's own.
struct TForm1::DeviceLink {
    explicit DeviceLink(TForm1& form)
        : handOver(form.statusSink(), &form, 0), records(form.openProject_, handOver) {}
    ~DeviceLink() {
        if (!thread)
            return;
        thread->Terminate();
        events.CloseMyEvents();
        handOver.abandon(); // nobody serves hand-overs any more
        if (!thread->wait(QDeadlineTimer(kFinalThreadWaitMs)))
            std::_Exit(0); // a thread stuck in its transfers: the end of the process ends it
    }

    USBThreadTimings timings;
    std::unique_ptr<UsbLog> log;
    DeviceEvents events;
    HandOverStatusSink handOver;
    ArchiveDeviceSink records;
    std::unique_ptr<USBThread> thread;
    bool requestRunning = false;
    // The request the window waits for, and whether the user gave it up.
    bool waiting = false;
    DeviceRequest waitingFor = DeviceRequest::DataRead;
    bool cancelled = false;
};

void TForm1::DeviceLinkDeleter::operator()(DeviceLink* link) const {
    delete link;
}

TForm1::DeviceLink& TForm1::device() {
    if (!device_)
        device_.reset(new DeviceLink(*this));
    return *device_;
}

void TForm1::setDeviceTimings(const USBThreadTimings& timings) {
    device().timings = timings;
}

USBThread* TForm1::deviceThread() const {
    return device_ ? device_->thread.get() : nullptr;
}

uint8_t TForm1::deviceState() const {
    return device_ && device_->thread ? device_->thread->DeviceState.load() : 0;
}

bool TForm1::deviceRequestRunning() const {
    return device_ && device_->requestRunning;
}

// ----------------------------------------------------------------------------------------------
// USB log, events and thread

void TForm1::LogBegin() {
    DeviceLink& link = device();
    if (!link.log)
        link.log = std::make_unique<UsbLog>(UsbLogFilePath(), clock_);
    if (SettingsIni)
        link.log->LogBegin(*SettingsIni);
    else
        link.log->LogBegin(false);
}

void TForm1::CreateMyEvents() {
    device().events.CreateMyEvents();
}

void TForm1::CloseMyEvents() {
    device().events.CloseMyEvents();
}

void TForm1::StartDeviceThread() {
    DeviceLink& link = device();
    if (link.thread)
        return;
    link.thread = std::make_unique<USBThread>(link.events, link.handOver, link.records, clock_,
                                              link.log.get(), link.timings);
    link.thread->start();
}

void TForm1::TerminateDeviceThread() {
    if (USBThread* thread = deviceThread())
        thread->Terminate();
}

// Runs the thread's pending hand-overs while waiting, so that it can finish its state.
TForm1::ThreadEnd TForm1::WaitForDeviceThread(int timeoutMs) {
    USBThread* thread = deviceThread();
    if (!thread)
        return ThreadEnd::Ended;
    return thread->stopAndWait(timeoutMs, this) ? ThreadEnd::Ended : ThreadEnd::TimedOut;
}

// The wait for the thread cannot fail here; should it ever, the thread is let go: its hand-overs
// are dropped and it ends after its current state (or with the process).
void TForm1::KillDeviceThread() {
    if (!device_)
        return;
    device_->handOver.abandon();
    if (device_->thread)
        device_->thread->Terminate();
}

// ----------------------------------------------------------------------------------------------
// Requests

// Signals the request and waits with the window alive until the thread reports its end, in every
// outcome; Abandoned when the window closed meanwhile.
static DeviceOutcome waitForDevice(DeviceEvents& events, DeviceRequest kind, const bool& closing) {
    return RunDeviceRequest(events, kind, [&closing] { return !closing; });
}

void TForm1::buildDeviceCancel() {
    ActionDeviceCancel = new QAction(this);
    ActionDeviceCancel->setObjectName(QStringLiteral("ActionDeviceCancel"));
    ActionDeviceCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionDeviceCancel->setEnabled(false); // a short-cut of a disabled action does nothing
    addAction(ActionDeviceCancel);
    retranslateDeviceCancel();
    connect(ActionDeviceCancel, &QAction::triggered, this, [this] { ActionDeviceCancelExecute(); });
}

void TForm1::retranslateDeviceCancel() {
    ActionDeviceCancel->setText(Msg(MsgDeviceCancel));
}

DeviceOutcome TForm1::waitForDeviceRequest(DeviceRequest kind) {
    DeviceLink& link = device();
    link.waiting = true;
    link.waitingFor = kind;
    link.cancelled = false;
    ActionDeviceCancel->setEnabled(true);
    const DeviceOutcome outcome = waitForDevice(link.events, kind, closing_);
    ActionDeviceCancel->setEnabled(false);
    link.waiting = false;
    return outcome;
}

bool TForm1::waitingForDevice() const {
    return device_ && device_->waiting;
}

void TForm1::releaseHandOverForClose() {
    if (device_ && device_->handOver.serving())
        device_->handOver.abandon();
}

bool TForm1::deviceWaitCancelled() const {
    return device_ && device_->cancelled;
}

// The thread drops the request, or ends it before its next step of exchange; the wait ends when
// it has done so, so that nothing of the request arrives later.
void TForm1::ActionDeviceCancelExecute() {
    if (!device_ || !device_->waiting || device_->cancelled || !device_->thread)
        return;
    device_->cancelled = true;
    device_->thread->cancelRequest(device_->waitingFor);
}

void TForm1::ActionGaugeReadExecute() {
    if (closing_ || !deviceThread())
        return;
    // The guard is held from before the project for the read is made to after its Save As: no
    // other command (a second read among them) starts inside it.
    const Command command(*this);
    if (!command)
        return;
    DeviceLink& link = device();

    // 1. No project open: a project NewProject<n> that lives only in the workspace.
    bool created = false;
    if (openProject_.ProjectFilePath.isEmpty()) {
        if (!project_.CreateProjectForRead())
            return; // no workspace: the reason was shown, and there is nowhere to read into
        created = true;
    }

    // 2.-4. The read itself, with the grid hidden.
    SetStatusBarGeneral(Msg(MsgReadFromDevice));
    FlushPendingComments();
    const int resultsBefore = GridHasResults(grid_) ? grid_.RowCount() - 1 : 0;
    pushUndoStep(UndoOperation::Read);
    openProject_.ResetMergeCounters(); // the thread owns the counters from here until the wait ends
    DeviceOutcome outcome;
    {
        link.requestRunning = true;
        StringGridOSView->hide();
        outcome = waitForDeviceRequest(DeviceRequest::DataRead);
        // 5. The grid comes back in every outcome.
        StringGridOSView->show();
        link.requestRunning = false;
    }
    layoutSplitter();
    FormResize();
    if (outcome == DeviceOutcome::Abandoned) {
        // Given up by the user: nothing was read, the project stays as it was and is not named.
        if (deviceWaitCancelled() && !closing_)
            PrintErrorToStatusBar(LibUSB::notConnectedText());
        return; // otherwise the program is closing
    }
    showCommentOfCurrentRow(); // the first result of an empty grid may have arrived
    // The results of the read come after the others: the first of them at the top of the view.
    if (GridHasResults(grid_) && grid_.RowCount() - 1 > resultsBefore)
        StringGridOSView->scrollTo(StringGridOSView->model()->index(resultsBefore, 0),
                                   QAbstractItemView::PositionAtTop);

    switch (outcome) {
    case DeviceOutcome::Done:
        prompter_.showReadSummary(int(openProject_.ReadCount), int(openProject_.AddedCount),
                                  int(openProject_.MatchCount));
        break;
    case DeviceOutcome::Empty:
        // The instrument holds no results: a read of nothing.
        SetStatusBarGeneral(ReadSummaryText(0, 0));
        prompter_.showReadSummary(0, 0, 0);
        break;
    case DeviceOutcome::Failed: {
        // The records merged before the failure stay in the project.
        const QString storeError = openProject_.MergeStoreError();
        QString text = ExchangeFailedText(storeError.isEmpty() ? link.thread->failureCode() : 0);
        if (openProject_.ReadCount > 0)
            text += QStringLiteral(" (") + QString::number(openProject_.ReadCount) + Msg(DeviceMsg::Added) +
                    QString::number(openProject_.AddedCount) + QLatin1Char(')');
        SetStatusBarGeneral(text);
        if (!storeError.isEmpty())
            project_boxes::error(prompter_, Msg(MsgStoreFailed) + storeError);
        break;
    }
    default: // Rejected: the instrument's reply was refused with its own messages
        break;
    }

    // 6. A project made for this read gets its name from the user, once it holds something.
    const bool completed = outcome == DeviceOutcome::Done || outcome == DeviceOutcome::Empty;
    if (created && (completed || openProject_.AddedCount > 0))
        project_.ActionSaveAsExecute(); // within this command's guard
}

DeviceOutcome TForm1::RunWindowDeviceRequest(DeviceRequest kind) {
    if (closing_ || !deviceThread())
        return DeviceOutcome::Abandoned;
    const Command command(*this);
    if (!command)
        return DeviceOutcome::Abandoned;
    return runWindowRequest(kind);
}

DeviceOutcome TForm1::runWindowRequest(DeviceRequest kind) {
    DeviceLink& link = device();
    link.requestRunning = true;
    const DeviceOutcome outcome = waitForDeviceRequest(kind); // Cancel and Esc end it too
    link.requestRunning = false;
    return outcome;
}

void TForm1::ActionEEPROMReadExecute() {
    if (closing_ || !deviceThread())
        return;
    const Command command(*this);
    if (!command)
        return;
    DeviceLink& link = device();
    FileDialogRequest request;
    request.directory = userDataFolder();
    request.fileName = QLatin1String(kEEPROMFileName);
    request.filters = GetEEPROMbinFilter();
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;

    link.thread->setEepromDumpPath(path);
    const DeviceOutcome outcome = runWindowRequest(DeviceRequest::EepromRead);
    if (outcome == DeviceOutcome::Abandoned && deviceWaitCancelled() && !closing_)
        PrintErrorToStatusBar(LibUSB::notConnectedText());
    else if (outcome == DeviceOutcome::Done)
        SetStatusBarGeneral(GetLangMessage(QStringLiteral("EEPROMReaded")) + QStringLiteral(" (\"") + path +
                            QStringLiteral("\")"));
    else if (outcome == DeviceOutcome::Failed)
        SetStatusBarGeneral(ExchangeFailedText(link.thread->failureCode()));
}

// The screen window's read. Refused (Abandoned) while another request waits; the thread's buffer
// is the window's only until the wait has ended (a wait abandoned at the program's end leaves it
// with the thread, which ends before the window goes).
DeviceOutcome TForm1::RunScreenRead(ScreenBuffer& buffer) {
    if (closing_ || !deviceThread())
        return DeviceOutcome::Abandoned;
    if (deviceRequestRunning()) {
        SetStatusBarGeneral(Msg(MsgDeviceBusy)); // nothing was asked of the instrument
        return DeviceOutcome::Abandoned;
    }
    const Command command(*this);
    if (!command)
        return DeviceOutcome::Abandoned;
    DeviceLink& link = device();
    link.thread->setScreenBuffer(&buffer);
    const DeviceOutcome outcome = runWindowRequest(DeviceRequest::ScreenRead);
    if (outcome == DeviceOutcome::Abandoned && closing_)
        return outcome;
    link.thread->setScreenBuffer(nullptr); // a cancelled request has been dropped by now
    if (outcome == DeviceOutcome::Failed)
        SetStatusBarGeneral(ExchangeFailedText(link.thread->failureCode()));
    else if (outcome == DeviceOutcome::Abandoned && deviceWaitCancelled())
        PrintErrorToStatusBar(LibUSB::notConnectedText());
    return outcome;
}

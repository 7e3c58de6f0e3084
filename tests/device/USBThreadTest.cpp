// The exchange thread against the simulated instrument, with the requester's wait and the
// hand-overs running in this (main) thread.
#include "DeviceTestSupport.h"

#include "device/HandOverStatusSink.h"
#include "device/USBThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr USBThreadTimings kFast{0, 1, 1, 0, 0};

// Each pass processes this thread's events for up to 1 ms, so calls handed over by the exchange
// thread run while the test waits. It returns false once timeoutMs has passed.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Members are built in declaration order: sim and context exist before handOver uses them, and the
// thread is created in the body once all of them are ready.
class ThreadRig {
public:
    explicit ThreadRig(const QString& scenario) : sim(scenario) {
        events.CreateMyEvents();
        thread = std::make_unique<USBThread>(events, handOver, records, sim.clock, sim.log.get(), kFast);
        thread->start();
        // The rig is usable only once the thread reports Idle.
        EXPECT_TRUE(waitFor([this] { return thread->DeviceState == DeviceStates::Idle; }));
    }
    // The events are closed before stopping, and the stop must finish within 10 s.
    ~ThreadRig() {
        events.CloseMyEvents();
        EXPECT_TRUE(thread->stopAndWait(10000, &context));
    }

    DeviceOutcome request(DeviceRequest kind) {
        QDeadlineTimer deadline(20000);
        // The requester keeps waiting only while its 20-second deadline has not passed.
        return RunDeviceRequest(events, kind, [&] { return !deadline.hasExpired(); });
    }
    // Only the link-colour calls among all status calls.
    QStringList linkCalls() const { return sim.status.calls.filter(QStringLiteral("link ")); }

    SimulatedInstrument sim;
    QObject context;
    HandOverStatusSink handOver{sim.status, &context, 0};
    DeviceEvents events;
    CountingRecordSink records;
    std::unique_ptr<USBThread> thread;
};

TEST(USBThread, ArchiveReadOfThreeRecordsTwice) {
    ThreadRig rig(QStringLiteral("[device]\nidentity = Talvo-SB.7 No 7\n[archive]\ngenerate = 3\n"));
    EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Done);
    // The request can end before the thread is back to Idle, so the checks on the final status and
    // log wait for that first.
    ASSERT_TRUE(waitFor([&] { return rig.thread->DeviceState == DeviceStates::Idle; }));
    // There is one progress position for each of the three records.
    EXPECT_EQ(rig.sim.status.progressPositions(), QList<int>({5, 36, 68}));
    EXPECT_EQ(rig.sim.status.generalMessages(),
              QStringList({QStringLiteral("The device clock is set"), QStringLiteral("Talvo-SB.7 No 7"),
                           QStringLiteral("Data from the device read (3, added 3)")}));
    EXPECT_EQ(rig.sim.status.calls.filter(QStringLiteral("progress")).last(),
              QStringLiteral("progress hide"));
    EXPECT_EQ(rig.linkCalls().last(), QStringLiteral("link grey"));
    EXPECT_EQ(rig.sim.logLines().last(), QStringLiteral("--------------")); // device closed

    // Clearing the calls makes the second read's messages stand alone.
    rig.sim.status.calls.clear();
    // The same three records are offered again; byte-wise equal records only match, so nothing is
    // added and the archive keeps three.
    EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Done);
    EXPECT_EQ(rig.sim.status.generalMessages().last(),
              QStringLiteral("Data from the device read (3, added 0)"));
    EXPECT_EQ(rig.records.archive.size(), 3u);
}

TEST(USBThread, AReadWaitsForTheInstrumentToBePluggedIn) {
    ThreadRig rig(QStringLiteral("[device]\nappear_after = 3\n[archive]\ngenerate = 1\n"));
    EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Done);
    // The one request outlasts the three failed searches, each reported on the status line, and
    // still reads the record.
    EXPECT_EQ(rig.sim.status.calls.filter(LibUSB::notConnectedText()).size(), 3);
    EXPECT_EQ(rig.records.added, 1u);
}

// The requester gives up a read while the instrument is missing: the wait ends, the thread stops
// searching and reads nothing later; the next request works.
TEST(USBThread, ACancelledRequestEndsAndNothingOfItHappensLater) {
    ThreadRig rig(QStringLiteral("[device]\nappear_after = 6\n[archive]\ngenerate = 2\n"));
    const QString notConnected = QStringLiteral("error: ") + LibUSB::notConnectedText();
    QDeadlineTimer deadline(20000);
    bool cancelled = false;
    // The cancel is issued once, after the second not-connected report; the flag keeps later polls
    // of the callback from repeating it.
    const DeviceOutcome outcome = RunDeviceRequest(rig.events, DeviceRequest::DataRead, [&] {
        if (!cancelled && rig.sim.status.calls.count(notConnected) >= 2) {
            rig.thread->cancelRequest(DeviceRequest::DataRead);
            cancelled = true;
        }
        return !deadline.hasExpired();
    });
    EXPECT_EQ(outcome, DeviceOutcome::Abandoned);
    EXPECT_FALSE(rig.thread->instrumentFound());
    ASSERT_TRUE(waitFor([&] { return rig.thread->DeviceState == DeviceStates::Idle; }));
    // Events are then processed and time is allowed to pass. An unchanged count shows that the
    // thread no longer searches on its own.
    const qsizetype searches = rig.sim.status.calls.count(notConnected);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.sim.status.calls.count(notConnected), searches); // no longer searching
    EXPECT_EQ(rig.records.offered, 0);
    // No read was served and the request event is not left set for a later cycle.
    EXPECT_FALSE(rig.events.DataRdEvent.Wait(0));

    // A cancel that comes when nothing waits changes nothing for the next request.
    rig.thread->cancelRequest(DeviceRequest::EepromRead);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The second request searches anew; the simulator's device eventually appears and both
    // generated records are added.
    EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Done);
    EXPECT_TRUE(rig.thread->instrumentFound());
    EXPECT_EQ(rig.records.added, 2u);
}

TEST(USBThread, RefusedOrEmptyArchiveEndsTheWaitWithoutCompletion) {
    {
        // A protocol version of 2 makes the thread refuse the archive.
        ThreadRig rig(QStringLiteral("[archive]\ngenerate = 2\nversion = 2\n"));
        EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Rejected);
        EXPECT_TRUE(
            rig.sim.status.generalMessages().contains(QStringLiteral("Wrong version of the protocol")));
        ASSERT_TRUE(waitFor([&] { return rig.thread->DeviceState == DeviceStates::Idle; }));
        // The refusal comes before the archive frame is written, and it is not shown as a link
        // fault.
        EXPECT_FALSE(rig.sim.logLines().join(QLatin1Char('\n')).contains(QLatin1String("(03 FC)")));
        EXPECT_FALSE(rig.linkCalls().contains(QStringLiteral("link red")));
        EXPECT_FALSE(rig.events.DataReadedEvent.Wait(0));
    }
    {
        // An archive section that generates nothing ends the request as Empty, with the link shown
        // grey.
        ThreadRig rig(QStringLiteral("[archive]\n"));
        EXPECT_EQ(rig.request(DeviceRequest::DataRead), DeviceOutcome::Empty);
        EXPECT_EQ(rig.linkCalls().last(), QStringLiteral("link grey"));
    }
}

TEST(USBThread, AfterAnErrorTheNextRequestReusesTheOpenDevice) {
    // After the first failure, the scenario's fault does not occur again.
    ThreadRig rig(QStringLiteral("[device]\nfaults_once = yes\n[fault]\ntimeout = 8:3\n"));
    EXPECT_EQ(rig.request(DeviceRequest::ScreenRead), DeviceOutcome::Failed);
    EXPECT_EQ(rig.linkCalls().last(), QStringLiteral("link red"));
    EXPECT_EQ(rig.sim.status.calls.last(), QStringLiteral("progress hide"));
    EXPECT_EQ(rig.request(DeviceRequest::ScreenRead), DeviceOutcome::Done);
    // A single "Device found!" means the second request used the handle still open after the
    // error.
    EXPECT_EQ(rig.sim.logLines().filter(QStringLiteral("Device found!")).size(), 1);
    // The last colour follows the completion.
    ASSERT_TRUE(waitFor([&] { return rig.linkCalls().size() == 6; }));
    EXPECT_EQ(rig.linkCalls(), QStringList({QStringLiteral("link green"), QStringLiteral("link red"),
                                            QStringLiteral("link green"), QStringLiteral("link grey"),
                                            QStringLiteral("link green"), QStringLiteral("link grey")}));
}

TEST(USBThread, RequestsOfOneIdleCycleAreServedLastFirstAndNoneIsLost) {
    ThreadRig rig{QString()};
    // Signalled together: whichever idle cycle sees the screen request also sees the later one.
    rig.events.ScreenRdEvent.Set();
    rig.events.MaterialsParamRdEvent.Set();
    EXPECT_TRUE(waitFor([&] { return rig.events.MaterialsParamReadedEvent.Wait(0); }));
    EXPECT_TRUE(waitFor([&] { return rig.events.ScrReadedEvent.Wait(0); }));
    const QString log = rig.sim.logLines().join(QLatin1Char('\n'));
    EXPECT_LT(log.indexOf(QLatin1String("(06 F9)")), log.indexOf(QLatin1String("(05 FA)")));
}

TEST(USBThread, EepromDumpAndMaterialWriteAndRead) {
    // Four blocks of 100 bytes make a 400-byte dump.
    ThreadRig rig(QStringLiteral("[eeprom]\nblock_size = 100\nblock_count = 4\n"));
    const QString path = rig.sim.file(QStringLiteral("EEPROM_TalvoSB7.bin"));
    rig.thread->setEepromDumpPath(path);
    EXPECT_EQ(rig.request(DeviceRequest::EepromRead), DeviceOutcome::Done);
    EXPECT_EQ(readFileBytes(path).size(), 400);
    EXPECT_EQ(rig.sim.status.generalMessages().first(),
              QStringLiteral("Reading the EEPROM-memory of the device"));
    // There is one progress position for each of the four blocks.
    EXPECT_EQ(rig.sim.status.progressPositions(), QList<int>({0, 25, 50, 75}));

    std::array<uint8_t, kMaterialParamSize> block;
    block.fill(0x5A);
    // The read below fills this same array; bytes 0 and 271 coming back as 0x5A show the written
    // block was read back into it.
    rig.thread->setMaterialParamBlock(block);
    EXPECT_EQ(rig.request(DeviceRequest::MaterialsWrite), DeviceOutcome::Done);
    block.fill(0);
    EXPECT_EQ(rig.request(DeviceRequest::MaterialsRead), DeviceOutcome::Done);
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(block[271], 0x5A);
}

TEST(USBThread, MaterialRequestsWithoutTheInstrumentAskToCheckTheConnection) {
    // The device appears on the third search, so two failed searches come first.
    ThreadRig rig(QStringLiteral("[device]\nappear_after = 2\n"));
    EXPECT_EQ(rig.request(DeviceRequest::MaterialsRead), DeviceOutcome::Done);
    // Each failed search asks to check the connection and turns the link yellow.
    EXPECT_EQ(rig.sim.status.generalMessages().filter(QStringLiteral("Check Connection")).size(), 2);
    EXPECT_EQ(rig.linkCalls().filter(QStringLiteral("link yellow")).size(), 2);
}

TEST(USBThread, StoppingDuringAReadFinishesTheReadFirst) {
    // Forty records at 1 ms latency give the stop a read in progress to interrupt.
    ThreadRig rig(QStringLiteral("[device]\nlatency_ms = 1\n[archive]\ngenerate = 40\n"));
    rig.events.DataRdEvent.Set();
    ASSERT_TRUE(waitFor([&] { return !rig.sim.status.progressPositions().isEmpty(); })); // records coming
    EXPECT_TRUE(rig.thread->stopAndWait(20000, &rig.context));
    EXPECT_EQ(rig.records.added, 40u);
    // The last log line is left out; the two before it show the library closed at the end of the
    // run.
    EXPECT_EQ(rig.sim.logLines().mid(rig.sim.logLines().size() - 3, 2),
              QStringList({QStringLiteral("LibUsb close..."), QStringLiteral("LibUsb closed!")}));
}

// Grid rows of a read are posted without waiting; they still reach the main thread in order and
// before any later hand-over returns. A progress position equal to the last one is not handed over.
TEST(HandOverStatusSink, PostedCallsKeepTheirOrderAndUnchangedProgressIsNotRepeated) {
    RecordingStatusSink main;
    QObject context;
    HandOverStatusSink handOver(main, &context, 0);
    std::atomic<bool> done{false};
    // The worker's hand-overs need this thread, and waitFor runs them while it processes events.
    // The posted rows are then flushed by sendPostedEvents below.
    std::thread worker([&] {
        handOver.ProgressStart();
        handOver.post([&] { main.calls << QStringLiteral("row 1"); });
        handOver.post([&] { main.calls << QStringLiteral("row 2"); });
        handOver.ProgressSet(5);
        // The same position twice in a row is handed over only once.
        handOver.ProgressSet(5);
        handOver.post([&] { main.calls << QStringLiteral("row 3"); });
        handOver.ProgressSet(9);
        handOver.ProgressHide();
        handOver.ProgressSet(9); // shown again after the bar was hidden
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    EXPECT_EQ(main.calls, QStringList({"progress start", "row 1", "row 2", "progress 5", "row 3",
                                       "progress 9", "progress hide", "progress 9"}));
}

TEST(USBThread, ClosingTheEventsEndsAWaitingRequester) {
    // With no device present, the request would otherwise wait until its deadline.
    ThreadRig rig(QStringLiteral("[device]\npresent = no\n"));
    QObject closer;
    // The queued close can run only while events are processed inside RunDeviceRequest's wait,
    // because nothing else here processes them.
    QMetaObject::invokeMethod(
        &closer, [&] { rig.events.CloseMyEvents(); }, Qt::QueuedConnection);
    EXPECT_EQ(RunDeviceRequest(rig.events, DeviceRequest::DataRead), DeviceOutcome::Abandoned);
}

} // namespace

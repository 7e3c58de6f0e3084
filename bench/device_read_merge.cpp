// A whole read of 1000 results as the program runs it (target: at most 50 us of the program's own
// time per record): the exchange thread reading the simulated instrument, the merge of every record
// into a real archive, and for every record a progress step and a new row of the results grid
// handed over to the main thread, which waits in the requester's loop. The time measured runs
// from the first progress step to the read's closing message, so the thread's fixed pauses
// (cycles, settling) are left out. The simulator library is expected beside the executable.
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/StatusSink.h"
#include "device/DeviceEvents.h"
#include "device/HandOverStatusSink.h"
#include "device/USBThread.h"
#include "project/ArchiveDeviceSink.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/GridRows.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The main window's part: the progress value, and the moments of the first step and the end.
class MainThreadStatus final : public StatusSink {
public:
    void SetStatusBarGeneral(const QString& text) override {
        if (text.startsWith(Msg(DeviceMsg::DataRead)))
            end = SteadyClock::now();
    }
    void PrintErrorToStatusBar(const QString&) override {}
    void ProgressStart() override { position = 0; }
    void ProgressSet(int p) override {
        if (position == 0)
            start = SteadyClock::now();
        position = p;
    }
    void ProgressHide() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkGreen() override {}
    void LinkGrey() override {}

    int position = 0;
    SteadyClock::time_point start, end;
};

// The grid side of the merge, as in the window.
class GridRows final : public ArchiveMergeSink {
public:
    explicit GridRows(ResultGrid& grid) : grid_(grid) {}
    void recordAdded(const ResultRecord& record) override { StringGridOSAddLine(grid_, record, format_); }
    void projectModified() override {}

private:
    ResultGrid& grid_;
    GridFormat format_ = GridFormat::forLocale(1, QLocale::system());
};

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "talvo_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv); // lives to the end
    return app ? *app : *QCoreApplication::instance();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

static void BM_WindowArchiveRead1000(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("bench.scenario"));
    Project project;
    project.ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
    if (!writeText(scenario, "[archive]\ngenerate = 1000\n") || !writeText(project.ArchiveFile, {})) {
        state.SkipWithError("cannot write the scenario");
        return;
    }
    const QString library =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
        QStringLiteral("/libtalvosb7sim.so");
    qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(library));
    qputenv("TALVOSB7_SIM_SCENARIO", QFile::encodeName(scenario));

    {
        ResultGrid grid;
        ResultGridModel model(&grid); // a view's model follows the grid as in the window
        GridRows rows(grid);
        MainThreadStatus status;
        QObject mainThread;
        HandOverStatusSink handOver(status, &mainThread, 0);
        ArchiveDeviceSink records(project, handOver, rows);
        DeviceEvents events;
        events.CreateMyEvents();
        USBThread thread(events, handOver, records, SystemClock::instance(), nullptr,
                         USBThreadTimings{0, 1, 1, 0, 0});
        thread.start();
        QDeadlineTimer ready(10000);
        while (thread.DeviceState != DeviceStates::Idle && !ready.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        for (auto _ : state) {
            writeText(project.ArchiveFile, {});
            project.InvalidateArchiveIndex();
            project.ProjectHeader = NewProjectHeader();
            ClearGrid(grid);
            status.position = 0;
            if (RunDeviceRequest(events, DeviceRequest::DataRead) != DeviceOutcome::Done ||
                project.AddedCount != 1000 || grid.RowCount() != 1001) {
                state.SkipWithError("read failed");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(status.end - status.start).count());
        }
        state.counters["per_record"] = benchmark::Counter(
            1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        events.CloseMyEvents();
        thread.stopAndWait(10000, &mainThread);
    }
    project.ArchiveFile.clear();
    qunsetenv("TALVOSB7_USB_LIBRARY");
    qunsetenv("TALVOSB7_SIM_SCENARIO");
}
BENCHMARK(BM_WindowArchiveRead1000)->UseManualTime()->Unit(benchmark::kMillisecond);

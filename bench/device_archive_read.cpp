// Reading an archive of 1000 results from the simulated instrument through the USB transport,
// with the USB log off and on. The simulator library is expected beside the benchmark executable.
#include "core/StatusSink.h"
#include "device/DeviceCommands.h"
#include "device/LibUSB.h"
#include "device/UsbLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Every status, progress and link call is dropped, so the reads run with no window behind them.
class QuietSink : public StatusSink {
public:
    void SetStatusBarGeneral(const QString&) override {}
    void PrintErrorToStatusBar(const QString&) override {}
    void ProgressStart() override {}
    void ProgressSet(int) override {}
    void ProgressHide() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkGreen() override {}
    void LinkGrey() override {}
};

// Counts merged records. ResetMergeCounters is the only thing that sets count back to zero, and
// readCount and addedCount both report that same count. The loop's check of 1000 per read
// therefore relies on each read starting from zero; otherwise a second read would see 2000.
class CountingSink : public DeviceRecordSink {
public:
    void ResetMergeCounters() override { count = 0; }
    void MergeDeviceRecord(const ResultRecord&) override { ++count; }
    uint32_t readCount() const override { return count; }
    uint32_t addedCount() const override { return count; }
    uint32_t count = 0;
};

void BM_DeviceArchiveRead1000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("bench.scenario"));
    QFile file(scenario);
    // The scenario asks the simulator for an archive of 1000 results. A failed open or write skips
    // the benchmark before any device work.
    if (!file.open(QIODevice::WriteOnly) || file.write("[archive]\ngenerate = 1000\n") < 0) {
        state.SkipWithError("cannot write the scenario");
        return;
    }
    file.close();
    // The directory of the running executable is found through /proc/self/exe, and section(..., 0,
    // -2) drops the last path segment. For example, /build/bench/bm gives
    // /build/bench/libtalvosb7sim.so.
    const QString library =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
        QStringLiteral("/libtalvosb7sim.so");
    // Both variables are set before Initialize and unset at the end, so later benchmarks in the
    // same process do not see them.
    qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(library));
    qputenv("TALVOSB7_SIM_SCENARIO", QFile::encodeName(scenario));

    UsbLog log(dir.filePath(QStringLiteral("LogUSB.log")));
    // The benchmark argument named log switches the USB log: 0 leaves it off, 1 turns it on.
    log.LogBegin(state.range(0) != 0);
    LibUSB usb(&log);
    QuietSink status;
    CountingSink records;
    // Loading the library and finding the device happen once, outside the timed loop, so only
    // ReadArchiveRecords is measured.
    if (usb.Initialize() != LibUSB::kLibraryReady || usb.FindDevice(status) != LibUSB::kDeviceFound) {
        state.SkipWithError("simulated instrument not available");
        return;
    }
    for (auto _ : state) {
        // A failed read or a wrong count marks the run as skipped, but the loop goes on.
        if (ReadArchiveRecords(usb, status, records) != ArchiveRecordsResult::Done || records.count != 1000)
            state.SkipWithError("read failed");
    }
    usb.Close();
    qunsetenv("TALVOSB7_USB_LIBRARY");
    qunsetenv("TALVOSB7_SIM_SCENARIO");
}

} // namespace

BENCHMARK(BM_DeviceArchiveRead1000)->Arg(0)->Arg(1)->ArgName("log")->Unit(benchmark::kMillisecond);

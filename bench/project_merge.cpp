// Merging 1000 results read from the instrument, one by one, into an empty archive (target: at
// most 50 ms), and merging the same 1000 again (every one a match).
#include "model/ResultRecord.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {
struct NullSink final : ArchiveMergeSink {
    int rows = 0;
    void recordAdded(const ResultRecord&) override { ++rows; }
    void projectModified() override {}
};

std::vector<ResultRecord> deviceRecords(int count) {
    std::vector<ResultRecord> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ResultRecord& r = out[size_t(i)];
        r = ResultRecord{};
        r.number = uint16_t(i + 1);
        r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 24;
        r.hour = uint8_t(i % 24), r.minute = uint8_t(i % 60), r.second = uint8_t((i * 7) % 60);
        WriteShortText(r.materialName, QStringLiteral("Бетон %1").arg(i % 8), 20);
        r.force = 5.0f + float(i % 400) * 0.125f;
        RecordUpdateCrc(r);
    }
    return out;
}

void emptyArchive(const QString& path) {
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
} // namespace

static void BM_MergeIntoEmptyArchive(benchmark::State& state) {
    QTemporaryDir dir;
    ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
    const std::vector<ResultRecord> records = deviceRecords(int(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        state.PauseTiming();
        emptyArchive(ArchiveFile);
        InvalidateArchiveIndex();
        ResetMergeCounters();
        ProjectHeader = NewProjectHeader();
        state.ResumeTiming();
        for (const ResultRecord& r : records)
            MergeDeviceRecord(r, sink);
    }
    state.counters["added"] = AddedCount;
    ArchiveFile.clear();
}
BENCHMARK(BM_MergeIntoEmptyArchive)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_MergeAllMatching(benchmark::State& state) {
    QTemporaryDir dir;
    ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
    const std::vector<ResultRecord> records = deviceRecords(int(state.range(0)));
    NullSink sink;
    emptyArchive(ArchiveFile);
    InvalidateArchiveIndex();
    for (const ResultRecord& r : records)
        MergeDeviceRecord(r, sink);
    for (auto _ : state) {
        ResetMergeCounters();
        for (const ResultRecord& r : records)
            MergeDeviceRecord(r, sink);
    }
    state.counters["matched"] = MatchCount;
    ArchiveFile.clear();
}
BENCHMARK(BM_MergeAllMatching)->Arg(1000)->Unit(benchmark::kMillisecond);

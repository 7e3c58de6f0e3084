// Statistics of strength over 100,000 results (target: at most 50 ms): the groups with their
// figures, the histogram, and the samples taken from an archive file of that many records.
#include "model/ResultRecord.h"
#include "stats/StrengthStats.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Builds result `i` from its index alone, so every call with the same `i` gives the same record:
// the number runs 1 to 65000, the name cycles through eight values, the conditions are the low six
// bits of `i`, the force steps 0.125 from 5.0 up to 54.875 (i % 400 = 399), and every third record
// (i % 3 == 0) has no slip. RecordUpdateCrc runs after every field is set, so the stored checksum
// matches what is written above it.
ResultRecord benchRecord(int i) {
    ResultRecord r{};
    r.number = uint16_t(1 + i % 65000);
    WriteShortText(r.materialName, QStringLiteral("Бетон тяжёлый %1").arg(i % 8), 20);
    r.conditions = uint8_t(i & 0x3F);
    r.a0 = 1.5f, r.a1 = 0.9f, r.a2 = 0.001f;
    r.force = 5.0f + float(i % 400) * 0.125f;
    r.slip = (i % 3) ? float(i % 50) * 0.1f : 0.0f;
    RecordUpdateCrc(r);
    return r;
}

// Converts each record through SampleOfRecord here, so the first two benchmarks time only the
// statistics and not the conversion.
QList<StrengthSample> benchSamples(int count) {
    QList<StrengthSample> out;
    for (int i = 0; i < count; ++i)
        out << SampleOfRecord(benchRecord(i));
    return out;
}
} // namespace

static void BM_StrengthStats(benchmark::State& state) {
    // The samples are made before the timed loop and reused by every iteration.
    const QList<StrengthSample> samples = benchSamples(int(state.range(0)));
    for (auto _ : state) {
        auto stats = ComputeStrengthStats(samples, StrengthUnit::Mpa);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_StrengthStats)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_StrengthHistogram(benchmark::State& state) {
    const QList<StrengthSample> samples = benchSamples(int(state.range(0)));
    for (auto _ : state) {
        // DefinedValues runs inside the loop, so the timed work includes taking the values in MPa
        // as well as building the histogram.
        auto h = BuildHistogram(DefinedValues(samples, StrengthUnit::Mpa));
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_StrengthHistogram)->Arg(100000)->Unit(benchmark::kMillisecond);

// Everything from the archive file: read, check, strength of every record, groups.
static void BM_StrengthStatsFromArchive(benchmark::State& state) {
    // The archive is written once, before timing: each record's raw bytes follow one another,
    // sizeof(ResultRecord) each. If the file cannot be opened, the function returns before the
    // timed loop.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TmpArch.arch"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (int i = 0; i < state.range(0); ++i) {
            const ResultRecord r = benchRecord(i);
            file.write(reinterpret_cast<const char*>(&r), sizeof r);
        }
    }
    for (auto _ : state) {
        // A new list in each pass, so every read starts from an empty list and the timing covers
        // the whole file.
        QList<StrengthSample> samples;
        ReadArchiveSamples(path, samples);
        auto stats = ComputeStrengthStats(samples, StrengthUnit::Mpa);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_StrengthStatsFromArchive)->Arg(100000)->Unit(benchmark::kMillisecond);

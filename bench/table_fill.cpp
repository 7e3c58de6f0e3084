// Opening a project's archive of 1000 results into the results grid (target: at most 30 ms).
#include "model/ResultRecord.h"
#include "table/GridRows.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Returns an empty path if the file cannot be opened; otherwise writes `count` records of raw
// bytes, with dates, times, names, forces and slips all cycling on the index.
QString writeArchive(const QTemporaryDir& dir, int count) {
    const QString path = dir.filePath(QStringLiteral("TmpArch.arch"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < count; ++i) {
        ResultRecord r{};
        r.number = uint16_t(i + 1);
        r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 24;
        r.hour = uint8_t(i % 24), r.minute = uint8_t(i % 60), r.second = uint8_t((i * 7) % 60);
        WriteShortText(r.materialName, QStringLiteral("Бетон тяжёлый %1").arg(i % 8), 20);
        r.conditions = uint8_t(i & 0x3F);
        r.a0 = 1.5f, r.a1 = 0.9f, r.a2 = 0.001f;
        r.force = 5.0f + float(i % 400) * 0.125f;
        r.slip = (i % 3) ? float(i % 50) * 0.1f : 0.0f;
        RecordUpdateCrc(r);
        file.write(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return path;
}
} // namespace

// The archive, grid, model and format are made once; each iteration clears the grid and fills it
// again from the file, so the timing covers both steps.
static void BM_TableFill1000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeArchive(dir, int(state.range(0)));
    ResultGrid grid;
    // With the model attached, its updates are part of the timed fill.
    ResultGridModel model(&grid); // a view's model follows the grid as in the window
    const GridFormat format = GridFormat::forLocale(1, QLocale::system());
    for (auto _ : state) {
        ClearGrid(grid);
        uint32_t readCount = 0;
        FillStringGridOS(grid, path, readCount, format);
        benchmark::DoNotOptimize(readCount);
    }
    // Read after the last iteration's fill: the grid's row count minus one.
    state.counters["rows"] = grid.RowCount() - 1;
}
BENCHMARK(BM_TableFill1000)->Arg(1000)->Unit(benchmark::kMillisecond);

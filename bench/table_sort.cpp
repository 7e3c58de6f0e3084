// Sorting a project's results by strength, the whole command as the window runs it: keys, the
// exchange sort, moving the grid rows and rewriting the archive in the new order (targets: 1000
// results at most 5 ms, 10000 at most 300 ms). BM_TableSortLiteralVersusKeys runs the exchange
// sort comparing cell texts in the inner loop on the same 1000 rows and reports how many times
// slower it is (at least 30) and whether both give the same order.
#include "core/Prompter.h"
#include "model/ResultRecord.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/GridRows.h"
#include "table/GridSort.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Answers every question with Cancel (no question is expected).
struct CancelPrompter final : Prompter {
    PromptButton messageBox(const MessageBoxRequest&) override { return PromptButton::Cancel; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return -1; }
    void showReadSummary(int, int, int) override {}
};

// A workspace-like folder with an archive of `count` results of scattered strengths (with ties)
// and the grid filled from it.
class SortFixture {
public:
    explicit SortFixture(int count) {
        project.ArchiveFile = dir_.filePath(QStringLiteral("TmpArch.arch"));
        uint32_t seed = 12345;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            ResultRecord r{};
            r.number = uint16_t(i + 1);
            r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 24;
            r.hour = uint8_t(i % 24), r.minute = uint8_t(i % 60), r.second = uint8_t((i * 7) % 60);
            WriteShortText(r.materialName, QStringLiteral("Бетон %1").arg(i % 8), 20);
            r.conditions = uint8_t(i & 0x3F);
            r.a0 = 1.5f, r.a1 = 0.9f, r.a2 = 0.001f;
            r.force = 5.0f + float((seed >> 8) % 4000) * 0.0125f;
            r.slip = (i % 3) ? float(i % 50) * 0.1f : 0.0f;
            RecordUpdateCrc(r);
            archive_.append(reinterpret_cast<const char*>(&r), sizeof r);
        }
        reset();
    }
    Project project;

    // The unsorted archive and grid again.
    void reset() {
        QFile file(project.ArchiveFile);
        (void)file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(archive_);
        file.close();
        ClearGrid(grid);
        uint32_t readCount = 0;
        FillStringGridOS(grid, project.ArchiveFile, readCount, format());
    }
    int count() const { return int(archive_.size() / kResultRecordSize); }
    SortRequest byStrength() const { return {5, SortAscending, TableSortRange(count()), count()}; }
    static GridFormat format() {
        GridFormat f;
        f.languageIndex = 1;
        return f;
    }
    static SortRules rules() { return {QStringLiteral("."), 1}; }

    ResultGrid grid;
    ResultGridModel model{&grid}; // a view's model follows the grid as in the window
    CancelPrompter prompter;

private:
    QTemporaryDir dir_;
    QByteArray archive_;
};
} // namespace

static void BM_TableSortByStrength(benchmark::State& state) {
    SortFixture fixture(int(state.range(0)));
    int code = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
        const QList<int> perm = SortGridRows(fixture.grid, fixture.byStrength(), SortFixture::rules());
        code |= fixture.project.ReorderArchive(fixture.project.ArchiveFile, perm, fixture.count(),
                                               fixture.prompter);
    }
    state.counters["rows"] = fixture.count();
    state.counters["rewrite_failed"] = code;
}
BENCHMARK(BM_TableSortByStrength)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_TableSortLiteralVersusKeys(benchmark::State& state) {
    SortFixture fixture(int(state.range(0)));
    double literalMs = 0, keysMs = 0;
    bool same = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        fixture.reset();
        timer.start();
        const QList<int> literal =
            SortGridRowsByText(fixture.grid, fixture.byStrength(), SortFixture::rules());
        fixture.project.ReorderArchive(fixture.project.ArchiveFile, literal, fixture.count(),
                                       fixture.prompter);
        literalMs = double(timer.nsecsElapsed()) / 1e6;
        fixture.reset();
        timer.start();
        const QList<int> keys = SortGridRows(fixture.grid, fixture.byStrength(), SortFixture::rules());
        fixture.project.ReorderArchive(fixture.project.ArchiveFile, keys, fixture.count(), fixture.prompter);
        keysMs = double(timer.nsecsElapsed()) / 1e6;
        same = same && keys == literal;
    }
    state.counters["literal_ms"] = literalMs;
    state.counters["keys_ms"] = keysMs;
    state.counters["times_faster"] = literalMs / keysMs;
    state.counters["same_order"] = same ? 1 : 0;
}
BENCHMARK(BM_TableSortLiteralVersusKeys)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

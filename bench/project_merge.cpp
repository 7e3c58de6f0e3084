// Merging 1000 results read from the instrument, one by one, into an empty archive (target: at
// most 50 ms), and merging the same 1000 again (every one a match); merging one large project
// file into another.
#include "SyntheticProject.h"
#include "model/ResultRecord.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ProjectMerge.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include "core/Prompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {
// Answers nothing: the benchmark's project opens without a question.
class BenchPrompter final : public Prompter {
public:
    // Cancel to every message box, empty file names and -1 for the language.
    PromptButton messageBox(const MessageBoxRequest&) override { return PromptButton::Cancel; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return -1; }
    void showReadSummary(int, int, int) override {}
};

// Counts each recordAdded call and ignores projectModified.
struct NullSink final : ArchiveMergeSink {
    int rows = 0;
    void recordAdded(const ResultRecord&) override { ++rows; }
    void projectModified() override {}
};

// Records are numbered 1 to count, and their other fields cycle with i. For example, i = 29 gives
// number 30, day 2, month 6, hour 5, minute 29, second 23 (29·7 = 203, 203 % 60 = 23), material
// index 5 and force 5 + 29·0.125 = 8.625.
std::vector<ResultRecord> deviceRecords(int count) {
    std::vector<ResultRecord> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ResultRecord& r = out[size_t(i)];
        r = ResultRecord{};
        // number is cut to 16 bits, so only counts up to 65535 give distinct numbers.
        r.number = uint16_t(i + 1);
        r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 24;
        r.hour = uint8_t(i % 24), r.minute = uint8_t(i % 60), r.second = uint8_t((i * 7) % 60);
        WriteShortText(r.materialName, QStringLiteral("Бетон %1").arg(i % 8), 20);
        r.force = 5.0f + float(i % 400) * 0.125f;
        // The CRC is computed after every field is set, so it covers the final values.
        RecordUpdateCrc(r);
    }
    return out;
}

// Truncates the file to zero length, creating it if absent. A failed open is ignored.
void emptyArchive(const QString& path) {
    QFile file(path);
    (void)file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
} // namespace

static void BM_MergeIntoEmptyArchive(benchmark::State& state) {
    QTemporaryDir dir;
    Project project;
    project.ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
    const std::vector<ResultRecord> records = deviceRecords(int(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        // The untimed reset empties the file and also resets the index, counters and header. Each
        // timed pass then merges into the same empty state rather than finding the previous pass's
        // records.
        state.PauseTiming();
        emptyArchive(project.ArchiveFile);
        project.InvalidateArchiveIndex();
        project.ResetMergeCounters();
        project.ProjectHeader = NewProjectHeader();
        state.ResumeTiming();
        for (const ResultRecord& r : records)
            project.MergeDeviceRecord(r, sink);
    }
    // The counters are reset every pass, so this is the last pass's AddedCount.
    state.counters["added"] = project.AddedCount;
    project.ArchiveFile.clear();
}
BENCHMARK(BM_MergeIntoEmptyArchive)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_MergeAllMatching(benchmark::State& state) {
    QTemporaryDir dir;
    Project project;
    project.ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
    const std::vector<ResultRecord> records = deviceRecords(int(state.range(0)));
    NullSink sink;
    // The archive is filled once, untimed. Each timed pass then merges the same records again,
    // which should all match.
    emptyArchive(project.ArchiveFile);
    project.InvalidateArchiveIndex();
    for (const ResultRecord& r : records)
        project.MergeDeviceRecord(r, sink);
    for (auto _ : state) {
        // Only the counters are reset; the archive keeps its records, so MatchCount counts a
        // single pass.
        project.ResetMergeCounters();
        for (const ResultRecord& r : records)
            project.MergeDeviceRecord(r, sink);
    }
    state.counters["matched"] = project.MatchCount;
    project.ArchiveFile.clear();
}
BENCHMARK(BM_MergeAllMatching)->Arg(1000)->Unit(benchmark::kMillisecond);

// A project file of 100,000 results (a comment on every 50th) merged into an open project of
// 100,000 others, the whole merge as File, Merge project and `talvosb7-cli merge` run it: reading
// the source, the records, the comments (target: at most 1 s).
static void BM_MergeProjectFile(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.talvoprj"));
    const QString source = dir.filePath(QStringLiteral("source.talvoprj"));
    SyntheticOptions options;
    options.count = count;
    options.commentEvery = 50;
    QString error = WriteSyntheticProject(target, options);
    // Source and target share every option except the seed: 2 for the source, the default for the
    // target.
    options.seed = 2;
    if (error.isEmpty())
        error = WriteSyntheticProject(source, options);
    if (!error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    // Temporary files made through TMPDIR during open and merge go under dir, which QTemporaryDir
    // removes.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    BenchPrompter prompter;
    NullSink sink;
    Project project;
    uint32_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Reopening the target outside the timing restores the project's own 100,000 results
        // before each timed merge.
        const bool opened = project.OpenProjectFile(target, prompter);
        state.ResumeTiming();
        // A failed open yields a default ProjectMergeResult. Either failure skips the run and ends
        // the loop.
        const ProjectMergeResult merged =
            opened ? MergeProjectFile(project, source, sink) : ProjectMergeResult{};
        if (!opened || !merged) {
            state.SkipWithError("the merge failed");
            break;
        }
        // Holds the added count of the last successful merge.
        added = merged.counts.added;
    }
    state.counters["added"] = added;
}
BENCHMARK(BM_MergeProjectFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// Projects of 10,000 and 100,000 results from the synthetic project generator (targets for
// 10,000 / 100,000 results in brackets). Each prints x_prev_size, its time at 100,000 results
// divided by its time at 10,000: work in proportion to the results gives about 10.
//  BM_OpenProjectInWindow: the main window's Open on the offscreen platform, from the open
//    dialog's answer to the filled grid (50 ms / 500 ms). heap_per_result: the heap the open
//    project holds, per result; peak_rss_mb: the process's peak resident memory so far
//    (80 MB / 250 MB for the program with the project open); longest_block_ms: the longest time
//    the event loop did not run during the open (a 5 ms timer's longest gap; target ~100 ms).
//  BM_CliExport: the whole `talvosb7-cli export` process, output to the null device
//    (0.2 s / 1.5 s).
//  BM_MergeReadIntoProject: a read of 1000 new results merged into the open project as the
//    window merges them (archive, grid rows, title); us_per_record (30 us at both sizes).
#include "BenchApplication.h"
#include "HeapInUse.h"
#include "SizeRatio.h"
#include "SyntheticProject.h"

#include "app/FormMain.h"
#include "core/Prompter.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/SettingsIni.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Gives the project's path to the open dialog and No to every question.
struct OpenPrompter final : Prompter {
    QString path;
    PromptButton messageBox(const MessageBoxRequest&) override { return PromptButton::No; }
    QString openFileName(const FileDialogRequest&) override { return path; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return 1; }
    void showReadSummary(int, int, int) override {}
};

double peakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The main window started in a temporary program folder (English texts) with a synthetic
// project of `count` results beside it.
class WindowWithProject {
public:
    explicit WindowWithProject(int count) {
        BenchApplication();
        IniSettings ini(dir_.filePath(QStringLiteral("TalvoSB7.ini")));
        (void)ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
        prompter_.path = dir_.filePath(QStringLiteral("large.talvoprj"));
        SyntheticOptions options;
        options.count = count;
        options.commentEvery = 50;
        error_ = WriteSyntheticProject(prompter_.path, options);
        form_ = std::make_unique<TForm1>(prompter_);
        form_->setProgramDir(dir_.path());
        form_->setProcessExit([](int) {});
        form_->FormCreate();
        form_->show();
        QCoreApplication::processEvents();
    }
    ~WindowWithProject() { form_.reset(); }
    const QString& error() const { return error_; }
    TForm1& form() { return *form_; }
    void open() {
        form_->ActionOpenExecute();
        QCoreApplication::processEvents();
    }
    void close() {
        form_->ActionCloseExecute();
        QCoreApplication::processEvents();
    }
    Project& project() { return form_->openProject(); }
    int rows() { return int(project().ProjectHeader.recordCount); }

private:
    QTemporaryDir dir_;
    OpenPrompter prompter_;
    std::unique_ptr<TForm1> form_;
    QString error_;
};

} // namespace

static void BM_OpenProjectInWindow(benchmark::State& state) {
    const int count = int(state.range(0));
    WindowWithProject window(count);
    if (!window.error().isEmpty()) {
        state.SkipWithError(window.error().toStdString().c_str());
        return;
    }
    const size_t heapBefore = HeapInUse();
    double seconds = 0;
    int64_t heapHeld = 0;
    qint64 longestBlock = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestBlock = std::max(longestBlock, sinceTick.restart()); });
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticks.start();
        window.open();
        longestBlock = std::max(longestBlock, sinceTick.elapsed());
        ticks.stop();
        seconds += double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        heapHeld = int64_t(HeapInUse()) - int64_t(heapBefore);
        if (window.rows() != count)
            state.SkipWithError("the project did not open");
        window.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = count;
    state.counters["heap_per_result"] = double(heapHeld) / count;
    state.counters["peak_rss_mb"] = peakResidentMb();
    state.counters["longest_block_ms"] = double(longestBlock);
    ReportSizeRatio(state, "open", seconds / double(state.iterations()));
}
BENCHMARK(BM_OpenProjectInWindow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_CliExport(benchmark::State& state) {
    BenchApplication();
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("large.talvoprj"));
    SyntheticOptions options;
    options.count = count;
    options.commentEvery = 50;
    if (const QString error = WriteSyntheticProject(project, options); !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/talvosb7-cli");
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(cli, {QStringLiteral("export"), project});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("talvosb7-cli export failed");
            break;
        }
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = count;
    if (state.iterations() > 0)
        ReportSizeRatio(state, "export", seconds / double(state.iterations()));
}
BENCHMARK(BM_CliExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_MergeReadIntoProject(benchmark::State& state) {
    const int count = int(state.range(0));
    constexpr int kRead = 1000;
    WindowWithProject window(count);
    if (!window.error().isEmpty()) {
        state.SkipWithError(window.error().toStdString().c_str());
        return;
    }
    QList<ResultRecord> read;
    for (int i = 0; i < kRead; ++i)
        read.append(SyntheticRecord(count + i)); // a later series: every one new
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.open();
        Project& project = window.project();
        project.ResetMergeCounters();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (const ResultRecord& r : read)
            project.MergeDeviceRecord(r, project.DirectMergeSink());
        QCoreApplication::processEvents();
        seconds += double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        if (window.rows() != count + kRead)
            state.SkipWithError("the read was not merged");
        window.project().ProjectHeader.modified = 0; // close without the unsaved-changes question
        window.close();
        state.ResumeTiming();
    }
    state.counters["us_per_record"] = seconds / double(state.iterations()) / kRead * 1e6;
    ReportSizeRatio(state, "merge", seconds / double(state.iterations()));
}
BENCHMARK(BM_MergeReadIntoProject)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

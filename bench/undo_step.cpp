// One undo step and one redo step on a project of 10,000 results with a 100 KB comment file
// (target: at most 30 ms each; 300 ms with 100,000 results, x_prev_size the ratio of the two). Each step
// writes the snapshot of the state on show, reads and checks the snapshot restored and rewrites the comment
// file and the archive.
#include "SizeRatio.h"
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "model/ResultRecord.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/UndoHistory.h"
#include "project/Workspace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Stands in for the dialogs: every message box is counted and answered Ok, file dialogs return an
// empty name and the language choice returns 1. The benchmarks publish the count as the "boxes"
// counter, so a nonzero value shows that some step reported a failure through ShowUndoFailure.
struct QuietPrompter final : Prompter {
    int boxes = 0;
    PromptButton messageBox(const MessageBoxRequest&) override {
        ++boxes;
        return PromptButton::Ok;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return 1; }
    void showReadSummary(int, int, int) override {}
};

// Swallows every status-bar, progress and link-indicator call, so the undo history can report
// without a window.
struct QuietStatus final : StatusSink {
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

// Plays the results page for the history: the page counts as shown, the selection is empty and
// every redraw request does nothing, so only file and snapshot work is timed.
struct QuietView final : UndoView {
    SnapshotSelection CurrentSelection() const override { return {}; }
    bool ResultsPageShown() const override { return true; }
    void ApplySelection(const SnapshotSelection&, bool) override {}
    void SetUndoEnabled(bool) override {}
    void SetRedoEnabled(bool) override {}
    void FlushPendingComments() override {}
    void FillMemoComment() override {}
    void ClearGrid() override {}
    void FillStringGridOS() override {}
    void StringGridOSSelectCell(int, int) override {}
};

// A file that cannot be opened is left as it was, without any report.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A project of `count` results and a comment file of about 100 KB in a workspace of its own,
// with one read to undo: the state before it has one result less.
struct UndoProject {
    // Declared first, so it is destroyed last: the project and history are gone before the
    // temporary folder is removed.
    QTemporaryDir dir;
    QuietView view;
    QuietPrompter prompter;
    QuietStatus status;
    Project project;
    // Holds the project, view and status declared above it; member order guarantees they are built
    // before the history.
    UndoHistory history{project, view, status};

    explicit UndoProject(int count) {
        project.WorkspaceDir = dir.path();
        project.CommentStoreFile = dir.filePath(QStringLiteral("TmpComment.arch"));
        project.ArchiveFile = dir.filePath(QStringLiteral("TmpArch.arch"));
        // Lines are appended until the file reaches 100 * 1024 bytes; each line carries the file's
        // current size as six zero-padded digits, so no two lines are alike.
        QByteArray comment = "\xFF\xFE";
        while (comment.size() < 100 * 1024)
            comment += QStringLiteral("N240315143005%1=Пробный комментарий\r\n")
                           .arg(comment.size(), 6, 10, QLatin1Char('0'))
                           .toUtf8();
        writeBytes(project.CommentStoreFile, comment);
        QByteArray archive;
        // One record size per result; the loop below fills exactly that many.
        archive.reserve(qsizetype(count) * kResultRecordSize);
        for (int i = 0; i < count; ++i) {
            // Each record is zeroed, then given cycling values before its CRC is computed; e.g. i
            // = 401 gives number 402, day 10, month 6 and force 5.125.
            ResultRecord r{};
            r.number = uint16_t(i + 1);
            r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 24;
            r.force = 5.0f + float(i % 400) * 0.125f;
            RecordUpdateCrc(r);
            archive += QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
        }
        // The archive on disk first lacks its last record, and the header says count - 1, so the
        // snapshot pushed below is the state with one result less.
        writeBytes(project.ArchiveFile, archive.left(archive.size() - kResultRecordSize));
        project.ProjectHeader = NewProjectHeader();
        project.ProjectHeader.recordCount = uint32_t(count - 1);
        project.ProjectHeader.commentLength = uint32_t(comment.size());
        // Pushing the Read step before the full archive and header are written makes the state
        // after the read the current one: each UndoStep returns to count - 1 results and each
        // RedoStep brings the last result back.
        ShowUndoFailure(prompter, history.PushUndoStep(UndoOperation::Read));
        writeBytes(project.ArchiveFile, archive);
        project.ProjectHeader.recordCount = uint32_t(count);
        project.ProjectHeader.modified = 1;
    }
    // The folder is the test's own, not a claimed workspace: the project must not remove it.
    ~UndoProject() { project.WorkspaceDir.clear(); }
};

} // namespace

// Times one undo per iteration with its own timer; the redo after it runs with the library's
// timing paused and puts the project back in the state after the read, so every iteration undoes
// the same step.
static void BM_UndoStep(benchmark::State& state) {
    UndoProject project(int(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const ProjectResult undone = project.history.UndoStep();
        ShowUndoFailure(project.prompter, undone);
        // A failed undo marks the run with an error; its time is still added below.
        if (!undone)
            state.SkipWithError("undo failed");
        // Summed in seconds; the mean per iteration is what ReportSizeRatio receives.
        seconds += double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        ShowUndoFailure(project.prompter, project.history.RedoStep());
        state.ResumeTiming();
    }
    // Any box shown by a failed undo or redo shows up here.
    state.counters["boxes"] = project.prompter.boxes;
    ReportSizeRatio(state, "undo", seconds / double(state.iterations()));
}
// Run for 10,000 and 100,000 results, the two sizes the target compares.
BENCHMARK(BM_UndoStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Mirror of the undo benchmark: the undo runs with timing paused, then the timed redo leaves the
// project in the state after the read, ready for the next iteration.
static void BM_RedoStep(benchmark::State& state) {
    UndoProject project(int(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ShowUndoFailure(project.prompter, project.history.UndoStep());
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const ProjectResult redone = project.history.RedoStep();
        ShowUndoFailure(project.prompter, redone);
        if (!redone)
            state.SkipWithError("redo failed");
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["boxes"] = project.prompter.boxes;
    ReportSizeRatio(state, "redo", seconds / double(state.iterations()));
}
BENCHMARK(BM_RedoStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

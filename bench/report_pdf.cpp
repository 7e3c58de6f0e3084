// The results report: 1,000 results laid out and written as PDF (target: at most 1 s and at most
// 3 times what Qt needs to paint the same cell texts and frames into a QPdfWriter without any
// layout), and the layout of 10,000 results (target: at most 1 s, prepared report at most 100 MB).
// BM_ReportPagesOnDemand: reports of 1,000 to 100,000 results with pages laid out as they are
// written (targets for 100,000: at most 20 s, peak memory at most 150 MB, first page at most 1 s).
#include "BenchApplication.h"
#include "report/ReportBuilder.h"
#include "report/ReportPainter.h"
#include "report/ReportWriters.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Text needs the font database of a QGuiApplication; it is made before any benchmark runs so
// that the benchmarks that want a QCoreApplication take it.
const bool kGuiReady = (BenchApplication(), true);

ReportInput benchInput(int rows) {
    ReportInput input;
    const char* titles[] = {"No.",   "Date",     "Time",   "Material",   "Force, kN", "Strength, MPa",
                            "Class", "Slip, mm", "Anchor", "Conditions", "Age",       "Temperature"};
    for (const char* title : titles)
        input.titles.append(QString::fromLatin1(title));
    input.rowCount = rows;
    input.cell = [](int column, int k) {
        switch (column) {
        case 0:
            return QString::number(k + 1);
        case 1:
            return QStringLiteral("2024.03.%1").arg(1 + k % 28, 2, 10, QLatin1Char('0'));
        case 2:
            return QStringLiteral("14:%1:05").arg(k % 60, 2, 10, QLatin1Char('0'));
        case 3:
            return QStringLiteral("Бетон тяжёлый %1").arg(k % 8);
        case 6:
            return QStringLiteral("B 25");
        default:
            return QString::number(10.0 + (k % 400) * 0.125, 'f', 3);
        }
    };
    input.comment = [](int k) {
        return k % 5 == 0 ? QStringLiteral("Column C%1, level 2").arg(k) : QString();
    };
    input.addComments = true;
    input.autoWidth = true;
    input.reportTitle = QStringLiteral("Talvo-SB.7. Anchor pull-out measurements.");
    input.printed = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return input;
}

// Qt alone: the same cell texts and frames of every row, 30 rows a page, fixed row height.
void paintWithoutLayout(const ReportInput& input, QIODevice* device) {
    QPdfWriter writer(device);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.scale(600.0 / 96, 600.0 / 96);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10 * 96.0 / 600);
    painter.setFont(font);
    const QList<int> widths = ReportColumnWidths({}, true, true, 1122.5);
    for (int k = 0; k < input.rowCount; ++k) {
        if (k > 0 && k % 30 == 0)
            writer.newPage();
        const double y = 60 + (k % 30) * 20;
        double x = 76;
        for (int c = 0; c < widths.size(); ++c) {
            const QRectF box(x, y, widths[c], 20);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, c < 12 ? input.cell(c, k) : input.comment(k));
            x += widths[c];
        }
    }
}

double qtAloneSeconds(int rows) {
    static double seconds = [rows] {
        const ReportInput input = benchInput(rows);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        paintWithoutLayout(input, &buffer);
        return timer.nsecsElapsed() / 1e9;
    }();
    return seconds;
}

void BM_ReportPdf1000(benchmark::State& state) {
    const ReportInput input = benchInput(1000);
    int pages = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const PreparedReport report = LayoutReport(BuildResultsReport(input));
        pages = report.pageCount();
        WriteReportPdf(report, &buffer);
        benchmark::DoNotOptimize(buffer.size());
        total += timer.nsecsElapsed() / 1e9;
    }
    state.counters["pages"] = pages;
    state.counters["ratio_to_qt_alone"] = total / double(state.iterations()) / qtAloneSeconds(1000);
}
BENCHMARK(BM_ReportPdf1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QtPdfWithoutLayout1000(benchmark::State& state) {
    const ReportInput input = benchInput(1000);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        paintWithoutLayout(input, &buffer);
        benchmark::DoNotOptimize(buffer.size());
    }
}
BENCHMARK(BM_QtPdfWithoutLayout1000)->Unit(benchmark::kMillisecond)->Iterations(3);

qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void BM_ReportLayout10000(benchmark::State& state) {
    const ReportInput input = benchInput(10000);
    const ReportDefinition definition = BuildResultsReport(input);
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const PreparedReport report = LayoutReport(definition);
        bytes = report.approximateBytes();
        pages = report.pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    state.counters["prepared_MB"] = double(bytes) / (1024 * 1024);
    state.counters["process_peak_MB"] = double(peakRssKb()) / 1024;
}
BENCHMARK(BM_ReportLayout10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Qt-alone time of each size, measured once.
double qtAloneSecondsOf(int rows) {
    static QMap<int, double> seconds;
    if (!seconds.contains(rows)) {
        const ReportInput input = benchInput(rows);
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        paintWithoutLayout(input, &sink);
        seconds.insert(rows, timer.nsecsElapsed() / 1e9);
    }
    return seconds.value(rows);
}

// The largest resident memory of the process while it lives, sampled every 5 ms (the kernel's
// own peak cannot be started again for each size).
class RssSampler {
public:
    RssSampler()
        : thread_([this] {
              while (!stop_) {
                  peakKb_ = std::max(peakKb_.load(), residentKb());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~RssSampler() {
        stop_ = true;
        thread_.join();
    }
    qint64 peakKb() const { return std::max(peakKb_.load(), residentKb()); }
    // What the process held when the sampling started.
    qint64 startKb() const { return startKb_; }

private:
    static qint64 residentKb() {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        return statm.readAll().split(' ').value(1).toLongLong() * 4; // pages of 4 KiB
    }
    const qint64 startKb_ = residentKb();
    std::atomic<bool> stop_{false};
    std::atomic<qint64> peakKb_{0};
    std::thread thread_;
};

// The whole report to PDF with pages laid out on demand: wall time, the time until the first page
// is laid out (what the preview waits for: the page count comes later), and the peak memory of the process
// while it runs. The PDF goes to /dev/null so that its bytes are not counted as memory.
void BM_ReportPagesOnDemand(benchmark::State& state) {
    const int rows = int(state.range(0));
    const ReportInput input = benchInput(rows);
    double total = 0, firstPage = 0;
    qint64 peakKb = 0, growthKb = 0;
    int pages = 0;
    for (auto _ : state) {
        const RssSampler memory;
        QElapsedTimer timer;
        timer.start();
        // As the preview: the first pass goes on only until the first page is passed.
        const std::shared_ptr<const ReportPages> report =
            PrepareReportPages(BuildResultsReport(input), false);
        while (report->pagesCounted() < 1 && !report->countMore(0)) {
        }
        benchmark::DoNotOptimize(report->page(0).texts.size());
        firstPage += timer.nsecsElapsed() / 1e9;
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        WriteReportPdf(*report, &sink);
        total += timer.nsecsElapsed() / 1e9;
        pages = report->pageCount();
        peakKb = std::max(peakKb, memory.peakKb());
        growthKb = std::max(growthKb, memory.peakKb() - memory.startKb());
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["wall_s"] = total / n;
    state.counters["first_page_s"] = firstPage / n;
    state.counters["peak_MB"] = double(peakKb) / 1024;
    state.counters["growth_MB"] = double(growthKb) / 1024; // above what the process held before
    state.counters["qt_alone_s"] = qtAloneSecondsOf(rows);
    state.counters["ratio_to_qt_alone"] = total / n / qtAloneSecondsOf(rows);
}
BENCHMARK(BM_ReportPagesOnDemand)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

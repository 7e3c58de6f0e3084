/*
 * Shows strength statistics for result samples: a table of figures per group, a histogram and a
 * plot of each result by row with level lines for Rm, Rm ± Sm and B95. With a project the samples
 * come from the archive file, trimmed to the grid's rows and reloaded whenever the grid model
 * changes; without one the owner supplies them through setSamples. Each change only marks the page
 * stale and starts a zero-interval single-shot timer, so a burst of changes gives one refresh, and
 * a hidden page waits until it is shown. refresh picks the selected rows or all of them, computes
 * stats_, and the three fill methods draw from it; showResultTip reads the hover fields that
 * fillByResult leaves.
 */
#include "app/StatisticsPage.h"

#include "project/Project.h"

#include "core/ControlText.h"
#include "core/Messages.h"
#include "core/Prompter.h"
#include "core/SafeFile.h"
#include "core/StatusSink.h"
#include "lang/LangFiles.h"
#include "project/Workspace.h"
#include "report/StatisticsReport.h"
#include "stats/StatsTable.h"
#include "table/GridRows.h"
#include "table/GridText.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Texts of the active language, read from the language file once per language choice (a lookup
// reads the file anew, too slow for a refresh per selection change).
QHash<QString, QString> langCache;

// A missing key is looked up once and stored, even when the text comes back empty; retranslate
// clears the cache.
QString langText(const QString& key) {
    auto it = langCache.constFind(key);
    if (it == langCache.cend())
        it = langCache.insert(key, GetLangMessage(key));
    return *it;
}

QString lang(const char* key) {
    return langText(QString::fromLatin1(key));
}

StrengthUnit gridUnit() {
    return StrengthInMegapascals ? StrengthUnit::Mpa : StrengthUnit::KgfPerCm2;
}

// Three decimals in MPa and one in kgf/cm², with the system decimal point.
QString valueText(double v, StrengthUnit unit) {
    return FormatFixed(v, unit == StrengthUnit::Mpa ? 3 : 1, QLocale::system().decimalPoint());
}

// The context menu is custom so the page can offer saving the plot; animation is off since charts
// are rebuilt on every refresh.
QChartView* newChartView(QWidget* parent, const char* name) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setMinimumSize(200, 160);
    return view;
}

// Removes the chart's series and axes (the chart deletes them).
void clearChart(QChart* chart) {
    // Each axis is detached and then deleted, since removeAxis hands ownership back to the caller.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

} // namespace

// Samples start invalid so the first refresh reads the archive; content changes of the model
// reload samples, while a selection change only redraws from the samples held.
StatisticsPage::StatisticsPage(const Project& project, ResultGrid& grid, ResultGridModel& model,
                               Prompter& prompter, StatusSink& status, QWidget* parent)
    : StatisticsPage(prompter, status, parent) {
    openProject_ = &project;
    grid_ = &grid;
    samplesValid_ = false;
    connect(&model, &QAbstractItemModel::modelReset, this, &StatisticsPage::resultsChanged);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &StatisticsPage::resultsChanged);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &StatisticsPage::resultsChanged);
    connect(&model, &QAbstractItemModel::dataChanged, this, &StatisticsPage::resultsChanged);
    connect(&model, &ResultGridModel::selectionRectChanged, this, &StatisticsPage::selectionChanged);
}

StatisticsPage::StatisticsPage(Prompter& prompter, StatusSink& status, QWidget* parent)
    : QWidget(parent), prompter_(prompter), status_(status) {
    // Without a grid, refresh never reloads; samples come only from setSamples.
    samplesValid_ = true; // none until the owner gives them
    setObjectName(QStringLiteral("TabSheetStat"));
    // Labels and tips show language-file texts: as text, never as markup.
    scope_ = new QLabel(this);
    scope_->setTextFormat(Qt::PlainText);
    scope_->setObjectName(QStringLiteral("LabelStatScope"));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("StringGridStat"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    formulas_ = new QLabel(this);
    formulas_->setTextFormat(Qt::PlainText);
    formulas_->setObjectName(QStringLiteral("LabelStatFormulas"));
    formulas_->setWordWrap(true);
    formulas_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    histogramView_ = newChartView(this, "ChartStatHistogram");
    byResultView_ = newChartView(this, "ChartStatByResult");
    byResultView_->chart()->legend()->setAlignment(Qt::AlignRight); // room for long material names
    for (QChartView* view : {histogramView_, byResultView_})
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            QMenu menu(this);
            menu.addAction(lang("StatSavePlot"), this, [this, view] { savePlot(view); });
            menu.exec(view->mapToGlobal(pos));
        });

    auto* plots = new QSplitter(Qt::Horizontal, this);
    plots->setObjectName(QStringLiteral("SplitterStatPlots"));
    plots->addWidget(histogramView_);
    plots->addWidget(byResultView_);
    // The histogram gets two parts of the width and the result plot three.
    plots->setStretchFactor(0, 2);
    plots->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(scope_);
    layout->addWidget(table_);
    layout->addWidget(formulas_);
    // The plots take all height left after the table, which gets a fixed height.
    layout->addWidget(plots, 1);

    // Tracking makes move events arrive without a pressed button; eventFilter turns them into
    // result tips.
    byResultView_->viewport()->setMouseTracking(true);
    byResultView_->viewport()->installEventFilter(this);

    // One refresh for a burst of changes, after the change is complete.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    // Zero interval fires once control returns to the event loop, after the current change is
    // complete.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &StatisticsPage::refresh);
    // Sets the texts and schedules the first refresh.
    retranslate();
}

StatisticsPage::~StatisticsPage() = default;

void StatisticsPage::setSamples(QList<StrengthSample> samples, std::function<QString(int)> resultLabel) {
    samples_ = std::move(samples);
    // The label callback names rows in tips when there is no grid.
    resultLabel_ = std::move(resultLabel);
    schedule();
}

void StatisticsPage::retranslate() {
    // Cleared first, so the texts below come from the newly chosen language.
    langCache.clear();
    formulas_->setText(lang("StatFormulas"));
    table_->setToolTip(PlainTextAsRichText(lang("StatFormulas")));
    schedule();
}

void StatisticsPage::resultsChanged() {
    // Content changed: the samples must be read again before the next statistics.
    samplesValid_ = false;
    schedule();
}

void StatisticsPage::selectionChanged() {
    schedule();
}

void StatisticsPage::schedule() {
    stale_ = true;
    // A hidden page only records staleness; showEvent refreshes it when shown.
    if (isVisible())
        timer_->start();
}

void StatisticsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_)
        refresh();
}

void StatisticsPage::refresh() {
    // Stops a pending timeout, so a refresh called directly is not followed by a second one.
    timer_->stop();
    stale_ = false;
    ++refreshCount_;
    // The grid's first row is not a result, so an 11-row grid holds 10 results; without results
    // there are none.
    const int rows = grid_ && GridHasResults(*grid_) ? grid_->RowCount() - 1 : 0;
    if (grid_ && !samplesValid_) {
        samples_.clear();
        if (rows > 0 && !openProject_->ArchiveFile.isEmpty())
            ReadArchiveSamples(openProject_->ArchiveFile, samples_);
        // The archive may hold a record more than the grid while a read appends to it.
        if (samples_.size() > rows)
            samples_.resize(rows);
        // Example: 10 grid results and 11 archive records leave 10 samples; samples_[i] belongs to
        // grid row i+1.
        samplesValid_ = true;
    }

    // More than one selected row: those rows only.
    const GridRect sel = grid_ ? grid_->Selection() : GridRect{-1, -1, -1, -1};
    int first = 1;
    std::span<const StrengthSample> shown(samples_.constData(), size_t(samples_.size()));
    // Needs at least two rows starting inside the samples: rows 3 to 7 with 5 samples give first
    // 3, last 5 and subspan(2,3), shown as 3–5.
    if (sel.Top >= 1 && sel.Bottom > sel.Top && sel.Top <= samples_.size()) {
        first = sel.Top;
        const int last = std::min(sel.Bottom, int(samples_.size()));
        shown = shown.subspan(size_t(first - 1), size_t(last - first + 1));
        scope_->setText(lang("StatSelected") + QStringLiteral(" %1–%2").arg(first).arg(last));
        scope_->show();
    } else {
        scope_->clear();
        scope_->hide();
    }

    const StrengthUnit unit = gridUnit();
    // stats_ holds one entry per group, the first covering all shown samples; fillByResult relies
    // on that.
    stats_ = ComputeStrengthStats(shown, unit);
    fillTable(unit);
    fillHistogram(DefinedValues(shown, unit), unit);
    fillByResult(shown, first, unit);
}

void StatisticsPage::fillTable(StrengthUnit unit) {
    const StatsTableText text = StatsTable(stats_, unit, langText, QLocale::system().decimalPoint());
    // Updates stay off while every cell is rebuilt, avoiding a repaint per cell.
    table_->setUpdatesEnabled(false);
    // Column widths once at the end, not after every cell.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->setColumnCount(int(text.titles.size()));
    table_->setHorizontalHeaderLabels(text.titles);
    table_->setRowCount(int(text.rows.size()));
    for (int r = 0; r < text.rows.size(); ++r) {
        for (int c = 0; c < text.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(VisibleCellText(text.rows[r][c]));
            // The first column is left-aligned text, the rest right-aligned numbers.
            item->setTextAlignment(c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter)
                                          : (Qt::AlignRight | Qt::AlignVCenter));
            if (r == 0) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // Only rows with a stats entry at the same index get a reason tip.
            if (r < stats_.size())
                item->setToolTip(noClassReason(stats_.at(r), c));
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
    // As high as its lines (a scroll bar beyond ten materials); the plots take the rest.
    const int lines = std::min(int(text.rows.size()), 11);
    table_->setFixedHeight(table_->horizontalHeader()->height() +
                           lines * table_->verticalHeader()->defaultSectionSize() + 2 * table_->frameWidth() +
                           2);
    table_->setUpdatesEnabled(true);
}

// Picks the smallest of 1, 2 or 5 times a power of ten that splits top into at most ten steps: top
// 7 gives 1, 13 gives 2, 45 gives 5 and 120 gives 20; top 0 gives 1.
int CountAxisStep(int top) {
    for (int scale = 1; scale <= 100000000; scale *= 10)
        for (const int m : {1, 2, 5})
            if (top <= 10 * m * scale)
                return m * scale;
    return std::max(top, 1);
}

// Why the class cell shows "B ???" (and the B95 cell of such a line): the cell's tool tip.
QString StatisticsPage::noClassReason(const StrengthGroupStats& stats, int column) const {
    // Column 8 is B95 and column 9 the class; every other column gets no tip.
    constexpr int b95Column = 8, classColumn = 9;
    if (column != b95Column && column != classColumn)
        return {};
    if (!stats.className || *stats.className != QLatin1String("B ???") || !stats.b95)
        return {};
    static const MsgPair low{"Класс не определен: B95 ниже наименьшего класса B 2.5 (2,5 МПа)",
                             "No class: B95 lies below the lowest class, B 2.5 (2.5 MPa)"};
    static const MsgPair negative{
        "Класс не определен: B95 меньше нуля - разброс результатов слишком велик (Vm больше 61 %)",
        "No class: B95 is below zero - the results scatter too widely (Vm above 61 %)"};
    // A negative B95 gets the scatter message, any other the below-lowest-class message.
    return Msg(*stats.b95 < 0 ? negative : low);
}

QString StatisticsPage::unitTitle() const {
    return lang(StrengthInMegapascals ? "Rmpa" : "Rkgscm");
}

void StatisticsPage::fillHistogram(const QList<double>& values, StrengthUnit unit) {
    QChart* chart = histogramView_->chart();
    clearChart(chart);
    // The chart treats titles as HTML, so the text is escaped.
    chart->setTitle(lang("StatHistogram").toHtmlEscaped());
    chart->legend()->hide();
    const StrengthHistogram h = BuildHistogram(values);
    // With no bins the chart keeps only its title.
    if (h.counts.isEmpty())
        return;
    // The bars as one stepped outline over the baseline.
    // The area series does not own its boundary series: they are its children.
    auto* area = new QAreaSeries;
    auto* upper = new QLineSeries(area);
    auto* lower = new QLineSeries(area);
    int top = 0;
    for (int i = 0; i < h.counts.size(); ++i) {
        // Each bin adds two points at its count: low 20, width 5 and counts [2,4] give (20,2),
        // (25,2), (25,4), (30,4) over a baseline from 20 to 30.
        const double x0 = h.low + i * h.width, x1 = x0 + h.width;
        upper->append(x0, h.counts[i]);
        upper->append(x1, h.counts[i]);
        top = std::max(top, h.counts[i]);
    }
    lower->append(h.low, 0);
    lower->append(h.low + h.counts.size() * h.width, 0);
    area->setUpperSeries(upper);
    area->setLowerSeries(lower);
    area->setColor(QColor(0x4f, 0x81, 0xbd));
    area->setBorderColor(QColor(0x2c, 0x4d, 0x75));
    chart->addSeries(area);
    auto* x = new QValueAxis;
    x->setTitleText(unitTitle().toHtmlEscaped());
    x->setRange(h.low, h.low + h.counts.size() * h.width);
    x->setLabelFormat(unit == StrengthUnit::Mpa ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
    // As many labels as fit side by side in the plot's width (at most one per bin, at most ten
    // steps): values of three digits would otherwise be cut to "11...".
    const int maxTicks = std::min(int(h.counts.size()), 10) + 1;
    const double high = h.low + h.counts.size() * h.width;
    // Measured from the widest label, the larger of |low| and high formatted as the axis shows it,
    // plus 12 px gap.
    const int labelWidth = QFontMetrics(x->labelsFont())
                               .horizontalAdvance(QString::asprintf(qPrintable(x->labelFormat()),
                                                                    std::max(std::abs(h.low), high))) +
                           12;
    // Ticks are plot width over label width plus one, clamped to 2..maxTicks: 300 px and 40 px
    // labels give 8, cut to 5 for four bins.
    const auto fitTicks = [x, maxTicks, labelWidth](const QRectF& plot) {
        x->setTickCount(std::clamp(int(plot.width()) / std::max(labelWidth, 1) + 1, 2, maxTicks));
    };
    // Before the first layout the plot area is empty, so the view width stands in.
    fitTicks(chart->plotArea().isEmpty() ? QRectF(0, 0, histogramView_->width(), 1) : chart->plotArea());
    // Recomputed on every resize; the axis is the context, so the connection ends when clearChart
    // deletes it.
    connect(chart, &QChart::plotAreaChanged, x, fitTicks);
    auto* y = new QValueAxis;
    y->setTitleText(lang("StatCount").toHtmlEscaped());
    // Counts are whole numbers: ticks at whole steps of 1, 2, 5, 10, 20, ... from 0, at most ten.
    const int step = CountAxisStep(top);
    // The top rounds up to a whole step: top 13 with step 2 gives 14.
    y->setRange(0, double((top + step - 1) / step * step));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    y->setTickInterval(step);
    y->setMinorTickCount(0);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    area->attachAxis(x);
    area->attachAxis(y);
    connect(area, &QAreaSeries::hovered, this, [this, h, unit](const QPointF& point, bool state) {
        if (!state) {
            QToolTip::hideText();
            return;
        }
        // The bin comes from x: low 20, width 5 and x 27.3 give bin 1, shown as 25 … 30 with its
        // count.
        const int i = std::clamp(int(std::floor((point.x() - h.low) / h.width)), 0, int(h.counts.size()) - 1);
        QToolTip::showText(
            QCursor::pos(),
            QStringLiteral("%1 … %2: %3")
                .arg(valueText(h.low + i * h.width, unit), valueText(h.low + (i + 1) * h.width, unit))
                .arg(h.counts[i]),
            histogramView_);
    });
}

void StatisticsPage::fillByResult(std::span<const StrengthSample> samples, int firstRow, StrengthUnit unit) {
    QChart* chart = byResultView_->chart();
    clearChart(chart);
    chart->setTitle(lang("StatByResult").toHtmlEscaped());
    const QList<MaterialPoints> materials = PointsByMaterial(samples, firstRow, unit);
    // The first entry covers every shown sample; with none the legend hides and nothing is drawn.
    const StrengthGroupStats& all = stats_.first();
    if (all.n == 0) {
        chart->legend()->hide();
        return;
    }
    chart->legend()->show();
    auto* x = new QValueAxis;
    x->setTitleText(lang("StatResultNo").toHtmlEscaped());
    x->setLabelFormat(QStringLiteral("%d"));
    auto* y = new QValueAxis;
    y->setTitleText(unitTitle().toHtmlEscaped());
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Rows: a little room either side and ticks on whole steps of 1, 2 or 5 times a power of ten.
    const double x0 = firstRow, x1 = firstRow + int(samples.size()) - 1;
    // Pad is 3 % of the span, at least one row: rows 1 to 101 give pad 3 and a range from -2 to
    // 104; raw 12.5 falls under 2 times decade 10, so ticks are 20 apart.
    const double pad = std::max(1.0, (x1 - x0) * 0.03);
    x->setRange(x0 - pad, x1 + pad);
    const double raw = std::max(1.0, (x1 - x0) / 8.0);
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw <= decade       ? decade
                        : raw <= 2 * decade ? 2 * decade
                        : raw <= 5 * decade ? 5 * decade
                                            : 10 * decade;
    x->setTickType(QValueAxis::TicksDynamic);
    x->setTickAnchor(0.0);
    x->setTickInterval(step);
    // Both ranges first: a range change recomputes every series already attached.
    double lo = *all.min, hi = *all.max;
    if (all.b95)
        lo = std::min(lo, *all.b95);
    if (all.sd) {
        lo = std::min(lo, *all.mean - *all.sd);
        hi = std::max(hi, *all.mean + *all.sd);
    }
    const QList<double> yTicks = NiceTicks(lo, hi, 6);
    // The range spans the first to last tick; a step below 1 gets one decimal.
    y->setRange(yTicks.first(), yTicks.last());
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0.0);
    y->setTickInterval(yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1.0);
    y->setLabelFormat(yTicks.size() > 1 && yTicks[1] - yTicks[0] < 1.0 ? QStringLiteral("%.1f")
                                                                       : QStringLiteral("%.0f"));
    // Antialiasing is turned off above 2000 points to keep repaints quick.
    byResultView_->setRenderHint(QPainter::Antialiasing, samples.size() <= 2000);

    // Points drawn as the markers of an invisible line: the chart paints them in one item
    // (a scatter series makes one graphics item per point, far too slow for thousands).
    const qreal marker = samples.size() > 2000 ? 3.0 : samples.size() > 300 ? 4.5 : 6.0;
    for (qsizetype i = 0; i < materials.size(); ++i) {
        const MaterialPoints& m = materials[i];
        // An empty material is skipped, but i still advances, so each material keeps its colour
        // index.
        if (m.points.isEmpty())
            continue;
        auto* series = new QLineSeries;
        // The chart draws names as HTML: a material's name is shown as it is, never as markup.
        series->setName(m.material.isEmpty() ? QStringLiteral("&quot;&quot;")
                                             : VisibleCellText(m.material).toHtmlEscaped());
        series->setPointsVisible(true);
        series->setMarkerSize(marker);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        QPen pen(QColor::fromRgba(MaterialColour(i))); // the colour of the material in the report too
        // No pen hides the joining line and leaves only the markers.
        pen.setStyle(Qt::NoPen);
        series->setPen(pen);
        // Beyond the page's point limit every stride-th result of each material is drawn (by its
        // place among that material's results, so that interleaved materials all stay visible);
        // the levels and the table still count every one.
        const qsizetype stride = plotPointLimit_ > 0 && qsizetype(samples.size()) > plotPointLimit_
                                     ? (qsizetype(samples.size()) + plotPointLimit_ - 1) / plotPointLimit_
                                     : 1;
        QList<QPointF> points;
        points.reserve(m.points.size() / stride + 1);
        for (qsizetype k = 0; k < m.points.size(); k += stride)
            points.append(QPointF(m.points[k].row, m.points[k].value));
        series->replace(points);
    }
    // Kept for showResultTip, which must map the mouse to the rows actually plotted.
    hoverFirstRow_ = firstRow;
    hoverRowCount_ = int(samples.size());
    hoverUnit_ = unit;

    // Each level is a horizontal line across the whole x range, so the ranges must be set before
    // it.
    const auto addLevel = [&](const QString& name, double level, const QPen& pen) {
        auto* line = new QLineSeries;
        line->setName(name);
        line->setPen(pen);
        line->append(x->min(), level);
        line->append(x->max(), level);
        chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
        return line;
    };
    addLevel(QStringLiteral("Rm"), *all.mean, QPen(Qt::black, 1.5));
    if (all.sd) {
        QPen dashed(QColor(0x60, 0x60, 0x60), 1.0, Qt::DashLine);
        addLevel(QStringLiteral("Rm ± Sm"), *all.mean + *all.sd, dashed);
        // The lower line is named for completeness, but its legend marker is hidden below.
        QLineSeries* minus = addLevel(QStringLiteral("Rm - Sm"), *all.mean - *all.sd, dashed);
        // One legend entry for both dashed lines.
        for (QLegendMarker* marker : chart->legend()->markers(minus))
            marker->setVisible(false);
    }
    if (all.b95)
        addLevel(QStringLiteral("B95"), *all.b95, QPen(QColor(0xc0, 0x20, 0x20), 1.5));
}

void StatisticsPage::savePlot(QChartView* view) {
    FileDialogRequest request;
    request.title = lang("StatSavePlot");
    // Cancelling the dialog returns an empty path and nothing is written.
    request.fileName =
        view == histogramView_ ? QStringLiteral("Histogram.png") : QStringLiteral("Strength.png");
    request.filters = {QStringLiteral("PNG (*.png)"), QStringLiteral("SVG (*.svg)")};
    request.defaultSuffix = QStringLiteral("png");
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;
    // Only an .svg suffix, in any case, gives SVG; every other name is written as PNG.
    const bool asSvg = QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    // The callback's result decides success; on failure the reason goes to the status bar with the
    // path.
    const FileResult saved = WriteFileSafely(path, [&](QIODevice* out) {
        if (!asSvg)
            return view->grab().save(out, "PNG");
        QSvgGenerator svg;
        svg.setOutputDevice(out);
        // Size and view box are the view's pixel size, so the drawing maps one to one.
        svg.setSize(view->size());
        svg.setViewBox(QRect(QPoint(0, 0), view->size()));
        svg.setTitle(view->chart()->title());
        QPainter painter;
        if (!painter.begin(&svg))
            return false;
        view->render(&painter);
        return painter.end();
    });
    if (saved)
        status_.SetStatusBarGeneral(QDir::toNativeSeparators(path));
    else
        status_.PrintErrorToStatusBar(lang("ErrSaveFile1") + QDir::toNativeSeparators(path) +
                                      QStringLiteral(": ") + saved.reason);
}

bool StatisticsPage::eventFilter(QObject* watched, QEvent* event) {
    // Every event passes on; mouse moves over the result plot only add a tip.
    if (watched == byResultView_->viewport() && event->type() == QEvent::MouseMove)
        showResultTip(static_cast<QMouseEvent*>(event)->position());
    return QWidget::eventFilter(watched, event);
}

// The result under the mouse: the nearest row whose point lies within a few pixels.
void StatisticsPage::showResultTip(const QPointF& viewPos) {
    QChart* chart = byResultView_->chart();
    const QList<QAbstractSeries*> series = chart->series();
    if (series.isEmpty() || hoverRowCount_ == 0) {
        QToolTip::hideText();
        return;
    }
    // View to scene to chart coordinates; all series share the axes, so the first series maps the
    // x value, rounded to a row.
    const QPointF chartPos = chart->mapFromScene(byResultView_->mapToScene(viewPos.toPoint()));
    const int row = int(std::lround(chart->mapToValue(chartPos, series.first()).x()));
    // Rows count from 1, so row r is samples_[r-1]; anything outside the plotted rows hides the
    // tip.
    if (row < hoverFirstRow_ || row >= hoverFirstRow_ + hoverRowCount_ || row > samples_.size()) {
        QToolTip::hideText();
        return;
    }
    const StrengthSample& sample = samples_[row - 1];
    const double value = double(sample.strengthMpa) * StrengthUnitFactor(hoverUnit_);
    const QPointF at = chart->mapToPosition(QPointF(row, value), series.first());
    // The point is mapped back to pixels; more than 8 px from the mouse hides the tip, so only a
    // point under the cursor is named.
    if (!std::isfinite(value) || QLineF(at, chartPos).length() > 8.0) {
        QToolTip::hideText();
        return;
    }
    // The row's name comes from the grid's first column, else from the owner's callback, else
    // stays empty.
    QToolTip::showText(
        byResultView_->viewport()->mapToGlobal(viewPos.toPoint()),
        PlainTextAsRichText(QStringLiteral("№ %1 (%2): %3 %4")
                                .arg(grid_          ? grid_->Cells(0, row)
                                     : resultLabel_ ? resultLabel_(row)
                                                    : QString(),
                                     VisibleCellText(sample.material), valueText(value, hoverUnit_),
                                     lang(hoverUnit_ == StrengthUnit::Mpa ? "StatUnitMpa" : "StatUnitKgf"))),
        byResultView_);
}

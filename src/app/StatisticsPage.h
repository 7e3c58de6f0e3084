#pragma once
// The Statistics page of the main window: the statistics table of the results (of the selected
// rows when more than one is selected), the formulas under it, a histogram of strength and the
// strength of every result in grid order with lines at Rm, Rm +- Sm and B95.
//
// The page follows the results grid through its view model (rows read, deleted, sorted, undone,
// a project opened or closed) and its selection. Nothing is computed while the page is hidden: a
// change only marks it stale, and showing it refreshes it once. Changes that come in a burst (the
// rows of a read) are folded into one refresh.
//
// Without a grid the page shows the samples its owner gives it (the lab archive's filtered
// results), in their order, with no selection.
#include "stats/StrengthStats.h"

#include <QWidget>

#include <functional>

class Prompter;
class QChart;
class QChartView;
class QLabel;
class QTableWidget;
class QTimer;
class ResultGrid;
class ResultGridModel;
class StatusSink;

// The step of the histogram's count axis for a highest count `top`: 1, 2, 5, 10, 20, ... so that
// the axis has whole-number ticks, at most ten steps.
int CountAxisStep(int top);

class Project;

class StatisticsPage : public QWidget {
    Q_OBJECT
public:
    // `project` holds the archive whose records the grid shows.
    StatisticsPage(const Project& project, ResultGrid& grid, ResultGridModel& model, Prompter& prompter,
                   StatusSink& status, QWidget* parent = nullptr);
    StatisticsPage(Prompter& prompter, StatusSink& status, QWidget* parent = nullptr);
    ~StatisticsPage() override;

    // The page without a grid: these samples (sample k is plot position k + 1); `resultLabel`
    // names the result at a position in the tip of its point (empty: no name).
    void setSamples(QList<StrengthSample> samples, std::function<QString(int position)> resultLabel = {});
    // At most about this many points in the strength-by-result plot (0: every result), for sets
    // far larger than a project; the statistics still take every result.
    void setPlotPointLimit(int points) { plotPointLimit_ = points; }

    // The texts of the active language (and the unit of the grid); refreshes when shown.
    void retranslate();
    // Computes everything now (when shown, a change does this by itself).
    void refresh();

    // For tests and the picture of the page.
    const QList<StrengthGroupStats>& stats() const { return stats_; }
    QTableWidget* table() const { return table_; }
    QChartView* histogramView() const { return histogramView_; }
    QChartView* byResultView() const { return byResultView_; }
    int refreshCount() const { return refreshCount_; }
    // Asks for a file name and saves the chart of the view as PNG or SVG (by the chosen name).
    void savePlot(QChartView* view);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resultsChanged();
    void selectionChanged();
    void schedule();
    void fillTable(StrengthUnit unit);
    void fillHistogram(const QList<double>& values, StrengthUnit unit);
    void fillByResult(std::span<const StrengthSample> samples, int firstRow, StrengthUnit unit);
    QString unitTitle() const;
    QString noClassReason(const StrengthGroupStats& stats, int column) const;
    void showResultTip(const QPointF& viewPos);

    const Project* openProject_ = nullptr; // with grid_
    ResultGrid* grid_ = nullptr;           // null: the owner's samples
    std::function<QString(int)> resultLabel_;
    int plotPointLimit_ = 0;
    Prompter& prompter_;
    StatusSink& status_;
    QLabel* scope_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* formulas_ = nullptr;
    QChartView* histogramView_ = nullptr;
    QChartView* byResultView_ = nullptr;
    QTimer* timer_ = nullptr;

    bool stale_ = true;
    bool samplesValid_ = false;
    QList<StrengthSample> samples_; // every grid row, in grid order
    QList<StrengthGroupStats> stats_;
    int refreshCount_ = 0;
    // What the strength-by-result plot shows, for the tool tip of a point.
    int hoverFirstRow_ = 1;
    int hoverRowCount_ = 0;
    StrengthUnit hoverUnit_ = StrengthUnit::Mpa;
};

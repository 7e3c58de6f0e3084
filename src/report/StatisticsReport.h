#pragma once
// The statistics block of the results report: a heading, the statistics table, its formulas and
// the two plots (histogram of strength; strength by result with lines at Rm, Rm +- Sm and B95)
// as vector drawings, placed after the results table.
#include "report/ReportLayout.h"
#include "stats/StatsTable.h"
#include "stats/StrengthStats.h"

#include <functional>
#include <span>

struct StatisticsReportInput {
    QString heading; // "Statistics", with the rows when only some are reported
    StatsTableText table;
    QString formulas;
    StrengthGroupStats all; // the line of all results: the levels of the second plot
    StrengthHistogram histogram;
    QList<MaterialPoints> points;
    int firstRow = 1;
    int lastRow = 0;
    StrengthUnit unit = StrengthUnit::Mpa;
    QString decimalPoint = QStringLiteral(".");
    QString histogramTitle, byResultTitle, countTitle, resultTitle, strengthTitle;
};

// Everything for the block from the results of grid rows firstRow .. firstRow + size - 1, with
// the texts of `lookup` (language keys); `partial` names those rows in the heading.
StatisticsReportInput MakeStatisticsReportInput(std::span<const StrengthSample> samples, int firstRow,
                                                bool partial, StrengthUnit unit,
                                                const std::function<QString(const QString&)>& lookup,
                                                const QString& decimalPoint);

// The blocks, `width` layout units wide (the printable width of the page).
QList<ReportBlock> StatisticsReportBlocks(const StatisticsReportInput& input, double width);

// The colour of the i-th material of a plot (0xAARRGGBB), the same in the window and the report.
std::uint32_t MaterialColour(qsizetype i);

// Values for the ticks of an axis over [lo, hi]: multiples of 1, 2 or 5 times a power of ten,
// about `wanted` of them, covering the range.
QList<double> NiceTicks(double lo, double hi, int wanted);

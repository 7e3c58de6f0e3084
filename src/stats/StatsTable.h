#pragma once
// The statistics as a table of texts (page, report, command line) and as JSON.
#include "stats/StrengthStats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Language keys of the columns: "Material", "StatN", "StatUndef", "StatMean", "StatSd",
// "StatCv", "StatMin", "StatMax", "StatB95", "StatClass".
QStringList StatsColumnKeys();

struct StatsTableText {
    QStringList titles;
    QList<QStringList> rows;
};

// Titles from the language (strength columns followed by ", " and the unit); one row per group,
// the line of all results named by "StatAll". Strengths with the grid's patterns ("0.000" in
// MPa, "0.0" in kgf/cm2), Vm with "0.0", "-" where a figure is not defined.
StatsTableText StatsTable(const QList<StrengthGroupStats>& stats, StrengthUnit unit,
                          const std::function<QString(const QString&)>& lookup, const QString& decimalPoint);

// Columns padded to their widest cell (names left, figures right), two blanks between, one
// line each ended by a line feed.
QString StatsPlainText(const StatsTableText& table);

// An array with one object per group: "material" (null for all results), "n", "undefined",
// "mean", "sd", "cv", "min", "max", "b95", "class"; figures unrounded, null where not defined.
QByteArray StatsJson(const QList<StrengthGroupStats>& stats);

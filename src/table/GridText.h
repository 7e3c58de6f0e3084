#pragma once
// Text forms of grid rows: the clipboard text (TAB between fields, CR LF after every line) and
// CSV (RFC 4180). The title row is never part of the clipboard text.
#include "table/ResultGrid.h"

#include <QString>
#include <QStringList>

// True when the grid holds a result (the date cell of row 1 is not empty).
bool GridHasResults(const ResultGrid& grid);

// Rows first..last (clamped to the grid), columns 0..columnCount-1 of each, TAB-separated, each
// line ended by CR LF.
QString GridRowsText(const ResultGrid& grid, int firstRow, int lastRow, int columnCount);

// One CSV record: fields joined by commas, a field quoted (quotes doubled) when it holds a comma,
// a quote, CR or LF; ended by CR LF.
QString CsvLine(const QStringList& fields);
QString GridRowsCsv(const ResultGrid& grid, int firstRow, int lastRow, int columnCount);

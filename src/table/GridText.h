#pragma once
// Text forms of grid rows: the clipboard text (TAB between fields, CR LF after every line) and
// CSV (RFC 4180). The title row is never part of the clipboard text.
#include "table/ResultGrid.h"

#include <QString>
#include <QStringList>

// True when the grid holds a result (the date cell of row 1 is not empty).
bool GridHasResults(const ResultGrid& grid);

// A cell as it goes into TAB-separated text: TAB, CR, LF and every other control character
// (Unicode category Cc) become a space, so that a row stays one line of 12 fields.
QString TabSafeText(const QString& cell);
// A cell as the grid shows it: control characters drawn as visible pictures (U+2400 + code for
// 0x00..0x1F, U+2421 for DEL, U+FFFD for the C1 codes).
QString VisibleCellText(const QString& cell);

// Fields made TAB-safe, joined by TAB, ended by CR LF.
QString TsvLine(const QStringList& fields);
// Rows first..last (clamped to the grid), columns 0..columnCount-1 of each, as TsvLine.
QString GridRowsText(const ResultGrid& grid, int firstRow, int lastRow, int columnCount);

// One CSV record: fields joined by commas, a field quoted (quotes doubled) when it holds a comma,
// a quote or a control character (line breaks and TABs stay inside the quotes); NUL characters
// are dropped. Ended by CR LF.
QString CsvLine(const QStringList& fields);
QString GridRowsCsv(const ResultGrid& grid, int firstRow, int lastRow, int columnCount);

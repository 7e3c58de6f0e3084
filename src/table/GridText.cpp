#include "table/GridText.h"

#include <algorithm>

bool GridHasResults(const ResultGrid& grid) {
    return !grid.Cells(1, 1).isEmpty();
}

namespace {
template <typename LineFn>
QString joinRows(const ResultGrid& grid, int firstRow, int lastRow, int columnCount, LineFn line) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, grid.RowCount() - 1);
    columnCount = std::clamp(columnCount, 0, grid.ColCount());
    QString out;
    for (int row = firstRow; row <= lastRow; ++row)
        out += line(grid.RowTexts(row).mid(0, columnCount));
    return out;
}
} // namespace

QString GridRowsText(const ResultGrid& grid, int firstRow, int lastRow, int columnCount) {
    return joinRows(grid, firstRow, lastRow, columnCount, [](const QStringList& fields) {
        return fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    });
}

QString CsvLine(const QStringList& fields) {
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        const QString& f = fields.at(i);
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\r')) ||
            f.contains(QLatin1Char('\n'))) {
            QString quoted = f;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            out += f;
        }
    }
    return out + QStringLiteral("\r\n");
}

QString GridRowsCsv(const ResultGrid& grid, int firstRow, int lastRow, int columnCount) {
    return joinRows(grid, firstRow, lastRow, columnCount, CsvLine);
}

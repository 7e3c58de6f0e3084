/*
 * Turns grid rows into clipboard text and CSV. joinRows clamps the rows and the column count to
 * the grid, cuts each row's texts to that many columns and appends one line per row, built by
 * TsvLine or CsvLine. Both line builders test characters with isControl, which counts the C0
 * codes, DEL, the C1 codes and any character beyond Latin-1 of category Other_Control.
 */
#include "table/GridText.h"

#include <algorithm>

bool GridHasResults(const ResultGrid& grid) {
    // Only column 1 of row 1 is looked at; the other cells of that row do not count.
    return !grid.Cells(1, 1).isEmpty();
}

namespace {
template <typename LineFn>
QString joinRows(const ResultGrid& grid, int firstRow, int lastRow, int columnCount, LineFn line) {
    // Without the clamp, each row past the end would add a line of empty fields, since RowTexts
    // gives 12 empty texts outside the grid.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, grid.RowCount() - 1);
    columnCount = std::clamp(columnCount, 0, grid.ColCount());
    QString out;
    for (int row = firstRow; row <= lastRow; ++row)
        out += line(grid.RowTexts(row).mid(0, columnCount));
    return out;
}
} // namespace

namespace {
bool isControl(QChar c) {
    // The character table is asked only beyond Latin-1: every row of an export passes here.
    const char16_t code = c.unicode();
    if (code < 0x100)
        return code < 0x20 || (code >= 0x7F && code < 0xA0);
    return c.category() == QChar::Other_Control;
}
} // namespace

QString TabSafeText(const QString& cell) {
    if (std::none_of(cell.begin(), cell.end(), isControl))
        return cell;
    QString out = cell;
    for (QChar& c : out)
        if (isControl(c))
            c = QLatin1Char(' ');
    return out;
}

QString VisibleCellText(const QString& cell) {
    if (std::none_of(cell.begin(), cell.end(), isControl))
        return cell;
    QString out = cell;
    for (QChar& c : out) {
        if (!isControl(c))
            continue;
        const char16_t code = c.unicode();
        // Example: TAB (0x09) becomes U+2409 and DEL becomes U+2421; C1 codes and controls beyond
        // Latin-1 become U+FFFD.
        c = code < 0x20 ? QChar(char16_t(0x2400 + code)) : (code == 0x7F ? QChar(0x2421) : QChar(0xFFFD));
    }
    return out;
}

QString TsvLine(const QStringList& fields) {
    QString out;
    // The reserve is each field's size plus one separator, plus 2 for CR LF, which is one more
    // than n fields need.
    qsizetype size = 2;
    for (const QString& field : fields)
        size += field.size() + 1;
    out.reserve(size);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += QLatin1Char('\t');
        out += TabSafeText(fields.at(i));
    }
    return out + QStringLiteral("\r\n");
}

QString GridRowsText(const ResultGrid& grid, int firstRow, int lastRow, int columnCount) {
    return joinRows(grid, firstRow, lastRow, columnCount, TsvLine);
}

QString CsvLine(const QStringList& fields) {
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        QString f = fields.at(i);
        // NUL is dropped before the quoting test, so it never forces quotes by itself.
        f.remove(QChar(u'\0'));
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
            std::any_of(f.begin(), f.end(), isControl)) {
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

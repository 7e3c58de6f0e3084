/*
 * Builds the shared sample input for the report tests: twelve columns with one Cyrillic title,
 * cell and comment texts derived from the row number, and a fixed print time so footers can be
 * compared as text.
 */
#pragma once
// Report input of n made-up results, with a comment per result from a callback.
#include "report/ReportBuilder.h"

#include <functional>

inline ReportInput makeReportInput(int rows, std::function<QString(int)> comment = {}) {
    ReportInput input;
    for (int c = 0; c < 12; ++c)
        input.titles.append(QStringLiteral("Title %1").arg(c));
    input.titles[3] = QStringLiteral("Материал");
    input.rowCount = rows;
    // Row k and column c give "r{k+1}c{c}", so the first cell reads r1c0.
    input.cell = [](int column, int k) { return QStringLiteral("r%1c%2").arg(k + 1).arg(column); };
    input.comment = comment ? comment : [](int k) { return QStringLiteral("note %1").arg(k + 1); };
    input.reportTitle = QStringLiteral("Talvo-SB.7. Anchor pull-out measurements.");
    input.commentTitle = QStringLiteral("Comment");
    input.projectComment = QStringLiteral("Site 5, block B");
    input.autoWidth = true;
    input.languageIndex = 1;
    input.printed = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return input;
}

#pragma once
// The results report: the banded description of the report that the main window's Print Report
// command and `talvosb7-cli report` show, built from plain data (no window).
#include "report/ReportLayout.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>

struct ReportInput {
    QStringList titles;                             // the grid's title row (12 texts)
    int rowCount = 0;                               // reported results
    std::function<QString(int column, int k)> cell; // grid text of column, row ReportFirstRow + k
    std::function<QString(int k)> comment;          // "Ci": the stored comment of result k
    QString reportTitle;                            // text of language key "ReportTitle"
    QString commentTitle;                           // text of language key "Comment"
    QString projectComment;                         // the project description
    bool addProjectComment = false;                 // itmConfReportAddProjComment
    bool addComments = false;                       // itmConfReportAddComments
    bool autoWidth = false;                         // itmConfReportAutoWidth
    QList<int> gridColumnWidths;                    // pixels, one per grid column
    int languageIndex = 1;                          // footer date layout
    QDateTime printed;                              // the date and time in the footer
    QList<ReportBlock> summary;                     // after the results (the statistics)
};

// Column widths of the report in layout units: weights (ColumnWeights, or grid widths of at
// least 20), the comment column sum / 4 when asked for, then W * w / sum with
// W = int(pageWidth - 100), all in integer arithmetic.
QList<int> ReportColumnWidths(const QList<int>& gridWidths, bool autoWidth, bool addComments,
                              double pageWidth);

// The footer's date: "d.mm.yyyy, h:nn" (Russian) or "yyyy.mm.dd, h:nn" (English).
QString ReportFooterDate(const QDateTime& when, int languageIndex);

// Text of the title band: the title, or title + LF + project comment + LF LF.
QString ReportTitleText(const QString& title, const QString& projectComment, bool addProjectComment);

// A4 landscape, margins 20/5/10/10 mm, title, page header, one data band per result, footer.
ReportDefinition BuildResultsReport(const ReportInput& input);

#pragma once
// The steps of the Print Report command that come before and after the preview: the messages
// for no project and no data, the range of rows (with the range question), the report's input
// from the grid and the closing status text. The window and tests call them alike.
#include "core/Messages.h"
#include "report/ReportBuilder.h"
#include "table/ResultGrid.h"

class Prompter;

inline constexpr MsgPair MsgReportNoProject{"Откройте проект или считайте данные из прибора",
                                            "Open she project or read the data from the device"};
inline constexpr MsgPair MsgReportNoData{"Нет данных для отчета", "No data to report"};
inline constexpr MsgPair MsgReportRangeQuestion{
    "Сформировать отчет по выделенному блоку?\n(\"Нет\" - по всему архиву)",
    "Make the report of the selected block?\n(\"No\" - of the whole archive)"};
inline constexpr MsgPair MsgReportDone{"Сформирован отчет по проекту \"", "Report made for project \""};

// The reported rows: ReportFirstRow and ReportRowCount.
struct ReportRange {
    int firstRow = 1;
    int rowCount = 0;
};

enum class ReportStart { NoProject, NoData, Ready };

// Checks the project and the data (showing their messages) and works out the range: a single
// selected row reports every result, a block asks the range question (Yes: the block).
ReportStart StartReport(const QString& projectFilePath, const ResultGrid& grid, Prompter& prompter,
                        const QString& caption, ReportRange& range);

// The status text after the preview: the text, the project file's name without its last 9
// characters (".talvoprj") and a closing quote.
QString ReportStatusText(const QString& projectFilePath);

// The report's data: titles of row 0, cells of rows range.firstRow + k. The caller adds the
// options, the language texts, the comment callback and the date.
ReportInput ReportInputFromGrid(const ResultGrid& grid, const ReportRange& range);

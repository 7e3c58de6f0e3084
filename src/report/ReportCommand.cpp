#include "report/ReportCommand.h"

#include "core/Prompter.h"
#include "table/GridText.h"

#include <QFileInfo>

#include <memory>

ReportStart StartReport(const QString& projectFilePath, const ResultGrid& grid, Prompter& prompter,
                        const QString& caption, ReportRange& range) {
    const auto tell = [&](const MsgPair& message) {
        prompter.messageBox(
            MessageBoxRequest{Msg(message), caption, {PromptButton::Ok}, PromptIcon::None, PromptButton::Ok});
    };
    if (projectFilePath.isEmpty()) {
        tell(MsgReportNoProject);
        return ReportStart::NoProject;
    }
    if (grid.Cells(1, 1).isEmpty()) {
        tell(MsgReportNoData);
        return ReportStart::NoData;
    }
    range = ReportRange{1, grid.RowCount() - 1};
    const GridRect selection = grid.Selection();
    if (selection.Top != selection.Bottom) {
        const PromptButton answer =
            prompter.messageBox(MessageBoxRequest{Msg(MsgReportRangeQuestion),
                                                  caption,
                                                  {PromptButton::Yes, PromptButton::No},
                                                  PromptIcon::Question,
                                                  PromptButton::Yes});
        if (answer == PromptButton::Yes) {
            const int top = std::max(1, std::min(selection.Top, selection.Bottom));
            const int bottom = std::min(grid.RowCount() - 1, std::max(selection.Top, selection.Bottom));
            range = ReportRange{top, std::max(0, bottom - top + 1)};
        }
    }
    return ReportStart::Ready;
}

QString ReportStatusText(const QString& projectFilePath) {
    QString name = QFileInfo(projectFilePath).fileName();
    if (name.endsWith(QLatin1String(".talvoprj"), Qt::CaseInsensitive))
        name.chop(9); // a file named without the extension keeps its whole name
    return Msg(MsgReportDone) + name + QLatin1Char('"');
}

ReportInput ReportInputFromGrid(const ResultGrid& grid, const ReportRange& range) {
    ReportInput input;
    for (int c = 0; c < grid.ColCount(); ++c)
        input.titles.append(grid.Cells(c, 0));
    input.rowCount = range.rowCount;
    const int first = range.firstRow;
    const int count = range.rowCount;
    // A copy of the grid: the report outlives no grid change, but the preview may be open while
    // the window repaints. Rows of results are copied as their records (a hundred bytes each)
    // and written when a page asks for them.
    auto rows = std::make_shared<ResultGrid>(grid);
    rows->SetListener(nullptr);
    input.cell = [rows, first, count](int column, int k) {
        return k >= 0 && k < count ? rows->Cells(column, first + k) : QString();
    };
    return input;
}

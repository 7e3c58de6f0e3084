// The main window's Print Report command: the report of the open project's results, built from
// the grid's texts, shown in the preview, and the report texts of the language folder.
#include "app/FormMain.h"
#include "app/ReportPreview.h"

#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/CommentStore.h"
#include "project/ProjectFile.h"
#include "project/Workspace.h"
#include "report/ReportCommand.h"
#include "report/StatisticsReport.h"
#include "table/GridRows.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTableView>

#include <memory>

void TForm1::ActionReportExecute() {
    const Command command(*this); // the report reads the grid and the archive: never during a change
    if (!command)
        return;
    // Comments typed in the last seconds are written first, so that the report has them.
    FlushPendingComments();
    ReportRange range;
    if (StartReport(openProject_.ProjectFilePath, grid_, prompter(), ApplicationTitle, range) !=
        ReportStart::Ready)
        return;
    ReportInput input = ReportInputFromGrid(grid_, range);
    // "Ci": the stored comment of the result the row shows, with the comment file read once.
    const auto comments = std::make_shared<ResultCommentReader>(openProject_);
    QList<int> places;
    for (int k = 0; k < range.rowCount; ++k)
        places.append(grid_.ArchiveIndex(range.firstRow + k));
    input.comment = [comments, places](int k) { return comments->comment(places.value(k, -1)); };
    input.reportTitle = GetLangMessage(QStringLiteral("ReportTitle"));
    input.commentTitle = GetLangMessage(QStringLiteral("Comment"));
    input.projectComment = MemoComment ? MemoComment->toPlainText() : QString();
    input.addProjectComment = itmConfReportAddProjComment && itmConfReportAddProjComment->isChecked();
    input.addComments = itmConfReportAddComments && itmConfReportAddComments->isChecked();
    input.autoWidth = itmConfReportAutoWidth && itmConfReportAutoWidth->isChecked();
    for (int c = 0; c < grid_.ColCount(); ++c)
        input.gridColumnWidths.append(StringGridOSView ? StringGridOSView->columnWidth(c) : 0);
    input.languageIndex = LanguageIndex;
    input.printed = clock().now();
    if (itmConfReportAddStat && itmConfReportAddStat->isChecked())
        input.summary = reportStatistics(range);

    // The preview shows the first page at once and counts the pages while it is open.
    ReportPreview preview(PrepareReportPages(BuildResultsReport(input), false), prompter(), this);
    const QFileInfo project(openProject_.ProjectFilePath);
    preview.setDocumentName(project.completeBaseName(), project.absolutePath());
    ShowReportPreview(preview);
    SetStatusBarGeneral(ReportStatusText(openProject_.ProjectFilePath));
}

// The statistics of the reported rows, in the grid's unit, with the texts of the language.
QList<ReportBlock> TForm1::reportStatistics(const ReportRange& range) const {
    QList<StrengthSample> samples;
    ReadArchiveSamples(openProject_.ArchiveFile, samples);
    samples = samples.mid(range.firstRow - 1, range.rowCount);
    const bool partial = range.firstRow > 1 || range.rowCount < grid_.RowCount() - 1;
    const StatisticsReportInput in = MakeStatisticsReportInput(
        samples, range.firstRow, partial, StrengthInMegapascals ? StrengthUnit::Mpa : StrengthUnit::KgfPerCm2,
        [](const QString& key) { return GetLangMessage(key); }, QLocale::system().decimalPoint());
    const QSizeF paper = A4LandscapeUnits();
    return StatisticsReportBlocks(in, paper.width() - MmToUnits(25));
}

void TForm1::LoadReportResource(const QString& path) {
    LoadReportTexts(path); // a file that cannot be read leaves the texts as they are
}

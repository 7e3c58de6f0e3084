// talvosb7-cli report: the results report of a project file as PDF, text or pictures.
#include "tools/cli/CliCommand.h"

#include "lang/LangFiles.h"
#include "model/ResultRecord.h"
#include "project/CommentStore.h"
#include "project/ProjectFileFormat.h"
#include "project/ResultArchive.h"
#include "report/ReportBuilder.h"
#include "report/ReportWriters.h"
#include "report/StatisticsReport.h"
#include "table/GridRows.h"
#include "table/ResultGrid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace cli {

const char* const kReportHelp =
    "Usage: talvosb7-cli report PROJECT -o OUT [--format pdf|txt|bmp|jpeg|gif|png]\n"
    "                           [--lang en|ru] [--comments] [--project-comment]\n"
    "                           [--rows FIRST-LAST] [--stats]\n"
    "\n"
    "Writes the results report of the project file PROJECT (.talvoprj) as the program's\n"
    "Print Report command lays it out: A4 landscape, the title, one row per result, page\n"
    "numbers and the date at the foot of each page. Column widths are the automatic ones.\n"
    "\n"
    "  -o, --output OUT  the file to write; pictures of a report of several pages go to\n"
    "                    OUT_1.ext, OUT_2.ext, ... (one picture per page, 96 dpi)\n"
    "  --format F        pdf, txt (UTF-8 text, pages separated by a form feed), bmp, jpeg,\n"
    "                    gif or png; default: from the extension of OUT\n"
    "  --lang en|ru      language of the texts and of the dates (default en)\n"
    "  --comments        add the column of the result comments\n"
    "  --project-comment add the project comment under the title\n"
    "  --rows FIRST-LAST only results FIRST to LAST, counted from 1 as the table's rows\n"
    "  --stats           the statistics of the reported results after them (as \"Add\n"
    "                    statistics\" in the program): table, formulas, histogram and the\n"
    "                    strength by result, in MPa\n"
    "\n"
    "Nothing is left half-written: a failed output leaves no file.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened or is\n"
    "damaged, or the output cannot be created, 5 writing the output failed.\n";

namespace {

enum class ReportFormat { Pdf, Text, Image };

struct ReportOptions {
    QString project;
    QString output;
    QString format; // empty: from the extension
    int languageIndex = 1;
    bool comments = false;
    bool projectComment = false;
    bool stats = false;
    int firstRow = 0; // 0: all
    int lastRow = 0;
};

QString parseReportArgs(const QStringList& args, ReportOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg, value;
        if (QString error =
                takeOption(args, i,
                           {QStringLiteral("--format"), QStringLiteral("--lang"), QStringLiteral("--rows"),
                            QStringLiteral("--output"), QStringLiteral("-o")},
                           arg, value);
            !error.isEmpty())
            return error;
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            options.output = value;
        } else if (arg == QLatin1String("--format")) {
            static const QStringList formats = {"pdf", "txt", "bmp", "jpeg", "gif", "png"};
            if (!formats.contains(value))
                return QStringLiteral("unknown format '%1' (pdf, txt, bmp, jpeg, gif or png)").arg(value);
            options.format = value;
        } else if (arg == QLatin1String("--lang")) {
            if (QString error = languageOption(value, options.languageIndex); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--rows")) {
            if (QString error = rowRangeOption(value, options.firstRow, options.lastRow); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--comments")) {
            options.comments = true;
        } else if (arg == QLatin1String("--project-comment")) {
            options.projectComment = true;
        } else if (arg == QLatin1String("--stats")) {
            options.stats = true;
        } else if (const QString error = takeProjectArgument(arg, options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("report: no project file given");
    if (options.output.isEmpty())
        return QStringLiteral("report: no output file given (-o OUT)");
    if (options.format.isEmpty()) {
        const QString ext = QFileInfo(options.output).suffix().toLower();
        options.format = ext == QLatin1String("jpg") ? QStringLiteral("jpeg") : ext;
        static const QStringList formats = {"pdf", "txt", "bmp", "jpeg", "gif", "png"};
        if (!formats.contains(options.format))
            return QStringLiteral("report: cannot tell the format from '%1': give --format")
                .arg(options.output);
    }
    return {};
}

} // namespace

int runReport(const QStringList& args) {
    ReportOptions options;
    if (const QString error = parseReportArgs(args, options); !error.isEmpty())
        return usageError(error);

    ProjectFileData data;
    const ProjectFileStatus status = ReadProjectFileData(options.project, data);
    if (status != ProjectFileStatus::Ok) {
        return fileError(options.project, QStringLiteral("the project file cannot be opened or is damaged"));
    }

    const GridFormat format = GridFormat::forLocale(options.languageIndex, QLocale::system());
    const auto lang = [&](const QString& key) { return builtInLangText(key, options.languageIndex); };
    ResultGrid grid;
    grid.SetTitles(GridTitles(lang, format.forceInKilonewtons, format.strengthInMegapascals));
    QList<ResultRecord> shown;
    shown.reserve(data.records.size());
    for (const ResultRecord& record : data.records)
        if (AddIntactRecord(grid, record, format))
            shown.append(record);
    data.records = {}; // the shown ones are kept: a large project is not held twice
    if (shown.isEmpty()) {
        return fileError(options.project, QStringLiteral("no data to report"));
    }
    int first = 1;
    int count = int(shown.size());
    if (options.firstRow > 0) {
        if (options.firstRow > shown.size())
            return usageError(QStringLiteral("report: the project has %1 result(s)").arg(shown.size()));
        first = options.firstRow;
        count = std::min(options.lastRow, int(shown.size())) - first + 1;
    }

    const CommentFile comments = CommentFile::fromBytes(data.comment);
    const auto resultComment = [&](const ResultRecord& record) {
        return comments.resultComment(ResultKey(record));
    };
    const QString projectComment = comments.projectComment();
    ReportInput input;
    for (int c = 0; c < grid.ColCount(); ++c)
        input.titles.append(grid.Cells(c, 0));
    input.rowCount = count;
    input.cell = [&](int column, int k) { return grid.Cells(column, first + k); };
    input.comment = [&](int k) { return resultComment(shown.at(first - 1 + k)); };
    input.reportTitle = lang(QStringLiteral("ReportTitle"));
    input.commentTitle = lang(QStringLiteral("Comment"));
    input.projectComment = projectComment;
    input.addProjectComment = options.projectComment;
    input.addComments = options.comments;
    input.autoWidth = true;
    input.languageIndex = options.languageIndex;
    input.printed = QDateTime::currentDateTime();
    if (options.stats) {
        const QList<StrengthSample> samples = SamplesOfRecords(shown).mid(first - 1, count);
        const StatisticsReportInput statistics = MakeStatisticsReportInput(
            samples, first, count < shown.size(), StrengthUnit::Mpa, lang, format.decimalPoint);
        input.summary = StatisticsReportBlocks(statistics, A4LandscapeUnits().width() - MmToUnits(25));
    }
    // Pages are laid out as they are written: the first pass keeps only where each page starts.
    const std::shared_ptr<const ReportPages> pages = PrepareReportPages(BuildResultsReport(input));
    const ReportPages& report = *pages;

    // The target folder must exist and be writable; anything else that fails is the output's.
    const QFileInfo target(options.output);
    if (!target.absoluteDir().exists()) {
        writeErr(
            QStringLiteral("talvosb7-cli: \"%1\": the output folder does not exist\n").arg(options.output));
        return ExitBadFile;
    }
    ReportWriteResult result;
    if (options.format == QLatin1String("pdf")) {
        result = SaveReportPdf(report, options.output, {}, input.reportTitle);
    } else if (options.format == QLatin1String("txt")) {
        result = SaveReportText(report, options.output);
    } else {
        ReportImageFormat imageFormat = ReportImageFormat::Png;
        ReportImageFormatOf(options.format, imageFormat);
        result = SaveReportImages(report, options.output, imageFormat);
    }
    if (!result.ok) {
        writeErr(QStringLiteral("talvosb7-cli: %1\n").arg(result.error));
        return result.error.startsWith(QLatin1String("cannot create")) ? ExitBadFile : ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli

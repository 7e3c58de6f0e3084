// talvosb7-cli export: the result rows of a project file, as the results table shows them.
#include "tools/cli/CliCommand.h"

#include "lang/LangFiles.h"
#include "project/CommentStore.h"
#include "project/ProjectFileFormat.h"
#include "project/ResultArchive.h"
#include "table/GridRows.h"
#include "table/GridSort.h"
#include "table/GridText.h"
#include "table/ResultGrid.h"

#include <QFileInfo>
#include <QLocale>

#include <numeric>

namespace cli {

// The exit statuses listed here are the ones runExport returns: 1 from usageError, 2 from
// fileError, 5 on a failed write.
const char* const kExportHelp =
    "Usage: talvosb7-cli export PROJECT [--format tsv|csv] [--lang en|ru] [--header]\n"
    "                                   [--sort COLUMN[:desc]] [--comments]\n"
    "\n"
    "Writes every result row of the project file PROJECT (.talvoprj) to standard output\n"
    "exactly as the results table shows it, in the order of the project. Records whose\n"
    "checksum does not match are left out, as in the table.\n"
    "\n"
    "  --format tsv   (default) the clipboard text of the program: the 12 fields of a row\n"
    "                 separated by TAB, every line ended by CR LF\n"
    "  --format csv   comma-separated values (RFC 4180): fields with a comma, a double\n"
    "                 quote, a line break or another control character are quoted (NUL\n"
    "                 characters are dropped, control characters other than TAB, CR and\n"
    "                 LF are written as \\xHH); lines end in CR LF\n"
    "  --lang en|ru   date layout (en 2024.03.15, ru 15.03.2024) and column titles\n"
    "                 (default en)\n"
    "  --header       write the column titles as the first line\n"
    "  --sort COLUMN[:desc]\n"
    "                 the rows in the order in which the program sorts the whole table\n"
    "                 by column COLUMN (0-11, counted from the left: 0 number,\n"
    "                 1 date, 2 time, 3 material, 4 force, 5 strength, 6 class, 7 slip,\n"
    "                 8 anchor, 9 hardening, 10 strength class, 11 crushed stone), or by\n"
    "                 date, time and number with COLUMN \"none\"; ascending, descending with\n"
    "                 \":desc\". The project file is not changed.\n"
    "  --comments     a 13th field with the result's comment; its line breaks stay CR LF\n"
    "                 inside the quoted CSV field and are shown as \" / \" in TSV\n"
    "\n"
    "Control characters of a field (a TAB in a material name) become spaces in TSV, so\n"
    "that every row is one line of TAB-separated fields; CSV keeps them inside quotes.\n"
    "Text is UTF-8. Numbers use the decimal separator of the locale named by the\n"
    "environment (LC_ALL, then LC_NUMERIC, then LANG).\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened or is\n"
    "damaged, 5 standard output cannot be written.\n";

namespace {

struct ExportOptions {
    QString project;
    bool csv = false;
    // 1 is "en" as languageOption counts it, the default the help names.
    int languageIndex = 1;
    bool header = false;
    bool comments = false;
    bool sort = false;
    // sortColumn and sortOrder are used only once `sort` is set.
    int sortColumn = 0;
    int sortOrder = SortAscending;
};

// "COLUMN[:asc|:desc]" with COLUMN 0..11 or "none"; false when it is none of these.
bool parseSortValue(const QString& value, ExportOptions& options) {
    // A value without ':' keeps the order already in `options`; "3:desc:x" has three parts and is
    // refused.
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    if (parts.size() == 2) {
        if (parts[1] == QLatin1String("desc"))
            options.sortOrder = SortDescending;
        else if (parts[1] == QLatin1String("asc"))
            options.sortOrder = SortAscending;
        else
            return false;
    }
    if (parts[0] == QLatin1String("none")) {
        options.sortColumn = SortColumnFromPress(-1); // outside all columns: date, time, number
    } else {
        bool ok = false;
        options.sortColumn = parts[0].toInt(&ok);
        // The round trip refuses forms toInt accepts, such as "03" or "+3", which give 3 but
        // differ from the text "3".
        if (!ok || options.sortColumn < 0 || options.sortColumn >= kGridColumnCount ||
            parts[0] != QString::number(options.sortColumn))
            return false;
    }
    // Set only after both parts pass; on a refusal sortOrder may already have changed, but the
    // caller then stops with a usage error.
    options.sort = true;
    return true;
}

// Parses the export arguments; an empty error text means success.
QString parseExportArgs(const QStringList& args, ExportOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg, value;
        // Only these three take values. --header, --comments and unknown options come back whole
        // in `arg`, and an unknown one reaches takeProjectArgument for its error text.
        if (QString error = takeOption(
                args, i, {QStringLiteral("--format"), QStringLiteral("--lang"), QStringLiteral("--sort")},
                arg, value);
            !error.isEmpty())
            return error;
        if (arg == QLatin1String("--format")) {
            if (value == QLatin1String("tsv"))
                options.csv = false;
            else if (value == QLatin1String("csv"))
                options.csv = true;
            else
                return QStringLiteral("unknown format '%1' (tsv or csv)").arg(value);
        } else if (arg == QLatin1String("--lang")) {
            // A repeated option overwrites the earlier one; the last --lang, --format or --sort
            // wins.
            if (QString error = languageOption(value, options.languageIndex); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--sort")) {
            if (!parseSortValue(value, options))
                return QStringLiteral("unknown sort column '%1' (0 to 11 or none, optionally :desc)")
                    .arg(value);
        } else if (arg == QLatin1String("--header")) {
            options.header = true;
        } else if (arg == QLatin1String("--comments")) {
            options.comments = true;
        } else if (const QString error = takeProjectArgument(arg, options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("export: no project file given");
    return {};
}

// Read step: the records of the project file, or an error text naming the problem.
QString readProjectFile(const QString& path, ProjectFileData& data) {
    const ProjectFileStatus status = ReadProjectFileData(path, data);
    // An empty text means the file was read, which is how runExport tells success.
    return ProjectFileFaultText(path, status, data.header);
}

} // namespace

QString commentForTsv(QString comment) {
    // CR LF is replaced first, so a Windows break becomes one separator, not two. "a\r\nb" gives
    // "a / b", while "a\n\nb" gives "a /  / b".
    comment.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    comment.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    comment.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return comment;
}

void ExportLines::add(QStringList fields, const QString& comment) {
    // CSV keeps the raw comment, whose line breaks stay inside its quoted field; a header call
    // passes the "Comment" title here.
    if (comments_)
        fields << (csv_ ? comment : commentForTsv(comment));
    text_ += csv_ ? CsvLine(fields) : TsvLine(fields);
    // Flushing at 1048576 characters leaves the line that crossed the mark inside the 4096 extra
    // characters of the reserve.
    if (text_.size() >= (1 << 20))
        flush();
}

void ExportLines::flush() {
    // After one failed write, written_ stays false and the short-circuit skips later writes; the
    // text is dropped either way.
    written_ = written_ && writeOut(text_.toUtf8());
    text_.resize(0);
}

bool ExportLines::finish() {
    flush();
    return written_;
}

int runExport(const QStringList& args) {
    ExportOptions options;
    const QString error = parseExportArgs(args, options);
    if (!error.isEmpty())
        return usageError(error);

    ProjectFileData data;
    const QString readError = readProjectFile(options.project, data);
    // Bound before the error check; it is used only after the file has been read.
    const QList<ResultRecord>& records = data.records;
    if (!readError.isEmpty()) {
        return fileError(options.project, readError);
    }

    // The rows as the table shows them: the same routines fill a grid of our own.
    const GridFormat format = GridFormat::forLocale(options.languageIndex, QLocale::system());
    ResultGrid grid;
    grid.SetTitles(GridTitles([&](const QString& key) { return builtInLangText(key, options.languageIndex); },
                              format.forceInKilonewtons, format.strengthInMegapascals));
    // A record refused by AddIntactRecord gets no row, so grid rows and records drift apart. With
    // records 0, 1, 2 and record 1 damaged, shownRecords is {0, 2}.
    QList<qsizetype> shownRecords; // indices into records
    for (qsizetype i = 0; i < records.size(); ++i)
        if (AddIntactRecord(grid, records[i], format))
            shownRecords << i;
    const int shown = int(shownRecords.size());
    // Entry p: the shown record now in grid row p + 1.
    QList<int> order(shown);
    // Identity order, kept when there is no --sort or fewer than two rows.
    std::iota(order.begin(), order.end(), 0);
    if (options.sort && shown > 1)
        order = SortGridRows(grid, {options.sortColumn, options.sortOrder, TableSortRange(shown), shown},
                             {format.decimalPoint, options.languageIndex});

    // The comment store is parsed only when comments are asked for; otherwise it is built from
    // empty bytes.
    const CommentFile commentFile =
        options.comments ? CommentFile::fromBytes(data.comment) : CommentFile::fromBytes({});
    ExportLines lines(options.csv, options.comments);
    if (options.header)
        lines.add(grid.RowTexts(0), builtInLangText(QStringLiteral("Comment"), options.languageIndex));
    // Stops at the first failed write; finish then reports the failure.
    for (int p = 0; p < shown && lines.written(); ++p)
        lines.add(grid.RowTexts(p + 1),
                  options.comments ? commentFile.resultComment(ResultKey(records[shownRecords[order[p]]]))
                                   : QString());
    // finish also writes the last piece under a megabyte, so an export of any size is checked
    // here.
    if (!lines.finish()) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    // Reported only after a successful write, and the exit stays 0; 10 records with 8 intact give
    // "2 damaged record(s) left out".
    if (shown < records.size())
        writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2 damaged record(s) left out\n")
                     .arg(options.project)
                     .arg(records.size() - shown));
    return ExitOk;
}

} // namespace cli

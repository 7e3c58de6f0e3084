// talvosb7-cli export: the result rows of a project file, as the results table shows them.
#include "tools/cli/CliCommand.h"

#include "lang/LangFiles.h"
#include "project/ProjectFileFormat.h"
#include "table/GridRows.h"
#include "table/GridText.h"
#include "table/ResultGrid.h"

#include <QFileInfo>
#include <QLocale>

namespace cli {

const char* const kExportHelp =
    "Usage: talvosb7-cli export PROJECT [--format tsv|csv] [--lang en|ru] [--header]\n"
    "\n"
    "Writes every result row of the project file PROJECT (.talvoprj) to standard output\n"
    "exactly as the results table shows it, in the order of the project. Records whose\n"
    "checksum does not match are left out, as in the table.\n"
    "\n"
    "  --format tsv   (default) the clipboard text of the program: the 12 fields of a row\n"
    "                 separated by TAB, every line ended by CR LF\n"
    "  --format csv   comma-separated values (RFC 4180): fields with a comma, a double\n"
    "                 quote or a line break are quoted; lines end in CR LF\n"
    "  --lang en|ru   date layout (en 2024.03.15, ru 15.03.2024) and column titles\n"
    "                 (default en)\n"
    "  --header       write the column titles as the first line\n"
    "\n"
    "Text is UTF-8. Numbers use the decimal separator of the locale named by the\n"
    "environment (LC_ALL, then LC_NUMERIC, then LANG).\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened or is\n"
    "damaged, 5 standard output cannot be written.\n";

namespace {

struct ExportOptions {
    QString project;
    bool csv = false;
    int languageIndex = 1;
    bool header = false;
};

// Parses the export arguments; an empty error text means success.
QString parseExportArgs(const QStringList& args, ExportOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args.at(i);
        QString value;
        const auto isOption = [&](const char* name) {
            return arg == QLatin1String(name) || arg.startsWith(QLatin1String(name) + QLatin1Char('='));
        };
        const bool takesValue = isOption("--format") || isOption("--lang");
        if (takesValue) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = arg.mid(eq + 1);
                arg = arg.left(eq);
            } else if (i + 1 < args.size()) {
                value = args.at(++i);
            } else {
                return QStringLiteral("option '%1' needs a value").arg(arg);
            }
        }
        if (arg == QLatin1String("--format")) {
            if (value == QLatin1String("tsv"))
                options.csv = false;
            else if (value == QLatin1String("csv"))
                options.csv = true;
            else
                return QStringLiteral("unknown format '%1' (tsv or csv)").arg(value);
        } else if (arg == QLatin1String("--lang")) {
            if (value == QLatin1String("en"))
                options.languageIndex = 1;
            else if (value == QLatin1String("ru"))
                options.languageIndex = 0;
            else
                return QStringLiteral("unknown language '%1' (en or ru)").arg(value);
        } else if (arg == QLatin1String("--header")) {
            options.header = true;
        } else if (const QString error = takeProjectArgument(arg, options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("export: no project file given");
    return {};
}

// Read step: the records of the project file, or an error text naming the problem.
QString readProjectRecords(const QString& path, QList<ResultRecord>& records) {
    ProjectFileData data;
    switch (ReadProjectFileData(path, data)) {
    case ProjectFileStatus::Ok:
        records = data.records;
        return {};
    case ProjectFileStatus::CantOpen:
        return QFileInfo::exists(path) ? QStringLiteral("cannot open the project file for reading")
                                       : QStringLiteral("no such file");
    case ProjectFileStatus::Damaged:
        return QStringLiteral("the project file is damaged: shorter than its 16-byte header");
    case ProjectFileStatus::BlockShort:
        return QStringLiteral("the project file is damaged: it holds fewer bytes than its header states "
                              "(comment length %1, %2 records)")
            .arg(data.header.commentLength)
            .arg(data.header.recordCount);
    }
    return QStringLiteral("cannot read the project file");
}

} // namespace

int runExport(const QStringList& args) {
    ExportOptions options;
    const QString error = parseExportArgs(args, options);
    if (!error.isEmpty())
        return usageError(error);

    QList<ResultRecord> records;
    const QString readError = readProjectRecords(options.project, records);
    if (!readError.isEmpty()) {
        writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2\n").arg(options.project, readError));
        return ExitBadFile;
    }

    // The rows as the table shows them: the same routines fill a grid of our own.
    const GridFormat format = GridFormat::forLocale(options.languageIndex, QLocale::system());
    ResultGrid grid;
    grid.SetTitles(GridTitles([&](const QString& key) { return builtInLangText(key, options.languageIndex); },
                              format.forceInKilonewtons, format.strengthInMegapascals));
    int shown = 0;
    for (const ResultRecord& record : records)
        shown += AddIntactRecord(grid, record, format) ? 1 : 0;

    const int first = options.header ? 0 : 1;
    const int last = shown > 0 ? grid.RowCount() - 1 : 0;
    const QString text = options.csv ? GridRowsCsv(grid, first, last, grid.ColCount())
                                     : GridRowsText(grid, first, last, grid.ColCount());
    if (!writeOut(text.toUtf8())) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    if (shown < records.size())
        writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2 damaged record(s) left out\n")
                     .arg(options.project)
                     .arg(records.size() - shown));
    return ExitOk;
}

} // namespace cli

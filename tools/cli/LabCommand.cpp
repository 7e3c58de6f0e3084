// talvosb7-cli lab: the lab archive, a database of the results of many projects (an SQLite file
// or a PostgreSQL server), from the command line.
#include "tools/cli/CliCommand.h"

#include "core/Paths.h"
#include "core/UserFolders.h"
#include "lab/LabArchive.h"
#include "lang/LangFiles.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "stats/StatsTable.h"
#include "stats/StrengthStats.h"
#include "table/GridRows.h"
#include "table/GridText.h"

#include <QCoreApplication>
#include <QLocale>

namespace cli {

// Runs the lab archive subcommands from the command line. runLab checks the subcommand name, lets
// parseLabArgs fill one LabOptions, resolves the archive URL, opens a LabArchive, and hands that
// archive to one of runAdd, runProjects, runLabStats or runLabExport. Usage errors are reported
// before the archive is opened, so a bad command line never reaches the database. The runners
// share two exits: databaseError for a refused archive call, and outputError for a failed write to
// standard output.
const char* const kLabHelp =
    "Usage: talvosb7-cli lab add PROJECT... [--db URL]\n"
    "       talvosb7-cli lab projects [--db URL]\n"
    "       talvosb7-cli lab stats [--db URL] [FILTER...] [--unit mpa|kgf] [--lang en|ru] [--json]\n"
    "       talvosb7-cli lab export [--db URL] [FILTER...] [--format csv|tsv] [--header]\n"
    "                               [--lang en|ru] [--comments]\n"
    "\n"
    "The lab archive keeps the results of many project files in one database: an SQLite\n"
    "file on one computer, or a PostgreSQL server shared by a whole laboratory.\n"
    "\n"
    "  add       adds the results and comments of each project file (.talvoprj), one\n"
    "            transaction per project, and writes \"PROJECT: added A, matched M\". A result\n"
    "            already in the archive (same date, time, number and record bytes) is only\n"
    "            linked to the project. Records whose checksum does not match are left out.\n"
    "            Many users may add at the same time: a result is stored once.\n"
    "  projects  one line per project: name, results, first and last result date\n"
    "            (TAB-separated, dates as YYYY-MM-DD, \"-\" when the project has no result)\n"
    "  stats     the statistics of 'talvosb7-cli stats' over the matching results\n"
    "  export    the rows of 'talvosb7-cli export' for the matching results, ordered by\n"
    "            date and time, then number\n"
    "\n"
    "Filters (stats, export):\n"
    "  --material NAME        results of this material (letter case counts)\n"
    "  --project NAME         results of this project (its file name without .talvoprj)\n"
    "  --from YYYY-MM-DD      results of this day or later (the result's own date)\n"
    "  --to YYYY-MM-DD        results of this day or earlier\n"
    "\n"
    "The archive (--db URL, else the environment variable TALVOSB7_LAB_DB, else the\n"
    "program's setting Parameters > Lab archive, else lab.sqlite in the user's data folder):\n"
    "  sqlite:PATH                          an SQLite file (made readable by its owner only)\n"
    "  postgresql://[USER@]HOST[:PORT]/DB[?sslmode=require&...]\n"
    "  postgresql:///DB?host=/run/postgresql   a server on this computer (Unix socket)\n"
    "A URL holding a password is refused: give it in ~/.pgpass or a service file\n"
    "(?service=NAME, ~/.pg_service.conf).\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 a project file cannot be opened or is damaged\n"
    "(the other projects are still added), 5 standard output cannot be written, 6 the lab\n"
    "archive cannot be reached or refuses the work.\n";

namespace {

// One option set for all four subcommands. parseLabArgs refuses options that do not belong to the
// subcommand, so fields the subcommand cannot use keep their defaults.
struct LabOptions {
    QString db;
    QStringList projects;
    lab::LabFilter filter;
    StrengthUnit unit = StrengthUnit::Mpa;
    // Index 1 until --lang replaces it through languageOption; stats and export pass it on to
    // their text and number formatting.
    int languageIndex = 1;
    bool json = false;
    // False means tab-separated, which is also what --format tsv sets, so without --format the
    // export is TSV.
    bool csv = false;
    bool header = false;
    bool comments = false;
};

// Parses strictly in yyyy-MM-dd and returns an empty string on success. The invalid QDate is still
// stored on failure, but the caller returns the error at once, so it is never used as a filter.
// For example, month 13 gives an invalid date and the error "--from: '…' is not a date
// YYYY-MM-DD".
QString dateOption(const QString& name, const QString& value, QDate& date) {
    date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return QStringLiteral("%1: '%2' is not a date YYYY-MM-DD").arg(name, value);
    return {};
}

// The options of one subcommand: `allowed` names those it takes besides --db.
QString parseLabArgs(const QString& command, const QStringList& args, LabOptions& options) {
    // Only stats and export take the four filters and --lang.
    const bool filters = command == QLatin1String("stats") || command == QLatin1String("export");
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg, value;
        // takeOption sets arg and, for an option that carries a value, value; any error it reports
        // ends the parse.
        if (QString error =
                takeOption(args, i,
                           {QStringLiteral("--db"), QStringLiteral("--material"), QStringLiteral("--project"),
                            QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--unit"),
                            QStringLiteral("--lang"), QStringLiteral("--format")},
                           arg, value);
            !error.isEmpty())
            return error;
        // An option that exists but belongs to another subcommand gets the same message as an
        // unknown one. For example, "lab add --json" reports "unknown option '--json'".
        const auto only = [&](bool allowed) {
            return allowed ? QString() : QStringLiteral("unknown option '%1'").arg(arg);
        };
        QString error;
        if (arg == QLatin1String("--db")) {
            options.db = value;
        } else if (arg == QLatin1String("--material")) {
            // The value is stored before the check, but a non-empty error returns right after the
            // chain, so a refused filter is never applied.
            error = only(filters);
            options.filter.material = value;
        } else if (arg == QLatin1String("--project")) {
            error = only(filters);
            options.filter.project = value;
        } else if (arg == QLatin1String("--from")) {
            // dateOption runs only when filters are allowed; otherwise only(false) gives the
            // unknown-option error.
            error = filters ? dateOption(arg, value, options.filter.from) : only(false);
        } else if (arg == QLatin1String("--to")) {
            error = filters ? dateOption(arg, value, options.filter.to) : only(false);
        } else if (arg == QLatin1String("--lang")) {
            error = filters ? languageOption(value, options.languageIndex) : only(false);
        } else if (arg == QLatin1String("--unit")) {
            // --unit belongs to stats only; its value is examined only once the option itself has
            // been accepted.
            error = only(command == QLatin1String("stats"));
            if (error.isEmpty() && value == QLatin1String("mpa"))
                options.unit = StrengthUnit::Mpa;
            else if (error.isEmpty() && value == QLatin1String("kgf"))
                options.unit = StrengthUnit::KgfPerCm2;
            else if (error.isEmpty())
                error = QStringLiteral("unknown unit '%1' (mpa or kgf)").arg(value);
        } else if (arg == QLatin1String("--json")) {
            // json is set even for the wrong subcommand, but the error ends the parse before it
            // can matter.
            error = only(command == QLatin1String("stats"));
            options.json = true;
        } else if (arg == QLatin1String("--format")) {
            error = only(command == QLatin1String("export"));
            if (error.isEmpty() && value == QLatin1String("csv"))
                options.csv = true;
            else if (error.isEmpty() && value == QLatin1String("tsv"))
                options.csv = false;
            else if (error.isEmpty())
                error = QStringLiteral("unknown format '%1' (tsv or csv)").arg(value);
        } else if (arg == QLatin1String("--header") || arg == QLatin1String("--comments")) {
            // One branch serves both export flags: the conditional picks which bool becomes true.
            error = only(command == QLatin1String("export"));
            (arg == QLatin1String("--header") ? options.header : options.comments) = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            error = QStringLiteral("unknown option '%1'").arg(arg);
        } else if (command == QLatin1String("add")) {
            options.projects << arg;
        } else {
            error = QStringLiteral("lab %1: unexpected argument '%2'").arg(command, arg);
        }
        if (!error.isEmpty())
            return error;
    }
    // add with only options, such as "lab add --db x", has nothing to do and is a usage error.
    if (command == QLatin1String("add") && options.projects.isEmpty())
        return QStringLiteral("lab add: no project file given");
    return {};
}

// The archive named by --db, the environment, the settings file or the default.
QString archiveUrl(const QString& commandLine) {
    if (ProgramDir.isEmpty()) {
        ProgramDir = QCoreApplication::applicationDirPath();
        setProgramFolders(decideProgramFolders(ProgramDir));
    }
    const IniSettings ini(settingsFilePath());
    // An empty commandLine (no --db) is passed through as is, and ResolveDbUrl chooses among its
    // sources.
    return lab::ResolveDbUrl(commandLine, ini.ReadString(QLatin1String(lab::kLabSettingsSection),
                                                         QLatin1String(lab::kLabSettingsKey), QString()));
}

// Prints the archive's own message and turns any archive failure into ExitDatabase.
int databaseError(const lab::LabResult& result) {
    writeErr(QStringLiteral("talvosb7-cli: ") + result.text() + QLatin1Char('\n'));
    return ExitDatabase;
}

int outputError() {
    writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
    return ExitOutputFailed;
}

// Adds each project separately. A project that cannot be read only marks the run with ExitBadFile
// and the loop goes on, so with three projects and a damaged second one, the first and third are
// still added and the exit is ExitBadFile. An archive failure stops at once with ExitDatabase,
// even if an earlier project already set ExitBadFile.
int runAdd(lab::LabArchive& archive, const LabOptions& options) {
    int status = ExitOk;
    for (const QString& project : options.projects) {
        lab::LabAddCounts counts;
        const lab::LabResult result = archive.addProject(project, counts);
        // fileFault tells a bad project file apart from an archive failure.
        if (!result) {
            if (!result.fileFault)
                return databaseError(result);
            fileError(project, result.text());
            status = ExitBadFile;
            continue;
        }
        // Damaged records still count as a successful add; they are only reported on standard
        // error.
        if (counts.damaged > 0)
            writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2 damaged record(s) left out\n")
                         .arg(project)
                         .arg(counts.damaged));
        // A failed write stops the loop, so later projects are not added.
        if (!writeOut(QStringLiteral("%1: added %2, matched %3\n")
                          .arg(project)
                          .arg(counts.added)
                          .arg(counts.matched)
                          .toUtf8()))
            return outputError();
    }
    return status;
}

// Collects every line into one text and writes it once, so an output failure yields
// ExitOutputFailed rather than partial success.
int runProjects(lab::LabArchive& archive) {
    QList<lab::LabProjectInfo> projects;
    if (const lab::LabResult result = archive.projects(projects); !result)
        return databaseError(result);
    // A project with no results has invalid first and last dates and shows "-" in both columns.
    const auto date = [](const QDate& d) {
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-");
    };
    QString text;
    for (const lab::LabProjectInfo& p : projects)
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(p.name)
                    .arg(p.results)
                    .arg(date(p.firstDate), date(p.lastDate));
    return writeOut(text.toUtf8()) ? ExitOk : outputError();
}

// Feeds every matching sample into one StrengthStatsBuilder, then formats its result once. The
// values arrive in MPa, and the unit is applied only in result() and StatsOutput. The callback
// always returns true, so a walk that stops early comes from the archive and is reported as a
// database error.
int runLabStats(lab::LabArchive& archive, const LabOptions& options) {
    StrengthStatsBuilder stats;
    if (const lab::LabResult result = archive.forEachSample(options.filter,
                                                            [&](const QString& material, float strengthMpa) {
                                                                stats.add(material, strengthMpa);
                                                                return true;
                                                            });
        !result)
        return databaseError(result);
    return writeOut(
               StatsOutput(stats.result(options.unit), options.unit, options.languageIndex, options.json))
               ? ExitOk
               : outputError();
}

int runLabExport(lab::LabArchive& archive, const LabOptions& options) {
    // Number and date formatting depend on both the chosen language and the system locale.
    const GridFormat format = GridFormat::forLocale(options.languageIndex, QLocale::system());
    ExportLines lines(options.csv, options.comments);
    // The header row comes before any record, taken as row 0 of an empty ResultGrid that only has
    // titles, plus the Comment column.
    if (options.header) {
        ResultGrid grid;
        grid.SetTitles(
            GridTitles([&](const QString& key) { return builtInLangText(key, options.languageIndex); },
                       format.forceInKilonewtons, format.strengthInMegapascals));
        lines.add(grid.RowTexts(0), builtInLangText(QStringLiteral("Comment"), options.languageIndex));
    }
    const lab::LabResult result =
        archive.forEachRecord(options.filter, [&](const ResultRecord& record, const QString& comment) {
            lines.add(ResultRowTexts(record, format), comment);
            return lines.written();
        });
    // Output is checked first: when a failed write stopped the walk and the archive reports that
    // stop as a failure, the exit is ExitOutputFailed rather than ExitDatabase.
    if (!lines.finish())
        return outputError();
    if (!result)
        return databaseError(result);
    return ExitOk;
}

} // namespace

// Dispatches on the first argument and passes the rest to parseLabArgs.
int runLab(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("lab: no subcommand given (add, projects, stats or export)"));
    const QString command = args.first();
    if (command != QLatin1String("add") && command != QLatin1String("projects") &&
        command != QLatin1String("stats") && command != QLatin1String("export"))
        return usageError(
            QStringLiteral("lab: unknown subcommand '%1' (add, projects, stats or export)").arg(command));
    LabOptions options;
    if (const QString error = parseLabArgs(command, args.mid(1), options); !error.isEmpty())
        return usageError(error);

    // The archive is opened once and used by whichever runner follows; an open failure exits with
    // ExitDatabase.
    lab::LabArchive archive;
    if (const lab::LabResult opened = archive.open(archiveUrl(options.db)); !opened)
        return databaseError(opened);
    if (command == QLatin1String("add"))
        return runAdd(archive, options);
    if (command == QLatin1String("projects"))
        return runProjects(archive);
    if (command == QLatin1String("stats"))
        return runLabStats(archive, options);
    // Every other name was refused above, so what remains here is export.
    return runLabExport(archive, options);
}

} // namespace cli

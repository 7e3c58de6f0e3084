// talvosb7-cli stats: statistics of the strength of a project's results, as the Statistics page
// shows them.
#include "tools/cli/CliCommand.h"

#include "lang/LangFiles.h"
#include "project/ProjectFileFormat.h"
#include "stats/StatsTable.h"
#include "stats/StrengthStats.h"

#include <QLocale>

#include <algorithm>

namespace cli {

const char* const kStatsHelp =
    "Usage: talvosb7-cli stats PROJECT [--rows FIRST-LAST] [--unit mpa|kgf] [--lang en|ru]\n"
    "                                  [--json]\n"
    "\n"
    "Writes the statistics of the strength of the results of the project file PROJECT\n"
    "(.talvoprj): one line for all results, then one per material name (names that differ\n"
    "only in letter case are two materials). Records whose checksum does not match are\n"
    "left out, as in the table.\n"
    "\n"
    "  n            results with a defined strength; \"not defined\" counts those whose\n"
    "               strength the table shows as \"-\"\n"
    "  Rm           = sum(Ri) / n, the mean strength\n"
    "  Sm           = sqrt(sum((Ri - Rm)^2) / (n - 1)), the standard deviation (n >= 2)\n"
    "  Vm           = Sm / Rm * 100 %, the coefficient of variation (Rm > 0)\n"
    "  Rmin, Rmax   the lowest and the highest strength\n"
    "  B95          = Rm * (1 - 1.64 * Vm / 100), the strength reached with 95 % confidence\n"
    "  class        the highest class B 2.5 ... B 75 whose value in MPa does not exceed B95\n"
    "               (\"B ???\" below B 2.5)\n"
    "Ri is the strength of a result as the table computes it, unrounded; kgf/cm2 are MPa\n"
    "times 10.19716212978. \"-\" (JSON null) stands where a figure is not defined.\n"
    "\n"
    "  --rows FIRST-LAST only results FIRST to LAST, counted from 1 as the table's rows\n"
    "  --unit mpa|kgf    strength in MPa (default) or kgf/cm2\n"
    "  --lang en|ru      column titles (default en)\n"
    "  --json            an array with one object per line of the table: \"material\" (null\n"
    "                    for all results), \"n\", \"undefined\", \"mean\", \"sd\", \"cv\", \"min\",\n"
    "                    \"max\", \"b95\", \"class\"; figures unrounded\n"
    "\n"
    "Text is UTF-8. Numbers use the decimal separator of the locale named by the\n"
    "environment (LC_ALL, then LC_NUMERIC, then LANG); JSON numbers always use a point.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the project file cannot be opened or is\n"
    "damaged, 5 standard output cannot be written.\n";

namespace {

// firstRow and lastRow are set by rowRangeOption only when --rows is given; otherwise firstRow
// stays 0 and the whole project is used.
struct StatsOptions {
    QString project;
    StrengthUnit unit = StrengthUnit::Mpa;
    int languageIndex = 1;
    bool json = false;
    int firstRow = 0; // 0: all
    int lastRow = 0;
};

// Works like the report's parser, but --json is a flag with no value, and --unit accepts only the
// exact lowercase words "mpa" and "kgf".
QString parseStatsArgs(const QStringList& args, StatsOptions& options) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg, value;
        if (QString error = takeOption(
                args, i, {QStringLiteral("--rows"), QStringLiteral("--unit"), QStringLiteral("--lang")}, arg,
                value);
            !error.isEmpty())
            return error;
        if (arg == QLatin1String("--unit")) {
            if (value == QLatin1String("mpa"))
                options.unit = StrengthUnit::Mpa;
            else if (value == QLatin1String("kgf"))
                options.unit = StrengthUnit::KgfPerCm2;
            else
                return QStringLiteral("unknown unit '%1' (mpa or kgf)").arg(value);
        } else if (arg == QLatin1String("--lang")) {
            if (QString error = languageOption(value, options.languageIndex); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--rows")) {
            if (QString error = rowRangeOption(value, options.firstRow, options.lastRow); !error.isEmpty())
                return error;
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (const QString error = takeProjectArgument(arg, options.project); !error.isEmpty()) {
            return error;
        }
    }
    if (options.project.isEmpty())
        return QStringLiteral("stats: no project file given");
    return {};
}

} // namespace

// The JSON form ignores languageIndex and the locale; figures already in the chosen unit are
// written as StatsJson formats them. The text table takes its titles from the built-in language
// texts and its decimal separator from the system locale.
QByteArray StatsOutput(const QList<StrengthGroupStats>& stats, StrengthUnit unit, int languageIndex,
                       bool json) {
    if (json)
        return StatsJson(stats);
    const auto lang = [&](const QString& key) { return builtInLangText(key, languageIndex); };
    return StatsPlainText(StatsTable(stats, unit, lang, QLocale::system().decimalPoint())).toUtf8();
}

// Unlike report, this reads the whole project into memory with ReadProjectFileData before
// computing anything.
int runStats(const QStringList& args) {
    StatsOptions options;
    if (const QString error = parseStatsArgs(args, options); !error.isEmpty())
        return usageError(error);

    ProjectFileData data;
    if (ReadProjectFileData(options.project, data) != ProjectFileStatus::Ok) {
        return fileError(options.project, QStringLiteral("the project file cannot be opened or is damaged"));
    }
    // The row range is applied to the samples, so FIRST and LAST count the entries
    // SamplesOfRecords returns.
    QList<StrengthSample> samples = SamplesOfRecords(data.records);
    if (options.firstRow > 0) {
        if (options.firstRow > samples.size())
            return usageError(QStringLiteral("stats: the project has %1 result(s)").arg(samples.size()));
        // For example, with 5 samples, --rows 2-9 gives mid(1, min(9, 5) - 2 + 1 = 4), which is
        // samples 2 to 5. --rows 6-9 was already rejected above.
        samples = samples.mid(options.firstRow - 1,
                              std::min<qsizetype>(options.lastRow, samples.size()) - options.firstRow + 1);
    }
    // Statistics are computed in the chosen unit before formatting. A failed write or flush of
    // standard output gives ExitOutputFailed.
    if (!writeOut(StatsOutput(ComputeStrengthStats(samples, options.unit), options.unit,
                              options.languageIndex, options.json))) {
        writeErr(QStringLiteral("talvosb7-cli: cannot write to standard output\n"));
        return ExitOutputFailed;
    }
    return ExitOk;
}

} // namespace cli

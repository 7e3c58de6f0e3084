// talvosb7-cli: the program's results without its windows. A small dispatcher over the
// subcommands of CliCommand.h.
#include "tools/cli/CliCommand.h"

#include "core/ControlText.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

#include <cstdio>
#include <string_view>

namespace cli {

namespace {
// Each entry holds the name, synopsis, one-line summary, run function and full help text. The
// array's order is both the order of the general help and the order in which main matches the
// command name.
const Command kCommands[] = {
    {"export", "PROJECT [--format tsv|csv] [--lang en|ru] [--header] [--sort COLUMN[:desc]] [--comments]",
     "write every result row of a project file to standard output", runExport, kExportHelp},
    {"read", "PROJECT [--wait SECONDS]",
     "read the connected instrument's archive into a project file (created when missing)", runRead,
     kReadHelp},
    {"merge", "TARGET SOURCE...",
     "add the results of other project files (with their comments) to a project file", runMerge, kMergeHelp},
    {"report",
     "PROJECT -o OUT [--format pdf|txt|bmp|jpeg|gif|png] [--lang en|ru] [--comments]\n"
     "         [--project-comment] [--rows FIRST-LAST] [--stats]",
     "write the results report of a project file as PDF, text or pictures", runReport, kReportHelp},
    {"screen", "OUT [--double] [--ink RRGGBB] [--background RRGGBB] [--wait SECONDS]",
     "read the connected instrument's display into a picture file (BMP or PNG by extension)", runScreen,
     kScreenHelp},
    {"materials", "read FILE | write FILE [--force] | show [FILE] [--wait SECONDS]",
     "the instrument's table of materials to, from or out of a material parameter file", runMaterials,
     kMaterialsHelp},
    {"stats", "PROJECT [--rows FIRST-LAST] [--unit mpa|kgf] [--lang en|ru] [--json]",
     "statistics of the strength of a project's results: n, mean, scatter, B95 and class", runStats,
     kStatsHelp},
    {"lab",
     "add PROJECT... | projects | stats [FILTER...] [--json] | export [FILTER...] [--format csv|tsv]\n"
     "         [--db URL]",
     "the lab archive: results of many projects in one SQLite or PostgreSQL database", runLab, kLabHelp},
};

// Synopses that run over two lines carry their own indent after the newline, so the help lines up
// without extra formatting here.
QByteArray generalHelp() {
    QByteArray text = "Usage: talvosb7-cli COMMAND [ARGUMENTS]\n"
                      "       talvosb7-cli COMMAND --help\n"
                      "       talvosb7-cli --help | --version\n"
                      "\n"
                      "Commands:\n";
    for (const Command& c : kCommands)
        text += QByteArray("  ") + c.name + ' ' + c.synopsis + "\n      " + c.summary + "\n";
    text += "\n"
            "Exit status: 0 success, 1 usage error, 2 a file cannot be opened or is damaged,\n"
            "3 the instrument was not found (read, screen, materials), 4 the exchange with the\n"
            "instrument failed or was refused (read, screen, materials), 5 standard output (or\n"
            "the output file of report, or the target of merge) cannot be written, 6 the lab\n"
            "archive cannot be reached or refuses the work (lab).\n";
    return text;
}
} // namespace

// A span over the static array, so it stays valid for the whole run.
std::span<const Command> cliCommands() {
    return kCommands;
}

// Returns false when fwrite writes fewer bytes than given, or when the flush fails. Callers turn
// false into ExitOutputFailed. An empty text still flushes.
bool writeOut(const QByteArray& text) {
    // Names and comments come from files of other people: no escape sequence of theirs reaches
    // the terminal. TAB, CR and LF are the formats' own separators.
    const QByteArray bytes = EscapeControlCharactersUtf8(text);
    if (!bytes.isEmpty() &&
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        return false;
    return std::fflush(stdout) == 0;
}

// Write errors are ignored here, since standard error is the last place left to report them.
void writeErr(const QString& text) {
    const QByteArray bytes = EscapeControlCharactersUtf8(text.toUtf8());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Returns ExitBadFile so that callers can return the call directly, as the commands do.
int fileError(const QString& file, const QString& text) {
    writeErr(QStringLiteral("talvosb7-cli: \"%1\": %2\n").arg(file, text));
    return ExitBadFile;
}

// Returns ExitUsage after the message and the pointer to --help.
int usageError(const QString& text) {
    writeErr(QStringLiteral("talvosb7-cli: ") + text +
             QStringLiteral("\nTry 'talvosb7-cli --help' for more information.\n"));
    return ExitUsage;
}

// Anything starting with '-', other than a lone "-", is an unknown option. A second non-option
// argument is an error, and on an error project is left unchanged.
QString takeProjectArgument(const QString& arg, QString& project) {
    if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
        return QStringLiteral("unknown option '%1'").arg(arg);
    if (!project.isEmpty())
        return QStringLiteral("more than one project file given");
    project = arg;
    return {};
}

// Matches args[i] against the options that take a value. With "--rows" in withValue, "--rows=2-5"
// gives name "--rows" and value "2-5" without moving i, while "--rows 2-5" takes the next argument
// and advances i. Short forms such as "-o" are never split at '='. Anything else returns no error,
// with name holding the argument and value empty, so the caller can match flags and file names.
QString takeOption(const QStringList& args, qsizetype& i, const QStringList& withValue, QString& name,
                   QString& value) {
    name = args.at(i);
    value.clear();
    for (const QString& option : withValue) {
        const bool joined =
            option.startsWith(QLatin1String("--")) && name.startsWith(option + QLatin1Char('='));
        if (joined) {
            value = name.mid(option.size() + 1);
            name = option;
            return {};
        }
        if (name == option) {
            if (i + 1 >= args.size())
                return QStringLiteral("option '%1' needs a value").arg(option);
            value = args.at(++i);
            return {};
        }
    }
    return {};
}

// On an unknown value, languageIndex keeps what it had and an error text is returned.
QString languageOption(const QString& value, int& languageIndex) {
    if (value == QLatin1String("ru"))
        languageIndex = 0;
    else if (value == QLatin1String("en"))
        languageIndex = 1;
    else
        return QStringLiteral("unknown language '%1' (en or ru)").arg(value);
    return {};
}

// The value must split on '-' into exactly two integers with 1 <= first <= last. "3-7" gives 3 and
// 7, while "7", "3-", "-3", "0-4" and "5-3" are rejected. first and last are written even when an
// error is returned.
QString rowRangeOption(const QString& value, int& first, int& last) {
    const QStringList parts = value.split(QLatin1Char('-'));
    bool ok1 = false, ok2 = false;
    first = parts.size() == 2 ? parts[0].toInt(&ok1) : 0;
    last = parts.size() == 2 ? parts[1].toInt(&ok2) : 0;
    if (!ok1 || !ok2 || first < 1 || last < first)
        return QStringLiteral("bad row range '%1' (FIRST-LAST, counted from 1)").arg(value);
    return {};
}

} // namespace cli

// argv[1] is checked before Qt parses the arguments, because the application class has to be
// chosen before it is constructed. Only "report" in first place gets a QGuiApplication.
int main(int argc, char** argv) {
    // The report lays out and paints text, which needs the font database of a QGuiApplication;
    // it runs on the offscreen platform so that no display is needed.
    const bool needsGui = argc > 1 && std::string_view(argv[1]) == "report";
    // A QT_QPA_PLATFORM already set in the environment is left as it is.
    if (needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, so args starts at the command.
    args.removeFirst();
    if (args.isEmpty())
        return cli::usageError(QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return cli::writeOut(cli::generalHelp()) ? cli::ExitOk : cli::ExitOutputFailed;
    if (name == QLatin1String("--version") || name == QLatin1String("-v"))
        return cli::writeOut(QByteArray("talvosb7-cli " TALVO_VERSION "\n")) ? cli::ExitOk
                                                                             : cli::ExitOutputFailed;
    for (const cli::Command& c : cli::cliCommands()) {
        if (name != QLatin1String(c.name))
            continue;
        // --help or -h anywhere among the command's arguments shows its help instead of running
        // it. For example, "report x.talvoprj --help" prints the help and does not run the report.
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
            return cli::writeOut(c.help) ? cli::ExitOk : cli::ExitOutputFailed;
        // The command's own exit status becomes the process's.
        return c.run(args);
    }
    return cli::usageError(QStringLiteral("unknown command '%1'").arg(name));
}

#pragma once
// Subcommands of talvosb7-cli. Each command gets its own arguments (after the command name) and
// returns the process exit status. Add a command by writing its run function and one row in
// cliCommands() (main.cpp).
#include "stats/StrengthStats.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>

namespace cli {

enum ExitCode {
    ExitOk = 0,
    ExitUsage = 1,        // wrong command line
    ExitBadFile = 2,      // a file cannot be opened or is damaged
    ExitNotConnected = 3, // the instrument was not found (read, screen, materials)
    ExitDeviceFailed = 4, // the exchange with the instrument failed or its reply was refused
    ExitOutputFailed = 5, // standard output (or the report's output file) cannot be written
    ExitDatabase = 6      // the lab archive cannot be reached or refuses the work
};

struct Command {
    const char* name;
    const char* synopsis; // arguments, shown in the general help
    const char* summary;  // one line
    int (*run)(const QStringList& args);
    const char* help; // the command's own --help text
};

std::span<const Command> cliCommands();

// Standard streams as bytes (UTF-8 text). writeOut returns false when the output failed.
bool writeOut(const QByteArray& bytes);
void writeErr(const QString& text);
// "talvosb7-cli: " + text + line feed on standard error, then ExitUsage with a hint.
int usageError(const QString& text);
// "talvosb7-cli: \"FILE\": " + text + line feed on standard error, then ExitBadFile.
int fileError(const QString& file, const QString& text);

// An argument that is neither a known option nor the first file name: the error text, or empty
// after taking it as the project file (`project` empty until then).
QString takeProjectArgument(const QString& arg, QString& project);

// Reads args[i] as an option. When it is one of `withValue` ("--name value", "--name=value" for
// long names, "-x value" for short ones), `name` becomes the option and `value` its value, and i
// moves past a separate value; any other argument is given back whole in `name`. The error text
// when the value is missing, else empty.
QString takeOption(const QStringList& args, qsizetype& i, const QStringList& withValue, QString& name,
                   QString& value);
// The language of a --lang value ("ru" 0, "en" 1); the error text for anything else.
QString languageOption(const QString& value, int& languageIndex);
// The rows of a --rows value "FIRST-LAST" (counted from 1, FIRST <= LAST); the error text when it
// is not one.
QString rowRangeOption(const QString& value, int& first, int& last);

int runExport(const QStringList& args);
extern const char* const kExportHelp;
int runRead(const QStringList& args);
int runReport(const QStringList& args);
extern const char* const kReportHelp;
extern const char* const kReadHelp;
int runMerge(const QStringList& args);
extern const char* const kMergeHelp;
int runScreen(const QStringList& args);
extern const char* const kScreenHelp;
int runMaterials(const QStringList& args);
extern const char* const kMaterialsHelp;
int runStats(const QStringList& args);
extern const char* const kStatsHelp;
int runLab(const QStringList& args);
extern const char* const kLabHelp;

// A comment in one TSV field: its line breaks shown as " / " (the field's other control
// characters become spaces when the line is written).
QString commentForTsv(QString comment);

// The statistics table of `samples` as `stats` writes it: JSON, or the plain text table with the
// titles of `languageIndex` and the locale's decimal separator.
QByteArray StatsOutput(const QList<StrengthGroupStats>& stats, StrengthUnit unit, int languageIndex,
                       bool json);

// Result rows written to standard output as `export` writes them (TSV or CSV, an optional comment
// field), in pieces of about a megabyte so that a large export never holds its whole text.
class ExportLines {
public:
    // One buffer for the whole export: a megabyte of lines at a time, kept between writes.
    ExportLines(bool csv, bool comments) : csv_(csv), comments_(comments) { text_.reserve((1 << 20) + 4096); }
    void add(QStringList fields, const QString& comment);
    // Writes what is left; false when any write to standard output failed.
    bool finish();
    bool written() const { return written_; }

private:
    void flush();
    bool csv_;
    bool comments_;
    bool written_ = true;
    QString text_;
};

} // namespace cli

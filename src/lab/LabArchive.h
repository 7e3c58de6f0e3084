#pragma once
// The lab archive: the results of many projects in one database, an SQLite file on one computer
// or a PostgreSQL server for a whole laboratory, both through Qt SQL with one schema.
//
// A result is stored once: two results are the same when their key (date, time and number) and
// their 56 record bytes are equal. Adding a project that holds a result already stored only links
// that result to the project. Records whose checksum does not match are never stored.
//
// Every query binds its values; no text a user typed ever becomes part of an SQL statement.
// Nothing here shows a window: failures come back as LabResult, whose reason is the database's
// own error text.
#include "model/ResultRecord.h"
#include "stats/StrengthStats.h"
#include "table/GridFormat.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lab {

// The outcome of one piece of work on the archive.
struct LabResult {
    bool ok = true;
    QString message;        // what failed, for the user ("The lab archive cannot be opened: ...")
    QString reason;         // the database's or the system's own error text; may be empty
    bool fileFault = false; // the project file (not the database) cannot be read or is damaged

    explicit operator bool() const { return ok; }
    static LabResult success() { return {}; }
    static LabResult failure(const QString& message, const QString& reason = {}) {
        return {false, message, reason};
    }
    // "MESSAGE: REASON", or the message alone.
    QString text() const;
};

// Where the archive lives, read from a database URL:
//   sqlite:PATH                                     an SQLite file (PATH may start with "~/")
//   postgresql://[user@][host][:port][/dbname][?param=value&...]   (also postgres://)
// The PostgreSQL form is read as libpq reads it: percent-decoding, a host given as ?host=
// (a folder for a Unix socket), and the parameters that Qt's driver passes on as connect
// options (sslmode, sslrootcert, connect_timeout, application_name, service, ...). A URL that
// carries a password is refused: passwords belong in ~/.pgpass or the service file, never in
// a setting, an environment variable or a log.
struct DbLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString sqlitePath;     // Sqlite
    QString host;           // Postgres: host name or socket folder; empty: libpq's default
    int port = -1;          // Postgres: -1 for the default
    QString database;       // Postgres: empty for libpq's default (the user's name)
    QString user;           // Postgres: empty for libpq's default
    QString connectOptions; // Postgres: "key=value;key=value" as the QPSQL driver takes them
    QString display;        // the URL as shown in messages (never holds a password)
};

LabResult ParseDbUrl(const QString& url, DbLocation& out);

// The environment variable and the settings-file entry that name the archive.
inline constexpr const char* kLabDbEnvironment = "TALVOSB7_LAB_DB";
inline constexpr const char* kLabSettingsSection = "LabArchive";
inline constexpr const char* kLabSettingsKey = "Database";

// "sqlite:" + the per-user data folder + "/lab.sqlite".
QString DefaultDbUrl();
// The archive in force: the command line's --db, else TALVOSB7_LAB_DB, else the settings-file
// entry, else DefaultDbUrl(). Empty values count as absent.
QString ResolveDbUrl(const QString& commandLine, const QString& settingsValue);

// Which results a query covers. Empty fields and invalid dates do not filter. The dates compare
// the result's own date, both ends included; commentText finds results whose comment contains it
// (letter case ignored for ASCII letters).
struct LabFilter {
    QString material; // exact name (letter case counts, as in the statistics)
    QString project;  // exact project name: results linked to that project
    QDate from;
    QDate to;
    QString commentText;
};

struct LabProjectInfo {
    QString name;
    QString path;
    qint64 results = 0;
    QDate firstDate; // invalid when the project has no result
    QDate lastDate;
};

struct LabAddCounts {
    qint64 added = 0;   // results new to the archive
    qint64 matched = 0; // results already stored (linked only)
    qint64 damaged = 0; // records of the file left out (checksum does not match)
};

// One result of the archive as the list and the export show it.
struct LabRow {
    qint64 id = 0;
    QStringList texts; // the 12 texts of the results table, in the given format
    QString comment;   // decoded (CR LF line breaks)
    ResultRecord record{};
};

// One connection to the archive. Not shared between threads.
class LabArchive {
public:
    LabArchive();
    ~LabArchive();
    LabArchive(const LabArchive&) = delete;
    LabArchive& operator=(const LabArchive&) = delete;

    // Connects, creates the tables in an empty database and upgrades an older schema. A newer
    // schema is refused. A new SQLite file is made readable by its owner only.
    LabResult open(const QString& url);
    void close();
    // True from a successful open() until close(). A connection lost meanwhile (a server that
    // restarted) fails the work that meets it, with the reason, and is made again by the next call.
    bool isOpen() const;
    // True when the database lets this user read but not add (a PostgreSQL role without INSERT
    // rights, a read-only SQLite file).
    bool readOnly() const;
    // The URL as shown in messages.
    QString displayUrl() const;
    // The version of the schema this program writes.
    static int schemaVersion();

    // Adds the intact results and the comments of a project file in one transaction: all or
    // nothing. A project is known by its name (the file's base name); adding it again updates
    // its path and comment and links any new result.
    LabResult addProject(const QString& projectFile, LabAddCounts& counts);

    // Every project with its number of results and its first and last date (reads every link).
    LabResult projects(QList<LabProjectInfo>& out);
    // The project names alone, sorted: quick at any size.
    LabResult projectNames(QStringList& out);
    // The distinct material names, sorted.
    LabResult materials(QStringList& out);

    LabResult count(const LabFilter& filter, qint64& n);
    // Rows offset .. offset + limit - 1 of the filtered results in the order of date, time and
    // number (then the order in which they were stored).
    LabResult rows(const LabFilter& filter, qint64 offset, int limit, const GridFormat& format,
                   QList<LabRow>& out);
    // Up to `limit` filtered results that follow `after` (a row read before) in the same order,
    // from the first when `after` is null: the next page of a list, as quick deep down as at the
    // top because the index is entered at `after` instead of counting `offset` rows past.
    LabResult rowsAfter(const LabFilter& filter, const LabRow* after, int limit, const GridFormat& format,
                        QList<LabRow>& out);
    // The strength samples of the filtered results in the same order (for the statistics).
    LabResult samples(const LabFilter& filter, QList<StrengthSample>& out);
    // The same samples handed over one at a time; `each` returns false to stop.
    LabResult forEachSample(const LabFilter& filter,
                            const std::function<bool(const QString& material, float strengthMpa)>& each);
    // Every filtered result in the same order, handed over one at a time with its decoded
    // comment (export, report); `each` returns false to stop early.
    LabResult forEachRecord(const LabFilter& filter,
                            const std::function<bool(const ResultRecord&, const QString&)>& each);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lab

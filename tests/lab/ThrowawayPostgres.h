#pragma once
// A PostgreSQL server of its own for tests and benchmarks: initdb and pg_ctl of the system's
// PostgreSQL in a temporary folder, listening on a Unix socket in that folder only (no TCP),
// trust authentication, superuser "talvo". Run as "nobody" when the caller is root (the server
// refuses to run as root). Stopped and removed when the object goes.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ThrowawayPostgres {
public:
    ThrowawayPostgres() = default;
    ~ThrowawayPostgres();
    ThrowawayPostgres(const ThrowawayPostgres&) = delete;
    ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

    // Starts the server; the reason when it cannot, else empty.
    QString start();
    void stop();
    bool running() const { return running_; }

    // The address of database `database` for `user`.
    QString url(const QString& database, const QString& user = QStringLiteral("talvo")) const;
    // Runs statements as the superuser in `database`; the first error text, else empty.
    QString exec(const QString& database, const QStringList& statements) const;
    // A new empty database; the error text, else empty.
    QString createDatabase(const QString& name) const;

    // Whether a test that cannot start the server fails (in CI) rather than skips.
    static bool required();

private:
    QString run(const QStringList& command, int timeoutMs = 60000) const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    bool asNobody_ = false;
    bool running_ = false;
};

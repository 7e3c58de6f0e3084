/*
 * Runs a private PostgreSQL server for the tests in a temporary folder under /tmp. start() finds
 * the server programs, creates a cluster whose superuser is talvo with trust authentication, and
 * starts it listening only on a Unix socket in that folder. url(), exec() and createDatabase()
 * reach the server through that socket, so they need a successful start() first. stop(), also
 * called by the destructor, shuts the server down at once and deletes the folder. When the tests
 * run as root, every server program runs as nobody through runuser.
 */
#include "ThrowawayPostgres.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each exec() needs a connection name not in use elsewhere in the process, since Qt keeps its
// connection names globally.
QAtomicInt connections;

// TALVO_PG_BIN wins. Otherwise the result is the bin folder of the last version folder, in name
// order, that holds an executable initdb, or empty when there is none.
QString findPostgresBin() {
    if (const QString env = qEnvironmentVariable("TALVO_PG_BIN"); !env.isEmpty())
        return env;
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto it = versions.crbegin(); it != versions.crend(); ++it)
        if (QFileInfo(root.filePath(*it + QStringLiteral("/bin/initdb"))).isExecutable())
            return root.filePath(*it + QStringLiteral("/bin"));
    return {};
}
} // namespace

// When true, a server that cannot be started fails the tests instead of skipping them.
bool ThrowawayPostgres::required() {
    return !qEnvironmentVariableIsEmpty("CI") || !qEnvironmentVariableIsEmpty("TALVO_REQUIRE_POSTGRES");
}

ThrowawayPostgres::~ThrowawayPostgres() {
    stop();
}

// Returns an empty string on success, otherwise the program's name with its combined output or the
// reason it did not finish.
QString ThrowawayPostgres::run(const QStringList& command, int timeoutMs) const {
    QStringList args = command;
    QString program = args.takeFirst();
    if (asNobody_) {
        // This becomes `runuser -u nobody -- program args...`.
        args =
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir_->path());
    p.start(program, args);
    // A program past its timeout is killed and reaped before reporting.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 did not finish: %2").arg(command.first(), p.errorString());
    }
    // A crash counts as a failure just like a nonzero exit code.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2")
            .arg(command.first(), QString::fromLocal8Bit(p.readAll()).trimmed());
    return {};
}

QString ThrowawayPostgres::start() {
    bin_ = findPostgresBin();
    if (bin_.isEmpty())
        return QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("the Qt SQL driver QPSQL is not installed");
    // A short path: the socket's path must fit into 107 bytes.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/talvo-pg-XXXXXX"));
    if (!dir_->isValid())
        return QStringLiteral("no temporary folder: %1").arg(dir_->errorString());
    // The PostgreSQL server programs refuse to run as root, so under root the folder goes to
    // nobody, which must be able to create the data folder and socket in it.
    asNobody_ = geteuid() == 0;
    if (asNobody_) {
        const passwd* pw = getpwnam("nobody");
        if (!pw || chown(QFile::encodeName(dir_->path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return QStringLiteral("the folder cannot be given to the user nobody");
    }
    const QString data = dir_->filePath(QStringLiteral("data"));
    // No password is needed with --auth=trust. -N skips syncing the new files to disk, and exec()
    // connects as the superuser talvo.
    if (QString error =
            run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
                 QStringLiteral("talvo"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                 QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N")});
        !error.isEmpty())
        return error;
    // An empty listen_addresses disables TCP, so -k puts the only socket in the folder. fsync=off
    // gives up durability for speed, acceptable for data that is discarded.
    const QString options =
        QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off -c max_connections=40").arg(dir_->path());
    // -w returns only once the server accepts connections, and its log goes into the folder.
    if (QString error = run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data,
                             QStringLiteral("-l"), dir_->filePath(QStringLiteral("server.log")),
                             QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")});
        !error.isEmpty())
        return error;
    // This is set only after a successful start, so stop() does nothing for a server that never
    // came up.
    running_ = true;
    return {};
}

void ThrowawayPostgres::stop() {
    if (!running_)
        return;
    // The immediate mode skips a clean shutdown since the data is deleted next, and a failure here
    // is ignored.
    run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir_->filePath(QStringLiteral("data")),
         QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
    dir_.reset();
}

QString ThrowawayPostgres::url(const QString& database, const QString& user) const {
    // A host value that is a folder path makes libpq use the Unix socket in that folder.
    return QStringLiteral("postgresql:///%1?host=%2&user=%3")
        .arg(database, dir_ ? dir_->path() : QString(), user);
}

// Runs the statements in order as talvo and stops at the first failure, returning that statement
// with the server's error. An empty result means all succeeded.
QString ThrowawayPostgres::exec(const QString& database, const QStringList& statements) const {
    const QString name = QStringLiteral("talvo-test-pg-%1").arg(connections.fetchAndAddRelaxed(1));
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(dir_->path());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("talvo"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            for (const QString& sql : statements)
                if (!q.exec(sql)) {
                    error = sql + QStringLiteral(": ") + q.lastError().text();
                    break;
                }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QString ThrowawayPostgres::createDatabase(const QString& name) const {
    // The connection goes to the maintenance database `postgres`, since the new one does not exist
    // yet. The double quotes keep the name's case as given.
    return exec(QStringLiteral("postgres"), {QStringLiteral("CREATE DATABASE \"%1\"").arg(name)});
}

// Database addresses: the two forms the archive takes, as libpq reads the PostgreSQL one, and
// where the archive is found when none is given.
#include "lab/LabArchive.h"

#include <QDir>
#include <gtest/gtest.h>

using lab::DbLocation;

namespace {

// One address and what parsing it must give. Host, port, database, user and options are checked
// only when `ok` is true. A port of -1 means no port was given. `options` is the expected
// connectOptions text: keyword='value' pairs joined by ';'.
struct UrlCase {
    const char* url;
    bool ok;
    DbLocation::Kind kind;
    const char* host;
    int port;
    const char* database;
    const char* user;
    const char* options;
};

TEST(LabUrl, PostgresAddressesAsLibpqReadsThem) {
    // Accepted forms: a percent-encoded socket folder in the host part, host= in the query, a
    // bracketed IPv6 host, and a bare scheme with everything empty. In the options, a quote
    // becomes \' and ssl=true becomes sslmode='require'. Refused forms: a port above 65535, an
    // unknown parameter, several hosts, a ';' inside options, another scheme, a path without
    // `sqlite:`, and `sqlite:` with no path.
    const UrlCase cases[] = {
        {"postgresql://lab@db.example.org:5433/results?sslmode=require", true, DbLocation::Kind::Postgres,
         "db.example.org", 5433, "results", "lab", "sslmode='require'"},
        {"postgresql:///results?host=/run/postgresql", true, DbLocation::Kind::Postgres, "/run/postgresql",
         -1, "results", "", ""},
        {"postgres://%2Fvar%2Frun%2Fpostgresql/r%C3%A9sultats", true, DbLocation::Kind::Postgres,
         "/var/run/postgresql", -1, "résultats", "", ""},
        {"postgresql://[::1]:6000/lab?user=eng&application_name=it's&ssl=true", true,
         DbLocation::Kind::Postgres, "::1", 6000, "lab", "eng",
         "application_name='it\\'s';sslmode='require'"},
        {"postgresql://", true, DbLocation::Kind::Postgres, "", -1, "", "", ""},
        {"postgresql://host:99999/lab", false, {}, "", -1, "", "", ""},
        {"postgresql://host/lab?frobnicate=1", false, {}, "", -1, "", "", ""},
        {"postgresql://a,b/lab", false, {}, "", -1, "", "", ""},
        {"postgresql://host/lab?options=x;y", false, {}, "", -1, "", "", ""},
        {"mysql://host/lab", false, {}, "", -1, "", "", ""},
        {"lab.sqlite", false, {}, "", -1, "", "", ""},
        {"sqlite:", false, {}, "", -1, "", "", ""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        DbLocation location;
        const lab::LabResult result = lab::ParseDbUrl(QString::fromUtf8(c.url), location);
        // A mismatch prints the parser's message, so an unexpected refusal explains itself.
        ASSERT_EQ(bool(result), c.ok) << result.text().toStdString();
        if (!c.ok) {
            // Every refusal must carry a message.
            EXPECT_FALSE(result.message.isEmpty());
            continue;
        }
        EXPECT_EQ(location.kind, c.kind);
        EXPECT_EQ(location.host, QString::fromUtf8(c.host));
        EXPECT_EQ(location.port, c.port);
        EXPECT_EQ(location.database, QString::fromUtf8(c.database));
        EXPECT_EQ(location.user, QString::fromUtf8(c.user));
        EXPECT_EQ(location.connectOptions, QString::fromUtf8(c.options));
    }
}

// A password in the user part or in the query is refused. The message points to .pgpass and must
// not echo the secret.
TEST(LabUrl, PasswordsAreRefusedWithoutBeingRepeated) {
    for (const char* url :
         {"postgresql://lab:s3cret@db/results", "postgresql://db/results?password=s3cret"}) {
        SCOPED_TRACE(url);
        DbLocation location;
        const lab::LabResult result = lab::ParseDbUrl(QString::fromLatin1(url), location);
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.text().contains(QLatin1String(".pgpass"))) << result.text().toStdString();
        EXPECT_FALSE(result.text().contains(QLatin1String("s3cret"))) << result.text().toStdString();
    }
}

// `~` expands to the home folder, and relative paths resolve against the current folder when
// parsed.
TEST(LabUrl, SqlitePathsBecomeAbsolute) {
    DbLocation location;
    ASSERT_TRUE(lab::ParseDbUrl(QStringLiteral("sqlite:~/lab.sqlite"), location));
    EXPECT_EQ(location.kind, DbLocation::Kind::Sqlite);
    EXPECT_EQ(location.sqlitePath, QDir::homePath() + QStringLiteral("/lab.sqlite"));
    ASSERT_TRUE(lab::ParseDbUrl(QStringLiteral("sqlite:rel/lab.sqlite"), location));
    EXPECT_EQ(location.sqlitePath, QDir::current().absoluteFilePath(QStringLiteral("rel/lab.sqlite")));
}

TEST(LabUrl, CommandLineThenEnvironmentThenSettingThenDefault) {
    // The variable is saved and restored at the end, because qputenv changes the environment for
    // the whole test program.
    const QByteArray saved = qgetenv(lab::kLabDbEnvironment);
    struct Case {
        const char* commandLine;
        const char* environment;
        const char* setting;
        const char* expected; // null: the default
    };
    const Case cases[] = {
        {"sqlite:/a", "sqlite:/b", "sqlite:/c", "sqlite:/a"},
        {"", "sqlite:/b", "sqlite:/c", "sqlite:/b"},
        {"", "", "sqlite:/c", "sqlite:/c"},
        {" ", "  ", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "default");
        qputenv(lab::kLabDbEnvironment, c.environment);
        const QString url =
            lab::ResolveDbUrl(QString::fromLatin1(c.commandLine), QString::fromLatin1(c.setting));
        EXPECT_EQ(url, c.expected ? QString::fromLatin1(c.expected) : lab::DefaultDbUrl());
    }
    EXPECT_TRUE(lab::DefaultDbUrl().startsWith(QLatin1String("sqlite:")));
    EXPECT_TRUE(lab::DefaultDbUrl().endsWith(QLatin1String("/lab.sqlite")));
    qputenv(lab::kLabDbEnvironment, saved);
}

} // namespace

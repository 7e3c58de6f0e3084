// Database URLs of the lab archive and where the archive is found when none is given.
#include "lab/LabArchive.h"

#include "core/UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace lab {

namespace {

// The parameters libpq takes in a URI's query besides host, port, dbname and user (which the
// driver gets as fields of their own). "password" is left out on purpose.
const char* const kConnectParameters[] = {"application_name",
                                          "fallback_application_name",
                                          "connect_timeout",
                                          "client_encoding",
                                          "options",
                                          "keepalives",
                                          "keepalives_idle",
                                          "keepalives_interval",
                                          "keepalives_count",
                                          "tcp_user_timeout",
                                          "sslmode",
                                          "sslcert",
                                          "sslkey",
                                          "sslrootcert",
                                          "sslcrl",
                                          "sslcrldir",
                                          "sslsni",
                                          "sslcompression",
                                          "ssl_min_protocol_version",
                                          "ssl_max_protocol_version",
                                          "requirepeer",
                                          "require_auth",
                                          "channel_binding",
                                          "krbsrvname",
                                          "gsslib",
                                          "gssencmode",
                                          "gssdelegation",
                                          "service",
                                          "passfile",
                                          "target_session_attrs",
                                          "load_balance_hosts",
                                          "hostaddr",
                                          "sslpassword",
                                          "sslcertmode"};

// A linear search over the fixed list; the comparison is exact and case-sensitive, so "SSLMode" is
// not known.
bool isConnectParameter(const QString& name) {
    for (const char* known : kConnectParameters)
        if (name == QLatin1String(known))
            return true;
    return false;
}

// Decodes only %XX escapes of the UTF-8 text. The caller splits on '/', '@', ':', '?', '&' and '='
// first, so an escaped delimiter becomes part of a value instead of splitting it.
QString decoded(const QString& part) {
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// A value as libpq's key=value form quotes it. The driver turns every ';' of its connect options
// into a blank, so a value holding one cannot be passed on.
QString quotedOption(const QString& key, const QString& value) {
    // Backslashes are doubled first, then quotes escaped; the reverse order would double the
    // backslash just added for a quote. Example: key sslrootcert, value a'b gives
    // sslrootcert='a\'b'.
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return key + QStringLiteral("='") + v + QLatin1Char('\'');
}

LabResult notAUrl(const QString& url, const QString& why) {
    return LabResult::failure(
        QStringLiteral("\"%1\" is not a lab archive address (sqlite:PATH or postgresql://...)").arg(url),
        why);
}

// Cuts the URL from the right end inward: the query at the first '?', the path at the first '/',
// the user at the last '@', the port at the last ':' (or after ']'). Query parameters are read
// last, so host, port, dbname and user given there override the ones in the authority.
LabResult parsePostgres(const QString& url, qsizetype schemeLength, DbLocation& out) {
    out.kind = DbLocation::Kind::Postgres;
    out.display = url;
    QString rest = url.mid(schemeLength);
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString authority = rest;
    QString path;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        path = rest.mid(slash + 1);
    }
    // Using the last '@' keeps an unescaped '@' in the user part: "a@b@db" gives user "a@b" and
    // host "db".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        // A ':' in the raw user part means user:password, which is refused before anything is
        // stored or displayed as a connection.
        if (userInfo.contains(QLatin1Char(':')))
            return LabResult::failure(
                QStringLiteral("The lab archive address holds a password. Passwords are never stored or "
                               "passed on the command line: put it in ~/.pgpass (or use a service in "
                               "~/.pg_service.conf) and give the address without it"));
        out.user = decoded(userInfo);
    }
    QString hostPart = authority;
    QString portText;
    // A bracketed IPv6 host: "[::1]:5433" gives host "::1" and port "5433". "[::1]" alone leaves
    // the port text empty.
    if (hostPart.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPart.indexOf(QLatin1Char(']'));
        if (close < 0)
            return notAUrl(url, QStringLiteral("an IPv6 address without its closing bracket"));
        const QString after = hostPart.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return notAUrl(url, QStringLiteral("text after the IPv6 address"));
        portText = after.mid(1);
        hostPart = hostPart.mid(1, close - 1);
    } else if (const qsizetype colon = hostPart.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        portText = hostPart.mid(colon + 1);
        hostPart.truncate(colon);
    }
    // Rejects libpq's comma-separated host list, because one location holds a single host.
    if (hostPart.contains(QLatin1Char(',')))
        return notAUrl(url, QStringLiteral("more than one host"));
    out.host = decoded(hostPart);
    // Empty text keeps the port at -1, libpq's default. Example: "0" or "70000" fails, and so does
    // "54x" because toInt fails.
    const auto setPort = [&](const QString& text) -> bool {
        if (text.isEmpty())
            return true;
        bool ok = false;
        const int port = text.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return false;
        out.port = port;
        return true;
    };
    if (!setPort(portText))
        return notAUrl(url, QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(portText));
    out.database = decoded(path);

    QStringList options;
    if (!query.isEmpty()) {
        // An empty pair, as in "a=1&&b=2", or a key with no '=' or nothing before it, such as
        // "sslmode" or "=x", is rejected because eq is -1 or 0.
        for (const QString& pair : query.split(QLatin1Char('&'))) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return notAUrl(url, QStringLiteral("the parameter \"%1\" has no value").arg(pair));
            const QString key = decoded(pair.left(eq));
            const QString value = decoded(pair.mid(eq + 1));
            // Checked on the decoded key, so "pass%77ord" is refused as well.
            if (key == QLatin1String("password"))
                return LabResult::failure(QStringLiteral(
                    "The lab archive address holds a password. Passwords are never stored or passed on "
                    "the command line: put it in ~/.pgpass (or use a service in ~/.pg_service.conf) and "
                    "give the address without it"));
            // A later occurrence of the same key overwrites the earlier one, and one from the
            // authority.
            if (key == QLatin1String("host")) {
                out.host = value;
            } else if (key == QLatin1String("port")) {
                if (!setPort(value))
                    return notAUrl(
                        url, QStringLiteral("the port \"%1\" is not a number from 1 to 65535").arg(value));
            } else if (key == QLatin1String("dbname")) {
                out.database = value;
            } else if (key == QLatin1String("user")) {
                out.user = value;
            } else if (key == QLatin1String("ssl")) {
                // libpq's JDBC-style switch: ssl=true is sslmode=require.
                if (value != QLatin1String("true"))
                    return notAUrl(url, QStringLiteral("ssl takes only the value true"));
                // Appends sslmode='require' without checking for an explicit sslmode, so both may
                // end up in the option list.
                options << quotedOption(QStringLiteral("sslmode"), QStringLiteral("require"));
            } else if (isConnectParameter(key)) {
                // Needed because the options are joined with ';' below and the driver treats every
                // ';' as a separator.
                if (value.contains(QLatin1Char(';')))
                    return notAUrl(url, QStringLiteral("the value of %1 holds a semicolon").arg(key));
                options << quotedOption(key, value);
            } else {
                return notAUrl(url, QStringLiteral("unknown parameter \"%1\"").arg(key));
            }
        }
    }
    // Checked after the query is read, because a host= or dbname= parameter can set these fields
    // too.
    if (out.host.contains(QLatin1Char(';')) || out.database.contains(QLatin1Char(';')))
        return notAUrl(url, QStringLiteral("a semicolon in the host or database name"));
    // Example: ?sslmode=verify-full&connect_timeout=5 gives
    // "sslmode='verify-full';connect_timeout='5'".
    out.connectOptions = options.join(QLatin1Char(';'));
    return LabResult::success();
}

} // namespace

LabResult ParseDbUrl(const QString& url, DbLocation& out) {
    // Resets every field first, so a failed parse never leaves values from an earlier call.
    out = {};
    const QString trimmed = url.trimmed();
    // The scheme match is case-sensitive and checked on the trimmed text; 7 is the length of
    // "sqlite:".
    if (trimmed.startsWith(QLatin1String("sqlite:"))) {
        QString path = trimmed.mid(7);
        if (path.isEmpty())
            return notAUrl(url, QStringLiteral("no file after \"sqlite:\""));
        // Expands only "~" and "~/...", not "~name/...". Example: "sqlite:~/lab.db" becomes the
        // home folder plus "/lab.db".
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        out.kind = DbLocation::Kind::Sqlite;
        // A relative path is made absolute against the current working directory, so the display
        // form is always absolute.
        out.sqlitePath = QFileInfo(path).absoluteFilePath();
        out.display = QStringLiteral("sqlite:") + out.sqlitePath;
        return LabResult::success();
    }
    // Both scheme spellings go to the same parser, with the prefix length telling it where the
    // authority starts.
    for (const QLatin1String scheme : {QLatin1String("postgresql://"), QLatin1String("postgres://")})
        if (trimmed.startsWith(scheme))
            return parsePostgres(trimmed, scheme.size(), out);
    // Any other text, including an empty or blank URL, fails with no reason given.
    return notAUrl(url, {});
}

QString DefaultDbUrl() {
    return QStringLiteral("sqlite:") + userDataFolder() + QStringLiteral("/lab.sqlite");
}

// Each source counts only if it is non-blank once trimmed, and the trimmed form is returned.
// Example: a blank --db with TALVOSB7_LAB_DB set uses the environment value.
QString ResolveDbUrl(const QString& commandLine, const QString& settingsValue) {
    if (!commandLine.trimmed().isEmpty())
        return commandLine.trimmed();
    if (const QString env = qEnvironmentVariable(kLabDbEnvironment).trimmed(); !env.isEmpty())
        return env;
    if (!settingsValue.trimmed().isEmpty())
        return settingsValue.trimmed();
    return DefaultDbUrl();
}

} // namespace lab

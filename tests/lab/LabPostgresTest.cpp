// The lab archive on a PostgreSQL server shared by many: writers at the same time, and a role
// that may only read.
#include "LabFixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <set>

namespace {

// Each test gets a database of its own on the shared server, named lab_N from a process-wide
// counter. When none can be had, the macro fails the test under CI or TALVO_REQUIRE_POSTGRES and
// skips it otherwise.
class LabPostgres : public testing::Test, public LabFixture {
protected:
    void SetUp() override { LAB_SET_UP_ARCHIVE(Backend::Postgres); }
};

// All eight `lab add` processes run against one database at the same time. Whichever writer stores
// a shared result first, each result must be added exactly once overall.
TEST_F(LabPostgres, EightWritersAtOnceStoreExactlyTheUnion) {
    // Project k holds results 40k .. 40k + 159 of one pool: neighbours overlap by three quarters.
    constexpr int kWriters = 8, kSpan = 160, kStep = 40;
    // Result i always yields the same record, so projects that share an index hold identical
    // records. For example, i = 61 gives number 62, day 2, minute 1, material A (61 % 3 ≠ 0) and
    // force 20 + 61 % 17 = 30.
    const auto pool = [](int i) {
        return labRecord(uint16_t(i + 1), 1 + i / 60, i % 60, i % 3 ? "A" : "B", 20.0f + float(i % 17));
    };
    QStringList projects;
    for (int k = 0; k < kWriters; ++k) {
        QList<ResultRecord> records;
        for (int i = kStep * k; i < kStep * k + kSpan; ++i)
            records << pool(i);
        projects << writeProject(QStringLiteral("site%1").arg(k), records);
    }
    // The union is indices 0 .. 439: 40 × 7 + 160 = 440 results.
    const int unionSize = kStep * (kWriters - 1) + kSpan;

    const QString bin = QDir(qEnvironmentVariable("TALVO_BIN_DIR")).filePath(QStringLiteral("talvosb7-cli"));
    // The binary is run directly, not through runCli, so that all writers are started before any
    // is waited on.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& project : projects) {
        auto p = std::make_unique<QProcess>();
        p->start(bin, {QStringLiteral("lab"), QStringLiteral("add"), project, QStringLiteral("--db"), url_});
        writers.push_back(std::move(p));
    }
    qint64 added = 0;
    for (size_t k = 0; k < writers.size(); ++k) {
        QProcess& p = *writers[k];
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(": added (\\d+), matched (\\d+)\\n$")).match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        // Each of a project's 160 records is either added or matched, never dropped.
        EXPECT_EQ(m.captured(1).toInt() + m.captured(2).toInt(), kSpan);
        added += m.captured(1).toInt();
    }
    // The per-writer counts add up to 440 only if no racing pair both added the same result.
    EXPECT_EQ(added, unionSize);

    const CliRun rows = lab(QStringLiteral("export"), {});
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    // The export ends with a newline, so splitting leaves one empty trailing element, hence
    // `size() - 1`.
    const QList<QByteArray> lines = rows.out.split('\n');
    EXPECT_EQ(lines.size() - 1, unionSize);
    // The set also holds that empty element, so 441 distinct entries means no row is repeated.
    EXPECT_EQ(std::set<QByteArray>(lines.begin(), lines.end()).size(), size_t(unionSize + 1));
    const CliRun list = lab(QStringLiteral("projects"), {});
    // Each project line shows its 160 results in a tab-separated column, once for each of the 8
    // projects.
    EXPECT_EQ(list.out.count(QByteArray("\t160\t")), kWriters) << list.out.toStdString();
}

// The owner's `add` creates the tables first, so the GRANT on all tables in public reaches them.
TEST_F(LabPostgres, ReadOnlyRoleListsAndExportsButDoesNotAdd) {
    ASSERT_EQ(lab(QStringLiteral("add"), {writeProject(QStringLiteral("p"), {labRecord(1, 1, 0, "A", 20)})})
                  .exitCode,
              0);
    const QString role = database_ + QStringLiteral("_reader");
    ASSERT_EQ(server_->exec(database_,
                            {QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
                             QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role)}),
              QString());
    const QString reader = server_->url(database_, role);
    const CliRun added = lab(QStringLiteral("add"),
                             {writeProject(QStringLiteral("q"), {labRecord(2, 1, 0, "A", 20)})}, reader);
    EXPECT_EQ(added.exitCode, 6);
    EXPECT_TRUE(added.err.contains(QLatin1String("may only be read by this user")))
        << added.err.toStdString();
    const CliRun rows = lab(QStringLiteral("export"), {}, reader);
    EXPECT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    // One line means the single result stored by the owner.
    EXPECT_EQ(rows.out.count('\n'), 1);
    EXPECT_EQ(lab(QStringLiteral("stats"), {QStringLiteral("--json")}, reader).exitCode, 0);
    // A role without any right on an empty database cannot make the tables: said, not hidden.
    ASSERT_EQ(server_->createDatabase(database_ + QStringLiteral("_empty")), QString());
    ASSERT_EQ(server_->exec(database_ + QStringLiteral("_empty"),
                            {QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC")}),
              QString());
    const CliRun empty =
        lab(QStringLiteral("projects"), {}, server_->url(database_ + QStringLiteral("_empty"), role));
    EXPECT_EQ(empty.exitCode, 6);
    EXPECT_TRUE(empty.err.contains(QLatin1String("its tables cannot be created"))) << empty.err.toStdString();
}

// The server drops the connection (a restart, an administrator): the work that meets it fails with
// the server's reason, and the next call connects again instead of failing for good.
TEST_F(LabPostgres, LostConnectionIsToldAndMadeAgain) {
    ASSERT_EQ(lab(QStringLiteral("add"), {writeProject(QStringLiteral("p"), {labRecord(1, 1, 0, "A", 20)})})
                  .exitCode,
              0);
    // The archive is opened in this process so that its connection outlives the termination below.
    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(url_)) << url_.toStdString();
    qint64 n = 0;
    ASSERT_TRUE(archive.count({}, n));
    // This ends every other backend on the database, including the archive's. `pg_backend_pid()`
    // spares the connection issuing the statement.
    ASSERT_EQ(
        server_->exec(database_, {QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                 "WHERE datname = current_database() AND "
                                                 "pid <> pg_backend_pid()")}),
        QString());
    QStringList materials;
    // The first call after the drop fails with the server's reason, yet the archive stays open.
    const lab::LabResult lost = archive.materials(materials);
    EXPECT_FALSE(lost);
    EXPECT_FALSE(lost.reason.isEmpty());
    EXPECT_TRUE(archive.isOpen());
    n = 0;
    // The next call must reconnect and see the one result added above.
    const lab::LabResult again = archive.count({}, n);
    EXPECT_TRUE(again) << again.text().toStdString();
    EXPECT_EQ(n, 1);
    ASSERT_TRUE(archive.materials(materials));
    EXPECT_EQ(materials, QStringList{QStringLiteral("A")});
}

} // namespace

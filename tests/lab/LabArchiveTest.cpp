// The lab archive on both databases: adding projects, and its statistics and rows compared with
// what talvosb7-cli stats and export make of the same results in one project file.
#include "lab/LabArchive.h"
#include "LabFixture.h"
#include "table/GridFormat.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

class LabArchiveTest : public testing::TestWithParam<Backend>, public LabFixture {
protected:
    void SetUp() override { LAB_SET_UP_ARCHIVE(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Db, LabArchiveTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// Records of the add cases: 0..4 distinct results, 5 the key of 0 with other figures, -1 a copy
// of 1 whose checksum does not match.
ResultRecord poolRecord(int id) {
    if (id == 5)
        return labRecord(1, 1, 0, "A", 31.0f);
    if (id < 0) {
        ResultRecord r = poolRecord(1);
        r.force += 1.0f;
        return r;
    }
    return labRecord(uint16_t(id + 1), 1, id, "A", 20.0f + float(id));
}

struct AddStep {
    const char* project;
    std::vector<int> ids;
    std::vector<std::pair<int, const char*>> comments; // pool id, comment
    const char* printed;                               // after "PROJECT: "
};

struct AddCase {
    const char* name;
    std::vector<AddStep> steps;
    int stored;
    int projects;
    std::vector<const char*> comments; // of the stored results in row order; empty: not checked
};

TEST_P(LabArchiveTest, AddCases) {
    const AddCase cases[] = {
        {"new", {{"p1", {0, 1, 2}, {}, "added 3, matched 0"}}, 3, 1, {}},
        {"overlap",
         {{"p1", {0, 1, 2}, {}, "added 3, matched 0"}, {"p2", {1, 2, 3, 4}, {}, "added 2, matched 2"}},
         5,
         2,
         {}},
        {"identical twice",
         {{"p1", {0, 1}, {}, "added 2, matched 0"}, {"p1", {0, 1}, {}, "added 0, matched 2"}},
         2,
         1,
         {}},
        {"same key, other bytes",
         {{"p1", {0}, {}, "added 1, matched 0"}, {"p2", {5}, {}, "added 1, matched 0"}},
         2,
         2,
         {}},
        {"one result twice in a file", {{"p1", {0, 0}, {}, "added 1, matched 1"}}, 1, 1, {}},
        {"damaged records left out", {{"p1", {0, -1, 2}, {}, "added 2, matched 0"}}, 2, 1, {}},
        {"comments: the first kept, a missing one filled in",
         {{"p1", {0, 1}, {{1, "first\nline two"}}, "added 2, matched 0"},
          {"p2", {0, 1}, {{0, "later"}, {1, "other"}}, "added 0, matched 2"}},
         2,
         2,
         {"later", "first / line two"}},
    };
    int round = 0;
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in an archive of its own.
        const QString url =
            url_.startsWith(QLatin1String("sqlite:"))
                ? QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("case%1.sqlite").arg(round))
                : server_->url(database_ + QStringLiteral("_%1").arg(round));
        if (server_) {
            ASSERT_TRUE(server_->createDatabase(database_ + QStringLiteral("_%1").arg(round)).isEmpty());
        }
        ++round;
        for (const AddStep& step : c.steps) {
            QList<ResultRecord> records;
            QMap<int, QString> comments;
            for (int id : step.ids)
                records << poolRecord(id);
            for (const auto& [id, text] : step.comments)
                comments.insert(poolRecord(id).number, QString::fromUtf8(text));
            const QString path = writeProject(QString::fromLatin1(step.project), records, comments);
            const CliRun r = lab(QStringLiteral("add"), {path}, url);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(
                r.out,
                (path + QStringLiteral(": ") + QLatin1String(step.printed) + QLatin1Char('\n')).toUtf8());
            const bool damaged = std::find(step.ids.begin(), step.ids.end(), -1) != step.ids.end();
            EXPECT_EQ(r.err.contains(QLatin1String("1 damaged record(s) left out")), damaged)
                << r.err.toStdString();
        }
        const CliRun rows = lab(QStringLiteral("export"), {QStringLiteral("--comments")}, url);
        ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
        const QList<QByteArray> lines = rows.out.split('\n');
        EXPECT_EQ(lines.size() - 1, c.stored) << rows.out.toStdString();
        for (size_t i = 0; i < c.comments.size() && qsizetype(i) < lines.size(); ++i)
            EXPECT_TRUE(lines[qsizetype(i)].endsWith(QByteArray("\t") + c.comments[i] + "\r"))
                << lines[qsizetype(i)].toStdString();
        const CliRun projects = lab(QStringLiteral("projects"), {}, url);
        ASSERT_EQ(projects.exitCode, 0) << projects.err.toStdString();
        EXPECT_EQ(projects.out.count('\n'), c.projects) << projects.out.toStdString();
    }
}

TEST_P(LabArchiveTest, ProjectsListTheirResultsAndDates) {
    const QString p1 =
        writeProject(QStringLiteral("north"), {labRecord(1, 3, 0, "A", 20), labRecord(2, 9, 0, "A", 21)});
    const QString p2 = writeProject(QStringLiteral("empty"), {});
    ASSERT_EQ(lab(QStringLiteral("add"), {p1, p2}).exitCode, 0);
    const CliRun r = lab(QStringLiteral("projects"), {});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QByteArray("empty\t0\t-\t-\nnorth\t2\t2025-02-03\t2025-02-09\n"));
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(QFileInfo(url_.mid(7)).permissions() & 0x7777,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
    }
}

// The lab's figures and rows for a filter are those of the two commands run on one project file
// holding exactly the matching results in date, time and number order.
TEST_P(LabArchiveTest, StatsAndExportMatchTheProjectCommands) {
    struct Result {
        ResultRecord record;
        const char* comment;
        QStringList projects;
    };
    const QString p1 = QStringLiteral("p1"), p2 = QStringLiteral("p2");
    const QList<Result> all = {
        {labRecord(1, 1, 0, "A", 20.5f), "cracked;\n\"edge\"", {p1}},
        {labRecord(2, 1, 5, "Бетон В25", 25.25f), "", {p1, p2}},
        {labRecord(3, 2, 0, "A", 22.125f), "", {p1, p2}},
        {labRecord(4, 2, 1, "a", 30.0f, 48.0f), "no strength", {p2}},
        {labRecord(6, 3, 0, "A", 27.75f), "", {p2}},
        {labRecord(7, 3, 0, "Бетон В25", 19.0f), "", {p2}},
        {labRecord(5, 4, 0, "A", 23.0f), "late", {p1}},
    };
    for (const QString& name : {p1, p2}) {
        QList<ResultRecord> records;
        QMap<int, QString> comments;
        // p2 holds its results in reverse order: the archive orders them itself.
        for (const Result& r : all)
            if (r.projects.contains(name)) {
                records.insert(name == p2 ? 0 : records.size(), r.record);
                if (*r.comment)
                    comments.insert(r.record.number, QString::fromUtf8(r.comment));
            }
        const CliRun added = lab(QStringLiteral("add"), {writeProject(name, records, comments)});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    }

    struct FilterCase {
        QStringList args;
        std::function<bool(const Result&)> matches;
    };
    const auto day = [](const Result& r) { return int(r.record.day); };
    const std::vector<FilterCase> filters = {
        {{}, [](const Result&) { return true; }},
        {{QStringLiteral("--material"), QStringLiteral("A")},
         [](const Result& r) { return ReadShortText(r.record.materialName, 20) == QLatin1String("A"); }},
        {{QStringLiteral("--project"), p2}, [&](const Result& r) { return r.projects.contains(p2); }},
        {{QStringLiteral("--from"), QStringLiteral("2025-02-02"), QStringLiteral("--to"),
          QStringLiteral("2025-02-03")},
         [&](const Result& r) { return day(r) >= 2 && day(r) <= 3; }},
        {{QStringLiteral("--project=p1"), QStringLiteral("--from=2025-02-02"),
          QStringLiteral("--material=A")},
         [&](const Result& r) {
             return r.projects.contains(p1) && day(r) >= 2 &&
                    ReadShortText(r.record.materialName, 20) == QLatin1String("A");
         }},
        {{QStringLiteral("--material"), QStringLiteral("nothing")}, [](const Result&) { return false; }},
    };
    for (const FilterCase& f : filters) {
        SCOPED_TRACE(f.args.join(QLatin1Char(' ')).toStdString());
        QList<ResultRecord> records;
        QMap<int, QString> comments;
        for (const Result& r : all)
            if (f.matches(r)) {
                records << r.record;
                if (*r.comment)
                    comments.insert(r.record.number, QString::fromUtf8(r.comment));
            }
        const QString merged = writeProject(QStringLiteral("merged"), records, comments);
        const QList<QStringList> outputs = {
            {QStringLiteral("--json")},
            {QStringLiteral("--unit"), QStringLiteral("kgf"), QStringLiteral("--lang"), QStringLiteral("ru")},
        };
        for (const QStringList& options : outputs) {
            const CliRun expected = runCli(QStringList{QStringLiteral("stats"), merged} + options);
            const CliRun actual = lab(QStringLiteral("stats"), f.args + options);
            ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
            EXPECT_EQ(actual.exitCode, 0) << actual.err.toStdString();
            EXPECT_EQ(QString::fromUtf8(actual.out).toStdString(),
                      QString::fromUtf8(expected.out).toStdString());
        }
        const QList<QStringList> exports = {
            {},
            {QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--header"),
             QStringLiteral("--comments"), QStringLiteral("--lang"), QStringLiteral("ru")},
            {QStringLiteral("--comments"), QStringLiteral("--header")},
        };
        for (const QStringList& options : exports) {
            const CliRun expected = runCli(QStringList{QStringLiteral("export"), merged} + options);
            const CliRun actual = lab(QStringLiteral("export"), f.args + options);
            ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
            EXPECT_EQ(actual.exitCode, 0) << actual.err.toStdString();
            EXPECT_EQ(QString::fromUtf8(actual.out).toStdString(),
                      QString::fromUtf8(expected.out).toStdString());
        }
    }
}

// What the window asks: counts, pages of rows with their record, the comment search.
TEST_P(LabArchiveTest, PagesAndCommentSearch) {
    QList<ResultRecord> records;
    QMap<int, QString> comments;
    for (int i = 0; i < 25; ++i)
        records << labRecord(uint16_t(i + 1), 1 + i / 10, i % 10, i % 2 ? "A" : "B", 20.0f + float(i));
    comments.insert(3, QStringLiteral("Трещина у края"));
    comments.insert(4, QStringLiteral("50% done_x"));
    comments.insert(5, QStringLiteral("500 done"));
    ASSERT_EQ(lab(QStringLiteral("add"), {writeProject(QStringLiteral("p"), records, comments)}).exitCode, 0);

    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(url_)) << url_.toStdString();
    EXPECT_FALSE(archive.readOnly());
    struct CountCase {
        const char* text;
        qint64 n;
    };
    for (const CountCase& c :
         {CountCase{"трещ", 1}, CountCase{"ТРЕЩИНА", 1}, CountCase{"%", 1}, CountCase{"0% DONE_", 1},
          CountCase{"done", 2}, CountCase{"'; drop table lab_results; --", 0}}) {
        SCOPED_TRACE(c.text);
        qint64 n = -1;
        lab::LabFilter filter;
        filter.commentText = QString::fromUtf8(c.text);
        ASSERT_TRUE(archive.count(filter, n));
        EXPECT_EQ(n, c.n);
    }
    QList<lab::LabRow> page;
    const GridFormat format;
    ASSERT_TRUE(archive.rows({}, 20, 10, format, page));
    ASSERT_EQ(page.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::memcmp(&page[i].record, &records[20 + i], sizeof(ResultRecord)), 0);
        EXPECT_EQ(page[i].texts, ResultRowTexts(records[20 + i], format));
    }
    QStringList materials;
    ASSERT_TRUE(archive.materials(materials));
    EXPECT_EQ(materials, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// A list pages on from the last row it holds. Results that differ only in their readings share
// date, time and number, and such ties split across pages must neither repeat nor drop a result.
TEST_P(LabArchiveTest, PagesContinueAfterTheLastRow) {
    QList<ResultRecord> records;
    for (int i = 0; i < 12; ++i)
        records << labRecord(uint16_t(1 + i % 3), 1 + i / 6, 0, i % 4 ? "A" : "B", 20.0f + float(i));
    ASSERT_EQ(lab(QStringLiteral("add"), {writeProject(QStringLiteral("p"), records)}).exitCode, 0);

    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(url_)) << url_.toStdString();
    const GridFormat format;
    lab::LabFilter materialA;
    materialA.material = QStringLiteral("A");
    struct PageCase {
        lab::LabFilter filter;
        qsizetype n;
    };
    for (const PageCase& c : {PageCase{{}, 12}, PageCase{materialA, 9}}) {
        QList<lab::LabRow> whole;
        ASSERT_TRUE(archive.rows(c.filter, 0, 100, format, whole));
        ASSERT_EQ(whole.size(), c.n);
        for (const int pageSize : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << c.filter.material.toStdString() << " by " << pageSize);
            QList<lab::LabRow> walked;
            QList<lab::LabRow> page;
            do {
                ASSERT_TRUE(archive.rowsAfter(c.filter, walked.isEmpty() ? nullptr : &walked.constLast(),
                                              pageSize, format, page));
                ASSERT_LE(page.size(), pageSize);
                walked += page;
            } while (!page.isEmpty() && walked.size() <= c.n);
            ASSERT_EQ(walked.size(), whole.size());
            for (qsizetype i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(walked[i].id, whole[i].id) << i;
                EXPECT_EQ(std::memcmp(&walked[i].record, &whole[i].record, sizeof(ResultRecord)), 0) << i;
                EXPECT_EQ(walked[i].texts, whole[i].texts) << i;
            }
        }
    }
}

TEST_P(LabArchiveTest, NewerSchemaIsRefusedAndLeftAlone) {
    ASSERT_EQ(lab(QStringLiteral("add"), {writeProject(QStringLiteral("p"), {labRecord(1, 1, 0, "A", 20)})})
                  .exitCode,
              0);
    const QString bump = QStringLiteral("UPDATE lab_schema SET version = 99");
    if (server_) {
        ASSERT_TRUE(server_->exec(database_, {bump}).isEmpty());
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bump"));
        db.setDatabaseName(url_.mid(7));
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(bump));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bump"));
    }
    for (const char* command : {"projects", "add"}) {
        SCOPED_TRACE(command);
        const CliRun r =
            lab(QString::fromLatin1(command),
                command == std::string_view("add")
                    ? QStringList{writeProject(QStringLiteral("q"), {labRecord(2, 1, 0, "A", 20)})}
                    : QStringList{});
        EXPECT_EQ(r.exitCode, 6);
        EXPECT_TRUE(r.err.contains(QLatin1String("newer version of the program"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("version 99"))) << r.err.toStdString();
    }
}

TEST_P(LabArchiveTest, DamagedProjectAmongGoodOnes) {
    const QString good = writeProject(QStringLiteral("good"), {labRecord(1, 1, 0, "A", 20)});
    const QString later = writeProject(QStringLiteral("later"), {labRecord(2, 1, 0, "A", 20)});
    const QString cut = dir_.filePath(QStringLiteral("cut.talvoprj"));
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(projectBytes({}, {labRecord(3, 1, 0, "A", 20)}, 5)); // claims five records
    }
    const QString missing = dir_.filePath(QStringLiteral("missing.talvoprj"));
    const CliRun r = lab(QStringLiteral("add"), {good, cut, missing, later});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, (good + QStringLiteral(": added 1, matched 0\n") + later +
                      QStringLiteral(": added 1, matched 0\n"))
                         .toUtf8());
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\": the project file is damaged").arg(cut)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\": no such file").arg(missing))) << r.err.toStdString();
    const CliRun projects = lab(QStringLiteral("projects"), {});
    EXPECT_EQ(projects.out,
              QByteArray("good\t1\t2025-02-01\t2025-02-01\nlater\t1\t2025-02-01\t2025-02-01\n"));
}

TEST(LabCommandLine, AddressesThatCannotBeUsed) {
    struct Case {
        const char* url;
        int exitCode;
        const char* says;
    };
    QTemporaryDir dir;
    const Case cases[] = {
        {"mysql://host/lab", 6, "is not a lab archive address"},
        {"postgresql://eng:s3cret@localhost/lab", 6, ".pgpass"},
        {"postgresql:///lab?host=/nonexistent-socket-folder", 6, "cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const CliRun r = runCli({QStringLiteral("lab"), QStringLiteral("projects"), QStringLiteral("--db"),
                                 QString::fromLatin1(c.url)});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("s3cret"))) << r.err.toStdString();
    }
    // A read-only SQLite file lists but does not add.
    const QString path = dir.filePath(QStringLiteral("ro.sqlite"));
    const QStringList env = {QStringLiteral("LC_ALL=C.UTF-8"),
                             QStringLiteral("TALVOSB7_LAB_DB=sqlite:") + path};
    ASSERT_EQ(runCli({QStringLiteral("lab"), QStringLiteral("projects")}, env).exitCode, 0);
    if (geteuid() != 0) { // root writes anyway
        const QString project = dir.filePath(QStringLiteral("p.talvoprj"));
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(projectBytes({}, {labRecord(1, 1, 0, "A", 20)}));
        f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const CliRun r = runCli({QStringLiteral("lab"), QStringLiteral("add"), project}, env);
        EXPECT_EQ(r.exitCode, 6);
        EXPECT_TRUE(r.err.contains(QLatin1String("may only be read"))) << r.err.toStdString();
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    EXPECT_EQ(runCli({QStringLiteral("lab"), QStringLiteral("stats"), QStringLiteral("--from"),
                      QStringLiteral("2025-13-01")},
                     env)
                  .exitCode,
              1);
    EXPECT_EQ(runCli({QStringLiteral("lab"), QStringLiteral("add")}, env).exitCode, 1);
    EXPECT_EQ(
        runCli({QStringLiteral("lab"), QStringLiteral("projects"), QStringLiteral("--json")}, env).exitCode,
        1);
}

} // namespace

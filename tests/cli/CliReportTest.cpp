// Runs the real talvosb7-cli report against project files built here.
#include "project/CommentStore.h"
#include "project/ProjectTestData.h"
#include "project/ResultArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CliReport : public testing::Test {
protected:
    // Writes a project of `results` generated records under a name holding the count, so projects
    // of different sizes sit side by side and show up by name in files().
    QString project(int results, const QByteArray& comments = {}) {
        const QString path = dir_.filePath(QStringLiteral("Site %1.talvoprj").arg(results));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(projectFileBytes(comments, makeRecords(results)));
        return path;
    }
    // Runs the report subcommand with at most a minute to finish, and reads stderr only when
    // asked. Unlike runCli, it keeps the caller's locale environment.
    int run(const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(QDir(qEnvironmentVariable("TALVO_BIN_DIR")).filePath(QStringLiteral("talvosb7-cli")),
                QStringList{QStringLiteral("report")} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    QString out(const QString& name) const { return dir_.filePath(name); }
    // Folders count too, so a folder or a stray temporary file left by a run shows up here.
    QStringList files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(CliReport, WritesTheChosenRowsAsTextAndPdfFromTheExtension) {
    const QString site = project(40);
    // Rows 2-3 of 40, with Russian labels and the comment column.
    ASSERT_EQ(run({site, QStringLiteral("-o"), out("r.txt"), QStringLiteral("--rows"), QStringLiteral("2-3"),
                   QStringLiteral("--lang"), QStringLiteral("ru"), QStringLiteral("--comments")}),
              0);
    QFile text(out("r.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(report.contains(QStringLiteral("Комментарий")));
    EXPECT_TRUE(report.contains(QStringLiteral("1 / 1")));
    EXPECT_EQ(report.count(QLatin1Char('\f')), 0);
    // Two data rows between the rules: header + 2 rows.
    EXPECT_EQ(report.split('\n').filter(QRegularExpression(QStringLiteral("^\\|\\s+[23]\\s+\\|"))).size(), 2);
    // Row 1 falls outside --rows and must not appear.
    EXPECT_TRUE(report.split('\n').filter(QRegularExpression(QStringLiteral("^\\|\\s+1\\s+\\|"))).isEmpty());

    // The --output= spelling with a .pdf name selects PDF without --format.
    ASSERT_EQ(run({site, QStringLiteral("--output=") + out("r.pdf")}), 0);
    QFile pdf(out("r.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));

    // A .gif output is split into numbered files; 40 rows must give at least p_1.gif and p_2.gif.
    ASSERT_EQ(run({site, QStringLiteral("-o"), out("p.gif")}), 0);
    EXPECT_TRUE(files().contains(QStringLiteral("p_1.gif")));
    EXPECT_TRUE(files().contains(QStringLiteral("p_2.gif")));
}

TEST_F(CliReport, DamagedRecordsAreSkippedAndRowsCountOnlyIntactOnes) {
    // Damaged records at the start, side by side, and on both sides of where the report reads
    // the next few thousand records: row k is still the k-th intact result, with its comment.
    QList<ResultRecord> records = makeRecords(8300);
    // Places are 0-based, so these damage result numbers 1, 6, 7, 8192, 8193 and 8300; the intact
    // list below relies on the same numbering.
    const QList<int> damaged = {0, 5, 6, 8191, 8192, 8299};
    for (const int place : damaged)
        records[place].force += 1.0f; // the CRC no longer matches
    QList<int> intact;                // numbers of the intact results, in order
    for (const ResultRecord& record : records)
        if (!damaged.contains(int(record.number) - 1))
            intact << int(record.number);
    CommentFile comments;
    // records[8193] is number 8194, the first intact result after the two damaged side by side.
    comments.setResultComment(ResultKey(records[8193]), QStringLiteral("past the gap"));
    const QString site = dir_.filePath(QStringLiteral("Damaged.talvoprj"));
    QFile f(site);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(projectFileBytes(comments.toBytes(), records));
    f.close();

    // The first cell is the result number and the last cell the comment, trimmed, and empty when
    // there is none.
    const QRegularExpression dataRow(QStringLiteral("^\\|\\s+(\\d+)\\s+\\|.*\\|\\s*(\\S.*\\S)?\\s*\\|$"));
    // Rows 1-8 are numbers 2-5 and 8-11. Before the second gap 8188 results are intact, so rows
    // 8185-8188 are numbers 8188-8191 and row 8189 is number 8194. There are 8294 intact results
    // in all, so the last range reads the final five.
    const struct { int first, last; } ranges[] = {{1, 8}, {8185, 8194}, {8290, 8294}};
    for (const auto& range : ranges) {
        SCOPED_TRACE(range.first);
        ASSERT_EQ(run({site, QStringLiteral("-o"), out("d.txt"), QStringLiteral("--comments"),
                       QStringLiteral("--rows"), QStringLiteral("%1-%2").arg(range.first).arg(range.last)}),
                  0);
        QFile text(out("d.txt"));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        QList<int> numbers;
        for (const QString& line : QString::fromUtf8(text.readAll()).split('\n'))
            if (const QRegularExpressionMatch m = dataRow.match(line); m.hasMatch()) {
                numbers << m.captured(1).toInt();
                // Only number 8194 carries a comment; every other row's comment cell must be
                // empty.
                EXPECT_EQ(m.captured(2), numbers.last() == 8194 ? QStringLiteral("past the gap") : QString())
                    << line.toStdString();
            }
        // The printed numbers must be exactly the intact ones at those rows; min() clamps a range
        // that runs past the last intact result.
        EXPECT_EQ(numbers,
                  intact.mid(range.first - 1, std::min(range.last, int(intact.size())) - range.first + 1));
    }
}

TEST_F(CliReport, CommentsFromTheProjectFile) {
    CommentFile comments;
    comments.setProjectComment(QStringLiteral("Объект: склад №2"));
    // A CRLF comment on result 2, to check that each of its lines becomes its own line of the
    // cell.
    comments.setResultComment(ResultKey(makeRecord(2)), QStringLiteral("upper line\r\nlower line"));
    const QString site = project(3, comments.toBytes());
    // Each call overwrites c.txt and returns its text.
    const auto report = [&](const QStringList& options) {
        EXPECT_EQ(run(QStringList{site, QStringLiteral("-o"), out("c.txt")} + options), 0);
        QFile text(out("c.txt"));
        EXPECT_TRUE(text.open(QIODevice::ReadOnly));
        return QString::fromUtf8(text.readAll());
    };
    const QString with = report({QStringLiteral("--comments"), QStringLiteral("--project-comment")});
    EXPECT_TRUE(with.contains(QStringLiteral("Объект: склад №2")));
    // The two lines of the comment are two lines of the second row's cell.
    const QStringList lines = with.split('\n');
    // The cell is padded with blanks up to its right border.
    const qsizetype upper = lines.indexOf(QRegularExpression(QStringLiteral(".*\\| upper line +\\|$")));
    ASSERT_GE(upper, 0) << with.toStdString();
    EXPECT_TRUE(lines.value(upper + 1).contains(QStringLiteral("| lower line ")));
    // Without the two flags, neither comment may appear.
    const QString without = report({});
    EXPECT_FALSE(without.contains(QStringLiteral("склад")));
    EXPECT_FALSE(without.contains(QStringLiteral("upper line")));
}

TEST_F(CliReport, UsageFileAndOutputErrors) {
    const QString site = project(3);
    // Each of these is a usage error with status 1: no output, an unknown extension, an unknown
    // format, a reversed row range, and no project.
    const QList<QStringList> usage = {
        {site},
        {site, QStringLiteral("-o"), out("x.doc")},
        {site, QStringLiteral("-o"), out("x.pdf"), QStringLiteral("--format"), QStringLiteral("svg")},
        {site, QStringLiteral("-o"), out("x.pdf"), QStringLiteral("--rows"), QStringLiteral("3-1")},
        {QStringLiteral("-o"), out("x.pdf")}};
    for (const QStringList& args : usage)
        EXPECT_EQ(run(args), 1) << args.join(' ').toStdString();

    QString err;
    // File and output errors end with status 2: a missing project, a project with no results, and
    // an output folder that does not exist.
    EXPECT_EQ(run({out("missing.talvoprj"), QStringLiteral("-o"), out("x.pdf")}), 2);
    EXPECT_EQ(run({project(0), QStringLiteral("-o"), out("x.pdf")}, &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("no data"))) << err.toStdString();
    EXPECT_EQ(run({site, QStringLiteral("-o"), out("no folder/x.pdf")}), 2);
    // A folder in the output's place: nothing is written, nothing is left.
    QDir(dir_.path()).mkdir(QStringLiteral("taken.pdf"));
    // Only a nonzero status is required here; the listing then proves that no output and no
    // temporary file were left.
    EXPECT_NE(run({site, QStringLiteral("-o"), out("taken.pdf")}), 0);
    EXPECT_EQ(files(), QStringList({QStringLiteral("Site 0.talvoprj"), QStringLiteral("Site 3.talvoprj"),
                                    QStringLiteral("taken.pdf")}));
}

// talvosb7-cli stats against a project file built here.
#include "cli/CliRunner.h"
#include "model/ResultRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class CliStats : public testing::Test {
protected:
    // Group A by hand: 20 to 28 in steps of 2 give mean 24 and squared deviations 16+4+0+4+16 =
    // 40. Over n-1 = 4 that is 10, so sd = sqrt(10) ≈ 3.162, cv ≈ 13.2 % and B95 = 24 - 1.64*3.162
    // ≈ 18.814. Record 7 has slip 48 and so no strength, but still counts in A as undefined.
    void SetUp() override {
        // Five of "A" (20..28 MPa), one of "a", one without strength.
        const QList<ResultRecord> records = {statsRecord(1, "A", 20),       statsRecord(2, "A", 22),
                                             statsRecord(3, "A", 24),       statsRecord(4, "a", 30),
                                             statsRecord(5, "A", 26),       statsRecord(6, "A", 28),
                                             statsRecord(7, "A", 25, 48.0f)};
        const QByteArray bytes = projectBytes({}, records);
        project_ = dir_.filePath(QStringLiteral("site.talvoprj"));
        QFile f(project_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Prepends the subcommand; runCli supplies the clean locale.
    CliRun run(QStringList args) {
        args.prepend(QStringLiteral("stats"));
        return runCli(args);
    }

    // Fails the test on a nonzero status or bad JSON, and returns the top-level array, which is
    // empty when the output is not an array.
    QJsonArray json(const QStringList& args) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.array();
    }

    QTemporaryDir dir_;
    QString project_;
};
} // namespace

TEST_F(CliStats, JsonHoldsTheHandComputedFiguresUnrounded) {
    const QJsonArray groups = json({project_, QStringLiteral("--json")});
    // One group for all results, plus one group per material name.
    ASSERT_EQ(groups.size(), 3);
    const double sqrt10 = std::sqrt(10.0);

    const QJsonObject all = groups[0].toObject();
    // A null material marks the group of all results: the six strengths 20, 22, 24, 30, 26 and 28
    // average 150 / 6 = 25.
    EXPECT_TRUE(all[QStringLiteral("material")].isNull());
    EXPECT_EQ(all[QStringLiteral("n")].toInt(), 6);
    EXPECT_EQ(all[QStringLiteral("undefined")].toInt(), 1);
    EXPECT_DOUBLE_EQ(all[QStringLiteral("mean")].toDouble(), 25.0);

    // "A" before "a": the names are two groups, in code order.
    const QJsonObject a = groups[1].toObject();
    EXPECT_EQ(a[QStringLiteral("material")].toString(), QStringLiteral("A"));
    EXPECT_EQ(a[QStringLiteral("n")].toInt(), 5);
    EXPECT_EQ(a[QStringLiteral("undefined")].toInt(), 1);
    // Exact equality: the tool must give these doubles unrounded, computed the way the test
    // computes them; only B95 gets a tolerance.
    EXPECT_EQ(a[QStringLiteral("mean")].toDouble(), 24.0);
    EXPECT_EQ(a[QStringLiteral("sd")].toDouble(), sqrt10);
    EXPECT_EQ(a[QStringLiteral("cv")].toDouble(), sqrt10 / 24.0 * 100.0);
    EXPECT_EQ(a[QStringLiteral("min")].toDouble(), 20.0);
    EXPECT_EQ(a[QStringLiteral("max")].toDouble(), 28.0);
    EXPECT_NEAR(a[QStringLiteral("b95")].toDouble(), 24.0 - 1.64 * sqrt10, 1e-12);
    EXPECT_EQ(a[QStringLiteral("class")].toString(), QStringLiteral("B 15"));

    // One result: no scatter, so no Vm, B95 or class.
    const QJsonObject lower = groups[2].toObject();
    EXPECT_EQ(lower[QStringLiteral("material")].toString(), QStringLiteral("a"));
    EXPECT_EQ(lower[QStringLiteral("n")].toInt(), 1);
    EXPECT_DOUBLE_EQ(lower[QStringLiteral("mean")].toDouble(), 30.0);
    for (const char* key : {"sd", "cv", "b95", "class"})
        EXPECT_TRUE(lower[QLatin1String(key)].isNull()) << key;
}

TEST_F(CliStats, RowsAndUnit) {
    // Rows 1-3: 20, 22, 24 of "A"; in kgf/cm2 every strength scales, Vm does not.
    const QJsonArray groups = json({project_, QStringLiteral("--json"), QStringLiteral("--rows"),
                                    QStringLiteral("1-3"), QStringLiteral("--unit"), QStringLiteral("kgf")});
    ASSERT_EQ(groups.size(), 2);
    const QJsonObject all = groups[0].toObject();
    EXPECT_EQ(all[QStringLiteral("n")].toInt(), 3);
    EXPECT_DOUBLE_EQ(all[QStringLiteral("mean")].toDouble(), 22.0 * 10.19716212978);
    EXPECT_DOUBLE_EQ(all[QStringLiteral("sd")].toDouble(), 2.0 * 10.19716212978);
    EXPECT_DOUBLE_EQ(all[QStringLiteral("cv")].toDouble(), 2.0 / 22.0 * 100.0);
}

TEST_F(CliStats, TextTableInTheGridFormats) {
    const CliRun r = run({project_, QStringLiteral("--lang"), QStringLiteral("ru")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Empty lines are dropped; lines[1] is not checked.
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Материал"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Rm, МПа")));
    // Strengths print with three decimals and cv with one, and a missing figure prints as "-";
    // simplified() removes the column padding.
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("A 5 1 24.000 3.162 13.2 20.000 28.000 18.814 B 15"));
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("a 1 0 30.000 - - 30.000 30.000 - -"));
}

TEST_F(CliStats, ErrorsExitAsExport) {
    // A bad unit, reversed rows, rows beyond the seven results and no argument at all end with
    // status 1; a missing file ends with 2.
    EXPECT_EQ(run({project_, QStringLiteral("--unit"), QStringLiteral("psi")}).exitCode, 1);
    EXPECT_EQ(run({project_, QStringLiteral("--rows"), QStringLiteral("3-1")}).exitCode, 1);
    EXPECT_EQ(run({project_, QStringLiteral("--rows"), QStringLiteral("9-12")}).exitCode, 1);
    EXPECT_EQ(run({dir_.filePath(QStringLiteral("missing.talvoprj"))}).exitCode, 2);
    EXPECT_EQ(run({}).exitCode, 1);
}

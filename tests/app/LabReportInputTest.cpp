// The report of a lab archive filter reads its rows a large page at a time: in order (continuing
// after the last row held), from the start again, and after a jump. Every cell must be the one
// the archive lists at that place, across page boundaries.
#include "app/LabArchiveAccess.h"
#include "lab/LabArchive.h"
#include "project/ProjectTestData.h"
#include "support/TestDirs.h"
#include "table/GridFormat.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LabReportInput, CellsMatchTheArchiveAcrossPages) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Two full pages and a part; the seconds vary so that the order is not the order of numbers.
    QList<ResultRecord> records;
    for (int i = 0; i < 2 * 8192 + 3; ++i)
        records << makeRecord(i + 1, (i * 7) % 50);
    const QString path = temp.filePath(QStringLiteral("site.talvoprj"));
    writeFileBytes(path, projectFileBytes({}, records));

    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(QStringLiteral("sqlite:") + temp.filePath(QStringLiteral("lab.sqlite"))));
    lab::LabAddCounts counts;
    ASSERT_TRUE(archive.addProject(path, counts));
    const GridFormat format;
    QList<QStringList> expected;
    ASSERT_TRUE(archive.forEachRecord({}, [&](const ResultRecord& r, const QString&) {
        expected << ResultRowTexts(r, format);
        return true;
    }));
    ASSERT_EQ(expected.size(), records.size());

    const ReportInput input = LabReportInput(archive, {}, format, expected.size());
    const auto check = [&](int k) {
        SCOPED_TRACE(k);
        for (int column = 0; column < expected[k].size(); ++column)
            ASSERT_EQ(input.cell(column, k), expected[k][column]);
    };
    for (int k = 0; k < expected.size(); ++k)
        check(k);
    for (const int k : {0, int(expected.size()) - 1, 8192 + 17, 3, 8191, 8192})
        check(k);
}

} // namespace

// The statistics block after the results: where it goes, what the outputs make of it.
#include "report/StatisticsReport.h"
#include "ReportTestData.h"
#include "report/ReportWriters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Translation callback for the statistics texts: known keys map to English, and any other key is
// returned as it is, so a missing entry shows up as its key.
QString english(const QString& key) {
    static const QHash<QString, QString> texts = {{"TabStat", "Statistics"},
                                                  {"StatAll", "All results"},
                                                  {"Material", "Material"},
                                                  {"StatHistogram", "Histogram"},
                                                  {"StatByResult", "Strength by result"},
                                                  {"StatFormulas", "Rm = ΣRi / n\nB95"},
                                                  {"StatSelected", "Selected rows"},
                                                  {"Rmpa", "R, MPa"}};
    return texts.value(key, key);
}

// `rows` results of three materials, every seventh without strength.
QList<StrengthSample> samples(int rows) {
    QList<StrengthSample> out;
    for (int k = 0; k < rows; ++k)
        out << StrengthSample{QStringLiteral("M%1").arg(k % 3), k % 7 == 6 ? NAN : float(20 + (k * 37) % 23)};
    return out;
}

PreparedReport reportWithStatistics(int rows) {
    ReportInput input = makeReportInput(rows);
    const StatisticsReportInput stats =
        MakeStatisticsReportInput(samples(rows), 1, false, StrengthUnit::Mpa, english, QStringLiteral("."));
    // The statistics blocks are laid out to the A4 landscape width less 25 mm.
    input.summary = StatisticsReportBlocks(stats, A4LandscapeUnits().width() - MmToUnits(25));
    return LayoutReport(BuildResultsReport(input));
}

// Returns the first page holding a text run exactly equal to `text`, or -1 if there is none.
int pageOfText(const PreparedReport& report, const QString& text) {
    for (int p = 0; p < report.pageCount(); ++p)
        for (const ReportTextRun& run : report.pages[p].texts)
            if (run.text == text)
                return p;
    return -1;
}

} // namespace

TEST(StatisticsReport, FollowsTheResultsWithoutTheirHeaderAndIsNeverCut) {
    const PreparedReport report = reportWithStatistics(120);
    // Built without statistics only for its page geometry; footerTop is where the footer band
    // begins, measured from the top of the paper.
    const ReportDefinition def = BuildResultsReport(makeReportInput(120));
    const double footerTop = def.paperSize.height() - def.margins.bottom() - def.pageFooter.height;

    int lastDataPage = -1;
    double lastDataBottom = 0;
    // Finds the last page holding result rows, and the lowest bottom edge of any result run.
    for (int p = 0; p < report.pageCount(); ++p)
        for (const ReportTextRun& run : report.pages[p].texts)
            if (run.band == ReportBandKind::MasterData) {
                lastDataPage = p;
                lastDataBottom = std::max(lastDataBottom, run.box.bottom());
            }
    const int headingPage = pageOfText(report, QStringLiteral("Statistics"));
    // The statistics heading may share the last results page but must never come before it.
    ASSERT_GE(headingPage, lastDataPage);
    int dots = 0;
    for (int p = 0; p < report.pageCount(); ++p) {
        const ReportPage& page = report.pages[p];
        if (p > lastDataPage) { // pages of the statistics alone carry no header of the results
            for (const ReportTextRun& run : page.texts) {
                EXPECT_NE(run.band, ReportBandKind::PageHeader) << "page " << p;
            }
        }
        // Every shape, plot points included, must lie between the top margin and the footer, with
        // 0.01 of slack for rounding. On the last results page it must also start below the result
        // rows.
        for (const ReportShape& shape : page.shapes) {
            const QRectF box = shape.box.normalized();
            EXPECT_GE(box.top(), def.margins.top() - 0.01);
            EXPECT_LE(box.bottom(), footerTop + 0.01);
            if (p == lastDataPage) {
                EXPECT_GT(box.top(), lastDataBottom);
            }
            dots += shape.kind == ReportShape::Kind::Ellipse;
        }
        // The page count of the footers includes the pages of the statistics.
        EXPECT_EQ(page.texts.last().band, ReportBandKind::PageFooter);
    }
    // Rows k = 6, 13, ..., 118 have no strength, which is 17 of 120, leaving 103 ellipses.
    EXPECT_EQ(dots, 120 - 120 / 7); // one point per defined strength
    // A footer reading "N / N", with N the full page count, shows the statistics pages are
    // counted.
    EXPECT_NE(pageOfText(report, QStringLiteral("%1 / %1").arg(report.pageCount())), -1);
    EXPECT_NE(pageOfText(report, QStringLiteral("B95")), -1); // a legend entry of the plot
}

TEST(StatisticsReport, PlainTextHasTheTableButNotThePlotLabels) {
    const QString text = ReportPlainText(reportWithStatistics(10));
    EXPECT_TRUE(text.contains(QStringLiteral("All results")));
    EXPECT_TRUE(text.contains(QStringLiteral("M2")));
    // The plot title is only drawn, so it must not appear in the text output, while the table rows
    // must.
    EXPECT_FALSE(text.contains(QStringLiteral("Strength by result")));
}

TEST(StatisticsReport, PreparedReportKeepsShapesAndReadsTheFormerFormat) {
    const PreparedReport report = reportWithStatistics(30);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A round trip through a QBuffer checks that the current format keeps the shapes.
    ASSERT_TRUE(WritePreparedReport(report, &buffer));
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    PreparedReport loaded;
    ASSERT_TRUE(ReadPreparedReport(&buffer, loaded));
    EXPECT_EQ(loaded, report);

    // A file of the first format: no shape count after the frame count.
    QByteArray v1;
    {
        // Pinning the stream version keeps the encoding of doubles and Qt geometry types fixed,
        // whatever Qt version runs the test.
        QDataStream out(&v1, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // Twelve bytes: the eleven letters of the literal and its terminating zero.
        out.writeRawData("TalvoReport", 12);
        out << quint32(1) << quint32(1) << QStringLiteral("Arial") << 10.0 << false << quint32(1);
        out << QSizeF(100, 50) << quint32(1) << quint32(1);
        out << QRectF(1, 2, 30, 10) << QStringLiteral("cell") << quint16(0) << quint8(0) << quint8(2)
            << qint32(0) << qint16(0) << qint16(0);
        // The stream ends after this single frame record, with no shape count to follow.
        out << QRectF(1, 2, 30, 10) << quint8(15);
    }
    QBuffer old(&v1);
    old.open(QIODevice::ReadOnly);
    PreparedReport former;
    ASSERT_TRUE(ReadPreparedReport(&old, former));
    ASSERT_EQ(former.pageCount(), 1);
    EXPECT_EQ(former.pages[0].texts.value(0).text, QStringLiteral("cell"));
    // The reader must accept the first format and give an empty shape list rather than fail.
    EXPECT_TRUE(former.pages[0].shapes.isEmpty());
}

TEST(StatisticsReport, NiceTicks) {
    const struct {
        double lo, hi;
        int wanted;
        QList<double> ticks;
    } cases[] = {
        {0, 25, 5, {0, 5, 10, 15, 20, 25}},
        {12.76, 102.6, 6, {0, 20, 40, 60, 80, 100, 120}},
        {3, 3, 4, {2, 2.5, 3, 3.5, 4}}, // one value: a unit either side
        {-7, 3, 5, {-8, -6, -4, -2, 0, 2, 4}},
    };
    // The ticks run from a multiple of the step at or below lo to one at or above hi. For
    // 12.76..102.6 with about 6 wanted, the step is 20, from 0 to 120; for -7..3 the step is 2,
    // from -8 to 4.
    for (const auto& c : cases)
        EXPECT_EQ(NiceTicks(c.lo, c.hi, c.wanted), c.ticks) << c.lo << ".." << c.hi;
}

/*
 * Exercises the report writers end to end on a laid-out sample of made-up results: PDF, plain
 * text, page images, and the prepared-report file that saves and loads a laid-out report. Every
 * test starts from sampleReport, so all outputs come from the same BuildResultsReport then
 * LayoutReport chain. The PDF checks call the pdfinfo and pdftotext tools when they are found on
 * the PATH, and skip the rest otherwise. The prepared-report tests pass truncated and deliberately
 * damaged streams through QBuffer to ReadPreparedReport. The failure tests require that a refused
 * read or write leaves neither a changed target nor a file behind.
 */
#include "ReportTestData.h"
#include "report/ReportWriters.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <limits>

namespace {

// Lays out a report of `rows` made-up results with the comment column switched on, so the outputs
// can be searched for the "note N" texts of the comments.
PreparedReport sampleReport(int rows) {
    ReportInput input = makeReportInput(rows);
    input.addComments = true;
    return LayoutReport(BuildResultsReport(input));
}

// Runs an external tool and returns its standard output, decoded as UTF-8 so the Cyrillic title
// survives. If the tool has not finished after 60 seconds, whatever output is buffered is
// returned. A tool that never starts gives an empty string, which makes the checks that follow
// fail and print what was received.
QString runTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(ReportOutput, PdfHasLandscapePagesWithExtractableText) {
    const PreparedReport report = sampleReport(60);
    // At least two pages, so the page count and the "1 / N" footer are checked with N above one.
    ASSERT_GE(report.pageCount(), 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    // The last argument becomes the PDF title; a Cyrillic one checks that non-Latin text reaches
    // both the document info and the XMP metadata.
    const ReportWriteResult result = SaveReportPdf(report, path, {}, QStringLiteral("Участок 5"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file signature is checked before any external tool is looked up, so this part still runs
    // on machines where the test later skips.
    EXPECT_TRUE(file.read(5) == "%PDF-");

    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdfinfo.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils not installed: page count and text not checked";
    const QString info = runTool(pdfinfo, {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(report.pageCount()))))
        << info.toStdString();
    // 842 x 595 points is A4 landscape. The pattern also admits 841 and any fractional part,
    // because the point size depends on rounding from millimetres.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts")))
        << info.toStdString();
    // An archive PDF (PDF/A-1b) whose title is the project's name, also in its XMP metadata.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Участок 5\\n"))))
        << info.toStdString();
    // -meta prints the XMP packet, where both the archive conformance key and the Cyrillic title
    // must appear.
    const QString meta = runTool(pdfinfo, {QStringLiteral("-meta"), path});
    EXPECT_TRUE(meta.contains(QStringLiteral("pdfaid:part"))) << meta.toStdString();
    EXPECT_TRUE(meta.contains(QStringLiteral("Участок 5"))) << meta.toStdString();
    // -layout keeps the columns apart and "-" sends the text to standard output. The expected
    // strings are the first cell, the last cell (row 60, column 11 of twelve), a comment, the
    // Cyrillic column title, the report title and the printed time.
    const QString text = runTool(pdftotext, {"-layout", path, "-"});
    for (const char* expected : {"r1c0", "r60c11", "note 17", "Материал", "Talvo-SB.7", "2024.03.05, 9:07"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // pdftotext may close up the spaces around the slash.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?%1\\b").arg(report.pageCount()))));
}

// Form feeds separate the pages of the text output, one per laid-out page.
TEST(ReportOutput, PlainTextIsAnAlignedTablePerPage) {
    const PreparedReport report = sampleReport(60);
    const QString text = ReportPlainText(report);
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_EQ(pages.size(), report.pageCount());
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Blank lines are dropped so that lines.last() is the footer line.
        const QStringList lines = pages[p].split('\n', Qt::SkipEmptyParts);
        qsizetype tableWidth = -1;
        int rows = 0;
        for (const QString& line : lines) {
            // Only table lines count: '+' starts border lines and '|' starts row lines, while
            // headings and the footer are skipped.
            if (!line.startsWith('|') && !line.startsWith('+'))
                continue;
            // The first table line fixes the width that every other table line on the page must
            // match, which is what keeps the columns aligned.
            if (tableWidth < 0)
                tableWidth = line.size();
            EXPECT_EQ(line.size(), tableWidth) << line.toStdString();
            rows += line.startsWith('|') ? 1 : 0;
        }
        // More than one '|' line means the header row plus at least one data row on every page.
        EXPECT_GT(rows, 1);
        // The footer starts with "page / total", counting pages from 1, and ends with the printed
        // time.
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("%1 / %2").arg(p + 1).arg(pages.size())));
        EXPECT_TRUE(lines.last().endsWith("2024.03.05, 9:07"));
    }
    EXPECT_TRUE(pages[0].contains("Материал"));
    // The spaces on both sides show that the cell is padded inside its column rather than touching
    // the border.
    EXPECT_TRUE(pages[0].contains(" r1c0 "));
}

TEST(ReportOutput, ImagesOnePerPageNamedByNumber) {
    const PreparedReport report = sampleReport(60);
    QTemporaryDir dir;
    // Each format exports pages 0 to 1 inclusive, so two files are expected, named by inserting _1
    // and _2 before the extension.
    for (const auto& [format, ext] :
         {std::pair{ReportImageFormat::Png, "png"}, std::pair{ReportImageFormat::Gif, "gif"},
          std::pair{ReportImageFormat::Bmp, "bmp"}, std::pair{ReportImageFormat::Jpeg, "jpg"}}) {
        const QString path = dir.filePath(QStringLiteral("page.%1").arg(ext));
        const ReportWriteResult result = SaveReportImages(report, path, format, 96, ReportPageRange{0, 1});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        ASSERT_EQ(result.files, QStringList({dir.filePath(QStringLiteral("page_1.%1").arg(ext)),
                                             dir.filePath(QStringLiteral("page_2.%1").arg(ext))}));
        // The second page is read back through QImageReader, so its size comes from the file
        // itself for every format, JPEG included.
        QImageReader reader(result.files[1]);
        // At 96 dots per inch, 297 mm gives 297 / 25.4 * 96 = 1122.5, rounded to 1123, and 210 mm
        // gives 793.7, rounded to 794.
        EXPECT_EQ(reader.size(), QSize(1123, 794)) << ext;
        const QImage image = reader.read();
        // Pixel (5, 5) lies in the page margin, where only paper shows.
        ASSERT_FALSE(image.isNull()) << ext;
        // Frame lines are dark, the paper white.
        EXPECT_EQ(QColor(image.pixel(5, 5)).lightness(), 255) << ext;
    }
    // One page: the name as given.
    const ReportWriteResult single =
        SaveReportImages(sampleReport(2), dir.filePath("one.png"), ReportImageFormat::Png);
    // A two-row report is expected to fill one page, so the default range covers a single page and
    // no _1 suffix is added.
    EXPECT_EQ(single.files, QStringList{dir.filePath("one.png")});
}

// The saved file must load back equal under PreparedReport's operator==, page for page.
TEST(ReportOutput, PreparedReportLoadsBackPageForPage) {
    const PreparedReport report = sampleReport(70);
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.talvorep");
    ASSERT_TRUE(SavePreparedReport(report, path).ok);
    PreparedReport loaded;
    ASSERT_TRUE(LoadPreparedReport(path, loaded).ok);
    EXPECT_EQ(loaded, report);

    // Damaged files are refused and leave the report as it was.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Three kinds of damage: the file cut at half its length, the bare magic text with nothing
    // after it, and no bytes at all.
    for (const QByteArray& damaged :
         {bytes.left(bytes.size() / 2), QByteArray("TalvoReport"), QByteArray()}) {
        QBuffer buffer;
        buffer.setData(damaged);
        buffer.open(QIODevice::ReadOnly);
        // The target starts as a full report, so the equality check below catches a reader that
        // clears or half-fills it before failing.
        PreparedReport target = loaded;
        EXPECT_FALSE(ReadPreparedReport(&buffer, target));
        EXPECT_EQ(target, loaded);
    }
}

// A prepared report may come from anyone: sizes that no layout makes (not a number, infinite,
// negative, kilometres) are damage, never a picture size or a painter's coordinate; so are negative
// band, column and line numbers (the text output's table is built on them).
TEST(ReportOutput, PreparedReportWithImpossibleSizesIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case names the damage and applies it to a copy of a sound report.
    struct Case {
        const char* what;
        std::function<void(PreparedReport&)> damage;
    };
    // The cases cover NaN, infinite, zero, negative and far too large values for the page, a font,
    // a text box and a frame. They also cover negative column, line and band numbers and column
    // index 64. The pen case appends a new shape rather than editing an existing one.
    const Case cases[] = {
        {"page width NaN", [&](PreparedReport& r) { r.pages[0].size.setWidth(nan); }},
        {"page height infinite", [&](PreparedReport& r) { r.pages[0].size.setHeight(inf); }},
        {"page width zero", [](PreparedReport& r) { r.pages[0].size.setWidth(0); }},
        {"page height negative", [](PreparedReport& r) { r.pages[0].size.setHeight(-794); }},
        {"page a kilometre wide", [](PreparedReport& r) { r.pages[0].size.setWidth(3.8e6); }},
        {"font size NaN", [&](PreparedReport& r) { r.fonts[0].pointSize = nan; }},
        {"font size zero", [](PreparedReport& r) { r.fonts[0].pointSize = 0; }},
        {"text box NaN", [&](PreparedReport& r) { r.pages[0].texts[0].box.setX(nan); }},
        {"frame box huge", [](PreparedReport& r) { r.pages[0].frames[0].box.setWidth(1e300); }},
        {"column negative", [](PreparedReport& r) { r.pages[0].texts[0].column = -1; }},
        {"65th column", [](PreparedReport& r) { r.pages[0].texts[0].column = 64; }},
        {"line negative", [](PreparedReport& r) { r.pages[0].texts[0].lineInCell = -2; }},
        {"band negative", [](PreparedReport& r) { r.pages[0].texts[0].bandIndex = -3; }},
        {"shape pen NaN",
         [&](PreparedReport& r) {
             ReportShape shape;
             shape.penWidth = nan;
             r.pages[0].shapes.append(shape);
         }},
    };
    // The damage lambdas index text run 0 and frame 0 of page 0 without checks; these asserts
    // guard that a three-row report has both.
    const PreparedReport sound = sampleReport(3);
    ASSERT_FALSE(sound.pages[0].texts.isEmpty());
    ASSERT_FALSE(sound.pages[0].frames.isEmpty());
    for (const Case& c : cases) {
        PreparedReport damaged = sound;
        c.damage(damaged);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // The writer accepts the damaged report, so the refusal tested next happens in the reader
        // alone.
        ASSERT_TRUE(WritePreparedReport(damaged, &buffer)) << c.what;
        buffer.seek(0);
        PreparedReport target;
        EXPECT_FALSE(ReadPreparedReport(&buffer, target)) << c.what;
        // On refusal a fresh target stays default-constructed, so nothing of the damaged stream
        // reaches it.
        EXPECT_EQ(target, PreparedReport()) << c.what;
    }

    // A page too large for a picture at the asked resolution: no picture, no file, a clear error.
    PreparedReport huge = sound;
    // A 5000 x 5000 page at 600 dpi must give a null image, and so must a NaN width at the
    // ordinary 96 dpi.
    huge.pages[0].size = QSizeF(5000, 5000);
    EXPECT_TRUE(RenderReportPage(huge, 0, 600).isNull());
    huge.pages[0].size.setWidth(nan);
    EXPECT_TRUE(RenderReportPage(huge, 0, 96).isNull());
    QTemporaryDir dir;
    const ReportWriteResult images =
        SaveReportImages(huge, dir.filePath("huge.png"), ReportImageFormat::Png, 96, {0, 0});
    EXPECT_FALSE(images.ok);
    EXPECT_TRUE(images.error.contains("too large")) << images.error.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Each writer is pointed into a folder that does not exist, so opening its output fails.
TEST(ReportOutput, FailedWriteLeavesNoFile) {
    const PreparedReport report = sampleReport(60);
    QTemporaryDir dir;
    const QString missing = dir.filePath("no such folder/report");
    EXPECT_FALSE(SaveReportPdf(report, missing + ".pdf").ok);
    EXPECT_FALSE(SaveReportText(report, missing + ".txt").ok);
    const ReportWriteResult images = SaveReportImages(report, missing + ".png", ReportImageFormat::Png);
    EXPECT_FALSE(images.ok);
    EXPECT_FALSE(images.error.isEmpty());
    // A multi-page export whose second page cannot be written removes the first.
    QDir(dir.path()).mkdir("page_2.png"); // a folder where the second file should go
    // With no range given, the export of the 60-row report goes past page 1 and reaches the
    // blocked page_2.png.
    const ReportWriteResult partial =
        SaveReportImages(report, dir.filePath("page.png"), ReportImageFormat::Png);
    EXPECT_FALSE(partial.ok);
    EXPECT_FALSE(QFile::exists(dir.filePath("page_1.png")));
    // QDir::Files leaves out the page_2.png folder, so an empty list means no page file of any
    // name is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

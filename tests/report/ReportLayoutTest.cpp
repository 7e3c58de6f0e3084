/*
 * Tests for the results report. BuildResultsReport turns a ReportInput into a ReportDefinition of
 * bands, memos and column widths. LayoutReport turns that definition into a PreparedReport whose
 * pages hold frames and text runs. PrepareReportPages lays out the same pages on demand and must
 * match the full layout page for page, and FindInReport must give the same hits over either form.
 * The command tests cover how StartReport chooses a row range from the grid selection and the
 * prompter's answers. Several tests set the global LanguageIndex to 1, because they check English
 * texts.
 */
#include "ReportTestData.h"
#include "report/ReportCommand.h"
#include "report/ReportFonts.h"
#include "support/ScriptedPrompter.h"
#include "table/ColumnLayout.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Frames and texts of one band kind on a page.
QList<ReportTextRun> runsOf(const ReportPage& page, ReportBandKind kind) {
    QList<ReportTextRun> out;
    // Keeps the page's own order, so index 0 is the first run of that band placed on the page.
    for (const ReportTextRun& run : page.texts)
        if (run.band == kind)
            out.append(run);
    return out;
}

double footerTop(const ReportDefinition& def) {
    // Gives the y where the page footer band starts: paper height, less the bottom margin, less
    // the footer's height. Rows must end above this line.
    return def.paperSize.height() - def.margins.bottom() - def.pageFooter.height;
}

// No two frames of a page overlap by more than their shared edges, and none reaches the footer.
void expectNoOverlap(const PreparedReport& report, double bottom) {
    for (const ReportPage& page : report.pages) {
        for (qsizetype i = 0; i < page.frames.size(); ++i) {
            // Each box is shrunk by 0.01 on every side, so cells that only share an edge don't
            // count as intersecting. The bottom check allows the same 0.01 for rounding.
            const QRectF a = page.frames[i].box.adjusted(0.01, 0.01, -0.01, -0.01);
            EXPECT_LE(page.frames[i].box.bottom(), bottom + 0.01);
            // Each pair is tested once, with j always after i.
            for (qsizetype j = i + 1; j < page.frames.size(); ++j)
                EXPECT_FALSE(a.intersects(page.frames[j].box.adjusted(0.01, 0.01, -0.01, -0.01)))
                    << "frames " << i << " and " << j;
        }
        for (const ReportTextRun& run : page.texts) {
            // Only row texts are held above the footer; title, header and footer runs are not
            // checked here.
            if (run.band == ReportBandKind::MasterData) {
                EXPECT_LE(run.box.bottom(), bottom + 0.01);
            }
        }
    }
}

} // namespace

TEST(ReportWidths, WeightsCommentColumnAndFloor) {
    // Automatic weights with the comment column: 262 + 65 = 327; W = 1000 - 100 = 900.
    QList<int> expected;
    // Builds the expected widths the same way as the code under test: one width per weight in
    // ColumnWeights, with the comment weight appended last.
    for (const int w : ColumnWeights)
        expected.append(900 * w / 327);
    // Integer division truncates: the comment column gets 900 * 65 / 327 = 58500 / 327, which is
    // 178.9, kept as 178.
    expected.append(900 * 65 / 327);
    // The arguments are the grid widths (empty here), the flag for automatic weights, the flag for
    // the comment column, and the page width.
    const QList<int> widths = ReportColumnWidths({}, true, true, 1000);
    EXPECT_EQ(widths, expected);
    EXPECT_EQ(widths.last(), 178);

    // Grid widths: a column narrower than 20 pixels counts as 20; W truncates the page width.
    QList<int> grid(12, 50);
    // Column 4, at 7, is raised to 20, so the total is 11 * 50 + 20 = 570. Column 0 then gets
    // 45000 / 570 = 78, and column 4 gets 18000 / 570 = 31.
    grid[4] = 7;
    // The width 1000.9 truncates to 1000 before 100 is taken off, so W = 900.
    const QList<int> fromGrid = ReportColumnWidths(grid, false, false, 1000.9);
    EXPECT_EQ(fromGrid[0], 900 * 50 / 570);
    EXPECT_EQ(fromGrid[4], 900 * 20 / 570);
    // Automatic weights without comments: 900 * w / 262.
    EXPECT_EQ(ReportColumnWidths({}, true, false, 1000)[3], 900 * 40 / 262);
}

TEST(ReportBuilder, TextsOfTitleAndFooter) {
    EXPECT_EQ(ReportTitleText("T", "project", false), "T");
    // With the flag set, the project name follows the title on its own line, then an empty line.
    EXPECT_EQ(ReportTitleText("T", "project", true), "T\nproject\n\n");
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7));
    // Format 0 puts the day first with no leading zero, and format 1 puts the year first. Both
    // leave the hour unpadded.
    EXPECT_EQ(ReportFooterDate(when, 0), "5.03.2024, 9:07");
    EXPECT_EQ(ReportFooterDate(when, 1), "2024.03.05, 9:07");

    ReportInput input = makeReportInput(3);
    // Comments add a thirteenth memo to each band, bound to the name Ci.
    input.addComments = true;
    const ReportDefinition def = BuildResultsReport(input);
    ASSERT_EQ(def.masterData.memos.size(), 13);
    // Row memos hold bracketed names that value() resolves per row. For example, value("11", 1)
    // reads row index 1, which holds r2c11.
    EXPECT_EQ(def.masterData.memos[0].text, "[0]");
    EXPECT_EQ(def.masterData.memos[12].text, "[Ci]");
    EXPECT_EQ(def.pageHeader.memos[12].text, "Comment");
    EXPECT_TRUE(def.pageHeader.memos[0].font.bold);
    EXPECT_FALSE(def.masterData.memos[0].font.bold);
    EXPECT_EQ(def.value("11", 1), "r2c11");
    EXPECT_EQ(def.value("Ci", 2), "note 3");
    // There is no column 12, so that name gives an empty text.
    EXPECT_EQ(def.value("12", 0), "");
    // The widths add up to at most W = int(A4 width - 100) and start at the left margin.
    int sum = 0;
    // Each width is truncated to int as it is summed. Thirteen columns each lose less than one
    // unit, so the sum lies within 13 of W.
    for (const ReportMemo& memo : def.masterData.memos)
        sum += int(memo.bounds.width());
    EXPECT_LE(sum, int(A4LandscapeUnits().width() - 100));
    EXPECT_GT(sum, int(A4LandscapeUnits().width() - 100) - 13);
}

TEST(ReportLayout, PagesRepeatTheHeaderAndNumberTheFooter) {
    const ReportInput input = makeReportInput(120);
    const ReportDefinition def = BuildResultsReport(input);
    const PreparedReport report = LayoutReport(def);
    const int pages = report.pageCount();
    ASSERT_GE(pages, 3);

    QList<int> rowsSeen;
    for (int p = 0; p < pages; ++p) {
        const ReportPage& page = report.pages[p];
        // The page is landscape A4 in the layout's units, the same size on every page.
        EXPECT_NEAR(page.size.width(), 1122.5, 0.1);
        EXPECT_NEAR(page.size.height(), 793.7, 0.1);
        // The title only on the first page; the header on every page, above the rows.
        EXPECT_EQ(runsOf(page, ReportBandKind::Title).isEmpty(), p > 0);
        const QList<ReportTextRun> header = runsOf(page, ReportBandKind::PageHeader);
        // Without comments the header has 12 cells.
        ASSERT_EQ(header.size(), 12);
        EXPECT_EQ(header[3].text, "Материал");
        if (p == 0) { // the title above the first page's header
            EXPECT_LT(runsOf(page, ReportBandKind::Title).last().box.bottom(), header[0].box.top());
        }
        const QList<ReportTextRun> footer = runsOf(page, ReportBandKind::PageFooter);
        ASSERT_EQ(footer.size(), 2);
        // The counter shows this page and the total, such as "2 / 5"; the second run is the date
        // in format 1.
        EXPECT_EQ(footer[0].text, QStringLiteral("%1 / %2").arg(p + 1).arg(pages));
        EXPECT_EQ(footer[1].text, "2024.03.05, 9:07");
        // The counter's bottom sits at least 19 units below the top of the footer band.
        EXPECT_GE(footer[0].box.bottom(), footerTop(def) + 19);
        for (const ReportTextRun& run : runsOf(page, ReportBandKind::MasterData)) {
            EXPECT_GT(run.box.top(), header[0].box.bottom());
            // Row numbers come from column 0 texts. For "r12c0", indexOf('c') is 3, so mid(1, 2)
            // gives 12.
            if (run.column == 0)
                rowsSeen.append(run.text.mid(1, run.text.indexOf('c') - 1).toInt());
        }
    }
    QList<int> expected;
    for (int k = 1; k <= 120; ++k)
        expected.append(k);
    // Read in page order, the rows must run exactly from 1 to 120, with none dropped or repeated
    // at a page break.
    EXPECT_EQ(rowsSeen, expected);
    expectNoOverlap(report, footerTop(def));
}

TEST(ReportLayout, TwoLineCommentGrowsTheWholeRow) {
    ReportInput input = makeReportInput(3, [](int k) {
        // Row index 1 gets a comment split by CRLF; the other rows get one line.
        return k == 1 ? QStringLiteral("first line\r\nsecond line") : QStringLiteral("one");
    });
    input.addComments = true;
    const PreparedReport report = LayoutReport(BuildResultsReport(input));
    ASSERT_EQ(report.pageCount(), 1);
    const ReportPage& page = report.pages[0];
    // Frames: 13 header cells, then 13 per row.
    ASSERT_EQ(page.frames.size(), 13 * 4);
    // frames[13] is the first row's first cell, and the second row's cells start at index 26.
    const double plain = page.frames[13].box.height();
    EXPECT_DOUBLE_EQ(plain, 20);
    // Every cell of the two-line row grows, not only the comment cell.
    for (int c = 0; c < 13; ++c)
        EXPECT_GT(page.frames[26 + c].box.height(), plain) << c;
    QStringList commentLines;
    for (const ReportTextRun& run : page.texts)
        if (run.band == ReportBandKind::MasterData && run.column == 12)
            commentLines.append(run.text);
    // The CRLF splits the comment into two runs, with no carriage return left in either.
    EXPECT_EQ(commentLines, QStringList({"one", "first line", "second line", "one"}));
}

TEST(ReportLayout, ProjectCommentOnlyWithItsOption) {
    ReportInput input = makeReportInput(1);
    const auto titleTexts = [&] {
        QStringList texts;
        const PreparedReport report = LayoutReport(BuildResultsReport(input));
        for (const ReportTextRun& run : report.pages[0].texts)
            if (run.band == ReportBandKind::Title)
                texts.append(run.text);
        return texts;
    };
    EXPECT_EQ(titleTexts(), QStringList({input.reportTitle}));
    input.addProjectComment = true;
    // The project comment follows the title only while addProjectComment is set.
    EXPECT_EQ(titleTexts(), QStringList({input.reportTitle, input.projectComment}));
}

TEST(ReportLayout, AbsurdValuesAndOverTallRowsAreCutAndContinued) {
    // Row 2 has a comment of 500 lines, row 3 one word of 10,000 characters, the rest is odd text.
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    const QString tall = lines.join("\r\n");
    const QString word(10000, QLatin1Char('W'));
    // Row index 1 gets the 500-line comment and row index 2 the 10,000-character word.
    ReportInput input = makeReportInput(4, [&](int k) { return k == 1 ? tall : k == 2 ? word : QString(); });
    // Column 3 gets twenty Cyrillic letters and column 11 a short text. The other columns get
    // dashes that lengthen with the row.
    input.cell = [](int column, int k) {
        return column == 3    ? QStringLiteral("ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ")
               : column == 11 ? QStringLiteral("B ???")
                              : QString("-").repeated(k + 1);
    };
    input.addComments = true;
    const ReportDefinition def = BuildResultsReport(input);
    const PreparedReport report = LayoutReport(def);
    // The 500-line row must be cut and continued over many pages, and the upper bound keeps the
    // count within reason.
    ASSERT_GT(report.pageCount(), 5);
    ASSERT_LT(report.pageCount(), 40);
    expectNoOverlap(report, footerTop(def));

    QStringList comments;
    QString longWord;
    ReportMeasure measure;
    for (const ReportPage& page : report.pages)
        for (const ReportTextRun& run : page.texts) {
            if (run.band != ReportBandKind::MasterData)
                continue;
            // No text is wider than its cell.
            EXPECT_LE(measure.width(report.fonts[run.font], run.text), run.box.width() + 0.01)
                << run.text.toStdString();
            // Gathered across pages, the comment's lines must equal the 500 lines in order, so
            // each continuation resumes where the last page stopped.
            if (run.column == 12 && run.text.startsWith("line"))
                comments.append(run.text);
            // The word is broken into pieces that each fit the cell; joined in order, the pieces
            // rebuild it.
            if (run.column == 12 && run.text.startsWith('W'))
                longWord += run.text;
        }
    EXPECT_EQ(comments, lines);
    EXPECT_EQ(longWord, word);
}

TEST(ReportBuilder, ValueNamesAreTheColumnsAndTheComment) {
    const ReportDefinition def = BuildResultsReport(makeReportInput(2));
    // Only the plain decimal numbers 0 to 11 and Ci name a value. A leading zero, a sign, a space,
    // a letter, an empty name or 12 each give an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "r2c0"}, {"9", "r2c9"}, {"10", "r2c10"}, {"11", "r2c11"}, {"Ci", "note 2"}, {"12", ""},
        {"01", ""},    {"+1", ""},    {"-1", ""},      {"1 ", ""},      {"", ""},         {"1a", ""},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(def.value(QString::fromUtf8(name), 1), QString::fromUtf8(value)) << name;
}

TEST(ReportLayout, ExpandsBracketedNames) {
    const auto value = [](const QString& name) {
        return name == "a" ? QStringLiteral("1") : QStringLiteral("?");
    };
    EXPECT_EQ(ExpandReportText("x[a]y[b]z", value), "x1y?z");
    // An unclosed bracket is kept as literal text.
    EXPECT_EQ(ExpandReportText("open [a", value), "open [a");
}

// --- the command's steps ---------------------------------------------------------------------

namespace {
ResultGrid gridWithRows(int results) {
    ResultGrid grid;
    // Row 0 is left empty as the header row, so results + 1 rows are set and results fill rows 1
    // onward.
    grid.SetRowCount(results + 1);
    for (int r = 1; r <= results; ++r)
        for (int c = 0; c < 12; ++c)
            grid.SetCell(c, r, QStringLiteral("%1/%2").arg(r).arg(c));
    return grid;
}
} // namespace

TEST(ReportCommand, MessagesAndRange) {
    LanguageIndex = 1;
    ReportRange range;
    {
        ScriptedPrompter prompter;
        prompter.answer(PromptButton::Ok);
        // An empty project path gives NoProject after one message answered with Ok.
        EXPECT_EQ(StartReport("", gridWithRows(3), prompter, "App", range), ReportStart::NoProject);
        EXPECT_EQ(prompter.messageTexts(), QStringList{"Open she project or read the data from the device"});
    }
    {
        ScriptedPrompter prompter;
        prompter.answer(PromptButton::Ok);
        // A grid with only its header row has no results, so StartReport returns NoData.
        EXPECT_EQ(StartReport("/p/x.talvoprj", gridWithRows(0), prompter, "App", range), ReportStart::NoData);
        EXPECT_EQ(prompter.messageTexts(), QStringList{"No data to report"});
    }
    ResultGrid grid = gridWithRows(10);
    {
        // A single selected row: every result, no question.
        grid.SetSelection(GridRect{0, 4, 11, 4});
        ScriptedPrompter prompter;
        // A one-row selection is not offered as a range: all 10 results are reported, rows 1 to
        // 10, with no question.
        ASSERT_EQ(StartReport("/p/x.talvoprj", grid, prompter, "App", range), ReportStart::Ready);
        EXPECT_TRUE(prompter.asked().isEmpty());
        EXPECT_EQ(range.firstRow, 1);
        EXPECT_EQ(range.rowCount, 10);
    }
    // Rows 3 to 7: Yes reports those 5, No all of them.
    for (const auto& [answer, first, count] :
         {std::tuple{PromptButton::Yes, 3, 5}, std::tuple{PromptButton::No, 1, 10}}) {
        // The selection covers columns 0 to 11 of rows 3 to 7. That is five rows, so the user is
        // asked.
        grid.SetSelection(GridRect{0, 3, 11, 7});
        ScriptedPrompter prompter;
        prompter.answer(answer);
        ASSERT_EQ(StartReport("/p/x.talvoprj", grid, prompter, "App", range), ReportStart::Ready);
        ASSERT_EQ(prompter.asked().size(), 1);
        EXPECT_EQ(prompter.asked()[0].buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
        EXPECT_EQ(prompter.asked()[0].caption, "App");
        EXPECT_EQ(range.firstRow, first);
        EXPECT_EQ(range.rowCount, count);
    }
    // Report row 0 maps to grid row 3, so cell(2, 0) is "3/2", and cell(11, 4) reads grid row 7.
    const ReportInput input = ReportInputFromGrid(grid, ReportRange{3, 5});
    EXPECT_EQ(input.rowCount, 5);
    EXPECT_EQ(input.cell(2, 0), "3/2");
    EXPECT_EQ(input.cell(11, 4), "7/11");
}

TEST(ReportCommand, StatusTextNamesTheProject) {
    LanguageIndex = 1;
    EXPECT_EQ(ReportStatusText("/data/Site 5.talvoprj"), "Report made for project \"Site 5\"");
    // A project saved without the extension (by an older version) keeps its whole name.
    EXPECT_EQ(ReportStatusText("/data/SiteA"), "Report made for project \"SiteA\"");
    // The suffix is removed whatever its case.
    EXPECT_EQ(ReportStatusText("/data/SiteA.TALVOPRJ"), "Report made for project \"SiteA\"");
    LanguageIndex = 0;
    EXPECT_EQ(ReportStatusText("/data/Site 5.talvoprj"), "Сформирован отчет по проекту \"Site 5\"");
    // LanguageIndex is global, so it is set back to 1 for the tests that follow.
    LanguageIndex = 1;
}

TEST(ReportFind, NextAndPreviousWrapAround) {
    const PreparedReport report = LayoutReport(BuildResultsReport(makeReportInput(80)));
    ASSERT_GE(report.pageCount(), 2);
    // The search ignores case and matches inside a text, so "7C3" finds "r7c3".
    const ReportFindHit first = FindInReport(report, "7C3", {});
    ASSERT_TRUE(first.found());
    EXPECT_EQ(report.pages[first.page].texts[first.textIndex].text, "r7c3");
    // Searching from a hit moves on to the next match, r17c3.
    const ReportFindHit second = FindInReport(report, "7c3", first);
    EXPECT_EQ(report.pages[second.page].texts[second.textIndex].text, "r17c3");
    // The trailing true searches backwards, so stepping back from the second hit returns the
    // first.
    EXPECT_EQ(FindInReport(report, "7c3", second, true), first);
    // Backwards from the first hit wraps to the last one (r77c3, on a later page).
    const ReportFindHit last = FindInReport(report, "7c3", first, true);
    EXPECT_EQ(report.pages[last.page].texts[last.textIndex].text, "r77c3");
    EXPECT_GT(last.page, 0);
    EXPECT_FALSE(FindInReport(report, "absent", {}).found());
}

TEST(ReportPagesOnDemand, SamePagesAsOneFullLayout) {
    // Lines of the comment of each row (a row of 1 line is one plain row); a page holds about 25
    // plain rows, and 120 lines are more than a page.
    struct Case {
        const char* name;
        QList<int> lines;
        int blocks = 0;                  // summary blocks of 300 units after the rows
        bool longProjectComment = false; // a title longer than a page
    };
    // rows(n, l) makes n rows of l comment lines each.
    const auto rows = [](int count, int lines = 1) { return QList<int>(count, lines); };
    const Case cases[] = {
        {"plain rows over several pages", rows(80)},
        {"a row taller than a page in the middle", rows(30) + QList<int>{120} + rows(30)},
        {"a row taller than a page first", QList<int>{120} + rows(10)},
        {"rows of mixed heights", QList<int>{3, 1, 7, 1, 1, 12, 2} + rows(40, 2) + QList<int>{30, 1}},
        {"a tall last row, then blocks that start pages", rows(20) + QList<int>{90}, 3},
        {"a title longer than a page", rows(5), 1, true},
    };
    int countedInSteps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> lines = c.lines;
        // Row k's comment has lines.value(k) lines named "n<k>.<i>", joined by plain newlines.
        ReportInput input = makeReportInput(int(lines.size()), [lines](int k) {
            QStringList text;
            for (int i = 0; i < lines.value(k); ++i)
                text.append(QStringLiteral("n%1.%2").arg(k).arg(i));
            return text.join(QLatin1Char('\n'));
        });
        input.addComments = true;
        if (c.longProjectComment) {
            input.addProjectComment = true;
            input.projectComment = QStringLiteral("project line\n").repeated(60);
        }
        for (int b = 0; b < c.blocks; ++b) {
            ReportBlock block;
            block.height = 300;
            ReportMemo memo;
            memo.bounds = QRectF(0, 0, 200, 20);
            // The [TotalPages#] name ties each block's text to the final page count.
            memo.text = QStringLiteral("block %1 of [TotalPages#]").arg(b);
            block.memos.append(memo);
            block.shapes.append(ReportShape{ReportShape::Kind::Rect, QRectF(0, 30, 100, 100)});
            input.summary.append(block);
        }
        const ReportDefinition def = BuildResultsReport(input);
        const PreparedReport full = LayoutReport(def);
        const std::shared_ptr<const ReportPages> pages = PrepareReportPages(def);

        ASSERT_EQ(pages->pageCount(), full.pageCount());
        EXPECT_EQ(pages->fonts(), full.fonts);
        // Each page alone, last first, is the page of the full layout (its breaks, its rows, its
        // "k / N"); so is a run of pages from the middle.
        for (int p = full.pageCount() - 1; p >= 0; --p) {
            // Pages are asked for last first, so each page must come out right without the pages
            // before it having been requested.
            EXPECT_EQ(pages->pageSize(p), full.pages[p].size);
            EXPECT_TRUE(pages->page(p) == full.pages[p]) << "page " << p + 1;
        }
        const int mid = full.pageCount() / 2;
        // pages(a, b) includes both ends, so mid to mid + 2 is three pages.
        EXPECT_TRUE(pages->pages(mid, mid + 2) == full.pages.mid(mid, 3));
        // A range that starts past the last page is empty.
        EXPECT_TRUE(pages->pages(full.pageCount(), full.pageCount() + 1).isEmpty());

        // Counted in steps (the preview): a page passed by the count shows "…" for the page
        // count until the count is final, then the page of the full layout.
        const std::shared_ptr<const ReportPages> stepped = PrepareReportPages(def, false);
        // The loop stops once one page is counted or countMore returns true; a short report may
        // already be fully counted.
        while (stepped->pagesCounted() < 1 && !stepped->countMore(0)) {
        }
        // The partial state can be checked only while pages remain uncounted; countedInSteps
        // records that some case reached it.
        if (!stepped->counted()) {
            ++countedInSteps;
            // Pages beyond those counted so far are not handed out yet.
            EXPECT_TRUE(stepped->pages(stepped->pagesCounted(), stepped->pagesCounted() + 5).isEmpty());
            const QList<ReportTextRun> footer = runsOf(stepped->page(0), ReportBandKind::PageFooter);
            ASSERT_FALSE(footer.isEmpty());
            EXPECT_EQ(footer.first().text, QStringLiteral("1 / …"));
        }
        // pageCount() completes the count, after which the stepped pages equal the full layout.
        ASSERT_EQ(stepped->pageCount(), full.pageCount());
        EXPECT_TRUE(stepped->prepared() == full);
    }
    // At least one case must have been long enough to stop counting part way.
    EXPECT_GT(countedInSteps, 0);
}

TEST(ReportFind, PagesLaidOutOnDemandGiveTheSameHits) {
    const ReportDefinition def = BuildResultsReport(makeReportInput(80));
    const PreparedReport full = LayoutReport(def);
    const std::shared_ptr<const ReportPages> pages = PrepareReportPages(def);
    // Forwards and backwards through every hit and around, from no hit and from each hit.
    for (const bool backwards : {false, true}) {
        ReportFindHit fromFull, fromPages;
        // Starting from an empty hit, twelve steps in each direction go past the last match and
        // wrap around. The on-demand pages must follow the full layout at every step.
        for (int i = 0; i < 12; ++i) {
            fromFull = FindInReport(full, "7c3", fromFull, backwards);
            fromPages = FindInReport(*pages, "7c3", fromPages, backwards);
            ASSERT_TRUE(fromFull.found());
            EXPECT_EQ(fromPages, fromFull) << (backwards ? "backwards " : "forwards ") << i;
        }
    }
    // A text only on the last page, from the first page; a text nowhere.
    const ReportFindHit last = FindInReport(full, "r80c0", {});
    EXPECT_EQ(FindInReport(*pages, "r80c0", {}), last);
    // Searching on from the only match wraps back to that same hit.
    EXPECT_EQ(FindInReport(*pages, "r80c0", last), last);
    EXPECT_FALSE(FindInReport(*pages, "absent", {}).found());
}

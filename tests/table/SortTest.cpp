/*
 * Checks the result-table sort on small grids built from '|'-joined cell texts. It covers the
 * comparison rules of each column, block sorts inside a selection, progress reporting and requests
 * with nothing to sort, and checks that the fast sort matches the literal sort on random grids.
 * Each sort returns a permutation whose entry p is the original place of the record now at place
 * p, and several tests check it against the moved rows. Archive reordering follows the sorted rows
 * through GridArchivePlaces and ArchiveSortOrder. The status texts depend on the global
 * LanguageIndex, which the text test saves and restores.
 */
#include "core/Messages.h"
#include "project/ProjectTestData.h"
#include "table/GridRows.h"
#include "table/GridSort.h"
#include "table/ResultGrid.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a QString as quoted text in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
// A grid with one row per entry; each entry is the 12 cell texts joined by '|'.
ResultGrid gridOf(const QStringList& rows) {
    ResultGrid grid;
    grid.SetTitles(QStringLiteral("№|Date|Time|Material|F, kN|R, MPa|Bf|Slip, mm|Anchor|Hardening|Hc|Cs")
                       .split(QLatin1Char('|')));
    // Row 0 holds the titles, so n entries need n + 1 rows, and entry i goes to row i + 1.
    grid.SetRowCount(int(rows.size()) + 1);
    for (qsizetype i = 0; i < rows.size(); ++i)
        grid.SetRow(int(i) + 1, rows.at(i).split(QLatin1Char('|')));
    return grid;
}

// Cell texts of one column, top to bottom, joined by ' '.
QString column(const ResultGrid& grid, int col) {
    QStringList out;
    // Starts at row 1 to leave out the title row; for rows numbered 2, 3, 1 the result is "2 3 1".
    for (int r = 1; r < grid.RowCount(); ++r)
        out << grid.Cells(col, r);
    return out.join(QLatin1Char(' '));
}

// Rules with the given decimal point and language index 1, under which these cases write dates
// year first; the Russian-layout case passes 0 instead.
SortRules english(const char* point = ".") {
    return {QString::fromLatin1(point), 1};
}

// Sorts every record of an n-record table; the record count is passed again as the last field.
SortRequest table(int col, int order, int n) {
    return {col, order, TableSortRange(n), n};
}

// The texts of every row, for comparing grids.
QStringList allRows(const ResultGrid& grid) {
    QStringList out;
    // Row 0 is included, so a sort that moved the titles would also show up.
    for (int r = 0; r < grid.RowCount(); ++r)
        out << grid.RowTexts(r).join(QLatin1Char('|'));
    return out;
}
} // namespace

// Every case runs through both the fast and the literal sort; each must put column 0 in the
// expected order and return a permutation that agrees with the rows it moved.
TEST(GridSort, ColumnRules) {
    struct Case {
        const char* what;
        int column;
        int order;
        SortRules rules;
        QStringList rows;
        const char* numbers; // column 0 afterwards
    };
    // Builds one default row with the given number and replaces the cell of column col, so the
    // cases differ only in the sorted column.
    const auto row = [](const char* number, const char* text, int col) {
        QStringList cells = QStringLiteral("%1|2020.07.05|09:04:03|m|1.000|1.000|B 5|-|a|b|c|d")
                                .arg(QLatin1String(number))
                                .split(QLatin1Char('|'));
        cells[col] = QString::fromUtf8(text);
        return cells.join(QLatin1Char('|'));
    };
    const Case cases[] = {
        {"force as numbers",
         4,
         SortAscending,
         english(),
         {row("1", "10.000", 4), row("2", "0.500", 4), row("3", "1.250", 4)},
         "2 3 1"},
        {"force with the regional comma",
         4,
         SortAscending,
         english(","),
         {row("1", "10,000", 4), row("2", "0,500", 4), row("3", "1.250", 4)},
         "2 3 1"},
        {"strength descending",
         5,
         SortDescending,
         english(),
         {row("1", "9.5", 5), row("2", "18.000", 5), row("3", "100.1", 5)},
         "3 2 1"},
        {"no slip counts as 0",
         7,
         SortAscending,
         english(),
         {row("1", "0.5", 7), row("2", "1.3", 7), row("3", "-", 7)},
         "3 1 2"},
        {"class without its prefix; ??? after every number",
         6,
         SortAscending,
         english(),
         {row("1", "B ???", 6), row("2", "B 12.5", 6), row("3", "B 7.5", 6), row("4", "B 75", 6)},
         "3 2 4 1"},
        {"numbers not text",
         0,
         SortAscending,
         english(),
         {row("12", "", 3), row("3", "", 3), row("100", "", 3)},
         "3 12 100"},
        {"material ordinally by code unit, prefix first",
         3,
         SortAscending,
         english(),
         {row("1", "b", 3), row("2", "Бетон", 3), row("3", "B", 3), row("4", "Бет", 3), row("5", "a", 3)},
         "3 5 1 4 2"},
        {"equal moments by result number",
         1,
         SortAscending,
         english(),
         {row("12", "", 3), row("3", "", 3), row("7", "", 3)},
         "3 7 12"},
        {"time sorts by date first",
         2,
         SortAscending,
         english(),
         {QStringLiteral("1|2020.07.05|09:04:03|m|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("2|2019.12.31|23:00:00|m|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("3|2020.07.05|08:00:00|m|1|1|B 5|-|a|b|c|d")},
         "2 3 1"},
        {"Russian layout dd.mm.20yy",
         1,
         SortAscending,
         {QStringLiteral("."), 0},
         {QStringLiteral("1|05.07.2020|09:00:00|m|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("2|06.06.2020|09:00:00|m|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("3|01.01.2021|09:00:00|m|1|1|B 5|-|a|b|c|d")},
         "2 1 3"},
        {"outside all columns: date, time, number",
         13,
         SortAscending,
         english(),
         {QStringLiteral("9|2021.01.01|00:00:00|z|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("5|2020.01.01|10:00:00|y|1|1|B 5|-|a|b|c|d"),
          QStringLiteral("4|2020.01.01|10:00:00|x|1|1|B 5|-|a|b|c|d")},
         "4 5 9"},
        {"an unreadable number compares as text",
         4,
         SortAscending,
         english(),
         {row("1", "2.0", 4), row("2", "x", 4), row("3", "10.0", 4)},
         "1 3 2"},
    };
    for (const Case& c : cases) {
        for (const bool fast : {true, false}) {
            // Each pass gets a fresh grid, since the sort reorders the grid in place.
            ResultGrid grid = gridOf(c.rows);
            const int n = int(c.rows.size());
            const QList<int> perm =
                fast ? SortGridRows(grid, {c.column, c.order, TableSortRange(n), n}, c.rules)
                     : SortGridRowsByText(grid, {c.column, c.order, TableSortRange(n), n}, c.rules);
            EXPECT_EQ(column(grid, 0), QLatin1String(c.numbers))
                << c.what << (fast ? " (fast)" : " (literal)");
            // After sorting, row p + 1 must hold the original entry perm[p], which ties the
            // permutation to the moved texts.
            for (int p = 0; p < n; ++p)
                EXPECT_EQ(grid.RowTexts(p + 1).join(QLatin1Char('|')), c.rows.at(perm[p])) << c.what;
        }
    }
}

TEST(GridSort, RowComparisonResults) {
    // Two rows with the same date and time that differ in force notation, class and slip, for
    // comparing single columns.
    const ResultGrid grid = gridOf({QStringLiteral("1|2020.07.05|09:04:03|m|0.500|1.000|B 5|-|a|b|c|d"),
                                    QStringLiteral("2|2020.07.05|09:04:03|m|0.5|1.000|B 7.5|0.1|a|b|c|d")});
    // Forces 0.500 and 0.5 read as the same number, so the rows are equal although their texts
    // differ.
    EXPECT_EQ(RowComparison(grid, 4, 1, 2, english()), RowsEqual);
    EXPECT_EQ(RowComparison(grid, 6, 1, 2, english()), RowSmaller);
    // Row 2's slip 0.1 is greater than row 1's "-", which counts as 0.
    EXPECT_EQ(RowComparison(grid, 7, 2, 1, english()), RowGreater);
    EXPECT_EQ(RowComparison(grid, 1, 2, 1, english()), RowGreater); // same moment, number 2 > 1
    // Equal materials give RowsEqual; unlike the date column, no tie-break by number follows.
    EXPECT_EQ(RowComparison(grid, 3, 1, 2, english()), RowsEqual);
}

TEST(GridSort, BlockLeavesTheOtherRowsAlone) {
    // Strengths 9 down to 3 fill rows 1 to 7, so any row that moves shows in column 5.
    QStringList rows;
    for (const char* strength : {"9", "8", "7", "6", "5", "4", "3"})
        rows << QStringLiteral("%1|2020.07.05|09:04:03|m|1|%1|B 5|-|a|b|c|d").arg(QLatin1String(strength));
    for (const bool fast : {true, false}) {
        ResultGrid grid = gridOf(rows);
        // The selection covers grid rows 3 to 5 (strengths 7, 6, 5); only those rows are
        // reordered, to 5, 6, 7.
        const GridRect selection{0, 3, 11, 5};
        const SortRequest request{5, SortAscending, BlockSortRange(selection), 7};
        const QList<int> perm =
            fast ? SortGridRows(grid, request, english()) : SortGridRowsByText(grid, request, english());
        EXPECT_EQ(column(grid, 5), QStringLiteral("9 8 5 6 7 4 3"));
        // Entries are zero-based record places: places 2 and 4 swap, and every other place keeps
        // its own index.
        EXPECT_EQ(perm, (QList<int>{0, 1, 4, 3, 2, 5, 6}));
    }
}

TEST(GridSort, ProgressOnlyWhenThePercentChanges) {
    QStringList rows;
    // 301 rows numbered 0 to 6 over and over, so the sort meets many ties and takes 300 outer
    // steps.
    for (int i = 0; i < 301; ++i)
        rows << QStringLiteral("%1|2020.07.05|09:04:03|m|1|1|B 5|-|a|b|c|d").arg(i % 7);
    for (const bool fast : {true, false}) {
        ResultGrid grid = gridOf(rows);
        QList<int> shown;
        int steps = 0;
        bool hidden = true;
        // The first callback receives percentages; the second runs once per outer step and records
        // whether the grid was updating each time.
        const SortProgress observer{[&](int percent) { shown << percent; },
                                    [&] {
                                        ++steps;
                                        hidden = hidden && grid.Updating();
                                    }};
        const SortRequest request = table(0, SortAscending, 301);
        fast ? SortGridRows(grid, request, english(), observer)
             : SortGridRowsByText(grid, request, english(), observer);
        EXPECT_EQ(steps, 300);       // once per outer step
        EXPECT_TRUE(hidden);         // the grid is hidden while the sort runs
        // Only 99 reports for 300 steps, so a percentage that has not changed is not reported
        // again.
        EXPECT_EQ(shown.size(), 99); // 1 .. 99, never 0 again
        EXPECT_EQ(shown.front(), 1);
        EXPECT_EQ(shown.back(), 99);
        // The updating state ends once the sort returns.
        EXPECT_FALSE(grid.Updating());
    }
}

TEST(GridSort, NothingToSort) {
    // One record, zero records and a negative range each leave the grid as it was, and the
    // permutation still has recordCount entries.
    for (const SortRequest& request : {table(0, SortAscending, 1), table(0, SortAscending, 0),
                                       SortRequest{0, SortAscending, {-2, -2}, 3}}) {
        ResultGrid grid = gridOf({QStringLiteral("2|a"), QStringLiteral("1|b"), QStringLiteral("0|c")});
        const QList<int> perm = SortGridRows(grid, request, english());
        EXPECT_EQ(perm.size(), request.recordCount);
        EXPECT_EQ(column(grid, 0), QStringLiteral("2 1 0"));
    }
    // A range beyond the grid's rows is cut to them.
    ResultGrid grid = gridOf({QStringLiteral("2|a"), QStringLiteral("1|b")});
    // With 5 records but only 2 grid rows, rows 1 and 2 (numbers 2 and 1) swap, and places 2 to 4
    // keep their own index.
    EXPECT_EQ(SortGridRows(grid, table(0, SortAscending, 5), english()), (QList<int>{1, 0, 2, 3, 4}));
}

// The fast sort gives exactly the literal algorithm's order, ties included, on many random grids:
// every column, both orders, whole tables and blocks, numbers that cannot be read.
TEST(GridSort, FastSortIsTheExchangeSortExactly) {
    // A fixed seed makes every round repeatable, so a reported round reruns the same way.
    QRandomGenerator random(20240315);
    const auto pick = [&](std::initializer_list<const char*> pool) {
        // Picks one entry of the pool, each with the same chance.
        return QString::fromUtf8(*(pool.begin() + random.bounded(int(pool.size()))));
    };
    for (int round = 0; round < 400; ++round) {
        const int n = 2 + random.bounded(40);
        // Every third round lets one number cell in eight be empty, unreadable or very long.
        const bool messy = round % 3 == 0; // some cells hold no number
        // The language sets the date layout below: 0 puts the day first and 1 the year first, each
        // with a short form as well.
        const int language = random.bounded(2);
        QStringList rows;
        for (int i = 0; i < n; ++i) {
            const QString number = messy && random.bounded(8) == 0 ? pick({"", "x", "1e", "99999999999"})
                                                                   : QString::number(random.bounded(6));
            const QString date = language == 0 ? pick({"05.07.2020", "06.06.2020", "01.01.2021", "5.7.20"})
                                               : pick({"2020.07.05", "2020.06.06", "2021.01.01", "20.7.5"});
            QStringList cells{number,
                              date,
                              pick({"09:00:00", "10:00:00", "09:00:00"}),
                              pick({"a", "ab", "Б", "", "A"}),
                              pick({"1.000", "0.500", "10.000", "1.0", "-"}),
                              pick({"1,5", "1.5", "2.25", "-3", "1e1"}),
                              pick({"B 7.5", "B 12.5", "B ???", "-", "B 75"}),
                              pick({"-", "0.5", "0.0", "1.3", "x"}),
                              pick({"24x48", "16x35"}),
                              pick({"ТО", "НТ"}),
                              pick({">50", "<=50"}),
                              pick({">50", "<=50"})};
            if (!messy)
                for (const int c : {4, 5, 6})
                    if (cells[c] == QLatin1String("-") || cells[c] == QLatin1String("B ???"))
                        cells[c] = QStringLiteral("1.0");
            rows << cells.join(QLatin1Char('|'));
        }
        // The decimal point is drawn apart from the language, so both points meet both date
        // layouts.
        const SortRules rules{random.bounded(2) ? QStringLiteral(",") : QStringLiteral("."), language};
        // All columns 0 to 13 are tried; 13 is the combined date, time and number order.
        for (int col = 0; col <= 13; ++col) {
            const int order = random.bounded(2) ? SortAscending : SortDescending;
            SortRange range = TableSortRange(n);
            // One sort in three is a block: first lies in 0..n-1 and last in first..n-1, so the
            // block holds at least one record.
            if (random.bounded(3) == 0) {
                range.first = random.bounded(n);
                range.last = range.first + random.bounded(n - range.first);
            }
            const SortRequest request{col, order, range, n};
            // Two copies of the same grid, one for each algorithm, so both start from identical
            // rows.
            ResultGrid literal = gridOf(rows);
            ResultGrid fast = gridOf(rows);
            const QList<int> expected = SortGridRowsByText(literal, request, rules);
            const QList<int> got = SortGridRows(fast, request, rules);
            ASSERT_EQ(got, expected) << "round " << round << " column " << col;
            // The whole grids, title row included, must match as well as the permutations.
            ASSERT_EQ(allRows(fast), allRows(literal)) << "round " << round << " column " << col;
        }
    }
}

// Rows keep the date layout of the language they were added in; the order comes from the records
// whatever the language is now. The archive follows the rows, and a record without a row (a
// damaged one, here at place 1) keeps its place.
TEST(GridSort, DatesOfRowsAddedInEitherLanguageSortByTheirRecords) {
    const auto dated = [](int number, int year, int month, int day) {
        // Changes the date of an intact record, then recomputes the checksum so the record stays
        // intact.
        ResultRecord r = makeRecord(number);
        r.year = uint8_t(year);
        r.month = uint8_t(month);
        r.day = uint8_t(day);
        RecordUpdateCrc(r);
        return r;
    };
    // Language 0 writes dates day first and language 1 year first, so the grid holds both layouts
    // at once.
    const GridFormat russian = GridFormat::forLocale(0, QLocale::c());
    const GridFormat english = GridFormat::forLocale(1, QLocale::c());
    for (const int languageNow : {0, 1}) {
        ResultGrid grid = gridOf({});
        // The last argument is the record's archive place; place 1 is never given and stands for a
        // damaged record that has no row.
        StringGridOSAddLine(grid, dated(1, 20, 7, 5), russian, 0);   // 05.07.2020
        StringGridOSAddLine(grid, dated(2, 21, 1, 1), english, 2);   // 2021.01.01
        StringGridOSAddLine(grid, dated(3, 20, 6, 6), russian, 3);   // 06.06.2020
        StringGridOSAddLine(grid, dated(4, 19, 12, 31), english, 4); // 2019.12.31
        const QList<int> places = GridArchivePlaces(grid);
        ASSERT_EQ(places, (QList<int>{0, 2, 3, 4}));
        for (auto* sort : {&SortGridRows, &SortGridRowsByText}) {
            ResultGrid sorted = grid;
            // Sorting by the date column gives the same order under either current language,
            // because the order comes from the records rather than from the shown text.
            sort(sorted, table(1, SortAscending, 4), {QStringLiteral("."), languageNow}, {});
            EXPECT_EQ(column(sorted, 0), QStringLiteral("4 3 1 2")) << "language " << languageNow;
            // The sorted rows 4, 3, 1, 2 refill the occupied places 0, 2, 3, 4 with their own
            // places 4, 3, 0, 2, and place 1 keeps itself, which gives {4, 1, 3, 0, 2}.
            EXPECT_EQ(ArchiveSortOrder(sorted, places, 5), (QList<int>{4, 1, 3, 0, 2}));
        }
    }
    // A row that stands for no record of the archive gives no order at all.
    ResultGrid texts = gridOf({QStringLiteral("2|a"), QStringLiteral("1|b")});
    // Rows built from texts carry no archive place.
    EXPECT_TRUE(ArchiveSortOrder(texts, GridArchivePlaces(texts), 2).isEmpty());
}

TEST(GridSort, Texts) {
    // LanguageIndex is global; it is saved here and restored at the end so later tests keep their
    // language.
    const int language = LanguageIndex;
    LanguageIndex = 1;
    const ResultGrid grid = gridOf({});
    EXPECT_EQ(SortProgressText(false, 37), QStringLiteral("Table sorting...37%"));
    EXPECT_EQ(SortRunningText(true), QStringLiteral("Block sorting..."));
    EXPECT_EQ(SortedStatusText(grid, 1, false), QStringLiteral("The table is sorted by the column \"Date\""));
    EXPECT_EQ(SortedStatusText(grid, 5, true),
              QStringLiteral("The block is sorted by the column \"R, MPa\""));
    // A press at -1 maps to column 13, whose status names the date, time and number columns
    // together.
    EXPECT_EQ(SortedStatusText(grid, SortColumnFromPress(-1), false),
              QStringLiteral("The block is sorted by the columns \"Date-Time-Number\""));
    EXPECT_EQ(SortColumnFromPress(-1), 13);
    EXPECT_EQ(SortColumnFromPress(11), 11);
    LanguageIndex = 0;
    EXPECT_EQ(SortedStatusText(grid, 3, true),
              QString::fromUtf8("Блок отсортирован по столбцу \"") + QStringLiteral("Material\""));
    LanguageIndex = language;
}

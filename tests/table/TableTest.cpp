/*
 * Checks how result records become grid texts, how ResultGrid stores, edits and clears rows, and
 * how archive files fill it. It also covers how column widths are worked out and saved, how rows
 * are copied as tab text and CSV, and how ResultGridModel follows the grid. Records come from the
 * Rec defaults through makeRecord, which recomputes the checksum, so only fields changed
 * afterwards make a record damaged. Archives are written as raw record bytes by archiveOf and read
 * back by FillStringGridOS. Two tests run long pseudo-random sequences from fixed seeds and
 * compare against a plain reference: the exact decimal expansion for FormatFixed, and a list of
 * row texts for the grid.
 */
#include "model/ResultRecord.h"
#include "settings/SettingsIni.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"
#include "table/GridText.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include "support/TestDirs.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <ostream>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Joins with '|' so a failing row prints in the same form as the expected cell strings.
void PrintTo(const QStringList& l, std::ostream* os) {
    *os << l.join(QLatin1Char('|')).toStdString();
}

namespace {
// Default field values of a test record; tests override single fields with designated
// initializers.
struct Rec {
    uint16_t number = 7;
    uint8_t day = 5, month = 7, year = 20, hour = 9, minute = 4, second = 3;
    const char* name = "Бетон"; // UTF-8
    // With Anchor24x48 the anchor cell reads 24x48; a conditions value of 0 gives 16x35.
    uint8_t conditions = RecordBits::Anchor24x48;
    float force = 20.0f, slip = 0.0f;
};

// Starts from a zero-initialised record so unset fields are zero, and computes the checksum last
// so the record reads as intact.
ResultRecord makeRecord(const Rec& r) {
    ResultRecord rec{};
    rec.number = r.number;
    rec.day = r.day, rec.month = r.month, rec.year = r.year;
    rec.hour = r.hour, rec.minute = r.minute, rec.second = r.second;
    WriteShortText(rec.materialName, QString::fromUtf8(r.name), 20);
    rec.conditions = r.conditions;
    rec.a0 = 0.0f, rec.a1 = 1.0f, rec.a2 = 0.0f;
    rec.force = r.force;
    rec.slip = r.slip;
    // Any field changed after this call leaves the checksum stale; the damaged-record tests rely
    // on that.
    RecordUpdateCrc(rec);
    return rec;
}

// Language index 1 writes dates year first; each case chooses the decimal point.
GridFormat english(const char* point = ".") {
    GridFormat f;
    f.languageIndex = 1;
    f.decimalPoint = QString::fromLatin1(point);
    return f;
}

QStringList split(const char* utf8) {
    return QString::fromUtf8(utf8).split(QLatin1Char('|'));
}

// An archive file is the records' bytes back to back, with nothing between them.
QByteArray archiveOf(const QList<ResultRecord>& records) {
    QByteArray bytes;
    for (const ResultRecord& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}
} // namespace

// At 48 mm, group 0, a force of 20 kN gives R = 0.9 * 20 = 18.000 and class B 12.5; a slip of 0
// shows as "-".
TEST(GridRows, CellTextsOfARecord) {
    struct Case {
        Rec rec;
        GridFormat format;
        const char* cells; // 12 texts joined by '|'
    };
    const Case cases[] = {
        // 48 mm, group 0: R = 0.9 * F.
        {Rec{}, english(), "7|2020.07.05|09:04:03|Бетон|20.000|18.000|B 12.5|-|24x48|НТ|<=50|<=50"},
        {Rec{}, GridFormat::forLocale(0, QLocale(QLocale::Russian)),
         "7|05.07.2020|09:04:03|Бетон|20,000|18,000|B 12.5|-|24x48|НТ|<=50|<=50"},
        // 48 mm group 2 (factor 1) with slip 1.26: (48 / 46.74)^2 * 10; all flags, year 0, empty name.
        {Rec{65534, 31, 12, 0, 23, 59, 58, "", 0x0F | (2 << 4), 10.0f, 1.26f}, english(","),
         "65534|2000.12.31|23:59:58||10,000|10,546|B 7.5|1,3|24x48|ТО|>50|>50"},
        // 35 mm group 2: factor 2 and (35 / 32.5)^2 for slip 2.5; aggregate ignored.
        {Rec{1, 1, 1, 26, 0, 0, 0, "M", 0x0E | (2 << 4), 10.0f, 2.5f}, english(),
         "1|2026.01.01|00:00:00|M|10.000|23.195|B 15|2.5|16x35|ТО|>50|>50"},
        {Rec{.slip = -3.0f}, english(),
         "7|2020.07.05|09:04:03|Бетон|20.000|18.000|B 12.5|-|24x48|НТ|<=50|<=50"},
        // A slip equal to the embedment depth has no strength.
        {Rec{.slip = 48.0f}, english(), "7|2020.07.05|09:04:03|Бетон|20.000|-|-|48.0|24x48|НТ|<=50|<=50"},
        {Rec{.conditions = 0, .slip = 35.0f}, english(),
         "7|2020.07.05|09:04:03|Бетон|20.000|-|-|35.0|16x35|НТ|<=50|<=50"},
    };
    // Slip 1.26 puts 48 - 1.26 = 46.74 into the ratio, and slip 2.5 at 35 mm puts in 32.5; a
    // negative slip shows "-" and gives the same strength as slip 0.
    for (const Case& c : cases)
        EXPECT_EQ(ResultRowTexts(makeRecord(c.rec), c.format), split(c.cells)) << c.cells;
}

TEST(GridRows, KilogramForceUnits) {
    GridFormat f = english();
    f.forceInKilonewtons = false;
    f.strengthInMegapascals = false;
    const QStringList cells = ResultRowTexts(makeRecord(Rec{}), f);
    EXPECT_EQ(cells[4], QStringLiteral("2039.4")); // 20 * 101.972
    EXPECT_EQ(cells[5], QStringLiteral("183.5"));  // 18 * 10.197...
    EXPECT_EQ(cells[6], QStringLiteral("B 12.5"));
    // The title keys switch with the units: kgf keys when both flags are false, kN and MPa keys
    // when both are true.
    EXPECT_EQ(GridTitleKeys(false, false)[4], QStringLiteral("Fkgs"));
    EXPECT_EQ(GridTitleKeys(false, false)[5], QStringLiteral("Rkgscm"));
    EXPECT_EQ(GridTitleKeys(true, true)[4], QStringLiteral("Fkn"));
    EXPECT_EQ(GridTitleKeys(true, true)[5], QStringLiteral("Rmpa"));

    // The translator wraps each key in angle brackets, which shows that only the № title is not
    // translated.
    const QStringList titles =
        GridTitles([](const QString& key) { return QLatin1Char('<') + key + QLatin1Char('>'); }, true, true);
    EXPECT_EQ(titles, split("№|<Date>|<Time>|<Material>|<Fkn>|<Rmpa>|<Bx>|<Slip>|<Anchor>|<Hardening>|"
                            "<HardClass>|<CrushStone>"));
}

// Halves round away from zero, so 2.25 gives 2.3 and -2.25 gives -2.3, while 2.2499 gives 2.2; a
// result that rounds to zero drops its minus, and NaN or infinity prints "-".
TEST(GridRows, FormatFixedRoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    for (const Case c :
         {Case{1.0625, 3, "1.063"}, Case{2.25, 1, "2.3"}, Case{-2.25, 1, "-2.3"}, Case{2.2499, 1, "2.2"},
          Case{9.9996, 3, "10.000"}, Case{-0.0001, 3, "0.000"}, Case{0.0, 1, "0.0"},
          Case{1234567.5, 0, "1234568"}, Case{NAN, 3, "-"}, Case{INFINITY, 1, "-"}})
        EXPECT_EQ(FormatFixed(c.value, c.decimals, QStringLiteral(".")), QString::fromLatin1(c.text))
            << c.value;
    // The output uses the given decimal point: 1.26f at one decimal prints as 1,3.
    EXPECT_EQ(FormatFixed(1.26f, 1, QStringLiteral(",")), QStringLiteral("1,3"));
}

// The digits must be those of the exact expansion as printf("%.60f") gives it, for every value a
// grid shows: single-precision strengths, forces and slips (and their doubles), at 0-3 decimals.
TEST(GridRows, FormatFixedAgreesWithTheExactExpansion) {
    // The reference prints |value| with 60 decimals and keeps the first decimals digits; a dropped
    // digit of 5 or more rounds up, carrying through nines.
    const auto reference = [](double value, int decimals) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.60f", std::fabs(value));
        const char* dot = std::strchr(buf, '.');
        QByteArray digits = QByteArray(buf, dot - buf) + QByteArray(dot + 1, decimals);
        // Only the first dropped digit is checked, which gives halves away from zero on the exact
        // expansion.
        if (dot[1 + decimals] >= '5') {
            int i = int(digits.size()) - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                digits[i] = char(digits[i] + 1);
            else
                digits.prepend('1');
        }
        const qsizetype intDigits = digits.size() - decimals;
        // The minus is kept only if some digit is not zero, so -0.0001 at 3 decimals prints 0.000.
        QString out = value < 0 && digits.count('0') != digits.size() ? QStringLiteral("-") : QString();
        out += QLatin1String(digits.constData(), intDigits);
        if (decimals > 0)
            out += QLatin1Char('.') + QLatin1String(digits.constData() + intDigits, decimals);
        return out;
    };
    uint32_t seed = 7;
    for (int i = 0; i < 200000; ++i) {
        // Linear congruential steps with fixed constants; the fixed seed makes all 200000 values
        // repeatable.
        seed = seed * 1664525u + 1013904223u;
        const float scale = std::ldexp(1.0f, int(seed % 40) - 20); // 2^-20 .. 2^19
        seed = seed * 1664525u + 1013904223u;
        // Magnitudes run up to 2000 times the scale, in steps of 0.001 times the scale, and the
        // sign comes from the lowest bit.
        const float value = float(seed % 2000001u) / 1000.0f * scale * ((seed & 1) ? -1.0f : 1.0f);
        // The number of decimals cycles through 0, 1, 2 and 3.
        const int decimals = int(i % 4);
        ASSERT_EQ(FormatFixed(value, decimals, QStringLiteral(".")), reference(value, decimals)) << value;
    }
}

TEST(ResultGrid, AddLineFillsTheEmptyRowFirst) {
    ResultGrid grid;
    grid.SetTitles(split("№|a|b|c|d|e|f|g|h|i|j|k"));
    // A grid with titles starts with two rows: the titles and one empty row waiting for the first
    // result.
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 2);

    // The first result fills that empty row instead of adding a new one.
    StringGridOSAddLine(grid, makeRecord(Rec{.number = 1}), GridFormat::forLocale(0, QLocale::c()));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("1"));

    StringGridOSAddLine(grid, makeRecord(Rec{.number = 2}), english());
    EXPECT_EQ(grid.RowCount(), 3);
    // Each row keeps the date layout of the language it was added in.
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("05.07.2020"));
    EXPECT_EQ(grid.Cells(1, 2), QStringLiteral("2020.07.05"));

    grid.SetSelection({0, 2, 11, 2});
    // Clearing keeps the titles and goes back to the single empty row; a selection below it moves
    // to row 1.
    ClearGrid(grid);
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.Cells(1, 0), QStringLiteral("a"));
    EXPECT_EQ(grid.Selection(), (GridRect{0, 1, 11, 1}));
    EXPECT_EQ(grid.Cells(5, 9), QString()); // outside: empty, no fault

    // A block sort needs at least two selected rows.
    EXPECT_FALSE(BlockSortEnabled({0, 3, 11, 3}));
    EXPECT_TRUE(BlockSortEnabled({0, 3, 11, 4}));
    AStringGridSelectCancelExecute(grid);
    // Cancelling the selection sets all four edges to -1.
    EXPECT_EQ(grid.Selection(), (GridRect{-1, -1, -1, -1}));
}

// Rows of results (formatted when asked for) and rows of texts kept side by side through many
// appends, removals, edits and moves, checked against a plain list of row texts.
TEST(ResultGrid, RowsStayIntactAcrossGrowthAndRemoval) {
    ResultGrid grid;
    // The expected list starts with the title row and the empty row, each holding kGridColumnCount
    // empty cells.
    QList<QStringList> expected{QStringList(kGridColumnCount), QStringList(kGridColumnCount)};
    const GridFormat russian = GridFormat::forLocale(0, QLocale::c());
    uint32_t seed = 12345;
    // Each step advances the seed and uses its bits from bit 8 upward, reduced to the range.
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step) {
        const int rows = grid.RowCount();
        // Three outcomes in eight append a result row; the others cut rows, edit a cell, swap
        // rows, reverse a block or overwrite a row.
        switch (next(8)) {
        case 0:
        case 1:
        case 2: { // a result row, in one of two formats
            const ResultRecord record = makeRecord(Rec{.number = uint16_t(1 + step),
                                                       .second = uint8_t(step % 60),
                                                       .force = float(step % 97) / 3.0f,
                                                       .slip = float(step % 5)});
            // The format is drawn at random, so result rows with different date layouts and
            // decimal points sit side by side.
            const GridFormat& format = next(2) ? russian : english(",");
            grid.SetRowCount(rows + 1);
            // The row is set after the grid grows, so index rows is the new last row.
            grid.SetRecordRow(rows, record, format);
            expected.append(ResultRowTexts(record, format));
            break;
        }
        case 3: { // rows cut off, sometimes down to the minimum
            // The grid never drops below 2 rows, so the title row and one other row always remain.
            const int count = std::max(2, rows - int(next(40)));
            grid.SetRowCount(count);
            expected.resize(count);
            break;
        }
        case 4: { // one cell written, in a result row or a row of texts
            // The row may be 0, so the title row gets edited as well.
            const int row = int(next(uint32_t(rows)));
            const int col = int(next(kGridColumnCount));
            const QString text = QStringLiteral("edit %1").arg(step);
            grid.SetCell(col, row, text);
            expected[row][col] = text;
            break;
        }
        case 5: { // rows exchanged
            const int a = int(next(uint32_t(rows))), b = int(next(uint32_t(rows)));
            grid.SwapRows(a, b);
            expected.swapItemsAt(a, b);
            break;
        }
        case 6: { // a block reversed
            const int first = int(next(uint32_t(rows)));
            // count runs from 0 to rows - first, so the block may be empty or reach the last row.
            const int count = int(next(uint32_t(rows - first + 1)));
            QList<int> sources(count);
            // Fills sources from the back with first, first + 1, and so on; for first 2 and count
            // 3 it is {4, 3, 2}, which reverses rows 2 to 4.
            std::iota(sources.rbegin(), sources.rend(), first);
            ASSERT_TRUE(grid.MoveRows(first, sources));
            std::reverse(expected.begin() + first, expected.begin() + first + count);
            break;
        }
        default: { // a whole row of texts
            const int row = int(next(uint32_t(rows)));
            const QStringList texts{QStringLiteral("t%1").arg(step), QStringLiteral("x")};
            grid.SetRow(row, texts);
            // A short row reads back padded with empty cells to the full column count.
            expected[row] = texts + QStringList(kGridColumnCount - 2);
            break;
        }
        }
        ASSERT_EQ(grid.RowCount(), expected.size()) << step;
        // A full comparison every hundredth step and at each of the final steps keeps the run
        // short and still checks the end state.
        if (step % 100 == 0 || step > 2950)
            for (int r = 0; r < grid.RowCount(); ++r) {
                ASSERT_EQ(grid.RowTexts(r), expected[r]) << "step " << step << " row " << r;
                // Cells is checked apart from RowTexts, for the material column.
                ASSERT_EQ(grid.Cells(3, r), expected[r][3]) << "step " << step << " row " << r;
            }
    }
    ClearGrid(grid);
    EXPECT_TRUE(grid.IsEmpty());
}

TEST(ResultGrid, FillSkipsDamagedRecordsAndCounts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TmpArch.arch"));
    ResultRecord damaged = makeRecord(Rec{.number = 3});
    damaged.force = 99.0f; // CRC no longer matches
    ResultRecord numberZero =
        makeRecord(Rec{.number = 0}); // intact CRC: shown, the number is not tested here
    // Five records in order: 1, 2, the damaged 3, 0 and 5.
    QByteArray bytes = archiveOf({makeRecord(Rec{.number = 1}), makeRecord(Rec{.number = 2}), damaged,
                                  numberZero, makeRecord(Rec{.number = 5})});
    bytes.append(30, '\0'); // short tail ends the filling
    writeFileBytes(path, bytes);

    ResultGrid grid;
    // The count starts at 10 to show that the fill adds to it instead of resetting it: 10 + 4
    // intact records = 14.
    uint32_t readCount = 10;
    ASSERT_TRUE(FillStringGridOS(grid, path, readCount, english()));
    EXPECT_EQ(readCount, 14u);
    // Four shown records plus the title row.
    ASSERT_EQ(grid.RowCount(), 5);
    QStringList numbers;
    for (int r = 1; r < grid.RowCount(); ++r)
        numbers << grid.Cells(0, r);
    EXPECT_EQ(numbers, split("1|2|0|5"));

    // Not cleared first: a second fill appends.
    ASSERT_TRUE(FillStringGridOS(grid, path, readCount, english()));
    EXPECT_EQ(grid.RowCount(), 9);

    uint32_t untouched = 0;
    // A missing file returns false and changes neither the grid nor the count.
    EXPECT_FALSE(FillStringGridOS(grid, dir.filePath(QStringLiteral("missing")), untouched, english()));
    EXPECT_EQ(grid.RowCount(), 9);
    EXPECT_EQ(untouched, 0u);
}

// A large archive fills the grid in blocks, each one change the view can follow, with a pause
// between blocks; a first block without an intact record still puts the first result in row 1.
TEST(ResultGrid, LargeArchiveFillsInBlocks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.arch"));
    QList<ResultRecord> records;
    for (int i = 1; i <= 20000; ++i) {
        ResultRecord r = makeRecord(Rec{.number = uint16_t(i), .force = float(i % 700) / 10.0f});
        // Every record from 1 to 8192 is damaged; later records are damaged when i % 1000 == 500.
        if (i <= 8192 || i % 1000 == 500)
            r.crc ^= 1; // damaged: the whole first block and one in a thousand after it
        records << r;
    }
    writeFileBytes(path, archiveOf(records));

    ResultGrid grid;
    ResultGridModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<int> rowsAtPauses;
    uint32_t readCount = 0;
    ASSERT_TRUE(
        FillStringGridOS(grid, path, readCount, english(), [&] { rowsAtPauses << model.rowCount(); }));
    // The damaged numbers after the first block are 8500, 9500 up to 19500, twelve in all.
    const int intact = 20000 - 8192 - 12; // 8500, 9500 .. 19500 damaged in the later blocks
    EXPECT_EQ(int(readCount), intact);
    EXPECT_EQ(model.rowCount(), intact);
    // At the first pause the model shows only the waiting empty row; at the second it shows the
    // 8192 - 8 intact records numbered 8193 to 16384; no pause follows the last block.
    EXPECT_EQ(rowsAtPauses, (QList<int>{1, 8192 - 8}));
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("8193"));
    EXPECT_EQ(grid.RowTexts(intact), ResultRowTexts(records.last(), english()));
    // Model row intact - 1 is grid row intact; record 20000 has force 20000 % 700 / 10 = 40.0.
    EXPECT_EQ(model.index(intact - 1, 4).data().toString(), QStringLiteral("40.000"));
}

TEST(ColumnLayout, AutomaticAndSavedWidthsCarryFractions) {
    // Both 800 to 786 here and 1014 to 1000 below leave 14 px less for the 12 columns.
    EXPECT_EQ(UsableGridWidth(800, 12), 786);
    // 100000 / 12 = 8333.3, kept as 8333 parts of 100000.
    EXPECT_EQ(DefaultColumnShare(12), 8333);

    // usable 786: every weight * 3 exactly, + 0.5 each time -> a carried pixel every other column
    // (the sum exceeds the usable width by the twelve halves).
    EXPECT_EQ(AutoColumnWidths(786), (QList<int>{36, 73, 54, 121, 45, 55, 45, 76, 45, 76, 75, 91}));
    const QList<int> auto1000 = AutoColumnWidths(1000);
    EXPECT_EQ(auto1000[3], 153); // 40/262 of 1000 = 152.67 + 0.5
    EXPECT_EQ(auto1000[4], 58);  // 57.25 + 0.5 = 57.75 -> 57, plus the pixel carried from columns 0..4

    // No saved widths: 8333 parts each; 1000 * 0.08333 = 83.33 -> a pixel carried every third column.
    const QList<int> manual = SavedColumnWidths(1000, QList<int>(12, DefaultColumnShare(12)));
    EXPECT_EQ(manual, (QList<int>{83, 83, 83, 84, 83, 83, 84, 83, 83, 84, 83, 83}));
    EXPECT_EQ(std::accumulate(manual.begin(), manual.end(), 0), 999); // 12 * 83.33 = 999.96

    // Saving and laying out again at another size keeps the proportions.
    const QList<int> shares = ColumnSharesOf({100, 300, 600}, 1000);
    // Shares are parts of 100000: 100 px of 1000 px is 10000.
    EXPECT_EQ(shares, (QList<int>{10000, 30000, 60000}));
    EXPECT_EQ(SavedColumnWidths(500, shares), (QList<int>{50, 150, 300}));
    // One third and two thirds round to 33333 and 66667.
    EXPECT_EQ(ColumnSharesOf({1, 2}, 3), (QList<int>{33333, 66667}));
    // A collapsed grid gives nothing to save instead of a division by zero.
    EXPECT_TRUE(ColumnSharesOf({10, 10}, 0).isEmpty());
    EXPECT_TRUE(ColumnSharesOf({10, 10}, -14).isEmpty());
}

TEST(ColumnLayout, SplitterHint) {
    // The hint is the first size as a percentage of the sum: 300 / 400 = 75.0%, and 200 / 300 =
    // 66.7% with the given decimal point; a zero sum shows 0.0%.
    EXPECT_EQ(SplitterHintText(300, 100, QStringLiteral(".")), QStringLiteral("75.0%"));
    EXPECT_EQ(SplitterHintText(200, 100, QStringLiteral(",")), QStringLiteral("66,7%"));
    EXPECT_EQ(SplitterHintText(0, 0, QStringLiteral(".")), QStringLiteral("0.0%"));
}

TEST(ColumnLayout, SavedSharesGoThroughTheSettingsFile) {
    QTemporaryDir dir;
    // The settings file lives in a temporary folder, so nothing saved before is read.
    IniSettings ini(dir.filePath(QStringLiteral("TalvoSB7.ini")));
    // Nothing saved: the default share for every column, in either layout mode's reading.
    EXPECT_EQ(ReadSavedColumnShares(ini, 12), QList<int>(12, 8333));
    // With no saved keys, reading from the file gives the same layout as passing no settings.
    EXPECT_EQ(GridColumnWidths(1014, false, &ini), GridColumnWidths(1014, false, nullptr));

    const int usable = UsableGridWidth(1014, 12); // 1000
    QList<int> widths = AutoColumnWidths(usable);
    widths[3] += 60;
    ASSERT_TRUE(SaveColumnShares(ini, ColumnSharesOf(widths, usable)));
    EXPECT_EQ(ini.ReadString(QStringLiteral("FormMain"), QStringLiteral("WidthStringGridOS_3"), {}),
              QStringLiteral("21300")); // (153 + 60) / 1000
    // Each column has its own key WidthStringGridOS_i under FormMain, readable as text or as an
    // integer.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormMain"), QStringLiteral("WidthStringGridOS_11"), 0), 11600);

    EXPECT_EQ(GridColumnWidths(1014, false, &ini), widths); // the same size lays out as saved
    // The automatic layout ignores the saved shares.
    EXPECT_EQ(GridColumnWidths(1014, true, &ini), AutoColumnWidths(usable));
    // Half the size: 500 * 0.213 = 106.5 plus the half pixel carried from column 2 (34.5).
    EXPECT_EQ(GridColumnWidths(514, false, &ini)[3], 107);
}

TEST(GridText, ClipboardAndCsv) {
    ResultGrid grid;
    grid.SetTitles(split("№|Date|x|x|x|x|x|x|x|x|x|x"));
    // Titles alone count as no results.
    EXPECT_FALSE(GridHasResults(grid));
    const GridFormat comma = english(",");
    StringGridOSAddLine(grid, makeRecord(Rec{.number = 1, .name = ""}), comma);
    StringGridOSAddLine(grid, makeRecord(Rec{.number = 2, .name = "a \"b\""}), comma);
    StringGridOSAddLine(grid, makeRecord(Rec{.number = 3}), comma);
    EXPECT_TRUE(GridHasResults(grid));

    // Copy text separates cells with tabs and ends each row with CRLF; the decimal comma stays as
    // written.
    const QString text = GridRowsText(grid, 1, 2, grid.ColCount());
    EXPECT_EQ(text,
              QString::fromUtf8(
                  "1\t2020.07.05\t09:04:03\t\t20,000\t18,000\tB 12.5\t-\t24x48\tНТ\t<=50\t<=50\r\n"
                  "2\t2020.07.05\t09:04:03\ta \"b\"\t20,000\t18,000\tB 12.5\t-\t24x48\tНТ\t<=50\t<=50\r\n"));
    // A last row beyond the end is cut to the three result rows.
    EXPECT_EQ(GridRowsText(grid, 1, 99, 12).count(QStringLiteral("\r\n")), 3);

    // CSV quotes a field that holds a comma or a quote and doubles the quotes inside it; "B 12.5"
    // needs neither.
    EXPECT_EQ(
        GridRowsCsv(grid, 2, 2, 12),
        QString::fromUtf8(
            "2,2020.07.05,09:04:03,\"a \"\"b\"\"\",\"20,000\",\"18,000\",B 12.5,-,24x48,НТ,<=50,<=50\r\n"));
    // Fields with a line feed or carriage return are quoted; an empty field stays empty.
    EXPECT_EQ(CsvLine({QStringLiteral("a\nb"), QString(), QStringLiteral("c\rd")}),
              QStringLiteral("\"a\nb\",,\"c\rd\"\r\n"));
}

TEST(GridText, ControlCharactersOfANameNeverSplitARow) {
    // A material name from the instrument may hold any byte; its checksum is valid.
    ResultRecord record = makeRecord(Rec{.number = 4});
    // The name holds tab, CR, LF, NUL and DEL, and the checksum is recomputed so the record stays
    // intact.
    WriteShortText(record.materialName, QStringLiteral("a\tb\rc\nd") + QChar(u'\0') + QStringLiteral("e\x7f"),
                   20);
    RecordUpdateCrc(record);
    ResultGrid grid;
    StringGridOSAddLine(grid, record, english());
    ASSERT_EQ(grid.Cells(3, 1), QStringLiteral("a\tb\rc\nd") + QChar(u'\0') + QStringLiteral("e\x7f"));

    const QString text = GridRowsText(grid, 1, 1, 12);
    EXPECT_EQ(text.count(QLatin1Char('\t')), 11);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Copy text turns each of them into a space, so the row keeps exactly 11 tabs and one line
    // end.
    EXPECT_EQ(text.section(QLatin1Char('\t'), 3, 3), QStringLiteral("a b c d e "));

    // CSV keeps the characters inside quotes, all but NUL.
    EXPECT_EQ(GridRowsCsv(grid, 1, 1, 12).section(QLatin1Char(','), 3, 3),
              QStringLiteral("\"a\tb\rc\nde\x7f\""));
    // A field holding only NUL becomes empty.
    EXPECT_EQ(CsvLine({QStringLiteral("x\ty"), QString(QChar(u'\0'))}), QStringLiteral("\"x\ty\",\r\n"));

    // The grid shows them as visible pictures; C1 codes as the replacement character.
    ResultGridModel model(&grid);
    // The model shows tab, CR, LF, NUL and DEL as Control Pictures characters.
    EXPECT_EQ(model.index(0, 3).data().toString(), QString::fromUtf8("a\u2409b\u240dc\u240ad\u2400e\u2421"));
    EXPECT_EQ(VisibleCellText(QStringLiteral("\u0085ok")), QString::fromUtf8("\ufffdok"));
    // The C1 code U+0085 becomes U+FFFD on screen and a space in tab text.
    EXPECT_EQ(TabSafeText(QStringLiteral("\u0085ok")), QStringLiteral(" ok"));
}

TEST(ResultGridModel, FollowsTheGrid) {
    ResultGrid grid;
    ResultGridModel model(&grid);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    grid.SetTitles(split("№|Date|c|d|e|f|g|h|i|j|k|l"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // Model rows leave out the title row, so the grid's 2 rows show as 1.
    EXPECT_EQ(model.rowCount(), 1); // the empty row waiting for the first result

    StringGridOSAddLine(grid, makeRecord(Rec{.number = 1}), english());
    StringGridOSAddLine(grid, makeRecord(Rec{.number = 2}), english());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("2"));

    // Grid rows 1 and 2 are model rows 0 and 1.
    grid.SwapRows(1, 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("2"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.arch"));
    writeFileBytes(path, archiveOf({makeRecord(Rec{.number = 8}), makeRecord(Rec{.number = 9})}));
    uint32_t count = 0;
    FillStringGridOS(grid, path, count, english());
    // The fill appends after the two rows already there.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(3, 0).data().toString(), QStringLiteral("9"));

    ClearGrid(grid);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QString());
    grid.SetRowCount(5);
    // SetRowCount(5) gives four model rows, since the title row is left out.
    EXPECT_EQ(model.rowCount(), 4);
    grid.SetRowCount(3);
    EXPECT_EQ(model.rowCount(), 2);
}

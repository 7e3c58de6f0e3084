#pragma once
// Sorting the results grid by one column, the whole table or a block of rows.
//
// Two rows are compared by RowComparison. The rows are ordered by an exchange sort that compares
// each position with every later one and exchanges at once; it is not stable, so the order of
// equal rows is part of the result and must be the same whichever routine sorts:
//   - SortGridRowsByText runs it on the grid itself, comparing cell texts every time (the
//     reference; slow: n^2 / 2 conversions of cell texts);
//   - SortGridRows builds one key per row once, runs the same loops on row indices and moves the
//     grid rows once at the end. It gives exactly the same order, ties included.
// Both return the permutation: entry p is the archive index of the record now in grid row p + 1
// (identity outside the sorted range), ready for ReorderArchive.
#include "core/Messages.h"
#include "table/ResultGrid.h"

#include <QList>
#include <QString>

#include <functional>

// Comparison results of RowComparison, and the order codes: a sort exchanges two rows when their
// comparison gives the order code.
enum RowOrder : int {
    RowsEqual = 0,
    RowSmaller = 1, // the first row's value is smaller
    RowGreater = 2, // the first row's value is greater
};
inline constexpr int SortDescending = RowSmaller;
inline constexpr int SortAscending = RowGreater;

// How cell texts are read when comparing: the decimal separator of the regional settings (the
// one the grid's numbers are written with) and the date layout of the current language.
struct SortRules {
    QString decimalPoint = QStringLiteral(".");
    int languageIndex = 1; // 0 Russian dd.mm.20yy, 1 English 20yy.mm.dd

    // QLocale::system()'s decimal point and LanguageIndex as they are now.
    static SortRules current();
};

// Compares grid rows rowA and rowB (title row = 0) by `column`:
//   0            result numbers as integers;
//   3, 8 to 11   texts, ordinally by UTF-16 code unit;
//   4, 5         real numbers (the first "." read as the decimal separator);
//   6            as 4 after the "B " prefix is cut off;
//   7            as 4, "-" counting as 0;
//   any other    (date, time, a column outside the grid) year, month and day cut out of the date
//                by the language's layout, then the time text, compared as text; equal moments
//                by result number.
// A number that cannot be read makes that pair compare its two texts (the date-time keys) as
// text instead. Returns RowsEqual, RowSmaller or RowGreater.
int RowComparison(const ResultGrid& grid, int column, int rowA, int rowB, const SortRules& rules);
int RowComparison(const ResultGrid& grid, int column, int rowA, int rowB);

// Exchanges the contents of two grid rows.
void RowChange(ResultGrid& grid, int rowA, int rowB);

// The rows to sort, counted from 0 for grid row 1.
struct SortRange {
    int first = 0;
    int last = -1;
};
// The whole table of n results: 0 .. n - 1.
SortRange TableSortRange(int recordCount);
// The selected block: selection top - 1 .. bottom - 1.
SortRange BlockSortRange(const GridRect& selection);

// The column to sort by from the column under the last press on the grid (-1 when the press was
// not over a column): a press outside all columns gives column count + 1, the date-time-number
// order.
int SortColumnFromPress(int columnUnderPress, int columnCount = kGridColumnCount);

struct SortRequest {
    int column = 0;
    int order = SortAscending;
    SortRange range;
    int recordCount = 0; // n: the permutation's size; the range is clamped to it and to the grid
};

// Told while a sort runs. progress() comes only when the whole percent of the outer loop changes
// (first change from 0), step() once per outer step: the place to process pending window events.
// The grid is hidden (inside BeginUpdate) meanwhile and must not be changed by anyone else.
struct SortProgress {
    std::function<void(int percent)> progress;
    std::function<void()> step;
};

// The fast sort: keys built once, the exchange sort on row indices, the grid rows moved once
// (hidden while it runs). Returns the permutation of recordCount entries.
QList<int> SortGridRows(ResultGrid& grid, const SortRequest& request, const SortRules& rules,
                        const SortProgress& progress = {});
// The same sort done literally: cell texts compared in the inner loop, rows exchanged at once.
QList<int> SortGridRowsByText(ResultGrid& grid, const SortRequest& request, const SortRules& rules,
                              const SortProgress& progress = {});

// The grid's rows and the archive after a sort. The permutations above count rows; the archive
// may also hold damaged records that have no row. Before a sort, GridArchivePlaces notes where
// the record of each row 1 .. RowCount - 1 stands in the archive; after it, ArchiveSortOrder
// gives the archive's new order for ReorderArchive: the sorted rows' records take those places
// in their new order and every record without a row stays where it is. Empty when a row has no
// place in an archive of recordCount records or two rows share one. Once the archive is
// rewritten, SetGridArchivePlaces gives the rows their new places.
QList<int> GridArchivePlaces(const ResultGrid& grid);
QList<int> ArchiveSortOrder(const ResultGrid& grid, const QList<int>& places, int recordCount);
void SetGridArchivePlaces(ResultGrid& grid, const QList<int>& places);

// Texts of a sort (message pairs picked by LanguageIndex).
inline constexpr MsgPair MsgTableSorting{"Сортировка таблицы...", "Table sorting..."};
inline constexpr MsgPair MsgBlockSorting{"Сортировка выделенного блока...", "Block sorting..."};
inline constexpr MsgPair MsgTableSortedBy{"Таблица отсортирована по столбцу \"",
                                          "The table is sorted by the column \""};
inline constexpr MsgPair MsgBlockSortedBy{"Блок отсортирован по столбцу \"",
                                          "The block is sorted by the column \""};
inline constexpr MsgPair MsgSortedByDateTimeNumber{"Блок отсортирован по столбцам \"Дата-Время-Номер\"",
                                                   "The block is sorted by the columns \"Date-Time-Number\""};
// The archive could not be rewritten in the sorted order: the table shows it as it is.
inline constexpr MsgPair MsgSortNotStored{
    "Порядок сортировки не удалось записать в архив проекта; таблица показывает архив в прежнем порядке",
    "The sorted order could not be written to the project's archive; the table shows the archive in its "
    "former order"};
// "Table sorting..." or "Block sorting...".
QString SortRunningText(bool block);
// The running text followed by the percent, e.g. "Table sorting...37%".
QString SortProgressText(bool block, int percent);
// The status after a sort: the sorted text with the column's title (cell (column, 0)) and a
// closing quote, or the date-time-number text when the column is outside the grid.
QString SortedStatusText(const ResultGrid& grid, int column, bool block);

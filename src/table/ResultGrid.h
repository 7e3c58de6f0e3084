#pragma once
// The results grid as the program's logic sees it: a string grid of 12 columns whose row 0 is
// the fixed title row. It always has at least two rows; with exactly two rows and an empty
// row 1 it is "empty" and row 1 waits for the first result. Every cell is text. A view is
// attached through GridListener (see ResultGridModel).
//
// A row added for a result also knows where its record stands in the project's archive
// (ArchiveIndex): damaged records of the archive have no row, so row r is not always record
// r - 1, and every command that acts on the archive (deleting, sorting, comments, the report)
// goes from the row to its record through that index. The index moves with the row.
//
// A row added for a result holds the record and the format it was added with, and writes its
// texts when they are asked for (a view asks only for the rows it shows), so that a grid of
// 100,000 results costs a hundred bytes per row instead of twelve strings. Writing a cell of
// such a row turns it into a row of texts.
#include "model/ResultRecord.h"
#include "table/GridFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

inline constexpr int kGridColumnCount = 12;

// Selection rectangle in grid coordinates (title row = 0). All sides -1: no selection.
struct GridRect {
    int Left = 0;
    int Top = 1;
    int Right = kGridColumnCount - 1;
    int Bottom = 1;
    bool operator==(const GridRect&) const = default;
};

// Told about every change of the grid, before and after, so that a view model can follow.
class GridListener {
public:
    virtual ~GridListener() = default;
    virtual void gridAboutToReset() {}
    virtual void gridReset() {}
    virtual void gridRowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void gridRowsInserted() {}
    virtual void gridRowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void gridRowsRemoved() {}
    // Cells of rows first..last changed (row 0: the titles).
    virtual void gridCellsChanged(int /*first*/, int /*last*/) {}
    virtual void gridSelectionChanged() {}
};

class ResultGrid {
public:
    ResultGrid();

    int ColCount() const { return kGridColumnCount; }
    int RowCount() const { return int(rows_.size()); }
    // At least 2. New rows are empty; rows cut off are gone.
    void SetRowCount(int count);

    // Empty text outside the grid.
    QString Cells(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Replaces a whole row (missing cells become empty).
    void SetRow(int row, const QStringList& cells);
    // Makes the row show the record's texts in the format (see ResultRowTexts); archiveIndex is
    // where the record stands in the archive (-1: nowhere).
    void SetRecordRow(int row, const ResultRecord& record, const GridFormat& format, int archiveIndex = -1);
    // Adds a row for each record at the end, announced as one insertion. archiveIndices, when
    // given, holds one archive index per record.
    void AppendRecordRows(const std::vector<ResultRecord>& records, const GridFormat& format,
                          const std::vector<int>& archiveIndices = {});
    // Where the record of a row stands in the archive (0-based); -1 for a row of texts, the
    // title row and rows outside the grid.
    int ArchiveIndex(int row) const;
    void SetArchiveIndex(int row, int archiveIndex);
    // The record a row was added for; null for a row of texts and outside the grid.
    const ResultRecord* RowRecord(int row) const;
    // The 12 texts of a row; 12 empty texts outside the grid.
    QStringList RowTexts(int row) const;

    void SetTitles(const QStringList& titles) { SetRow(0, titles); }

    // Two rows and every cell of row 1 empty.
    bool IsEmpty() const;
    // Two rows and no number in row 1: the next result goes into row 1 instead of a new row.
    bool WaitsForFirstResult() const { return RowCount() == 2 && Cells(0, 1).isEmpty(); }

    // Empties every cell of rows 1 and below and sets the row count to 2, as one change.
    void ClearRows();

    // Exchanges the contents of two rows, cell by cell over all columns.
    void SwapRows(int a, int b);
    // Moves rows at once: row firstRow + j receives the former row sourceRows[j]. sourceRows must
    // be a permutation of firstRow .. firstRow + size - 1; false (nothing moved) otherwise.
    bool MoveRows(int firstRow, const QList<int>& sourceRows);

    // Selection; the current row is the selection's bottom row.
    GridRect Selection() const { return selection_; }
    void SetSelection(const GridRect& rect);
    int Row() const { return selection_.Bottom; }

    // While updating (the grid "hidden"), changes are not announced one by one; EndUpdate
    // announces one reset. Nested calls count.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    void SetListener(GridListener* listener) { listener_ = listener; }

private:
    // A row of texts (texts may be shorter than the grid: missing cells are empty) or, when
    // format is not kTexts, a result's record written in formats_[format] on demand.
    static constexpr uint8_t kTexts = 0xFF;
    struct RowData {
        ResultRecord record{};
        uint8_t format = kTexts;
        bool hasRecord = false; // record holds the row's result (also once turned into texts)
        int archiveIndex = -1;
        QStringList texts;
    };

    QString cellOf(const RowData& row, int col) const;
    // Turns a record row into texts; then every cell has its slot.
    void makeTexts(RowData& row) const;
    void clampSelection();

    std::vector<RowData> rows_;
    std::vector<GridFormat> formats_; // the few formats record rows were added with
    GridRect selection_;
    int updating_ = 0;
    GridListener* listener_ = nullptr;
};

// Selection of the whole grid set to "no selection" (all four sides -1).
void AStringGridSelectCancelExecute(ResultGrid& grid);
// The block-sorting entries of the pop-up menu are enabled when more than one row is selected.
bool BlockSortEnabled(const GridRect& selection);

// Empties every cell of rows 1 and below and sets the row count to 2. The titles stay.
void ClearGrid(ResultGrid& grid);

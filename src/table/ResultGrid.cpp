#include "table/ResultGrid.h"

#include <algorithm>

namespace {
QStringList emptyRow() {
    return QStringList(kGridColumnCount);
}
} // namespace

ResultGrid::ResultGrid() : rows_{emptyRow(), emptyRow()} {}

void ResultGrid::SetRowCount(int count) {
    count = std::max(count, 2);
    const int old = RowCount();
    if (count == old)
        return;
    const bool tell = listener_ && !Updating();
    if (count > old) {
        if (tell)
            listener_->gridRowsAboutToBeInserted(old, count - 1);
        // Grows by at least half, so that adding rows one at a time stays linear.
        if (rows_.capacity() < count)
            rows_.reserve(std::max<qsizetype>(count, rows_.capacity() + rows_.capacity() / 2));
        while (RowCount() < count)
            rows_.append(emptyRow());
        if (tell)
            listener_->gridRowsInserted();
    } else {
        if (tell)
            listener_->gridRowsAboutToBeRemoved(count, old - 1);
        rows_.resize(count);
        if (tell)
            listener_->gridRowsRemoved();
        clampSelection();
    }
}

QString ResultGrid::Cells(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kGridColumnCount)
        return {};
    return rows_.at(row).at(col);
}

void ResultGrid::SetCell(int col, int row, const QString& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kGridColumnCount)
        return;
    rows_[row][col] = text;
    if (listener_ && !Updating())
        listener_->gridCellsChanged(row, row);
}

void ResultGrid::SetRow(int row, const QStringList& cells) {
    if (row < 0 || row >= RowCount())
        return;
    QStringList& target = rows_[row];
    for (int c = 0; c < kGridColumnCount; ++c)
        target[c] = c < cells.size() ? cells.at(c) : QString();
    if (listener_ && !Updating())
        listener_->gridCellsChanged(row, row);
}

bool ResultGrid::IsEmpty() const {
    return RowCount() == 2 &&
           std::all_of(rows_[1].begin(), rows_[1].end(), [](const QString& s) { return s.isEmpty(); });
}

void ResultGrid::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= RowCount() || b >= RowCount())
        return;
    rows_.swapItemsAt(a, b);
    if (listener_ && !Updating())
        listener_->gridCellsChanged(std::min(a, b), std::max(a, b));
}

bool ResultGrid::MoveRows(int firstRow, const QList<int>& sourceRows) {
    const qsizetype count = sourceRows.size();
    if (firstRow < 0 || firstRow + count > RowCount())
        return false;
    QList<bool> seen(count, false);
    for (const int source : sourceRows) {
        const qsizetype j = source - firstRow;
        if (j < 0 || j >= count || seen[j])
            return false;
        seen[j] = true;
    }
    QList<QStringList> moved(count);
    for (qsizetype j = 0; j < count; ++j)
        moved[j] = std::move(rows_[sourceRows[j]]);
    for (qsizetype j = 0; j < count; ++j)
        rows_[firstRow + j] = std::move(moved[j]);
    if (count > 0 && listener_ && !Updating())
        listener_->gridCellsChanged(firstRow, int(firstRow + count - 1));
    return true;
}

void ResultGrid::SetSelection(const GridRect& rect) {
    selection_ = rect;
    clampSelection();
    if (listener_ && !Updating())
        listener_->gridSelectionChanged();
}

void ResultGrid::clampSelection() {
    const int last = RowCount() - 1;
    if (selection_.Top > last)
        selection_.Top = last;
    if (selection_.Bottom > last)
        selection_.Bottom = last;
}

void ResultGrid::BeginUpdate() {
    if (updating_++ == 0 && listener_)
        listener_->gridAboutToReset();
}

void ResultGrid::EndUpdate() {
    if (updating_ == 0)
        return;
    if (--updating_ == 0 && listener_) {
        listener_->gridReset();
        listener_->gridSelectionChanged();
    }
}

void ClearGrid(ResultGrid& grid) {
    grid.BeginUpdate();
    for (int row = grid.RowCount() - 1; row >= 1; --row)
        for (int col = grid.ColCount() - 1; col >= 0; --col)
            grid.SetCell(col, row, QString());
    grid.SetRowCount(2);
    grid.EndUpdate();
}

void AStringGridSelectCancelExecute(ResultGrid& grid) {
    grid.SetSelection({-1, -1, -1, -1});
}

bool BlockSortEnabled(const GridRect& selection) {
    return selection.Top != selection.Bottom;
}

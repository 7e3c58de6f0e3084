/*
 * Keeps the grid as a vector of RowData, each either a list of texts or a record with an index
 * into formats_, whose texts are written on every read. Every change is told to the listener
 * unless updating_ is above zero. SetRecordRow and AppendRecordRows raise updating_ themselves, so
 * that the calls they make stay silent and the change is told once. BeginUpdate and EndUpdate
 * bracket larger changes with one reset, followed by a selection change. Whenever rows are cut
 * off, clampSelection keeps the selection within the grid.
 */
#include "table/ResultGrid.h"

#include <algorithm>
#include <utility>

// Starts with the title row and one empty row, the minimum that SetRowCount keeps.
ResultGrid::ResultGrid() : rows_(2) {}

void ResultGrid::SetRowCount(int count) {
    // Fewer than 2 is raised to 2, e.g. SetRowCount(0) leaves the title row and row 1.
    count = std::max(count, 2);
    const int old = RowCount();
    if (count == old)
        return;
    const bool tell = listener_ && !Updating();
    if (count > old) {
        if (tell)
            listener_->gridRowsAboutToBeInserted(old, count - 1);
        // Grows by at least half, so that adding rows one at a time stays linear.
        if (rows_.capacity() < size_t(count))
            rows_.reserve(std::max<size_t>(size_t(count), rows_.capacity() + rows_.capacity() / 2));
        rows_.resize(size_t(count));
        if (tell)
            listener_->gridRowsInserted();
    } else {
        if (tell)
            listener_->gridRowsAboutToBeRemoved(count, old - 1);
        rows_.resize(size_t(count));
        if (tell)
            listener_->gridRowsRemoved();
        // Only shrinking can leave the selection below the last row.
        clampSelection();
    }
}

QString ResultGrid::cellOf(const RowData& row, int col) const {
    // A record row writes the cell anew on each read; nothing is stored.
    if (row.format != kTexts)
        return ResultCellText(row.record, col, formats_[row.format]);
    return row.texts.value(col);
}

void ResultGrid::makeTexts(RowData& row) const {
    if (row.format != kTexts) {
        row.texts = ResultRowTexts(row.record, formats_[row.format]);
        row.format = kTexts;
    }
    // A default row has an empty texts list; the resize gives every column a slot so that
    // texts[col] can be written.
    row.texts.resize(kGridColumnCount);
}

QString ResultGrid::Cells(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kGridColumnCount)
        return {};
    return cellOf(rows_[size_t(row)], col);
}

QStringList ResultGrid::RowTexts(int row) const {
    if (row < 0 || row >= RowCount())
        return QStringList(kGridColumnCount);
    const RowData& r = rows_[size_t(row)];
    if (r.format != kTexts)
        return ResultRowTexts(r.record, formats_[r.format]);
    // Copied and padded, since stored texts may be shorter than 12.
    QStringList texts = r.texts;
    texts.resize(kGridColumnCount);
    return texts;
}

void ResultGrid::SetCell(int col, int row, const QString& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= kGridColumnCount)
        return;
    RowData& target = rows_[size_t(row)];
    // makeTexts comes first so that the record's other cells survive as text; archiveIndex is
    // kept, unlike in SetRow, so the row still leads to its record.
    makeTexts(target);
    target.hasRecord = false; // the texts no longer need to be the record's
    target.texts[col] = text;
    if (listener_ && !Updating())
        listener_->gridCellsChanged(row, row);
}

void ResultGrid::SetRow(int row, const QStringList& cells) {
    if (row < 0 || row >= RowCount())
        return;
    RowData& target = rows_[size_t(row)];
    target.format = kTexts;
    target.hasRecord = false;
    target.archiveIndex = -1;
    // Cells beyond 12 are dropped and missing ones padded, e.g. 3 cells give 3 texts and 9 empty
    // ones.
    target.texts = cells.mid(0, kGridColumnCount);
    target.texts.resize(kGridColumnCount);
    if (listener_ && !Updating())
        listener_->gridCellsChanged(row, row);
}

void ResultGrid::SetRecordRow(int row, const ResultRecord& record, const GridFormat& format,
                              int archiveIndex) {
    if (row < 0 || row >= RowCount())
        return;
    RowData& target = rows_[size_t(row)];
    auto known = std::find(formats_.begin(), formats_.end(), format);
    if (known == formats_.end()) {
        // A format index must fit in uint8_t below kTexts (0xFF), so at most 255 formats are kept.
        if (formats_.size() >= kTexts) { // never in practice: keep the texts themselves
            const bool tell = listener_ && !Updating();
            // Raised so that SetRow stays silent; SetRow clears hasRecord and archiveIndex, which
            // the next lines set back before the one change is told.
            ++updating_;
            SetRow(row, ResultRowTexts(record, format));
            --updating_;
            target.record = record;
            target.hasRecord = true;
            target.archiveIndex = archiveIndex;
            if (tell)
                listener_->gridCellsChanged(row, row);
            return;
        }
        known = formats_.insert(formats_.end(), format);
    }
    target.record = record;
    target.hasRecord = true;
    target.archiveIndex = archiveIndex;
    target.format = uint8_t(known - formats_.begin());
    // Former texts are dropped; with format set, cellOf no longer reads them.
    target.texts = QStringList();
    if (listener_ && !Updating())
        listener_->gridCellsChanged(row, row);
}

void ResultGrid::AppendRecordRows(const std::vector<ResultRecord>& records, const GridFormat& format,
                                  const std::vector<int>& archiveIndices) {
    // Records past the end of archiveIndices get -1.
    const auto indexOf = [&](size_t i) { return i < archiveIndices.size() ? archiveIndices[i] : -1; };
    size_t next = 0;
    // The first record fills the waiting row 1 instead of adding a row, e.g. 3 records on an empty
    // grid fill rows 1 to 3 and leave RowCount 4.
    if (next < records.size() && WaitsForFirstResult()) {
        SetRecordRow(1, records[next], format, indexOf(next));
        ++next;
    }
    if (next == records.size())
        return;
    const int old = RowCount();
    const int last = old + int(records.size() - next) - 1;
    const bool tell = listener_ && !Updating();
    if (tell)
        listener_->gridRowsAboutToBeInserted(old, last);
    ++updating_; // announced once, around the whole block
    // With updating_ raised, SetRowCount and each SetRecordRow stay silent.
    SetRowCount(last + 1);
    for (int row = old; row <= last; ++row, ++next)
        SetRecordRow(row, records[next], format, indexOf(next));
    --updating_;
    if (tell)
        listener_->gridRowsInserted();
}

int ResultGrid::ArchiveIndex(int row) const {
    // Row 0 holds the titles, so it never has an archive index.
    if (row < 1 || row >= RowCount())
        return -1;
    return rows_[size_t(row)].archiveIndex;
}

void ResultGrid::SetArchiveIndex(int row, int archiveIndex) {
    // Rows outside 1 .. RowCount - 1 are ignored, and the listener is not told in any case.
    if (row >= 1 && row < RowCount())
        rows_[size_t(row)].archiveIndex = archiveIndex;
}

const ResultRecord* ResultGrid::RowRecord(int row) const {
    if (row < 1 || row >= RowCount() || !rows_[size_t(row)].hasRecord)
        return nullptr;
    return &rows_[size_t(row)].record;
}

bool ResultGrid::IsEmpty() const {
    // A record row counts as not empty even when its texts list is empty.
    if (RowCount() != 2 || rows_[1].format != kTexts)
        return false;
    const QStringList& texts = rows_[1].texts;
    return std::all_of(texts.begin(), texts.end(), [](const QString& s) { return s.isEmpty(); });
}

void ResultGrid::ClearRows() {
    BeginUpdate();
    // Row 1 becomes a default row, dropping its record and archive index; with no record row left,
    // formats_ can be emptied.
    rows_.resize(2);
    rows_[1] = RowData();
    formats_.clear();
    clampSelection();
    EndUpdate();
}

void ResultGrid::SwapRows(int a, int b) {
    // The same row or a row outside the grid: nothing moves and nothing is told.
    if (a == b || a < 0 || b < 0 || a >= RowCount() || b >= RowCount())
        return;
    std::swap(rows_[size_t(a)], rows_[size_t(b)]);
    if (listener_ && !Updating())
        listener_->gridCellsChanged(std::min(a, b), std::max(a, b));
}

bool ResultGrid::MoveRows(int firstRow, const QList<int>& sourceRows) {
    const qsizetype count = sourceRows.size();
    // Example: firstRow 2 with sourceRows {4, 2, 3} moves row 4 to 2, row 2 to 3 and row 3 to 4;
    // {2, 2, 3} fails on the duplicate before anything moves.
    if (firstRow < 0 || firstRow + count > RowCount())
        return false;
    QList<bool> seen(count, false);
    for (const int source : sourceRows) {
        const qsizetype j = source - firstRow;
        if (j < 0 || j >= count || seen[j])
            return false;
        seen[j] = true;
    }
    // Rows go into a buffer first, since a row's destination can be another entry's source.
    std::vector<RowData> moved(static_cast<size_t>(count));
    for (qsizetype j = 0; j < count; ++j)
        moved[size_t(j)] = std::move(rows_[size_t(sourceRows[j])]);
    for (qsizetype j = 0; j < count; ++j)
        rows_[size_t(firstRow + j)] = std::move(moved[size_t(j)]);
    // One change covers the whole block.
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

// Only Top and Bottom are lowered; the no-selection value -1 is below every limit and stays.
void ResultGrid::clampSelection() {
    const int last = RowCount() - 1;
    if (selection_.Top > last)
        selection_.Top = last;
    if (selection_.Bottom > last)
        selection_.Bottom = last;
}

void ResultGrid::BeginUpdate() {
    // Only the outermost call tells the listener; nested calls just count.
    if (updating_++ == 0 && listener_)
        listener_->gridAboutToReset();
}

void ResultGrid::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate does nothing, so the count never goes below
    // zero.
    if (updating_ == 0)
        return;
    if (--updating_ == 0 && listener_) {
        listener_->gridReset();
        listener_->gridSelectionChanged();
    }
}

void ClearGrid(ResultGrid& grid) {
    grid.ClearRows();
}

void AStringGridSelectCancelExecute(ResultGrid& grid) {
    grid.SetSelection({-1, -1, -1, -1});
}

bool BlockSortEnabled(const GridRect& selection) {
    // Equal Top and Bottom disable block sorting, which covers both a one-row selection and no
    // selection (all sides -1).
    return selection.Top != selection.Bottom;
}

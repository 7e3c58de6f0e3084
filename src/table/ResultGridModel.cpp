/*
 * Adapts a ResultGrid to Qt's table model. Grid row 0 holds the column titles and is served as the
 * horizontal header, so view row i reads grid row i + 1. The constructor registers the model as
 * the grid's listener and the destructor removes it. Each grid notification becomes the matching
 * begin/end model call or changed signal, with row numbers shifted down by one. The grid must
 * therefore outlive the model.
 */
#include "table/ResultGridModel.h"

#include "core/ControlText.h"
#include "table/GridText.h"

#include <algorithm>

ResultGridModel::ResultGridModel(ResultGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
    grid_->SetListener(this);
}

ResultGridModel::~ResultGridModel() {
    grid_->SetListener(nullptr);
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
    // Subtracting one leaves out the title row: a grid of 5 rows gives 4 view rows.
    return parent.isValid() ? 0 : grid_->RowCount() - 1;
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->ColCount();
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        return VisibleCellText(grid_->Cells(index.column(), index.row() + 1));
    // A tool tip is rich text when it looks like markup: a name from a file is shown as it is.
    if (role == Qt::ToolTipRole)
        return PlainTextAsRichText(VisibleCellText(grid_->Cells(index.column(), index.row() + 1)));
    return {};
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < grid_->ColCount() ? QVariant(grid_->Cells(section, 0)) : QVariant();
    // Rows are numbered from 1 for the user: view row 0 is labelled 1.
    return section >= 0 && section < rowCount() ? QVariant(section + 1) : QVariant();
}

void ResultGridModel::gridAboutToReset() {
    beginResetModel();
}
void ResultGridModel::gridReset() {
    endResetModel();
}

void ResultGridModel::gridRowsAboutToBeInserted(int first, int last) {
    // Grid rows map to view rows one lower: inserting grid rows 3..4 begins inserting view rows
    // 2..3.
    beginInsertRows(QModelIndex(), first - 1, last - 1);
}
void ResultGridModel::gridRowsInserted() {
    endInsertRows();
}

void ResultGridModel::gridRowsAboutToBeRemoved(int first, int last) {
    beginRemoveRows(QModelIndex(), first - 1, last - 1);
}
void ResultGridModel::gridRowsRemoved() {
    endRemoveRows();
}

void ResultGridModel::gridCellsChanged(int first, int last) {
    // A change that includes grid row 0 touches the titles, which live in the header rather than
    // in the cells.
    if (first == 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, grid_->ColCount() - 1);
    // The title row is clamped away. For first 0 and last 2, the header is refreshed and view rows
    // 0..1 are reported. For a change of row 0 alone, no dataChanged is sent.
    first = std::max(first, 1);
    if (last >= first)
        Q_EMIT dataChanged(index(first - 1, 0), index(last - 1, grid_->ColCount() - 1), {Qt::DisplayRole});
}

void ResultGridModel::gridSelectionChanged() {
    Q_EMIT selectionRectChanged();
}

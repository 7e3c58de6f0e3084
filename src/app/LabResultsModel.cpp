/*
 * Holds the filter and format from setFilter, the count read there, and the rows fetched so far.
 * The view drives loading through canFetchMore and fetchMore. Each fetchMore reads up to pageSize_
 * rows after the last fetched row and appends them with beginInsertRows and endInsertRows. A
 * failed count or page sets failed_, which stops fetching until setFilter or clear resets it. data
 * answers only for fetched rows and shows the comment column on one line.
 */
#include "app/LabResultsModel.h"

#include "table/GridText.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

LabResultsModel::LabResultsModel(lab::LabArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive) {}

void LabResultsModel::setTitles(const QStringList& titles) {
    titles_ = titles;
    // Covers all 13 columns even when fewer titles are given; headerData then returns an empty
    // value for the missing ones.
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

lab::LabResult LabResultsModel::setFilter(const lab::LabFilter& filter, const GridFormat& format) {
    // The count runs inside the reset, so total_ is already set when the view hears that the reset
    // ended and asks canFetchMore.
    beginResetModel();
    filter_ = filter;
    format_ = format;
    rows_.clear();
    total_ = 0;
    // Cleared so that a new filter can fetch again after a failed page.
    failed_ = false;
    qint64 n = 0;
    const lab::LabResult counted = archive_.count(filter_, n);
    // On failure total_ stays 0, so canFetchMore is false and the list stays empty.
    if (counted)
        total_ = n;
    else
        failed_ = true;
    endResetModel();
    return counted;
}

void LabResultsModel::clear() {
    beginResetModel();
    rows_.clear();
    total_ = 0;
    failed_ = false;
    endResetModel();
}

const lab::LabRow* LabResultsModel::fetchedRow(int row) const {
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

int LabResultsModel::rowCount(const QModelIndex& parent) const {
    // Fetched rows only, not total_: with 1000 results and one page read, this is 256.
    return parent.isValid() ? 0 : int(rows_.size());
}

int LabResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LabResultsModel::data(const QModelIndex& index, int role) const {
    const lab::LabRow* row = fetchedRow(index.row());
    if (!row || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    const bool comment = index.column() == kCommentColumn;
    // value() gives an empty string when a row has fewer texts than the column index.
    const QString text = comment ? row->comment : row->texts.value(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (comment) {
            // One line in the list; the whole comment in the tip.
            QString line = text;
            // Only "\r\n" is joined: "a\r\nb" shows as "a / b".
            line.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
            return VisibleCellText(line);
        }
        return VisibleCellText(text);
    case Qt::ToolTipRole:
        return comment && !text.isEmpty() ? QVariant(text) : QVariant();
    case Qt::EditRole:
        // The raw text, without VisibleCellText.
        return text;
    default:
        return {};
    }
}

QVariant LabResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titles_.value(section);
}

bool LabResultsModel::canFetchMore(const QModelIndex& parent) const {
    // Keeps the fetched rows plus one page within int, because rowCount and beginInsertRows count
    // in int.
    return !parent.isValid() && !failed_ && rows_.size() < total_ &&
           rows_.size() < std::numeric_limits<int>::max() - pageSize_;
}

void LabResultsModel::fetchMore(const QModelIndex& parent) {
    // A view may ask again while it takes in the rows of this page.
    if (fetching_ || !canFetchMore(parent))
        return;
    const QScopedValueRollback<bool> fetching(fetching_, true);
    // With 1000 results and 768 fetched, want = min(256, 232) = 232.
    const int want = int(std::min<qint64>(pageSize_, total_ - rows_.size()));
    QList<lab::LabRow> page;
    // Each page continues after the last fetched row, so the thousandth page costs what the first does.
    const lab::LabResult read =
        archive_.rowsAfter(filter_, rows_.isEmpty() ? nullptr : &rows_.constLast(), want, format_, page);
    if (!read) {
        failed_ = true;
        // Rows already fetched stay shown.
        emit queryFailed(read);
        return;
    }
    if (page.isEmpty()) {
        // Fewer results than counted (removed meanwhile): the list ends here.
        total_ = rows_.size();
        return;
    }
    const int first = int(rows_.size());
    // With 256 fetched and a full page, this inserts rows 256 to 511.
    beginInsertRows({}, first, first + int(page.size()) - 1);
    rows_.append(std::move(page));
    endInsertRows();
}

#pragma once
// The results of the lab archive that match a filter, as a list that fetches its rows as they are
// shown: only the count is asked when the filter changes, and rows come a page at a time when the
// view scrolls to them (canFetchMore / fetchMore), so a filter with a million results opens at
// once. Columns: the 12 of the results table, then the result's comment.
#include "lab/LabArchive.h"
#include "table/GridFormat.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class LabResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 13;
    static constexpr int kCommentColumn = 12;

    explicit LabResultsModel(lab::LabArchive& archive, QObject* parent = nullptr);

    // The 13 column titles.
    void setTitles(const QStringList& titles);
    // Counts the results of `filter` and drops every fetched row; the view fetches the first page
    // when it shows the list. On failure the list is empty and the result says why.
    lab::LabResult setFilter(const lab::LabFilter& filter, const GridFormat& format);
    // No rows and no count (the archive was closed).
    void clear();
    const lab::LabFilter& filter() const { return filter_; }
    const GridFormat& format() const { return format_; }
    // Results of the filter (all of them, fetched or not).
    qint64 totalCount() const { return total_; }
    // A fetched row; null outside the fetched ones.
    const lab::LabRow* fetchedRow(int row) const;
    // Rows fetched per page.
    void setPageSize(int rows) { pageSize_ = rows > 0 ? rows : pageSize_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A page could not be read; fetching stops until the filter is set again.
    void queryFailed(const lab::LabResult& result);

private:
    lab::LabArchive& archive_;
    lab::LabFilter filter_;
    GridFormat format_;
    QStringList titles_;
    QList<lab::LabRow> rows_;
    qint64 total_ = 0;
    int pageSize_ = 256;
    bool failed_ = false;
    bool fetching_ = false;
};

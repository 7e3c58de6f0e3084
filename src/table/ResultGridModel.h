#pragma once
// The results grid for a QTableView: view row i is grid row i + 1; the title row is the
// horizontal header. The model follows every change of the grid through GridListener.
#include "table/ResultGrid.h"

#include <QAbstractTableModel>

class ResultGridModel : public QAbstractTableModel, private GridListener {
    Q_OBJECT
public:
    explicit ResultGridModel(ResultGrid* grid, QObject* parent = nullptr);
    ~ResultGridModel() override;

    ResultGrid* grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The grid's selection rectangle changed (the view may follow it).
    void selectionRectChanged();

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void gridRowsAboutToBeInserted(int first, int last) override;
    void gridRowsInserted() override;
    void gridRowsAboutToBeRemoved(int first, int last) override;
    void gridRowsRemoved() override;
    void gridCellsChanged(int first, int last) override;
    void gridSelectionChanged() override;

    ResultGrid* grid_;
};

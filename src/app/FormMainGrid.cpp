// The results grid in the main window: rows from the archive, the pop-up menu's enabling, the
// splitter's hint, the press point for sorting, and clearing a grid view's selection. The column
// layout and the saved widths are with the window's layout (FormMain.cpp). A click on a column
// header sorts by that column through the sort command.
#include "app/FormMain.h"

#include "core/Messages.h"
#include "lang/LangFiles.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"
#include "table/GridSort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

QPoint GridMouseDownPoint;

void AStringGridSelectCancelExecute(QAbstractItemView* grid) {
    if (!grid || !grid->selectionModel())
        return;
    grid->selectionModel()->clear();
}

// A record just appended to the archive: it is the archive's last one.
void TForm1::StringGridOSAddLine(const ResultRecord& record) {
    StringGridOSAddArchiveLine(record, int(openProject_.ProjectHeader.recordCount) - 1);
}

void TForm1::StringGridOSAddArchiveLine(const ResultRecord& record, int archiveIndex) {
    ::StringGridOSAddLine(grid_, record, GridFormat::current(), archiveIndex);
}

// Every intact record of the open project's archive, counted as read; the grid is not cleared
// first. A missing archive leaves the grid as it is. A large archive fills the grid in blocks:
// the window paints the first rows at once and then at least every 50 ms, while the user's
// input waits (and a close is refused) until the grid is complete.
void TForm1::FillStringGridOS() {
    QElapsedTimer sincePaint;
    bool painted = false;
    const auto pause = [&] {
        if (painted && !sincePaint.hasExpired(50))
            return;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        painted = true;
        sincePaint.start();
    };
    filling_ = true;
    uint32_t damaged = 0;
    ::FillStringGridOS(grid_, openProject_.ArchiveFile, openProject_.ReadCount, GridFormat::current(), pause,
                       &damaged);
    hiddenDamaged_ = int(damaged);
    filling_ = false;
}

void TForm1::ClearGrid() {
    ::ClearGrid(grid_);
}

// The press point in the grid's client coordinates (the rows' area; a press on the title row
// lies above it).
void TForm1::StringGridMouseDown(const QPoint& globalPos) {
    GridMouseDownPoint = StringGridOSView->viewport()->mapFromGlobal(globalPos);
}

// Block sorting needs more than one selected row; only on the results page.
void TForm1::PopupMenu1Popup() {
    NameSortColumn();
    if (PageControl1->currentWidget() != TabSheetOS)
        return;
    blockSortWanted_ = BlockSortEnabled(gridOS().Selection());
    updateCommandActions();
}

// The splitter's hint: the grid's share of the page height in per cent.
void TForm1::Splitter1Moved() {
    Splitter1->setToolTip(SplitterHintText(StringGridOSView->height(), MemoCommentOS->height(),
                                           QLocale::system().decimalPoint()));
}

// --- sorting from the column headers ---------------------------------------------------------

namespace {
inline constexpr MsgPair MsgSortByColumn{" по столбцу «", " by «"};
inline constexpr MsgPair MsgDateTimeNumber{"Дата-Время-Номер", "Date-Time-Number"};
} // namespace

void TForm1::wireSortHeader() {
    QHeaderView* header = StringGridOSView->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &TForm1::StringGridHeaderClicked);
    // Rows read, deleted or restored by undo: the table is no longer in the order shown.
    const auto forget = [this] { showSortIndicator(-1, false); };
    connect(gridModel_, &QAbstractItemModel::modelReset, this, forget);
    connect(gridModel_, &QAbstractItemModel::rowsInserted, this, forget);
    connect(gridModel_, &QAbstractItemModel::rowsRemoved, this, forget);
}

void TForm1::showSortIndicator(int column, bool descending) {
    sortIndicatorColumn_ = column;
    sortIndicatorDescending_ = descending;
    QHeaderView* header = StringGridOSView->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TForm1::StringGridHeaderClicked(int column) {
    const int shownColumn = sortIndicatorColumn_;
    const bool shownDescending = sortIndicatorDescending_;
    // The header flips its own indicator on a click; the table's order decides what it shows.
    showSortIndicator(shownColumn, shownDescending);
    if (column < 0 || column >= grid_.ColCount())
        return;
    // The title row belongs to the grid: the clicked column is the one the sort items name now.
    GridMouseDownPoint = QPoint(StringGridOSView->columnViewportPosition(column) + 1, -1);
    const bool descending = column == shownColumn && !shownDescending;
    ActionSortExecute(descending ? ActionSortDn : ActionSortUp, column);
}

void TForm1::NameSortColumn() {
    const int column =
        SortColumnFromPress(StringGridOSView->columnAt(GridMouseDownPoint.x()), grid_.ColCount());
    const QString title = column < grid_.ColCount() ? grid_.Cells(column, 0) : Msg(MsgDateTimeNumber);
    const QString named = Msg(MsgSortByColumn) + title + QStringLiteral("»");
    const std::pair<QAction*, const char*> sorts[] = {{ActionSortUp, "SortUp"},
                                                      {ActionSortDn, "SortDn"},
                                                      {ActionSortBlockUp, "SortBlUp"},
                                                      {ActionSortBlockDn, "SortBlDn"}};
    for (const auto& [action, key] : sorts)
        action->setText(GetLangMessage(QString::fromLatin1(key)) + named);
}

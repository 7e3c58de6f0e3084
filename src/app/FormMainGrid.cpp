// The results grid in the main window: rows from the archive, the pop-up menu's enabling, the
// splitter's hint, the press point for sorting, and clearing a grid view's selection. The column
// layout and the saved widths are with the window's layout (FormMain.cpp).
#include "app/FormMain.h"

#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    StringGridOSAddArchiveLine(record, int(ProjectHeader.recordCount) - 1);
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
    ::FillStringGridOS(grid_, ArchiveFile, ReadCount, GridFormat::current(), pause, &damaged);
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

// Commands of the results table: copying rows to the clipboard, deleting rows, sorting, and undo
// and redo of the bulk operations. Each works on the grid model and the project's archive
// through the core; the window adds the page check, the boxes and the status texts.
#include "app/FormMain.h"

#include "app/StatusBarPanels.h"

#include "core/ControlText.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFile.h"
#include "project/ProjectMessages.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/GridSort.h"
#include "table/GridText.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTableView>

namespace boxes = project_boxes;

namespace {
// Added to the status text of a sort.
inline constexpr MsgPair MsgSortedAscending{", по возрастанию", ", ascending"};
inline constexpr MsgPair MsgSortedDescending{", по убыванию", ", descending"};
} // namespace

// --- copying -------------------------------------------------------------------------------------

void TForm1::CopyGridRows(int firstRow, int lastRow, int columnCount) {
    if (!GridHasResults(grid_)) {
        boxes::plain(prompter_, GetLangMessage(QStringLiteral("NoData")));
        return;
    }
    QGuiApplication::clipboard()->setText(GridRowsText(grid_, firstRow, lastRow, columnCount));
}

void TForm1::ActionCopyAllExecute() {
    if (resultsPageActive())
        CopyGridRows(1, grid_.RowCount() - 1, grid_.ColCount());
}

void TForm1::ActionCopySelectExecute() {
    if (!resultsPageActive())
        return;
    const GridRect selection = grid_.Selection();
    if (selection.Top < 1 && GridHasResults(grid_))
        return; // no row selected: nothing to copy
    CopyGridRows(selection.Top, selection.Bottom, grid_.ColCount());
}

// --- deleting ------------------------------------------------------------------------------------

void TForm1::ActionDeleteSelectExecute() {
    if (!resultsPageActive() || openProject_.ProjectFilePath.isEmpty() || !GridHasResults(grid_))
        return;
    const Command command(*this);
    if (!command)
        return;
    const GridRect selection = grid_.Selection();
    if (selection.Top < 1 || selection.Bottom < selection.Top)
        return;
    FlushPendingComments();
    pushUndoStep(UndoOperation::Delete);
    // The records the rows show: damaged records between them have no row and stay.
    QList<int> places;
    for (int row = selection.Top; row <= selection.Bottom; ++row)
        places.append(grid_.ArchiveIndex(row));
    const int result = openProject_.DeleteArchiveRecords(openProject_.ArchiveFile, places, prompter_);
    if (result == ArchiveReadFailed || result == ArchiveWriteFailed) {
        boxes::error(prompter_, GetLangMessage(QLatin1String(result == ArchiveReadFailed ? "ErrReadFile"
                                                                                         : "ErrWriteFile")));
        SetStatusBarGeneral(Msg(MsgRowsNotDeleted));
        return;
    }
    ClearGrid();
    if (resultsPageActive())
        FillStringGridOS();
    const int top = qMin(selection.Top, grid_.RowCount() - 1);
    grid_.SetSelection(GridRect{selection.Left, top, selection.Right, top});
    if (resultsPageActive())
        showCommentOfCurrentRow();
    NewApplicationTitle();
    if (result == ArchiveRewriteDone)
        SetStatusBarGeneral(GetLangMessage(QStringLiteral("ResDeleted")));
    else
        SetStatusBarGeneral(openProject_.ArchiveRewriteFailureText(result, Msg(MsgRowsNotDeleted),
                                                                   Msg(MsgRowsDeleteCancelled)));
}

// --- undo and redo -------------------------------------------------------------------------------

void TForm1::pushUndoStep(UndoOperation operation) {
    ShowUndoFailure(prompter_, undo_.PushUndoStep(operation));
    refreshUndoHints();
}

void TForm1::refreshUndoHints() {
    const QString undoHint = undo_.UndoHintText();
    const QString redoHint = undo_.RedoHintText();
    ActionUndo->setStatusTip(undoHint);
    ActionUndo->setToolTip(PlainTextAsRichText(undoHint));
    ActionRedo->setStatusTip(redoHint);
    ActionRedo->setToolTip(PlainTextAsRichText(redoHint));
}

void TForm1::ActionUndoExecute() {
    const Command command(*this);
    if (!command)
        return;
    const ProjectResult undone = undo_.UndoStep();
    ShowUndoFailure(prompter_, undone);
    if (undone)
        showCommentOfCurrentRow();
    NewApplicationTitle();
    refreshUndoHints();
}

void TForm1::ActionRedoExecute() {
    const Command command(*this);
    if (!command)
        return;
    const ProjectResult redone = undo_.RedoStep();
    ShowUndoFailure(prompter_, redone);
    if (redone)
        showCommentOfCurrentRow();
    NewApplicationTitle();
    refreshUndoHints();
}

// While a command runs the actions stay disabled; they take this state when it ends.
void TForm1::SetUndoEnabled(bool enabled) {
    undoWanted_ = enabled;
    ActionUndo->setEnabled(enabled && !commandRunning_);
}

void TForm1::SetRedoEnabled(bool enabled) {
    redoWanted_ = enabled;
    ActionRedo->setEnabled(enabled && !commandRunning_);
}

// --- sorting -------------------------------------------------------------------------------------

// The column is the one under the last press on the grid (outside all columns: date, time and
// number). The rows are sorted in the grid, then the archive is rewritten in the same order;
// should that fail, the grid is filled again from the archive so that the two never disagree.
void TForm1::ActionSortExecute(QAction* sender, int column) {
    if (openProject_.ProjectFilePath.isEmpty())
        return;
    const Command command(*this);
    if (!command)
        return;
    FlushPendingComments();
    pushUndoStep(UndoOperation::Sort);
    // At least two results to sort (damaged records are no results).
    if (!resultsPageActive() || openProject_.ProjectHeader.recordCount < 2 || grid_.RowCount() < 3)
        return;

    const bool block = sender == ActionSortBlockUp || sender == ActionSortBlockDn;
    SortRequest request;
    request.order = sender == ActionSortUp || sender == ActionSortBlockUp ? SortAscending : SortDescending;
    // The rows are sorted; the archive may hold more records (damaged ones, which have no row).
    request.recordCount = grid_.RowCount() - 1;
    request.range = block ? BlockSortRange(grid_.Selection()) : TableSortRange(request.recordCount);
    request.column =
        column >= 0 ? column : SortColumnFromPress(StringGridOSView->columnAt(GridMouseDownPoint.x()));
    const QList<int> places = GridArchivePlaces(grid_);
    const GridRect selected = grid_.Selection();

    SetStatusBarGeneral(SortRunningText(block));
    SortProgress progress;
    progress.progress = [this, block](int percent) {
        StatusBar1->setPanelText(0, SortProgressText(block, percent));
    };
    progress.step = [] { QCoreApplication::processEvents(); };
    sorting_ = true;
    const QList<int> permutation = SortGridRows(grid_, request, SortRules::current(), progress);
    sorting_ = false;

    // The sorted rows take the archive places their records had; damaged records keep theirs.
    const int recordCount = int(openProject_.ProjectHeader.recordCount);
    const QList<int> order = ArchiveSortOrder(grid_, places, recordCount);
    const int result = order.isEmpty() ? int(ArchiveReadFailed)
                                       : openProject_.ReorderArchive(openProject_.ArchiveFile, order,
                                                                     recordCount, prompter_);
    const bool descending = request.order == SortDescending;
    if (result != ArchiveRewriteDone) {
        reportArchiveRewriteFailure(result, Msg(MsgSortNotStored));
    } else {
        SetGridArchivePlaces(grid_, places);
        if (!block) {
            // The selected result stays selected wherever the sort put it.
            if (selected.Top >= 1 && selected.Top == selected.Bottom) {
                const int row = int(permutation.indexOf(selected.Top - 1)) + 1;
                if (row >= 1)
                    grid_.SetSelection(GridRect{selected.Left, row, selected.Right, row});
            }
            page_->showSortIndicator(request.column < grid_.ColCount() ? request.column : -1, descending);
        } else {
            page_->showSortIndicator(-1, false); // a sorted block leaves the table in no column's order
        }
    }
    // Whatever page is on show: the memo must edit the result its row now shows (the user may
    // have turned to another page while the sort ran).
    showCommentOfCurrentRow();
    if (result == ArchiveRewriteDone)
        SetStatusBarGeneral(SortedStatusText(grid_, request.column, block) +
                            Msg(descending ? MsgSortedDescending : MsgSortedAscending));
}

void TForm1::reportArchiveRewriteFailure(int result, const QString& notDone) {
    if (result == ArchiveReadFailed || result == ArchiveWriteFailed)
        boxes::error(prompter_, GetLangMessage(QLatin1String(result == ArchiveReadFailed ? "ErrReadFile"
                                                                                         : "ErrWriteFile")));
    // The grid shows the archive as it now is, so that rows and records agree again.
    ClearGrid();
    FillStringGridOS();
    const int top = qMin(grid_.Selection().Top, grid_.RowCount() - 1);
    grid_.SetSelection(GridRect{0, top, grid_.ColCount() - 1, top});
    SetStatusBarGeneral(openProject_.ArchiveRewriteFailureText(result, notDone, notDone));
}

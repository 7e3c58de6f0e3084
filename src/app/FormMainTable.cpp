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

bool TForm1::resultsPageActive() const {
    return PageControl1->currentWidget() == TabSheetOS;
}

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
    if (!resultsPageActive() || ProjectFilePath.isEmpty() || !GridHasResults(grid_) || busyWithTable())
        return;
    const GridRect selection = grid_.Selection();
    if (selection.Top < 1 || selection.Bottom < selection.Top)
        return;
    FlushPendingComments();
    pushUndoStep(UndoOperation::Delete);
    const int result = DeleteArchiveRows(ArchiveFile, selection.Top, selection.Bottom, prompter_);
    if (result == ArchiveReadFailed) {
        boxes::error(prompter_, GetLangMessage(QStringLiteral("ErrReadFile")));
        return;
    }
    if (result == ArchiveWriteFailed) {
        boxes::error(prompter_, GetLangMessage(QStringLiteral("ErrWriteFile")));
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
    SetStatusBarGeneral(GetLangMessage(QStringLiteral("ResDeleted")));
}

// --- undo and redo -------------------------------------------------------------------------------

void TForm1::pushUndoStep(UndoOperation operation) {
    undo_.PushUndoStep(operation);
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
    if (busyWithTable())
        return;
    if (undo_.UndoStep())
        showCommentOfCurrentRow();
    NewApplicationTitle();
    refreshUndoHints();
}

void TForm1::ActionRedoExecute() {
    if (busyWithTable())
        return;
    if (undo_.RedoStep())
        showCommentOfCurrentRow();
    NewApplicationTitle();
    refreshUndoHints();
}

void TForm1::ClearUndoRedo() {
    undo_.ClearUndoRedo();
    refreshUndoHints();
}

void TForm1::MarkHistoryModified() {
    undo_.MarkHistoryModified();
}

SnapshotSelection TForm1::CurrentSelection() const {
    const GridRect r = grid_.Selection();
    return SnapshotSelection{r.Left, r.Top, r.Right, r.Bottom};
}

bool TForm1::ResultsPageShown() const {
    return resultsPageActive();
}

void TForm1::ApplySelection(const SnapshotSelection& selection, bool resultsPage) {
    grid_.SetSelection(GridRect{selection.Left, selection.Top, selection.Right, selection.Bottom});
    PageControl1->setCurrentWidget(resultsPage ? TabSheetOS : TabSheetComment);
}

void TForm1::SetUndoEnabled(bool enabled) {
    ActionUndo->setEnabled(enabled);
}

void TForm1::SetRedoEnabled(bool enabled) {
    ActionRedo->setEnabled(enabled);
}

// --- sorting -------------------------------------------------------------------------------------

// The column is the one under the last press on the grid (outside all columns: date, time and
// number). The rows are sorted in the grid, then the archive is rewritten in the same order;
// should that fail, the grid is filled again from the archive so that the two never disagree.
void TForm1::ActionSortExecute(QAction* sender) {
    if (busyWithTable() || ProjectFilePath.isEmpty())
        return;
    FlushPendingComments();
    pushUndoStep(UndoOperation::Sort);
    if (!resultsPageActive() || ProjectHeader.recordCount < 2)
        return;

    const bool block = sender == ActionSortBlockUp || sender == ActionSortBlockDn;
    SortRequest request;
    request.order = sender == ActionSortUp || sender == ActionSortBlockUp ? SortAscending : SortDescending;
    request.recordCount = int(ProjectHeader.recordCount);
    request.range = block ? BlockSortRange(grid_.Selection()) : TableSortRange(request.recordCount);
    request.column = SortColumnFromPress(StringGridOSView->columnAt(GridMouseDownPoint.x()));

    SetStatusBarGeneral(SortRunningText(block));
    SortProgress progress;
    progress.progress = [this, block](int percent) {
        StatusBar1->setPanelText(0, SortProgressText(block, percent));
    };
    progress.step = [] { QCoreApplication::processEvents(); };
    sorting_ = true;
    const QList<int> permutation = SortGridRows(grid_, request, SortRules::current(), progress);
    sorting_ = false;

    if (ReorderArchive(ArchiveFile, permutation, request.recordCount, prompter_) != ArchiveRewriteDone) {
        ClearGrid();
        FillStringGridOS();
    }
    if (resultsPageActive())
        showCommentOfCurrentRow();
    SetStatusBarGeneral(SortedStatusText(grid_, request.column, block));
}

// Commands of the results table: copying rows to the clipboard, deleting rows, sorting, and undo
// and redo of the bulk operations. Each works on the grid model and the project's archive
// through the core; the window adds the page check, the boxes and the status texts.
#include "app/FormMain.h"

#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "table/GridText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>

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
    if (selection.Top < 1) { // nothing selected: nothing to copy
        if (!GridHasResults(grid_))
            CopyGridRows(1, 1, grid_.ColCount()); // the "no data" box
        return;
    }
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
    pushUndoStep(UndoOperation::DeleteRows);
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

void TForm1::pushUndoStep(UndoOperation) {} // wired when the history lands
void TForm1::ActionUndoExecute() {}
void TForm1::ActionRedoExecute() {}

// --- sorting -------------------------------------------------------------------------------------

void TForm1::ActionSortExecute(QAction*) {}

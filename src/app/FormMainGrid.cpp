// The window's side of the results page: the grid's commands (copy, delete, the pop-up menu, a
// click on a column header) connected to the page, the page shown when undo restores a
// selection, the pop-up menu's enabling, and clearing a grid view's selection.
#include "app/FormMain.h"

#include "core/Messages.h"
#include "lang/LangFiles.h"
#include "table/GridSort.h"

#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

QPoint GridMouseDownPoint;

void AStringGridSelectCancelExecute(QAbstractItemView* grid) {
    if (!grid || !grid->selectionModel())
        return;
    grid->selectionModel()->clear();
}

void TForm1::wireResultsPage() {
    connect(page_.get(), &ResultsPage::copyRequested, this, &TForm1::ActionCopySelectExecute);
    connect(page_.get(), &ResultsPage::deleteRequested, this, &TForm1::ActionDeleteSelectExecute);
    connect(page_.get(), &ResultsPage::contextMenuRequested, this,
            [this](const QPoint& globalPos) { PopupMenu1->popup(globalPos); });
    connect(page_.get(), &ResultsPage::sortRequested, this, [this](int column, bool descending) {
        ActionSortExecute(descending ? ActionSortDn : ActionSortUp, column);
    });
}

bool TForm1::resultsPageActive() const {
    return PageControl1->currentWidget() == TabSheetOS;
}

void TForm1::ShowResultsPage(bool resultsPage) {
    PageControl1->setCurrentWidget(resultsPage ? TabSheetOS : TabSheetComment);
}

bool TForm1::AutoColumnWidths() const {
    return itmConfAutoWidth->isChecked();
}

// Block sorting needs more than one selected row; only on the results page.
void TForm1::PopupMenu1Popup() {
    NameSortColumn();
    if (PageControl1->currentWidget() != TabSheetOS)
        return;
    blockSortWanted_ = BlockSortEnabled(gridOS().Selection());
    updateCommandActions();
}

// --- naming the sort column ------------------------------------------------------------------

namespace {
inline constexpr MsgPair MsgSortByColumn{" по столбцу «", " by «"};
inline constexpr MsgPair MsgDateTimeNumber{"Дата-Время-Номер", "Date-Time-Number"};
} // namespace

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

// The results page: the grid view over the project's archive, the column layout and the saved
// widths, the selection kept in step between the view and the grid, the header's sort indicator,
// the splitter with the result comment memo, and the comment editor's wiring to both memos.
#include "app/ResultsPage.h"

#include "app/CommentMemos.h"
#include "core/Messages.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectMessages.h"
#include "settings/SettingsIni.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"
#include "table/GridSort.h"
#include "table/ResultGridModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The client coordinates of the last press on the grid (FormMainGrid.cpp).
extern QPoint GridMouseDownPoint;

ResultsPage::ResultsPage(Project& project, Prompter& prompter, StatusSink& status, ResultsPageFrame& frame,
                         QWidget* parent)
    : QWidget(parent), project_(project), prompter_(prompter), status_(status), frame_(frame),
      undo_(project.MakeUndoHistory(*this, status)) {
    setObjectName(QStringLiteral("TabSheetOS"));
    buildGrid();
    projectMemo_ = new QPlainTextEdit(this);
    projectMemo_->setObjectName(QStringLiteral("MemoComment"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerWriteComment"));
    timer_->setInterval(5000);
    connect(timer_, &QTimer::timeout, this, &ResultsPage::TimerWriteCommentTimer);
    buildComments();
}

ResultsPage::~ResultsPage() {
    // The view and its model go before the grid they show.
    view_->setModel(nullptr);
    delete gridModel_;
    gridModel_ = nullptr;
}

void ResultsPage::buildGrid() {
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setHandleWidth(8);
    splitter_->setOpaqueResize(true);
    splitter_->setChildrenCollapsible(false);

    gridModel_ = new ResultGridModel(&grid_, this);
    view_ = new QTableView(splitter_);
    view_->setObjectName(QStringLiteral("StringGridOS"));
    view_->setModel(gridModel_);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(18);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setDefaultSectionSize(45);
    view_->horizontalHeader()->setMinimumSectionSize(4);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->setShowGrid(true);
    view_->setWordWrap(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(view_->viewport()->mapToGlobal(pos)); });
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this); // Ctrl+C and Delete
    view_->horizontalHeader()->installEventFilter(this);
    wireSortHeader();
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsPage::gridSelectionFromView);
    connect(gridModel_, &ResultGridModel::selectionRectChanged, this, &ResultsPage::gridSelectionToView);

    resultMemo_ = new QPlainTextEdit(splitter_);
    resultMemo_->setObjectName(QStringLiteral("MemoCommentOS"));
    splitter_->addWidget(view_);
    splitter_->addWidget(resultMemo_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->installEventFilter(this);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        memoHeight_ = splitter_->sizes().value(1, memoHeight_);
        Splitter1Moved();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
}

bool ResultsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splitter_ && event->type() == QEvent::Resize)
        layoutSplitter();
    else if (watched == view_ && event->type() == QEvent::KeyPress) {
        // In the grid, Ctrl+C copies the selected rows as the Edit menu does (not one cell) and
        // Delete deletes them.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            emit copyRequested();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            emit deleteRequested();
            return true;
        }
    } else if (watched == view_->viewport() && event->type() == QEvent::Resize)
        LayoutGridColumns();
    else if (watched == view_->viewport() || watched == view_->horizontalHeader()) {
        if (event->type() == QEvent::MouseButtonPress)
            StringGridMouseDown(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        else if (event->type() == QEvent::MouseButtonRelease)
            StringGridMouseUp();
    }
    return QWidget::eventFilter(watched, event);
}

// --- the splitter --------------------------------------------------------------------------------

void ResultsPage::setMemoCommentOSHeight(int height) {
    memoHeight_ = qMax(0, height);
    layoutSplitter();
}

// The memo under the grid keeps its height; the grid takes the rest.
void ResultsPage::layoutSplitter() {
    const int total = splitter_->height() - splitter_->handleWidth();
    if (total <= 0)
        return;
    const int memo = qMin(memoHeight_, total - 1);
    splitter_->setSizes({total - memo, memo});
}

// The splitter's hint: the grid's share of the page height in per cent.
void ResultsPage::Splitter1Moved() {
    splitter_->setToolTip(
        SplitterHintText(view_->height(), resultMemo_->height(), QLocale::system().decimalPoint()));
}

// --- rows from the archive -----------------------------------------------------------------------

// A record just appended to the archive: it is the archive's last one.
void ResultsPage::StringGridOSAddLine(const ResultRecord& record) {
    StringGridOSAddArchiveLine(record, int(project_.ProjectHeader.recordCount) - 1);
}

void ResultsPage::StringGridOSAddArchiveLine(const ResultRecord& record, int archiveIndex) {
    ::StringGridOSAddLine(grid_, record, GridFormat::current(), archiveIndex);
}

// Every intact record of the open project's archive, counted as read; the grid is not cleared
// first. A missing archive leaves the grid as it is. A large archive fills the grid in blocks:
// the window paints the first rows at once and then at least every 50 ms, while the user's
// input waits (and a close is refused) until the grid is complete.
void ResultsPage::FillStringGridOS() {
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
    ::FillStringGridOS(grid_, project_.ArchiveFile, project_.ReadCount, GridFormat::current(), pause,
                       &damaged);
    hiddenDamaged_ = int(damaged);
    filling_ = false;
}

void ResultsPage::ClearGrid() {
    ::ClearGrid(grid_);
}

// --- column layout, saved widths, selection ------------------------------------------------------

// The grid's client width as the column layout counts it: there every column has a grid line of
// its own beside its width, here a column's width includes its line.
int ResultsPage::gridClientWidth() const {
    return view_->viewport()->width() + grid_.ColCount();
}

void ResultsPage::LayoutGridColumns() {
    const bool autoWidth = frame_.AutoColumnWidths();
    // A viewport that has not been laid out yet (window not shown, page hidden) has no width to
    // share out; its columns wait for the first real resize.
    if (!view_->viewport()->isVisible()) {
        laidOutClientWidth_ = 0;
        return;
    }
    laidOutClientWidth_ = gridClientWidth();
    const QList<int> widths = GridColumnWidths(laidOutClientWidth_, autoWidth, SettingsIni);
    for (int i = 0; i < widths.size(); ++i)
        view_->setColumnWidth(i, qMax(0, widths.at(i)));
    // Automatic widths fill the grid by construction; the half pixel each column is rounded up by
    // must not bring up a scroll bar a few pixels long.
    view_->setHorizontalScrollBarPolicy(autoWidth ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

// The press point in the grid's client coordinates (the rows' area; a press on the title row
// lies above it).
void ResultsPage::StringGridMouseDown(const QPoint& globalPos) {
    GridMouseDownPoint = view_->viewport()->mapFromGlobal(globalPos);
}

void ResultsPage::StringGridMouseUp() {
    // Widths are saved only from columns laid out for the grid's present width.
    if (!SettingsIni || laidOutClientWidth_ == 0 || laidOutClientWidth_ != gridClientWidth())
        return;
    QList<int> widths;
    for (int i = 0; i < grid_.ColCount(); ++i)
        widths << view_->columnWidth(i);
    const QList<int> shares = ColumnSharesOf(widths, UsableGridWidth(gridClientWidth(), grid_.ColCount()));
    if (!shares.isEmpty() && !SaveColumnShares(*SettingsIni, shares))
        frame_.SettingsWriteFailed(SettingsIni->lastError());
}

void ResultsPage::SetGridTitle(int column, const QString& text) {
    grid_.SetCell(column, 0, text);
}

void ResultsPage::gridSelectionFromView() {
    if (syncingSelection_)
        return;
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    GridRect rect{-1, -1, -1, -1};
    if (!rows.isEmpty()) {
        int top = rows.first().row();
        int bottom = top;
        for (const QModelIndex& index : rows) {
            top = qMin(top, index.row());
            bottom = qMax(bottom, index.row());
        }
        rect = GridRect{0, top + 1, grid_.ColCount() - 1, bottom + 1};
    }
    syncingSelection_ = true;
    grid_.SetSelection(rect);
    syncingSelection_ = false;
}

void ResultsPage::gridSelectionToView() {
    if (syncingSelection_)
        return;
    syncingSelection_ = true;
    const GridRect rect = grid_.Selection();
    QItemSelectionModel* model = view_->selectionModel();
    if (rect.Top < 1 || rect.Bottom < rect.Top) {
        model->clearSelection();
    } else {
        const QItemSelection selection(gridModel_->index(rect.Top - 1, 0),
                                       gridModel_->index(rect.Bottom - 1, grid_.ColCount() - 1));
        model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        model->setCurrentIndex(gridModel_->index(rect.Bottom - 1, qMax(0, rect.Left)),
                               QItemSelectionModel::NoUpdate);
    }
    syncingSelection_ = false;
}

// --- the header's sort indicator -----------------------------------------------------------------

void ResultsPage::wireSortHeader() {
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &ResultsPage::StringGridHeaderClicked);
    // Rows read, deleted or restored by undo: the table is no longer in the order shown.
    const auto forget = [this] { showSortIndicator(-1, false); };
    connect(gridModel_, &QAbstractItemModel::modelReset, this, forget);
    connect(gridModel_, &QAbstractItemModel::rowsInserted, this, forget);
    connect(gridModel_, &QAbstractItemModel::rowsRemoved, this, forget);
}

void ResultsPage::showSortIndicator(int column, bool descending) {
    sortIndicatorColumn_ = column;
    sortIndicatorDescending_ = descending;
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultsPage::StringGridHeaderClicked(int column) {
    const int shownColumn = sortIndicatorColumn_;
    const bool shownDescending = sortIndicatorDescending_;
    // The header flips its own indicator on a click; the table's order decides what it shows.
    showSortIndicator(shownColumn, shownDescending);
    if (column < 0 || column >= grid_.ColCount())
        return;
    // The title row belongs to the grid: the clicked column is the one the sort items name now.
    GridMouseDownPoint = QPoint(view_->columnViewportPosition(column) + 1, -1);
    emit sortRequested(column, column == shownColumn && !shownDescending);
}

// --- the comment memos ---------------------------------------------------------------------------
// The editing rules are the CommentEditor's; this part connects them to the widgets.

void ResultsPage::buildComments() {
    commentMemos_ = std::make_unique<CommentMemos>(projectMemo_, resultMemo_, timer_);
    comments_ = std::make_unique<CommentEditor>(project_, *commentMemos_, *commentMemos_);
    // Rows and archive records differ where the archive holds damaged records.
    comments_->setRowArchiveIndex([this](int row) { return grid_.ArchiveIndex(row); });
    comments_->setWriteFailureHandler([this](const QString& reason) {
        const QString text = Msg(MsgCommentWriteFailed) + QLatin1Char('\n') +
                             QDir::toNativeSeparators(project_.CommentStoreFile) + QStringLiteral(": ") +
                             reason;
        status_.SetStatusBarGeneral(text);
        project_boxes::error(prompter_, text);
    });
    resultMemo_->setReadOnly(true); // until a result is selected
    connect(projectMemo_, &QPlainTextEdit::textChanged, this, [this] { MemoCommentChange(projectMemo_); });
    connect(resultMemo_, &QPlainTextEdit::textChanged, this, [this] { MemoCommentChange(resultMemo_); });
    // A row the user picks (mouse or keyboard); rows the program selects report themselves.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncingSelection_ && current.isValid())
                    StringGridOSSelectCell(current.column(), current.row() + 1);
            });
}

void ResultsPage::MemoCommentChange(QObject* sender) {
    if (sender == projectMemo_)
        comments_->MemoCommentChange(CommentEditor::Memo::Project);
    else if (sender == resultMemo_)
        comments_->MemoCommentChange(CommentEditor::Memo::Result);
}

void ResultsPage::TimerWriteCommentTimer() {
    comments_->TimerWriteCommentTimer();
}

void ResultsPage::FlushPendingComments() {
    comments_->FlushPendingComments();
}

QString ResultsPage::CommentWriteError() const {
    return comments_ ? comments_->CommentWriteError() : QString();
}

void ResultsPage::StringGridOSSelectCell(int, int row) {
    comments_->StringGridOSSelectCell(row);
}

void ResultsPage::FillMemoComment() {
    comments_->FillMemoComment();
}

void ResultsPage::ResetCurrentResultRow() {
    comments_->ResetCurrentResultRow();
}

// As if the user had picked the first result.
void ResultsPage::SelectFirstResult() {
    grid_.SetSelection(GridRect{0, 1, grid_.ColCount() - 1, 1});
    StringGridOSSelectCell(1, 1);
}

void ResultsPage::showCommentOfCurrentRow() {
    const int row = grid_.Row();
    if (row == comments_->CurrentResultRow())
        comments_->ReloadResultComment(row);
    else
        comments_->StringGridOSSelectCell(row);
}

// Emptying the memos is not typing: their change handlers do not run.
void ResultsPage::ClearMemos() {
    const QSignalBlocker blockComment(projectMemo_);
    const QSignalBlocker blockResultComment(resultMemo_);
    projectMemo_->clear();
    resultMemo_->clear();
}

// --- undo and redo -------------------------------------------------------------------------------

void ResultsPage::ClearUndoRedo() {
    undo_.ClearUndoRedo();
    frame_.UndoHistoryChanged();
}

void ResultsPage::MarkHistoryModified() {
    undo_.MarkHistoryModified();
}

SnapshotSelection ResultsPage::CurrentSelection() const {
    const GridRect r = grid_.Selection();
    return SnapshotSelection{r.Left, r.Top, r.Right, r.Bottom};
}

void ResultsPage::ApplySelection(const SnapshotSelection& selection, bool resultsPage) {
    grid_.SetSelection(GridRect{selection.Left, selection.Top, selection.Right, selection.Bottom});
    frame_.ShowResultsPage(resultsPage);
}

#pragma once
// The results page of the main window: the results grid (StringGridOS) with its model, the comment
// memo of the selected result under it (MemoCommentOS) in Splitter1, and the project comment memo
// (MemoComment, shown on the description page) with the comment write timer. The page is what
// project storage and the undo history see of the window (ProjectView, UndoView); what belongs to
// the window around it (caption, recent list, the undo actions, which page is on show) it asks of
// its ResultsPageFrame.
//
// The user's commands on the grid (copy, delete, the context menu, a click on a column header)
// are the window's: the page only reports them through its signals.
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "project/CommentEditor.h"
#include "project/Project.h"
#include "project/ProjectView.h"
#include "project/UndoHistory.h"
#include "table/ResultGrid.h"

#include <QPoint>
#include <QWidget>
#include <memory>

class CommentMemos;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QTimer;
class ResultGridModel;

// What the results page needs of the window it sits in.
class ResultsPageFrame {
public:
    virtual ~ResultsPageFrame() = default;
    virtual void SetWindowCaption(const QString& caption) = 0;
    virtual void FormResize() = 0;
    virtual void NewLastOpened(const QString& path) = 0;
    virtual void DelLastOpened(const QString& path) = 0;
    // ActionUndo and ActionRedo, and their hints after the history changed.
    virtual void SetUndoEnabled(bool enabled) = 0;
    virtual void SetRedoEnabled(bool enabled) = 0;
    virtual void UndoHistoryChanged() = 0;
    // The results page (true) or the description page on show.
    virtual bool ResultsPageShown() const = 0;
    virtual void ShowResultsPage(bool resultsPage) = 0;
    // Parameters > Automatic column width.
    virtual bool AutoColumnWidths() const = 0;
    // A settings write the file system refused.
    virtual void SettingsWriteFailed(const QString& error) = 0;
};

class ResultsPage : public QWidget, public ProjectView, public UndoView {
    Q_OBJECT
public:
    ResultsPage(Project& project, Prompter& prompter, StatusSink& status, ResultsPageFrame& frame,
                QWidget* parent = nullptr);
    ~ResultsPage() override;

    ResultGrid& grid() { return grid_; }
    const ResultGrid& grid() const { return grid_; }
    ResultGridModel* gridModel() const { return gridModel_; }
    QTableView* gridView() const { return view_; }
    QSplitter* splitter() const { return splitter_; }
    // MemoComment: the window places it on the description page.
    QPlainTextEdit* projectMemo() const { return projectMemo_; }
    QPlainTextEdit* resultMemo() const { return resultMemo_; }
    QTimer* commentTimer() const { return timer_; }
    CommentEditor& comments() { return *comments_; }
    UndoHistory& undoHistory() { return undo_; }

    // True while the grid is being filled from a large archive.
    bool filling() const { return filling_; }

    // Height of the result-comment memo under the grid; the memo keeps it when the page is resized.
    int memoCommentOSHeight() const { return memoHeight_; }
    void setMemoCommentOSHeight(int height);
    void layoutSplitter();
    void Splitter1Moved();

    void LayoutGridColumns();
    void SetGridTitle(int column, const QString& text);
    // The header's sort indicator (-1: the table is in no column's order).
    void showSortIndicator(int column, bool descending);
    // A click on a column header: the indicator keeps showing the table's order and
    // sortRequested asks for the sort by that column (a second click reverses the order).
    void StringGridHeaderClicked(int column);

    // The change handler of both comment memos.
    void MemoCommentChange(QObject* sender);
    void TimerWriteCommentTimer();
    // The result comment memo follows the row now current in the grid (a sort or deletion
    // may have put another result there).
    void showCommentOfCurrentRow();

    // --- ProjectView ---------------------------------------------------------------------------
    void SetWindowCaption(const QString& caption) override { frame_.SetWindowCaption(caption); }
    void FormResize() override { frame_.FormResize(); }
    void ClearMemos() override;
    void StringGridOSAddLine(const ResultRecord& record) override;
    void StringGridOSAddArchiveLine(const ResultRecord& record, int archiveIndex) override;
    void FillStringGridOS() override;
    int HiddenDamagedRecords() const override { return hiddenDamaged_; }
    void ClearGrid() override;
    void FillMemoComment() override;
    void FlushPendingComments() override;
    QString CommentWriteError() const override;
    void SelectFirstResult() override;
    void ResetCurrentResultRow() override;
    void NewLastOpened(const QString& path) override { frame_.NewLastOpened(path); }
    void DelLastOpened(const QString& path) override { frame_.DelLastOpened(path); }
    void ClearUndoRedo() override;
    void MarkHistoryModified() override;

    // --- UndoView ------------------------------------------------------------------------------
    SnapshotSelection CurrentSelection() const override;
    bool ResultsPageShown() const override { return frame_.ResultsPageShown(); }
    void ApplySelection(const SnapshotSelection& selection, bool resultsPage) override;
    void SetUndoEnabled(bool enabled) override { frame_.SetUndoEnabled(enabled); }
    void SetRedoEnabled(bool enabled) override { frame_.SetRedoEnabled(enabled); }
    // The cell-selection handler of the results grid (loads the result's comment).
    void StringGridOSSelectCell(int column, int row) override;

signals:
    // Ctrl+C and Delete in the grid.
    void copyRequested();
    void deleteRequested();
    void contextMenuRequested(const QPoint& globalPos);
    void sortRequested(int column, bool descending);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGrid();
    void buildComments();
    void wireSortHeader();
    void StringGridMouseDown(const QPoint& globalPos);
    void StringGridMouseUp();
    int gridClientWidth() const;
    void gridSelectionFromView();
    void gridSelectionToView();

    Project& project_;
    Prompter& prompter_;
    StatusSink& status_;
    ResultsPageFrame& frame_;
    ResultGrid grid_;
    ResultGridModel* gridModel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTableView* view_ = nullptr;
    QPlainTextEdit* projectMemo_ = nullptr;
    QPlainTextEdit* resultMemo_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<CommentMemos> commentMemos_;
    std::unique_ptr<CommentEditor> comments_;
    UndoHistory& undo_;
    int memoHeight_ = 50;
    bool syncingSelection_ = false;
    bool filling_ = false;
    int hiddenDamaged_ = 0; // damaged records the last filling of the grid left out
    // The grid's client width of the last column layout (0: never laid out).
    int laidOutClientWidth_ = 0;
    // The table order the header's sort indicator shows (-1: none).
    int sortIndicatorColumn_ = -1;
    bool sortIndicatorDescending_ = false;
};

// The results table's commands in the running window: comments in the two memos, copying,
// deleting, the short-cuts of the grid, and the grid's column widths at start-up.
#include "ProjectWindowFixture.h"
#include "app/ReportPreview.h"
#include "project/CommentStore.h"
#include "project/FileSizeLimit.h"
#include "report/ReportBuilder.h"
#include "table/ColumnLayout.h"
#include "table/ResultGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

namespace {

// Counts reads instead of talking to an instrument.
class CountingForm : public TForm1 {
public:
    using TForm1::TForm1;
    // Starts at zero for each form and goes up once for each call of the read command, so a test
    // can check that a key reached the command.
    int reads = 0;
    // Replaces the exchange with the instrument by a counter, so the Alt+R test can see each
    // dispatch without any device attached.
    void ActionGaugeReadExecute() override { ++reads; }
};

// Builds the window as a CountingForm and adds helpers that open a project, select grid rows and
// list the number column.
class TableWindowTest : public ProjectWindowTest {
protected:
    // The fixture creates its window through this hook, so every form in these tests counts reads
    // and uses the same scripted prompter.
    std::unique_ptr<TForm1> makeForm() override { return std::make_unique<CountingForm>(prompter); }
    // The static_cast holds only because makeForm always creates a CountingForm.
    CountingForm& counting() { return static_cast<CountingForm&>(*form); }

    // A saved project of `count` results, opened in the window.
    void openProject(int count, const QByteArray& comment = {},
                     const QString& name = QStringLiteral("t.talvoprj")) {
        // Writes the project before opening it, replacing any file of that name, with the given
        // comment bytes and the records from makeRecords(count).
        writeFileBytes(project(name), projectFileBytes(comment, makeRecords(count)));
        // Only the file answer is queued, so the helper assumes that no question about unsaved
        // changes comes before the file dialog.
        prompter.answerFile(project(name));
        form->ActionOpenExecute();
        // Grid row 0 is the header row, so count results give count + 1 rows. An ASSERT in a void
        // helper leaves only the helper, not the test.
        ASSERT_EQ(form->gridOS().RowCount(), count + 1);
        // The results page is made current so that selections and key clicks reach the grid's
        // view.
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
    }
    // Takes grid rows, where row 0 is the header, and subtracts one to get view model rows. For
    // example, selectRows(2, 3) makes model row 1 current and selects model rows 1 to 2.
    void selectRows(int top, int bottom) {
        QTableView* view = form->StringGridOSView;
        // Making the index current is what moves the grid's current row, and with it the result
        // memo. A single row needs nothing more.
        view->setCurrentIndex(view->model()->index(top - 1, 0));
        // For a block, ClearAndSelect with Rows replaces the whole selection with full rows across
        // columns 0 to 11.
        if (bottom != top)
            view->selectionModel()->select(
                QItemSelection(view->model()->index(top - 1, 0), view->model()->index(bottom - 1, 11)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Joins column 0 of every data row, giving the result numbers in display order, for example
    // "1,5,6". An empty table gives an empty string.
    QString numbers() const {
        QStringList out;
        // Starts at 1 to skip the header row.
        for (int r = 1; r < form->gridOS().RowCount(); ++r)
            out << form->gridOS().Cells(0, r);
        return out.join(QLatin1Char(','));
    }
};

// Checks that a comment typed into the project description memo and one typed into a result's memo
// both reach the saved file, and that both come back after another project has been opened in
// between.
TEST_F(TableWindowTest, CommentsTypedInBothMemosSurviveSaveAndReopen) {
    start();
    openProject(3);
    form->PageControl1->setCurrentWidget(form->TabSheetComment);
    form->MemoComment->insertPlainText(QStringLiteral("Объект")); // typed (key clicks are ASCII only)
    QTest::keyClick(form->MemoComment, Qt::Key_Return);
    QTest::keyClicks(form->MemoComment, QStringLiteral("Site 5"));
    // Typing starts the write timer, and the title carries the change mark before the timer has
    // fired.
    EXPECT_TRUE(form->TimerWriteComment->isActive());
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));

    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    selectRows(2, 2);
    EXPECT_FALSE(form->MemoCommentOS->isReadOnly());
    QTest::keyClicks(form->MemoCommentOS, QStringLiteral("crack"));
    selectRows(3, 3); // the pending comment goes to result 2
    // The memo is empty because result 3 has no comment yet.
    EXPECT_TRUE(form->MemoCommentOS->toPlainText().isEmpty());

    // The save has to carry both comments into the file. The close then empties the description
    // memo.
    form->ActionSaveExecute();
    form->ActionCloseExecute();
    EXPECT_TRUE(form->MemoComment->toPlainText().isEmpty());
    // Opening a different project first makes sure the comments come back from the saved file and
    // not from state kept in the window.
    openProject(1, {}, QStringLiteral("other.talvoprj")); // another project in between
    prompter.answerFile(project(QStringLiteral("t.talvoprj")));
    form->ActionOpenExecute();
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Объект\nSite 5"));
    // A freshly opened project has no change mark, even when its description is not empty.
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    selectRows(2, 2);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("crack"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// Checks that the copy commands put whole rows on the clipboard, with cells split by tabs and each
// line ended by CR LF.
TEST_F(TableWindowTest, CopyAndCtrlCGiveWholeRowsWithTabsAndCrLf) {
    start();
    openProject(3);
    selectRows(2, 3);
    // Ctrl+C on the view copies the two selected rows. Each row has twelve cells, which gives
    // eleven tabs per line.
    QTest::keyClick(form->StringGridOSView, Qt::Key_C, Qt::ControlModifier);
    const QString text = QApplication::clipboard()->text();
    // Each line ends with CR LF, so splitting two lines gives three pieces, and the last piece is
    // empty.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << text.toStdString(); // two lines, each ended by CR LF
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[0].count(QLatin1Char('\t')), 11);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t")));

    // Three results give three CR LF here, one for each ended line.
    form->ActionCopyAllExecute();
    EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), 3);
}

// Checks that deleting a block selects the result after it and shows that result's comment; also
// checks that copying an empty table reports it and leaves the clipboard alone.
TEST_F(TableWindowTest, DeletingRowsSelectsTheFollowingResultWithItsComment) {
    start();
    CommentFile comments;
    // The comment is keyed by the result record, so it follows result 5 to whatever row that
    // result ends up on.
    comments.setResultComment(ResultKey(makeRecord(5)), QStringLiteral("fifth"));
    openProject(6, comments.toBytes());

    selectRows(2, 4);
    // Rows 2 to 4 hold results 2, 3 and 4. Deleting them leaves 1, 5 and 6, and row 2, which now
    // holds result 5, becomes selected.
    QTest::keyClick(form->StringGridOSView, Qt::Key_Delete);
    EXPECT_EQ(numbers(), QStringLiteral("1,5,6"));
    EXPECT_EQ(form->gridOS().Selection().Top, 2);
    EXPECT_EQ(form->gridOS().Selection().Bottom, 2);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("fifth"));
    // The header's record count follows the deletion at once, before any save.
    EXPECT_EQ(opened().ProjectHeader.recordCount, 3u);
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(status(), QStringLiteral("The selected results deleted"));

    // Row 3 holds result 6, the last row. Once it is gone, the selection falls back to the new
    // last row, row 2.
    selectRows(3, 3); // the last row: the new last row is selected
    form->ActionDeleteSelectExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,5"));
    EXPECT_EQ(form->gridOS().Selection().Top, 2);

    // Each delete acts on the selection left by the one before it, so two more deletes empty the
    // table.
    form->ActionDeleteSelectExecute();
    form->ActionDeleteSelectExecute();
    EXPECT_TRUE(form->gridOS().IsEmpty());
    // A known clipboard text proves that copying an empty table leaves the clipboard untouched.
    // The queued Ok answers the message box.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    prompter.answer(PromptButton::Ok);
    form->ActionCopyAllExecute();
    EXPECT_EQ(prompter.messageTexts().value(0), QStringLiteral("No data to copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Checks that undo and redo of a deletion restore rows, selection and memo, and that the change
// mark follows the saved state.
TEST_F(TableWindowTest, UndoAndRedoOfADeletionFollowTheSavedState) {
    start();
    CommentFile comments;
    comments.setResultComment(ResultKey(makeRecord(3)), QStringLiteral("third"));
    openProject(4, comments.toBytes());
    // A freshly opened project has nothing to undo.
    EXPECT_FALSE(form->ActionUndo->isEnabled());

    selectRows(2, 3);
    form->ActionDeleteSelectExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,4"));
    EXPECT_TRUE(form->ActionUndo->isEnabled());
    EXPECT_EQ(form->ActionUndo->toolTip(), QStringLiteral("Undo deleting rows"));
    // Saving after the deletion makes the state with the deletion the saved one. Undo therefore
    // moves away from it, and redo moves back to it.
    form->ActionSaveExecute();
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));

    form->ActionUndoExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(status(), QStringLiteral("Delete rows canceled"));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *"))); // away from the saved state
    // There was only one step. After undoing it, Undo is disabled and Redo is enabled.
    EXPECT_FALSE(form->ActionUndo->isEnabled());
    EXPECT_TRUE(form->ActionRedo->isEnabled());
    EXPECT_EQ(form->ActionRedo->toolTip(), QStringLiteral("Redo delete rows"));
    EXPECT_EQ(form->gridOS().Selection().Top, 2); // the selection of the time of the deletion
    EXPECT_EQ(form->gridOS().Selection().Bottom, 3);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("third")); // of the current row

    form->ActionRedoExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,4"));
    EXPECT_EQ(status(), QStringLiteral("Delete lines restored"));
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *"))); // back at the saved state
    EXPECT_FALSE(form->ActionRedo->isEnabled());
    // With nothing left to redo, the tooltip goes back to the bare command name.
    EXPECT_EQ(form->ActionRedo->toolTip(), QStringLiteral("Redo"));
}

// Checks that the sort commands take their column from the last press point in the grid, and that
// a point outside every column sorts a block by date, time and number.
TEST_F(TableWindowTest, SortingByThePressedColumnOrOutsideAllColumns) {
    start();
    openProject(1);
    // The press point is set directly instead of by a click. Here the single result leaves nothing
    // to reorder.
    GridMouseDownPoint = QPoint(5, 5);
    form->ActionSortUp->trigger();
    EXPECT_TRUE(form->ActionUndo->isEnabled()); // one result: a step is recorded, nothing else
    EXPECT_EQ(numbers(), QStringLiteral("1"));

    openProject(6, {}, QStringLiteral("six.talvoprj"));
    QTableView* view = form->StringGridOSView;
    // The point lies 2 pixels inside column 0, so the sort uses the "№" column.
    GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);
    form->ActionSortDn->trigger();
    EXPECT_EQ(numbers(), QStringLiteral("6,5,4,3,2,1"));
    EXPECT_EQ(status(), QStringLiteral("The table is sorted by the column \"№\", descending"));

    // a block of rows 3 to 5, by date, time and number (a press right of the last column)
    selectRows(3, 5);
    // A point 50 pixels right of the viewport lies outside every column. The assert below makes
    // sure the setup really gives no column.
    GridMouseDownPoint = QPoint(view->viewport()->width() + 50, 5);
    ASSERT_EQ(view->columnAt(GridMouseDownPoint.x()), -1);
    form->ActionSortBlockUp->trigger();
    // Only rows 3 to 5 change: they held results 4, 3 and 2 after the descending sort and now hold
    // 2, 3 and 4. Rows 1, 2 and 6 stay where they were.
    EXPECT_EQ(numbers(), QStringLiteral("6,5,2,3,4,1"));
    EXPECT_EQ(status(), QStringLiteral("The block is sorted by the columns \"Date-Time-Number\", ascending"));
    EXPECT_EQ(form->ActionUndo->toolTip(), QStringLiteral("Cancel sorting"));
}

// The numbers of the archive's records in file order; a damaged record is marked with "!".
QString archiveNumbers(const Project& project) {
    // Reads the archive from disk, so the result reflects what was written and not the grid.
    const QByteArray bytes = readFileBytes(project.ArchiveFile);
    QStringList out;
    // The loop condition drops any incomplete record at the end of the file.
    for (qsizetype at = 0; at + kResultRecordSize <= bytes.size(); at += kResultRecordSize) {
        ResultRecord r;
        // The copy relies on ResultRecord having the same byte layout as a record in the archive
        // file.
        std::memcpy(&r, bytes.constData() + at, kResultRecordSize);
        out << QString::number(r.number) + (RecordCrcIsIntact(r) ? QString() : QStringLiteral("!"));
    }
    return out.join(QLatin1Char(','));
}

// Archive 1, 2 (damaged), 3, 4, 5 and a result read later: every command acts on the result its
// row shows, and the damaged record stays where it is.
TEST_F(TableWindowTest, ADamagedRecordInTheMiddleShiftsNoCommand) {
    start();
    ResultRecord damaged = makeRecord(2);
    // Changing the force after makeRecord breaks the checksum. The open counts this record as
    // damaged and leaves it out of the grid.
    damaged.force += 1.0f; // the checksum no longer matches
    const QList<ResultRecord> records{makeRecord(1), damaged, makeRecord(3), makeRecord(4), makeRecord(5)};
    std::map<int, QString> expected; // the comment of each result
    CommentFile comments;
    // Result 6 gets a comment now, before it is read, so that its row can be checked once it
    // arrives.
    for (const ResultRecord& r : records + QList<ResultRecord>{makeRecord(6)}) {
        expected[r.number] = QStringLiteral("c%1").arg(r.number);
        comments.setResultComment(ResultKey(r), expected[r.number]);
    }
    writeFileBytes(project(QStringLiteral("d.talvoprj")), projectFileBytes(comments.toBytes(), records));
    prompter.answerFile(project(QStringLiteral("d.talvoprj")));
    form->ActionOpenExecute();
    EXPECT_EQ(status(), QStringLiteral("Damaged records in the project's archive: 1. They are kept in the "
                                       "project but not shown"));
    QTableView* view = form->StringGridOSView;
    // Reads the comment store file on each call, so it checks what was written and not what the
    // memo shows.
    const auto storedComment = [this](int number) {
        return ReadCommentFile(opened().CommentStoreFile).resultComment(ResultKey(makeRecord(number)));
    };
    // Each row's memo shows that row's result; typing goes to it.
    const auto checkMemos = [&] {
        // Visits every row after each step, so any mismatch between a row and its archive record
        // shows up as a wrong comment.
        for (int row = 1; row < form->gridOS().RowCount(); ++row) {
            selectRows(row, row);
            const int number = form->gridOS().Cells(0, row).toInt();
            EXPECT_EQ(form->MemoCommentOS->toPlainText(), expected[number]) << "row " << row;
        }
        // Appends " typed" to the first row's comment and flushes it. The expected map keeps the
        // text, so every later step checks it too. For example, result 1 holds "c1 typed" after
        // the step "opened".
        const int number = form->gridOS().Cells(0, 1).toInt();
        selectRows(1, 1);
        expected[number] += QStringLiteral(" typed");
        form->MemoCommentOS->setPlainText(expected[number]);
        // Writes the pending text at once instead of waiting for the timer, so storedComment can
        // see it.
        form->FlushPendingComments();
        for (const auto& [n, text] : expected)
            EXPECT_EQ(storedComment(n), text) << "result " << n;
    };
    const auto sortByNumber = [&](QAction* action) {
        GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);
        action->trigger();
    };
    const auto deleteRows = [&](int top, int bottom) {
        selectRows(top, bottom);
        form->ActionDeleteSelectExecute();
    };
    // Each step has a name, an action, the numbers the grid should show and the archive's numbers
    // in file order, with "!" marking the damaged record.
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* grid;
        const char* archive;
    } steps[] = {
        {"opened", [] {}, "1,3,4,5", "1,2!,3,4,5"},
        {"result 6 read", [this] { readResults({6}); }, "1,3,4,5,6", "1,2!,3,4,5,6"},
        {"sorted by number, descending", [&] { sortByNumber(form->ActionSortDn); }, "6,5,4,3,1",
         "6,2!,5,4,3,1"},
        {"sorted by number, ascending", [&] { sortByNumber(form->ActionSortUp); }, "1,3,4,5,6",
         "1,2!,3,4,5,6"},
        {"the row of result 5 deleted", [&] { deleteRows(4, 4); }, "1,3,4,6", "1,2!,3,4,6"},
        {"the rows of results 1 and 3 deleted", [&] { deleteRows(1, 2); }, "4,6", "2!,4,6"},
    };
    // The steps run in order, each on the state the one before left. The damaged record keeps its
    // second slot: the descending sort puts 6 before it and 5, 4, 3, 1 after it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(numbers(), QLatin1String(step.grid));
        EXPECT_EQ(archiveNumbers(opened()), QLatin1String(step.archive));
        // The header counts the damaged record too: the number of commas plus one.
        EXPECT_EQ(opened().ProjectHeader.recordCount, uint32_t(archiveNumbers(opened()).count(QLatin1Char(',')) + 1));
        checkMemos();
        // The report check runs once, right after the descending sort.
        if (QLatin1String(step.what) == QLatin1String("sorted by number, descending")) {
            // The report: each row with its own comment, one typed a moment ago included.
            const auto oldShow = ShowReportPreview;
            QList<PreparedReport> shown;
            ShowReportPreview = [&](ReportPreview& preview) { shown.append(preview.report()); };
            form->itmConfReportAddComments->setChecked(true);
            // After the descending sort, row 3 holds result 4. Its new text is left pending, with
            // the timer still running, to show that the report takes text not yet written.
            selectRows(3, 3);
            expected[4] = QStringLiteral("just typed");
            form->MemoCommentOS->setPlainText(expected[4]);
            ASSERT_TRUE(form->TimerWriteComment->isActive());
            form->ActionReport->trigger();
            ShowReportPreview = oldShow;
            ASSERT_EQ(shown.size(), 1);
            QStringList commentCells;
            for (const ReportTextRun& run : shown[0].pages[0].texts)
                if (run.band == ReportBandKind::MasterData && run.column == 12)
                    commentCells.append(run.text);
            // Comments appear in row order 6, 5, 4, 3, 1. Result 1 was the first row in two
            // earlier steps, so it carries " typed" twice. Result 6 got its " typed" from this
            // step's memo check.
            EXPECT_EQ(commentCells, QStringList({"c6 typed", "c5", "just typed", "c3", "c1 typed typed"}));
        }
    }
    // Saved and opened again, the damaged record is still there.
    form->ActionSaveExecute();
    prompter.answerFile(project(QStringLiteral("d.talvoprj")));
    form->ActionOpenExecute();
    // After the save and reopen, the damaged record is still first in the file, as the last step
    // left it.
    EXPECT_EQ(archiveNumbers(opened()), QStringLiteral("2!,4,6"));
    EXPECT_EQ(numbers(), QStringLiteral("4,6"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// A full disk: neither the undo snapshot nor the sorted archive can be written. Each is told; the
// table shows the archive as it is, and there is no step to undo.
TEST_F(TableWindowTest, ASortWhoseArchiveCannotBeRewrittenSaysSo) {
    start();
    openProject(40);
    const QByteArray archive = readFileBytes(opened().ArchiveFile);
    QTableView* view = form->StringGridOSView;
    GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);
    // Two Ok answers are queued for the two message boxes the failed writes raise.
    prompter.answer(PromptButton::Ok).answer(PromptButton::Ok);
    {
        // The limit applies only inside this scope, so only the writes made during the sort fail.
        FileSizeLimit limit(1000); // the archive of 40 records takes 2240 bytes
        form->ActionSortDn->trigger();
    }
    ASSERT_EQ(prompter.messageTexts().size(), 2);
    EXPECT_TRUE(prompter.messageTexts()[0].startsWith(QStringLiteral("The project's snapshot for Undo")));
    EXPECT_EQ(prompter.messageTexts()[1], QStringLiteral("Write error"));
    EXPECT_EQ(status(), QStringLiteral("The sorted order could not be written to the project's archive; the "
                                       "table shows the archive in its former order"));
    EXPECT_TRUE(numbers().startsWith(QStringLiteral("1,2,3,")));
    // The archive bytes are unchanged: the failed rewrite left the old file whole.
    EXPECT_EQ(readFileBytes(opened().ArchiveFile), archive);
    // Nothing changed, so no undo step is recorded.
    EXPECT_FALSE(form->ActionUndo->isEnabled());
}

// The user turns to the description page while a sort runs: the memo still follows its row.
TEST_F(TableWindowTest, TheResultMemoFollowsItsRowAfterASortOnAnotherPage) {
    // Checks that the memo follows the selected result to its new row when the page changes during
    // a sort.
    start();
    CommentFile comments;
    for (int n = 1; n <= 3; ++n)
        comments.setResultComment(ResultKey(makeRecord(n)), QStringLiteral("c%1").arg(n));
    openProject(3, comments.toBytes());
    selectRows(1, 1);
    ASSERT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("c1"));
    QTableView* view = form->StringGridOSView;
    GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);
    // The zero timer can only fire if events are processed while the sort runs. The assert after
    // the sort confirms that the page did switch.
    QTimer::singleShot(0, form.get(), [&] { form->PageControl1->setCurrentWidget(form->TabSheetComment); });
    form->ActionSortDn->trigger();
    ASSERT_EQ(form->PageControl1->currentWidget(), form->TabSheetComment);
    ASSERT_EQ(numbers(), QStringLiteral("3,2,1"));
    // The selection followed result 1 to its new row, and the memo with it.
    EXPECT_EQ(form->comments().CurrentResultRow(), 3);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("c1"));

    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    // The typing must go to result 1 and not to result 3, which now holds row 1. The stored
    // comments confirm this.
    form->MemoCommentOS->setPlainText(QStringLiteral("c1 typed"));
    form->FlushPendingComments();
    const CommentFile stored = ReadCommentFile(opened().CommentStoreFile);
    EXPECT_EQ(stored.resultComment(ResultKey(makeRecord(1))), QStringLiteral("c1 typed"));
    EXPECT_EQ(stored.resultComment(ResultKey(makeRecord(3))), QStringLiteral("c3"));
}

// A comment write that fails (a full disk) is told once; the typing is kept through row changes,
// and no save goes on without it.
TEST_F(TableWindowTest, ACommentThatCannotBeWrittenIsToldOnceKeptAndStopsTheSave) {
    // Checks that a comment write failing for lack of space is reported once, keeps the typed text
    // through row changes, and blocks the save.
    start();
    openProject(2);
    const QString file = project(QStringLiteral("t.talvoprj"));
    const QByteArray onDisk = readFileBytes(file);
    bool diskFull = true;
    // Replaces the function that writes the comment store. While diskFull is set, it writes
    // nothing and fails with a fixed reason; otherwise it calls the real writer.
    form->comments().setWriter([&](const QString& path, const CommentFile& comments, QString* error) {
        if (!diskFull)
            return WriteCommentFile(path, comments, error);
        *error = QStringLiteral("No space left on device");
        return false;
    });
    // The expected message ends with the store's native path, a colon and the reason.
    const QString reasonLine =
        QDir::toNativeSeparators(opened().CommentStoreFile) + QStringLiteral(": No space left on device");

    selectRows(1, 1);
    form->MemoCommentOS->setPlainText(QStringLiteral("crack"));
    prompter.answer(PromptButton::Ok);
    // Calling the handler directly stands in for the timer firing. Only one Ok is queued, because
    // the second try must not raise another message.
    form->TimerWriteCommentTimer();
    form->TimerWriteCommentTimer(); // tried again: not told again
    ASSERT_EQ(prompter.messageTexts().size(), 1);
    EXPECT_TRUE(prompter.messageTexts()[0].startsWith(QStringLiteral("The comments could not be written")));
    EXPECT_TRUE(prompter.messageTexts()[0].endsWith(QLatin1Char('\n') + reasonLine));
    // The timer stays active, so the write will be tried again.
    EXPECT_TRUE(form->TimerWriteComment->isActive());

    selectRows(2, 2); // another row, and back: the typing is still there
    EXPECT_TRUE(form->MemoCommentOS->toPlainText().isEmpty());
    selectRows(1, 1);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("crack"));

    prompter.answer(PromptButton::Ok);
    // The save stops at the failed comment write. The project file stays byte for byte as it was
    // and keeps its change mark.
    form->ActionSaveExecute();
    EXPECT_EQ(prompter.messageTexts().last(), QStringLiteral("Write error\n") + reasonLine);
    EXPECT_NE(status(), QStringLiteral("Project saved"));
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(readFileBytes(file), onDisk);

    // Close asks whether to save. Yes tries and fails, Ok closes the error box, and the project
    // stays open under the same path.
    prompter.answer(PromptButton::Yes).answer(PromptButton::Ok); // save the changes? Yes: it cannot
    form->ActionCloseExecute();
    EXPECT_EQ(opened().ProjectFilePath, file);
    EXPECT_EQ(prompter.messageTexts().last(), QStringLiteral("Write error\n") + reasonLine);

    // Once the writer works again, the same save succeeds and stores the text kept since the first
    // failure.
    diskFull = false; // room again
    form->ActionSaveExecute();
    EXPECT_EQ(status(), QStringLiteral("Project saved"));
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(ReadCommentFile(opened().CommentStoreFile).resultComment(ResultKey(makeRecord(1))),
              QStringLiteral("crack"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// A click on a column header sorts the table as the sort command does (ties included: the order of
// equal forces is the command's), records one undo step, keeps the selected result selected and
// shows Qt's sort indicator; a second click reverses the order. The menu names the column.
TEST_F(TableWindowTest, HeaderClickSortsAsTheSortCommandAndASecondClickReverses) {
    // Checks that a header click sorts exactly as the sort command does, including ties, and that
    // each click is one undo step.
    start();
    // The forces have ties: 12 appears three times and 5 twice. The order the command gives to
    // equal forces is the reference.
    const float forces[] = {12, 5, 12, 30, 5, 7, 12};
    QList<ResultRecord> records;
    for (int i = 0; i < 7; ++i) {
        ResultRecord r = makeRecord(i + 1, 7 * i);
        r.force = forces[i];
        // Updating the checksum after setting the force keeps each record intact, unlike the
        // damaged-record test.
        RecordUpdateCrc(r);
        records << r;
    }
    // Two identical files, one sorted by the command and one by header clicks, so their results
    // can be compared.
    for (const char* name : {"command.talvoprj", "header.talvoprj"})
        writeFileBytes(project(QString::fromLatin1(name)), projectFileBytes({}, records));
    constexpr int kForce = 4;
    QTableView* view = form->StringGridOSView;
    QHeaderView* header = view->horizontalHeader();
    // Row 0 holds the column titles. The menu and status texts quote the force column's title.
    const QString title = form->gridOS().Cells(kForce, 0);

    // The sort command by the pressed column, ascending and then descending.
    prompter.answerFile(project(QStringLiteral("command.talvoprj")));
    form->ActionOpenExecute();
    GridMouseDownPoint = QPoint(view->columnViewportPosition(kForce) + 2, 5);
    // Building the popup renames the sort commands after the column under the press point.
    form->PopupMenu1Popup();
    EXPECT_EQ(form->ActionSortUp->text(),
              QStringLiteral("Sort table ascending by «") + title + QStringLiteral("»"));
    EXPECT_EQ(form->ActionSortBlockDn->text(),
              QStringLiteral("Sort block descending by «") + title + QStringLiteral("»"));
    form->ActionSortUp->trigger();
    const QString ascending = numbers();
    // The archive bytes are kept to check that header clicks write the very same archive.
    const QByteArray ascendingArchive = readFileBytes(opened().ArchiveFile);
    form->ActionSortDn->trigger();
    const QString descending = numbers();
    const QByteArray descendingArchive = readFileBytes(opened().ArchiveFile);
    // Makes sure the sort really reorders the rows, so the comparison means something.
    ASSERT_NE(ascending, QStringLiteral("1,2,3,4,5,6,7"));

    // After the two sorts the first project has changes, so opening asks first. No discards them,
    // and then the file is answered.
    prompter.answer(PromptButton::No).answerFile(project(QStringLiteral("header.talvoprj")));
    form->ActionOpenExecute();
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    EXPECT_FALSE(header->isSortIndicatorShown());
    // In file order, row 3 holds result 3.
    selectRows(3, 3); // result 3
    // Clicks the middle of the force column's header section.
    const auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(kForce) + header->sectionSize(kForce) / 2,
                                 header->height() / 2));
    };
    const auto selectedNumber = [&] { return form->gridOS().Cells(0, form->gridOS().Selection().Top); };

    click();
    EXPECT_EQ(numbers(), ascending);
    EXPECT_EQ(readFileBytes(opened().ArchiveFile), ascendingArchive);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), kForce);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(status(), QStringLiteral("The table is sorted by the column \"") + title +
                            QStringLiteral("\", ascending"));
    EXPECT_EQ(selectedNumber(), QStringLiteral("3"));
    // Moves the press point to column 0 before the second click. The click still sorts by its own
    // column, and the menu afterwards names the clicked column.
    GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);

    click();
    EXPECT_EQ(numbers(), descending);
    EXPECT_EQ(readFileBytes(opened().ArchiveFile), descendingArchive);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(status(), QStringLiteral("The table is sorted by the column \"") + title +
                            QStringLiteral("\", descending"));
    EXPECT_EQ(selectedNumber(), QStringLiteral("3"));
    form->PopupMenu1Popup(); // the clicked column is the one the menu names
    EXPECT_EQ(form->ActionSortDn->text(),
              QStringLiteral("Sort table descending by «") + title + QStringLiteral("»"));

    // Each click was one undo step: two undos bring back the file order, and the sort indicator is
    // hidden after undoing.
    form->ActionUndoExecute(); // one step per click
    EXPECT_EQ(numbers(), ascending);
    EXPECT_FALSE(header->isSortIndicatorShown());
    form->ActionUndoExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3,4,5,6,7"));
    EXPECT_FALSE(form->ActionUndo->isEnabled());
}

// Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y, Ctrl+S and Ctrl+P; a memo with the focus keeps Ctrl+Z for its text.
TEST_F(TableWindowTest, StandardKeysUndoRedoSaveAndReport) {
    // Checks the keyboard shortcuts for undo, redo, save and report, and that a focused memo keeps
    // Ctrl+Z for its own text.
    start();
    openProject(3);
    EXPECT_EQ(form->ActionReport->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(form->ActionSave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QTableView* view = form->StringGridOSView;
    GridMouseDownPoint = QPoint(view->columnViewportPosition(0) + 2, 5);
    form->ActionSortDn->trigger();
    // The window must be active and the view focused for key clicks to reach the window's
    // shortcuts.
    form->activateWindow();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3"));
    EXPECT_EQ(status(), QStringLiteral("Sorting canceled"));
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(numbers(), QStringLiteral("3,2,1"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Shift+Z is a second key for redo, after Ctrl+Y above.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(numbers(), QStringLiteral("3,2,1"));
    EXPECT_EQ(status(), QStringLiteral("Sorting restored"));

    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(status(), QStringLiteral("Project saved"));

    // With the memo focused, Ctrl+Z undoes typing and not the table's sort.
    form->MemoCommentOS->setFocus();
    QTest::keyClicks(form->MemoCommentOS, QStringLiteral("ab"));
    QTest::keyClick(form->MemoCommentOS, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(numbers(), QStringLiteral("3,2,1")); // the sort was not taken back
    // Only inequality is checked, since the memo's own undo may take back one letter or both.
    EXPECT_NE(form->MemoCommentOS->toPlainText(), QStringLiteral("ab"));
}

// Checks that Alt+R runs the read command from each memo and from the grid, and types nothing into
// the memos.
TEST_F(TableWindowTest, AltRReadsFromEveryWidgetAndNeverTypes) {
    start();
    openProject(1);
    // For each of the three widgets, the read count must go up by exactly one.
    for (QWidget* w : {static_cast<QWidget*>(form->MemoComment), static_cast<QWidget*>(form->MemoCommentOS),
                       static_cast<QWidget*>(form->StringGridOSView)}) {
        // A widget has to be on the current page before it can take the focus.
        form->PageControl1->setCurrentWidget(w == form->MemoComment ? form->TabSheetComment
                                                                    : form->TabSheetOS);
        form->activateWindow();
        w->setFocus();
        const int before = counting().reads;
        QTest::keyClick(w, Qt::Key_R, Qt::AltModifier);
        EXPECT_EQ(counting().reads, before + 1) << w->objectName().toStdString();
    }
    EXPECT_TRUE(form->MemoComment->toPlainText().isEmpty());
    EXPECT_TRUE(form->MemoCommentOS->toPlainText().isEmpty());
}

// Checks that saved column shares survive a start that opens straight on the results page.
TEST_F(TableWindowTest, SavedColumnWidthsSurviveAStartOnTheResultsPage) {
    IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
    // OpenTab set to OS starts the window on the results page. AutoWidth 0 makes the grid use the
    // saved shares.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("FormMain"), QStringLiteral("OpenTab"), QStringLiteral("OS")));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Config"), QStringLiteral("AutoWidth"), 0));
    for (int i = 0; i < kGridColumnCount; ++i)
        ASSERT_TRUE(ini.WriteInteger(QStringLiteral("FormMain"), ColumnWidthKey(i), 8333));
    start();
    ASSERT_EQ(form->PageControl1->currentWidget(), form->TabSheetOS);
    // The first click right after start-up: the columns were laid out before the viewport had
    // its width, and must have followed it before a release of the mouse saves them.
    QTest::mouseClick(form->StringGridOSView->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // What comes back differs from what was saved by whole pixels of the grid's width at most.
    const double pixel =
        100000.0 /
        UsableGridWidth(form->StringGridOSView->viewport()->width() + kGridColumnCount, kGridColumnCount);
    for (int i = 0; i < kGridColumnCount; ++i) {
        // These shares were written by the release of the click above.
        const int share = readIni(QStringLiteral("FormMain"), ColumnWidthKey(i)).toInt();
        EXPECT_NEAR(share, 8333, 1.5 * pixel) << "column " << i;
    }
}

} // namespace

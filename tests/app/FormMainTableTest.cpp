// The results table's commands in the running window: comments in the two memos, copying,
// deleting, the short-cuts of the grid, and the grid's column widths at start-up.
#include "ProjectWindowFixture.h"
#include "project/CommentStore.h"
#include "table/ColumnLayout.h"
#include "table/ResultGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Counts reads instead of talking to an instrument.
class CountingForm : public TForm1 {
public:
    using TForm1::TForm1;
    int reads = 0;
    void ActionGaugeReadExecute() override { ++reads; }
};

class TableWindowTest : public ProjectWindowTest {
protected:
    std::unique_ptr<TForm1> makeForm() override { return std::make_unique<CountingForm>(prompter); }
    CountingForm& counting() { return static_cast<CountingForm&>(*form); }

    // A saved project of `count` results, opened in the window.
    void openProject(int count, const QByteArray& comment = {},
                     const QString& name = QStringLiteral("t.talvoprj")) {
        writeFileBytes(project(name), projectFileBytes(comment, makeRecords(count)));
        prompter.answerFile(project(name));
        form->ActionOpenExecute();
        ASSERT_EQ(form->gridOS().RowCount(), count + 1);
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
    }
    void selectRows(int top, int bottom) {
        QTableView* view = form->StringGridOSView;
        view->setCurrentIndex(view->model()->index(top - 1, 0));
        if (bottom != top)
            view->selectionModel()->select(
                QItemSelection(view->model()->index(top - 1, 0), view->model()->index(bottom - 1, 11)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString numbers() const {
        QStringList out;
        for (int r = 1; r < form->gridOS().RowCount(); ++r)
            out << form->gridOS().Cells(0, r);
        return out.join(QLatin1Char(','));
    }
};

TEST_F(TableWindowTest, CommentsTypedInBothMemosSurviveSaveAndReopen) {
    start();
    openProject(3);
    form->PageControl1->setCurrentWidget(form->TabSheetComment);
    form->MemoComment->insertPlainText(QStringLiteral("Объект")); // typed (key clicks are ASCII only)
    QTest::keyClick(form->MemoComment, Qt::Key_Return);
    QTest::keyClicks(form->MemoComment, QStringLiteral("Site 5"));
    EXPECT_TRUE(form->TimerWriteComment->isActive());
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));

    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    selectRows(2, 2);
    EXPECT_FALSE(form->MemoCommentOS->isReadOnly());
    QTest::keyClicks(form->MemoCommentOS, QStringLiteral("crack"));
    selectRows(3, 3); // the pending comment goes to result 2
    EXPECT_TRUE(form->MemoCommentOS->toPlainText().isEmpty());

    form->ActionSaveExecute();
    form->ActionCloseExecute();
    EXPECT_TRUE(form->MemoComment->toPlainText().isEmpty());
    openProject(1, {}, QStringLiteral("other.talvoprj")); // another project in between
    prompter.answerFile(project(QStringLiteral("t.talvoprj")));
    form->ActionOpenExecute();
    EXPECT_EQ(form->MemoComment->toPlainText(), QStringLiteral("Объект\nSite 5"));
    EXPECT_FALSE(form->windowTitle().endsWith(QStringLiteral(" *")));
    selectRows(2, 2);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("crack"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(TableWindowTest, CopyAndCtrlCGiveWholeRowsWithTabsAndCrLf) {
    start();
    openProject(3);
    selectRows(2, 3);
    QTest::keyClick(form->StringGridOSView, Qt::Key_C, Qt::ControlModifier);
    const QString text = QApplication::clipboard()->text();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << text.toStdString(); // two lines, each ended by CR LF
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[0].count(QLatin1Char('\t')), 11);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t")));

    form->ActionCopyAllExecute();
    EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), 3);
}

TEST_F(TableWindowTest, DeletingRowsSelectsTheFollowingResultWithItsComment) {
    start();
    CommentFile comments;
    comments.setResultComment(ResultKey(makeRecord(5)), QStringLiteral("fifth"));
    openProject(6, comments.toBytes());

    selectRows(2, 4);
    QTest::keyClick(form->StringGridOSView, Qt::Key_Delete);
    EXPECT_EQ(numbers(), QStringLiteral("1,5,6"));
    EXPECT_EQ(form->gridOS().Selection().Top, 2);
    EXPECT_EQ(form->gridOS().Selection().Bottom, 2);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("fifth"));
    EXPECT_EQ(ProjectHeader.recordCount, 3u);
    EXPECT_TRUE(form->windowTitle().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(status(), QStringLiteral("The selected results deleted"));

    selectRows(3, 3); // the last row: the new last row is selected
    form->ActionDeleteSelectExecute();
    EXPECT_EQ(numbers(), QStringLiteral("1,5"));
    EXPECT_EQ(form->gridOS().Selection().Top, 2);

    form->ActionDeleteSelectExecute();
    form->ActionDeleteSelectExecute();
    EXPECT_TRUE(form->gridOS().IsEmpty());
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    prompter.answer(PromptButton::Ok);
    form->ActionCopyAllExecute();
    EXPECT_EQ(prompter.messageTexts().value(0), QStringLiteral("No data to copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
}

TEST_F(TableWindowTest, AltRReadsFromEveryWidgetAndNeverTypes) {
    start();
    openProject(1);
    for (QWidget* w : {static_cast<QWidget*>(form->MemoComment), static_cast<QWidget*>(form->MemoCommentOS),
                       static_cast<QWidget*>(form->StringGridOSView)}) {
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

TEST_F(TableWindowTest, SavedColumnWidthsSurviveAStartOnTheResultsPage) {
    IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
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
        const int share = readIni(QStringLiteral("FormMain"), ColumnWidthKey(i)).toInt();
        EXPECT_NEAR(share, 8333, 1.5 * pixel) << "column " << i;
    }
}

} // namespace

// The Statistics page in the running window follows the results: a deletion and its undo, the
// selection, and nothing is computed while the page is hidden.
#include "app/StatisticsPage.h"
#include "ProjectWindowFixture.h"

#include <QChart>
#include <algorithm>

#include <QChartView>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include <QTextDocument>
#include <cmath>

namespace {

// Strength equal to the force (material group 2, 48 mm anchor, default curve, no slip).
ResultRecord statsRecord(int number, const char* material, float force) {
    ResultRecord r = makeRecord(number);
    WriteShortText(r.materialName, QString::fromUtf8(material), kRecordNameCapacity);
    r.conditions = RecordBits::Anchor24x48 | (2 << RecordBits::MaterialGroupShift);
    r.a1 = 1.0f;
    r.force = force;
    r.slip = 0.0f;
    RecordUpdateCrc(r);
    return r;
}

class StatisticsPageTest : public ProjectWindowTest {
protected:
    void openProject() {
        const QList<ResultRecord> records = {statsRecord(1, "A", 20), statsRecord(2, "A", 22),
                                             statsRecord(3, "B", 24), statsRecord(4, "A", 26),
                                             statsRecord(5, "B", 28)};
        writeFileBytes(project(QStringLiteral("s.talvoprj")), projectFileBytes({}, records));
        prompter.answerFile(project(QStringLiteral("s.talvoprj")));
        form->ActionOpenExecute();
        ASSERT_EQ(form->gridOS().RowCount(), 6);
    }
    StatisticsPage& page() { return *form->TabSheetStat; }
    // Cell texts of the page's table: line `row`, column `column`.
    QString cell(int row, int column) {
        QTableWidgetItem* item = page().table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // As the user selects rows in the results grid.
    void selectRows(int top, int bottom) {
        QTableView* view = form->StringGridOSView;
        view->setCurrentIndex(view->model()->index(top - 1, 0));
        view->selectionModel()->select(
            QItemSelection(view->model()->index(top - 1, 0), view->model()->index(bottom - 1, 11)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_F(StatisticsPageTest, FollowsDeletionUndoAndSelection) {
    start();
    openProject();
    settle();
    const int hiddenRefreshes = page().refreshCount();

    form->PageControl1->setCurrentWidget(form->TabSheetStat);
    settle();
    EXPECT_EQ(page().refreshCount(), hiddenRefreshes + 1); // computed when shown, once
    EXPECT_EQ(form->PageControl1->tabText(form->PageControl1->indexOf(form->TabSheetStat)),
              QStringLiteral("Statistics"));
    ASSERT_EQ(page().table()->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("All results"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("24.000")); // Rm
    EXPECT_EQ(cell(0, 4), QStringLiteral("3.162"));  // Sm = sqrt(10)
    EXPECT_EQ(cell(0, 8), QStringLiteral("18.814")); // B95 = 24 - 1.64 sqrt(10)
    EXPECT_EQ(cell(0, 9), QStringLiteral("B 15"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("A"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("3"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("B"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("26.000"));

    // Deleting results 4 and 5 (rows 4-5) from the results page; the hidden page waits.
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    selectRows(4, 5);
    form->ActionDeleteSelectExecute();
    settle();
    const int afterDelete = page().refreshCount();
    form->PageControl1->setCurrentWidget(form->TabSheetStat);
    settle();
    EXPECT_EQ(page().refreshCount(), afterDelete + 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("3"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("22.000"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("1")); // B: one result, no Sm
    EXPECT_EQ(cell(2, 4), QStringLiteral("-"));

    // The undo goes back to the results page with rows 4-5 selected as at the deletion: the
    // statistics of those two rows.
    form->ActionUndoExecute();
    settle();
    EXPECT_EQ(form->gridOS().RowCount(), 6);
    form->PageControl1->setCurrentWidget(form->TabSheetStat);
    settle();
    EXPECT_EQ(cell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("27.000"));
    EXPECT_FALSE(page().findChild<QLabel*>(QStringLiteral("LabelStatScope"))->isHidden());

    // One selected row: the whole project again, while the page is shown.
    selectRows(1, 1);
    settle();
    EXPECT_EQ(cell(0, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("24.000"));
    EXPECT_EQ(cell(0, 7), QStringLiteral("28.000")); // Rmax
    EXPECT_TRUE(page().findChild<QLabel*>(QStringLiteral("LabelStatScope"))->isHidden());

    // Closing the project (without saving the undone state) leaves an empty line of all results.
    prompter.answer(PromptButton::No);
    form->ActionCloseExecute();
    settle();
    EXPECT_EQ(cell(0, 1), QStringLiteral("0"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("-"));
}

TEST(StatisticsCountAxis, WholeNumberSteps) {
    const std::pair<int, int> cases[] = {{0, 1},  {2, 1},  {10, 1},  {11, 2},   {20, 2},
                                         {21, 5}, {50, 5}, {51, 10}, {101, 20}, {999, 100}};
    for (const auto& [top, step] : cases)
        EXPECT_EQ(CountAxisStep(top), step) << top;
}

TEST_F(StatisticsPageTest, NoClassSaysWhyAndCountsAreWhole) {
    start();
    // A: B95 below zero (a scatter of more than 61 %); B: B95 positive but below B 2.5.
    const QList<ResultRecord> records = {statsRecord(1, "A", 1), statsRecord(2, "A", 30),
                                         statsRecord(3, "B", 2), statsRecord(4, "B", 2.2f)};
    writeFileBytes(project(QStringLiteral("n.talvoprj")), projectFileBytes({}, records));
    prompter.answerFile(project(QStringLiteral("n.talvoprj")));
    form->ActionOpenExecute();
    form->PageControl1->setCurrentWidget(form->TabSheetStat);
    settle();
    ASSERT_EQ(page().table()->rowCount(), 3);
    const auto tip = [&](int row, int column) { return page().table()->item(row, column)->toolTip(); };
    EXPECT_EQ(cell(1, 9), QStringLiteral("B ???"));
    EXPECT_TRUE(cell(1, 8).startsWith('-'));
    EXPECT_TRUE(tip(1, 9).contains(QStringLiteral("below zero"))) << tip(1, 9).toStdString();
    EXPECT_EQ(tip(1, 8), tip(1, 9));
    EXPECT_EQ(cell(2, 9), QStringLiteral("B ???"));
    EXPECT_FALSE(cell(2, 8).startsWith('-'));
    EXPECT_TRUE(tip(2, 9).contains(QStringLiteral("B 2.5"))) << tip(2, 9).toStdString();
    EXPECT_TRUE(tip(2, 3).isEmpty());

    // The count axis: ticks at whole steps from 0 to a whole multiple of the step.
    const QList<QAbstractAxis*> axes = page().histogramView()->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    const auto* counts = qobject_cast<QValueAxis*>(axes.first());
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(counts->tickAnchor(), 0.0);
    EXPECT_GE(counts->tickInterval(), 1.0);
    EXPECT_EQ(counts->tickInterval(), std::floor(counts->tickInterval()));
    EXPECT_EQ(counts->min(), 0.0);
    EXPECT_EQ(std::fmod(counts->max(), counts->tickInterval()), 0.0);
}

// Material names are text from files: the legend and the tool tips show them as they are, never
// as markup (a name "<img src=...>" would make the page load that file).
TEST_F(StatisticsPageTest, MaterialNamesAreShownAsTextNotMarkup) {
    const char* const names[] = {"<h1>BIG</h1>", "a&amp;b", "x & <b>y</b>", "&lt;i&gt;"};
    QList<ResultRecord> records;
    for (int i = 0; i < int(std::size(names)); ++i)
        records << statsRecord(i + 1, names[i], 20.0f + i);
    start();
    writeFileBytes(project(QStringLiteral("m.talvoprj")), projectFileBytes({}, records));
    prompter.answerFile(project(QStringLiteral("m.talvoprj")));
    form->ActionOpenExecute();
    form->PageControl1->setCurrentWidget(form->TabSheetStat);
    settle();

    // What a rich-text place shows of a text.
    const auto shown = [](const QString& text) {
        if (!Qt::mightBeRichText(text))
            return text;
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    };
    QStringList legend; // the texts of the chart as drawn (the chart takes them as HTML)
    for (QGraphicsItem* item : page().byResultView()->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
            legend << text->toPlainText();
    const QAbstractItemModel* grid = form->StringGridOSView->model();
    for (int i = 0; i < int(std::size(names)); ++i) {
        const QString name = QString::fromUtf8(names[i]);
        // A long name may be cut short ("<h1>BI..."); drawn as markup it would not even begin so.
        const bool inLegend = std::any_of(legend.begin(), legend.end(), [&](const QString& entry) {
            return entry == name || (entry.endsWith(QLatin1String("...")) && entry.size() > 3 &&
                                     name.startsWith(entry.chopped(3)));
        });
        EXPECT_TRUE(inLegend) << names[i] << " in " << legend.join(" | ").toStdString();
        const QString tip = grid->data(grid->index(i, 3), Qt::ToolTipRole).toString();
        EXPECT_EQ(shown(tip), name) << tip.toStdString();
    }
}

// The report's preview window and the main window's Print Report command, offscreen.
#include "ProjectWindowFixture.h"
#include "app/FormMain.h"
#include "app/ReportPreview.h"
#include "app/Status.h"
#include "app/StatusBarPanels.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/CommentStore.h"
#include "project/ProjectFile.h"
#include "project/ProjectTestData.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "report/ReportBuilder.h"
#include "report/ReportLayout.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Twelve columns T0 to T11; the cell of row k and column c reads r<k+1>c<c>, so row index 149,
// column 3 is r150c3, which the find test looks for. A fixed printing time keeps every layout the
// same.
PreparedReport sample(int rows) {
    ReportInput input;
    for (int c = 0; c < 12; ++c)
        input.titles.append(QStringLiteral("T%1").arg(c));
    input.rowCount = rows;
    input.cell = [](int column, int k) { return QStringLiteral("r%1c%2").arg(k + 1).arg(column); };
    input.autoWidth = true;
    input.reportTitle = QStringLiteral("Report");
    input.printed = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
    return LayoutReport(BuildResultsReport(input));
}

} // namespace

TEST(ReportPreviewWindow, ButtonsNavigationFindAndLazyPainting) {
    // LanguageIndex 1 selects the texts the other tests expect; the language test sets 0 and puts
    // 1 back.
    LanguageIndex = 1;
    ScriptedPrompter prompter;
    ReportPreview preview(sample(200), prompter);
    const int pages = preview.report().pageCount();
    ASSERT_GT(pages, 5);

    QStringList names;
    for (QObject* child : preview.toolBar()->children())
        if (!child->objectName().isEmpty() && child->objectName().startsWith("btn"))
            names.append(child->objectName());
    for (QAction* action : preview.toolBar()->actions())
        if (!action->objectName().isEmpty())
            names.append(action->objectName());
    // Names can come both from toolbar child buttons and from actions, so the sorted list is
    // deduplicated before the comparison.
    names.sort();
    names.removeDuplicates();
    EXPECT_EQ(names, QStringList({"btnExport", "btnFind", "btnFindNext", "btnFindPrevious", "btnFirst",
                                  "btnLast", "btnLoad", "btnNext", "btnPrint", "btnPrior", "btnQuickExport",
                                  "btnSave", "btnZoom"}));

    // Shown at page width: only the pages in view are painted.
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // A short wait lets the paint events run before the painted pages are counted.
    QTest::qWait(20);
    EXPECT_GE(preview.pagesPaintedLast(), 1);
    EXPECT_LE(preview.pagesPaintedLast(), 2);

    // The page named by a button or the page box is the page in view (the one across the upper
    // third of the view, as the counter counts), not only the number in the box.
    auto* area = preview.findChild<QScrollArea*>();
    auto* box = preview.findChild<QSpinBox*>(QStringLiteral("edtPage"));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(box, nullptr);
    const auto pageInView = [&] {
        QCoreApplication::processEvents();
        const QWidget* sheets = area->widget();
        // The sheet widget holds all pages of one height with 12 pixel gaps, so each page takes
        // one pitch; 10 pages in 10012 pixels give 1000.
        const int pitch = (sheets->height() - 12) / pages; // pages of one size, 12 pixels apart
        // The point one third down the viewport, in sheet coordinates; the sheet's y is negative
        // when scrolled.
        const int y = area->viewport()->height() / 3 - sheets->pos().y();
        // With a pitch of 1000, a 600 pixel viewport scrolled by 2500 gives y = 2700 and page
        // (2700 - 6) / 1000 = 2, clamped to the valid pages.
        return std::clamp((y - 6) / pitch, 0, pages - 1);
    };
    const auto named = [&](const char* button, int page) {
        preview.findChild<QAction*>(button)->trigger();
        EXPECT_EQ(preview.currentPage(), page) << button;
        // The box counts from 1 while currentPage counts from 0.
        EXPECT_EQ(box->value(), page + 1) << button;
        EXPECT_EQ(pageInView(), page) << button;
    };
    named("btnNext", 1);
    named("btnNext", 2);
    named("btnLast", pages - 1);
    named("btnPrior", pages - 2);
    named("btnFirst", 0);
    // The box value 4 names page index 3.
    box->setValue(4); // the box's arrows or a typed number and Enter
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_EQ(pageInView(), 3);
    // Scrolling by hand moves the counter.
    area->verticalScrollBar()->setValue(area->widget()->height() / 2);
    EXPECT_EQ(preview.currentPage(), pageInView());
    EXPECT_EQ(box->value(), pageInView() + 1);
    preview.findChild<QAction*>("btnFirst")->trigger();

    preview.setZoom(ReportPreview::ZoomMode::Percent, 50);
    EXPECT_DOUBLE_EQ(preview.zoomFactor(), 0.5);
    preview.setZoom(ReportPreview::ZoomMode::WholePage);
    EXPECT_LT(preview.zoomFactor(), 1.0);

    // Row 150 lies past the first page, so a hit moves the view off page 0.
    ASSERT_TRUE(preview.find("r150c3"));
    EXPECT_EQ(preview.currentPage(), preview.lastHit().page);
    EXPECT_GT(preview.currentPage(), 0);
    EXPECT_FALSE(preview.find("no such text"));
}

TEST(ReportPreviewWindow, ShowsTheFirstPageWhileItCountsThePages) {
    LanguageIndex = 1;
    ScriptedPrompter prompter;
    // Enough rows that the count takes longer than the window's first step.
    ReportInput input;
    for (int c = 0; c < 12; ++c)
        input.titles.append(QStringLiteral("T%1").arg(c));
    // 12000 rows make the page count still unfinished when the window is built.
    input.rowCount = 12000;
    input.cell = [](int column, int k) { return QStringLiteral("r%1c%2").arg(k + 1).arg(column); };
    input.autoWidth = true;
    const std::shared_ptr<const ReportPages> pages = PrepareReportPages(BuildResultsReport(input), false);
    ReportPreview preview(pages, prompter);
    ASSERT_FALSE(pages->counted());
    auto* box = preview.findChild<QSpinBox*>(QStringLiteral("edtPage"));
    ASSERT_NE(box, nullptr);
    // While counting, the box already allows at least the pages known so far.
    EXPECT_GE(box->maximum(), 1);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_GE(preview.pagesPaintedLast(), 1);

    // The count goes on between events up to the final page count, and the page shown then
    // names it.
    QTRY_VERIFY_WITH_TIMEOUT(pages->counted(), 60000);
    EXPECT_EQ(box->maximum(), pages->pageCount());
    EXPECT_EQ(box->suffix(), QStringLiteral(" / %1").arg(pages->pageCount()));
    // Once counted, the last page shows its page counter in the form N / N.
    const QString last = QStringLiteral("%1 / %1").arg(pages->pageCount());
    preview.findChild<QAction*>("btnLast")->trigger();
    EXPECT_EQ(preview.currentPage(), pages->pageCount() - 1);
    bool named = false;
    for (const ReportTextRun& run : preview.shownPage(pages->pageCount() - 1).texts)
        named = named || run.text == last;
    EXPECT_TRUE(named);
}

TEST(ReportPreviewWindow, ExportSaveLoadThroughThePrompter) {
    LanguageIndex = 1;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ReportPreview preview(sample(80), prompter);
    ReportExportOptions asked;
    // The asker stands in for the options dialog and limits the export to range 1..1, page 2 in
    // the zero-based range.
    preview.setOptionsAsker([&](ReportPreview::ExportKind, ReportExportOptions& options) {
        options.range = ReportPageRange{1, 1};
        asked = options;
        return true;
    });

    // Text export of page 2 only.
    prompter.answerFile(dir.filePath("r.txt"));
    preview.exportReport(ReportPreview::ExportKind::Text);
    QFile text(dir.filePath("r.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(text.readAll());
    // No form feed is written, and page 2's counter appears in the text.
    EXPECT_FALSE(written.contains('\f'));
    EXPECT_TRUE(written.contains(QStringLiteral("2 / %1").arg(preview.report().pageCount())));

    // Quick export: PDF straight to the chosen file; the dialog proposes the project's name in
    // its folder.
    preview.setDocumentName(QStringLiteral("Site 5"), dir.path());
    prompter.answerFile(dir.filePath("quick.pdf"));
    preview.quickExport();
    EXPECT_TRUE(QFile::exists(dir.filePath("quick.pdf")));
    EXPECT_EQ(prompter.asked().last().file.fileName, QStringLiteral("Site 5.pdf"));
    EXPECT_EQ(prompter.asked().last().file.directory, dir.path());

    // Save, then load into a preview of another report: page for page the same.
    prompter.answerFile(dir.filePath("saved.talvorep"));
    preview.saveReport();
    // The other preview starts from a one-row report, so a matching report afterwards can only
    // come from the load.
    ReportPreview other(sample(1), prompter);
    prompter.answerFile(dir.filePath("saved.talvorep"));
    other.loadReport();
    EXPECT_EQ(other.report(), preview.report());

    // A target that cannot be written: one error box, no file.
    prompter.answerFile(dir.filePath("missing/x.pdf")).answer(PromptButton::Ok);
    preview.quickExport();
    // Six prompts so far: text export, quick export, save, load, the failing target and its error
    // box.
    ASSERT_EQ(prompter.asked().size(), 6);
    EXPECT_TRUE(prompter.asked().last().text.startsWith("Cannot write: "));
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
    // Every scripted answer was consumed, so no dialog went unasked.
    EXPECT_TRUE(prompter.allAnswersUsed());
}

namespace {

// The main window (shared fixture) with the preview's showing put back afterwards.
class ReportCommandWindow : public ProjectWindowTest {
protected:
    // The test replaces the global preview hook; it is put back to a modal exec before the base
    // TearDown destroys the form, so later tests show previews normally.
    void TearDown() override {
        ShowReportPreview = [](ReportPreview& preview) { preview.exec(); };
        ProjectWindowTest::TearDown();
    }
};

} // namespace

TEST_F(ReportCommandWindow, NoProjectThenTheSelectedBlockAndTheStatusText) {
    start();
    QList<PreparedReport> shown;
    ShowReportPreview = [&](ReportPreview& preview) { shown.append(preview.report()); };

    // With no project open the command shows one message, taken by this Ok, and shows no preview.
    prompter.answer(PromptButton::Ok);
    form->ActionReport->trigger();
    ASSERT_EQ(prompter.messageTexts(), QStringList{"Open she project or read the data from the device"});
    EXPECT_TRUE(shown.isEmpty());

    const QString site = dir.file(QStringLiteral("Project/Site 5.talvoprj"));
    prompter.answerFile(site);
    form->ActionNewFile->trigger();
    for (int n = 1; n <= 8; ++n)
        opened().MergeDeviceRecord(makeRecord(n), opened().DirectMergeSink());
    // Nine rows: the header and the eight merged results.
    ASSERT_EQ(form->gridOS().RowCount(), 9);

    // Result 4 has a comment of two lines; the comment column is on.
    CommentFile comments = ReadCommentFile(opened().CommentStoreFile);
    // The two-line comment must come out as two report lines in the comment column.
    comments.setResultComment(ResultKey(makeRecord(4)), QStringLiteral("first\r\nsecond"));
    ASSERT_TRUE(WriteCommentFile(opened().CommentStoreFile, comments));
    form->itmConfReportAddComments->setChecked(true);

    // The selection spans rows 3 to 7, so the report holds results 3 to 7 only.
    form->gridOS().SetSelection(GridRect{0, 3, 11, 7});
    // The Yes is scripted for the question the command asks before it reports the selected block.
    prompter.answer(PromptButton::Yes);
    form->ActionReport->trigger();
    ASSERT_EQ(shown.size(), 1);
    QStringList numbers;
    for (const ReportTextRun& run : shown[0].pages[0].texts)
        if (run.band == ReportBandKind::MasterData && run.column == 0)
            numbers.append(run.text);
    EXPECT_EQ(numbers, QStringList({"3", "4", "5", "6", "7"}));
    QStringList commentCells;
    for (const ReportTextRun& run : shown[0].pages[0].texts)
        if (run.column == 12)
            commentCells.append(run.text);
    EXPECT_EQ(commentCells, QStringList({"Comment", "first", "second"}));
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Report made for project \"Site 5\""));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST(ReportPreviewWindow, TextsOfTheLanguageFolderReplaceTheBuiltInOnes) {
    LanguageIndex = 0;
    QTemporaryDir dir;
    // A missing file returns false and leaves the built-in Russian texts in place.
    EXPECT_FALSE(LoadReportTexts(dir.filePath("Russian.frc"))); // missing: skipped
    EXPECT_EQ(ReportText("Print"), QStringLiteral("Печать"));
    QFile file(dir.filePath("Russian.frc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only Print is overridden in the Preview section; Save, absent from the file, keeps its
    // built-in text.
    file.write("; report texts\n[Preview]\nPrint = Распечатать\n");
    file.close();
    EXPECT_TRUE(LoadReportTexts(file.fileName()));
    EXPECT_EQ(ReportText("Print"), QStringLiteral("Распечатать"));
    EXPECT_EQ(ReportText("Save"), QStringLiteral("Сохранить"));
    // The language is put back so later tests get the texts they expect.
    LanguageIndex = 1;
}

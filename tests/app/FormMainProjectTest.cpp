// The project commands and the results grid in the running main window: scripted dialog
// answers, a temporary program folder (with its projects folder) and a temporary folder for the
// workspace.
#include "ProjectWindowFixture.h"
#include "app/FormMain.h"
#include "app/Status.h"
#include "app/StatusBarPanels.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "model/ResultRecord.h"
#include "project/ProjectFile.h"
#include "project/ProjectTestData.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"
#include "table/ColumnLayout.h"
#include "table/GridRows.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Asked = ScriptedPrompter::Asked;

TEST_F(ProjectWindowTest, NewSaveCloseAndOpenThroughTheWindow) {
    start();
    const QString projects = dir.file(QStringLiteral("Project/"));
    ASSERT_EQ(LastProjectDir, projects);
    EXPECT_TRUE(opened().WorkspaceDir.isEmpty()); // no workspace before the first project

    // New: a name typed without the extension comes back with it
    const QString site = project(QStringLiteral("site1.talvoprj"));
    prompter.answerFile(project(QStringLiteral("site1"))).answerFile(site);
    form->ActionNewFile->trigger();
    ASSERT_EQ(prompter.asked().size(), 2);
    const FileDialogRequest dialog = prompter.asked().first().file;
    EXPECT_EQ(prompter.asked().first().kind, Asked::SaveFile);
    EXPECT_EQ(dialog.directory, projects);
    EXPECT_EQ(dialog.fileName, QStringLiteral("*.talvoprj"));
    EXPECT_EQ(dialog.filters, (QStringList{QStringLiteral("Projects files (*.talvoprj)"),
                                           QStringLiteral("All files (*.*)")}));
    EXPECT_FALSE(dialog.confirmOverwrite); // the command asks about an existing file itself
    EXPECT_EQ(prompter.asked().at(1).file.fileName, site);
    EXPECT_EQ(readFileBytes(site), projectFileBytes({}, {}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site1"));
    EXPECT_EQ(status(), QStringLiteral("New project created \"site1\""));
    EXPECT_TRUE(opened().WorkspaceDir.startsWith(QFileInfo(temp.path()).canonicalFilePath()))
        << opened().WorkspaceDir.toStdString();
    EXPECT_TRUE(form->gridOS().IsEmpty());

    // results arrive: rows in the grid, the title marks the change
    readResults({7, 8, 9});
    ASSERT_EQ(form->gridOS().RowCount(), 4);
    EXPECT_EQ(form->gridOS().Cells(0, 1), QStringLiteral("7"));
    EXPECT_EQ(form->gridOS().Cells(1, 1), QStringLiteral("2024.03.15"));
    EXPECT_EQ(form->gridOS().Cells(3, 3), QStringLiteral("B25"));
    EXPECT_EQ(form->gridModel()->rowCount(), 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site1 *"));

    // Save (Ctrl+S) writes header and records and clears the mark
    form->ActionSave->trigger();
    EXPECT_EQ(readFileBytes(site), projectFileBytes({}, {makeRecord(7), makeRecord(8), makeRecord(9)}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site1"));
    EXPECT_EQ(status(), QStringLiteral("Project saved"));

    // Close: nothing to ask, the window is empty again
    {
        const QSignalBlocker notTyped(form->MemoCommentOS); // text left on show, not typing
        form->MemoCommentOS->setPlainText(QStringLiteral("left over"));
    }
    form->ActionClose->trigger();
    EXPECT_EQ(prompter.asked().size(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7"));
    EXPECT_EQ(ApplicationTitle, QStringLiteral("Talvo-SB.7"));
    EXPECT_TRUE(form->gridOS().IsEmpty());
    EXPECT_TRUE(form->MemoCommentOS->toPlainText().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Project \"site1\" closed"));

    // Open: the rows come back and the read summary shows them
    prompter.answerFile(site);
    form->ActionOpen->trigger();
    ASSERT_EQ(prompter.asked().size(), 4);
    EXPECT_EQ(prompter.asked().at(2).kind, Asked::OpenFile);
    EXPECT_EQ(prompter.asked().at(2).file.directory, projects);
    EXPECT_EQ(prompter.asked().at(2).file.filters, dialog.filters);
    const Asked& summary = prompter.asked().at(3);
    EXPECT_EQ(summary.kind, Asked::ReadSummary);
    EXPECT_EQ((QList<int>{summary.summary[0], summary.summary[1], summary.summary[2]}),
              (QList<int>{3, 0, 0}));
    EXPECT_EQ(form->gridOS().RowCount(), 4);
    EXPECT_EQ(form->gridOS().Cells(0, 3), QStringLiteral("9"));
    EXPECT_EQ(form->gridOS().Selection().Top, 1); // the first result is picked
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site1"));
    EXPECT_EQ(status(), QStringLiteral("Opened project \"site1\" (3)"));

    // Save As without the extension: the dialog comes back with it, and the project heads the
    // recent list under the name it now has
    const QString siteA = project(QStringLiteral("SiteA.talvoprj"));
    prompter.answerFile(project(QStringLiteral("SiteA"))).answerFile(siteA);
    form->ActionSaveAs->trigger();
    EXPECT_EQ(readFileBytes(siteA), readFileBytes(site));
    EXPECT_FALSE(QFileInfo::exists(project(QStringLiteral("SiteA"))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - SiteA"));
    EXPECT_EQ(status(), QStringLiteral("Project \"site1\" saved as \"SiteA\""));
    EXPECT_EQ(readIni(QStringLiteral("Projects"), QStringLiteral("ProjectFile1")), siteA);
    EXPECT_EQ(readIni(QStringLiteral("Projects"), QStringLiteral("ProjectFile2")), site);

    // New over the unchanged project goes straight to its dialog
    const qsizetype before = prompter.asked().size();
    prompter.answerFile(QString());
    form->ActionNewFile->trigger();
    ASSERT_EQ(prompter.asked().size(), before + 1);
    EXPECT_EQ(prompter.asked().last().kind, Asked::SaveFile);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - SiteA"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(ProjectWindowTest, ClosingTheWindowWithChangesCancelKeepsRunningYesSaves) {
    const QString path = project(QStringLiteral("A.talvoprj"));
    start();
    writeFileBytes(path, projectFileBytes({}, {makeRecord(1), makeRecord(2)}));
    prompter.answerFile(path);
    form->ActionOpen->trigger();
    readResults({3});
    ASSERT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - A *"));
    const QString workspace = opened().WorkspaceDir;

    // Cancel: the window stays, nothing of the shut-down ran
    prompter.answer(PromptButton::Cancel);
    EXPECT_FALSE(form->close());
    const Asked& box = prompter.asked().last();
    EXPECT_EQ(box.text, QStringLiteral("Data has changed. Do you want to save changes?"));
    EXPECT_EQ(box.buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    EXPECT_EQ(box.caption, QStringLiteral("Talvo-SB.7 - A *"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_EQ(readIni(QStringLiteral("FormMain"), QStringLiteral("Width")), QStringLiteral("<none>"));
    EXPECT_TRUE(QFileInfo(workspace).isDir());
    EXPECT_EQ(readFileBytes(path).size(), 16 + 2 * 56);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - A *"));

    // Yes: saved, then the shut-down runs to its end and the workspace is gone
    prompter.answer(PromptButton::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(readFileBytes(path), projectFileBytes({}, {makeRecord(1), makeRecord(2), makeRecord(3)}));
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_NE(readIni(QStringLiteral("FormMain"), QStringLiteral("Width")), QStringLiteral("<none>"));
    EXPECT_FALSE(QFileInfo::exists(workspace));
    EXPECT_TRUE(opened().WorkspaceDir.isEmpty());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(ProjectWindowTest, GridColumnsSavedWidthsPressPointAndSelection) {
    start();
    form->resize(700, 400);
    QCoreApplication::processEvents();
    QTableView* view = form->StringGridOSView;
    const int usable = UsableGridWidth(view->viewport()->width() + kGridColumnCount, kGridColumnCount);
    ASSERT_GT(usable, 100);
    auto widths = [view] {
        QList<int> out;
        for (int i = 0; i < kGridColumnCount; ++i)
            out << view->columnWidth(i);
        return out;
    };

    // automatic: by the weights
    ASSERT_TRUE(form->itmConfAutoWidth->isChecked());
    EXPECT_EQ(widths(), AutoColumnWidths(usable));

    // saved shares (one of them absent) when the automatic width is switched off
    IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
    QList<int> shares(kGridColumnCount, 8000);
    shares[3] = 12000;
    for (int i = 0; i < kGridColumnCount; ++i)
        if (i != 5) {
            ASSERT_TRUE(ini.WriteInteger(QStringLiteral("FormMain"), ColumnWidthKey(i), shares[i]));
        }
    shares[5] = 8333;
    form->itmConfAutoWidth->trigger();
    EXPECT_EQ(widths(), SavedColumnWidths(usable, shares));

    // a release of the mouse over the grid stores the widths as shares of the usable width
    view->setColumnWidth(3, 150);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(GridMouseDownPoint, QPoint(30, 12));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(readIni(QStringLiteral("FormMain"), ColumnWidthKey(3)),
              QString::number(int(150.0 / usable * 100000 + 0.5)));
    EXPECT_EQ(readIni(QStringLiteral("FormMain"), ColumnWidthKey(5)),
              QString::number(int(double(view->columnWidth(5)) / usable * 100000 + 0.5)));
    // and the next layout gives the column its width back
    form->FormResize();
    EXPECT_NEAR(view->columnWidth(3), 150, 1);

    // cancelling the selection empties the view's selection too
    form->gridOS().SetRowCount(3);
    form->gridOS().SetCell(0, 1, QStringLiteral("1"));
    form->gridOS().SetCell(0, 2, QStringLiteral("2"));
    form->gridOS().SetSelection(GridRect{0, 1, 11, 2});
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);
    AStringGridSelectCancelExecute(form->gridOS());
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(form->gridOS().Selection(), (GridRect{-1, -1, -1, -1}));

    // the splitter's hint: the grid's share of the page height
    emit form->Splitter1->splitterMoved(100, 1);
    const QString hint = form->Splitter1->toolTip();
    EXPECT_TRUE(hint.endsWith(QLatin1Char('%'))) << hint.toStdString();
    EXPECT_EQ(hint, SplitterHintText(view->height(), form->MemoCommentOS->height(),
                                     QLocale::system().decimalPoint()));
}

} // namespace

namespace {

// File, Merge project: the sources' new results join the open project as one undo step, with the
// read summary's counts; a source that is no project is named in the box and changes nothing.
TEST_F(ProjectWindowTest, MergeProjectIsOneUndoStep) {
    start();
    const QString site = project(QStringLiteral("site.talvoprj"));
    const QString other = project(QStringLiteral("other.talvoprj"));
    const QString junk = project(QStringLiteral("junk.talvoprj"));
    writeFileBytes(site, projectFileBytes({}, makeRecords(2)));
    writeFileBytes(other, projectFileBytes({}, makeRecords(3, 2)));
    writeFileBytes(junk, QByteArray(100, 'j'));
    prompter.answerFile(site);
    form->ActionOpen->trigger();
    ASSERT_EQ(form->gridOS().RowCount(), 3);
    QAction* merge = form->findChild<QAction*>(QStringLiteral("ActionMergeProject"));
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->text(), QStringLiteral("Merge project…"));

    prompter.answerFile(other);
    merge->trigger();
    const ScriptedPrompter::Asked& summary = prompter.asked().last();
    EXPECT_EQ(summary.kind, ScriptedPrompter::Asked::ReadSummary);
    EXPECT_EQ((QList<int>{summary.summary[0], summary.summary[1], summary.summary[2]}),
              (QList<int>{3, 2, 1}));
    EXPECT_EQ(form->gridOS().RowCount(), 5);
    // The status names the merge, not a read from the instrument.
    EXPECT_EQ(form->StatusBar1->panelText(0), QStringLiteral("Results merged from projects (3, added 2)"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site *"));
    EXPECT_EQ(form->ActionUndo->toolTip(), QStringLiteral("Undo merging with a project"));

    const qsizetype asked = prompter.asked().size();
    prompter.answerFile(junk).answer(PromptButton::Ok);
    merge->trigger();
    ASSERT_EQ(prompter.asked().size(), asked + 2);
    EXPECT_TRUE(prompter.asked().last().text.contains(QDir::toNativeSeparators(junk)))
        << prompter.asked().last().text.toStdString();
    EXPECT_EQ(form->gridOS().RowCount(), 5);
    EXPECT_EQ(form->ActionUndo->toolTip(),
              QStringLiteral("Undo merging with a project")); // no step of its own

    form->ActionUndo->trigger();
    EXPECT_EQ(form->gridOS().RowCount(), 3);
    form->ActionRedo->trigger();
    EXPECT_EQ(form->gridOS().RowCount(), 5);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace

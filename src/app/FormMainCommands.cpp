// Handlers of the main window whose commands belong to the project storage, the device exchange,
// the results table, the report, the recent-projects list and the about box and help. Each one is
// the single place where its command connects to the window; until the command is built it does
// nothing (marked "not built yet").
#include "app/FormMain.h"

#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "table/ColumnLayout.h"
#include "table/ResultGrid.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

// --- project storage ------------------------------------------------------------------------------

void TForm1::ActionNewFileExecute() {}       // not built yet
void TForm1::ActionOpenExecute() {}          // not built yet
void TForm1::ActionSaveExecute() {}          // not built yet
void TForm1::ActionSaveAsExecute() {}        // not built yet
void TForm1::ActionCloseExecute() {}         // not built yet
void TForm1::ActionDeleteProjectExecute() {} // not built yet

// The unsaved-changes question before closing; No while no project is open and modified.
PromptButton TForm1::AskSaveChanges() {
    return PromptButton::No;
} // not built yet

void TForm1::RemoveWorkspace() {} // not built yet

// Window caption and application title: the "Title" text (the project name follows once the
// project commands are built).
void TForm1::NewApplicationTitle() {
    ApplicationTitle = GetLangMessage(QStringLiteral("Title"));
    setWindowTitle(ApplicationTitle);
}

// --- recent projects ----------------------------------------------------------------------------

void TForm1::FillLastOpened() {}            // not built yet
void TForm1::ActionHistoryClearExecute() {} // not built yet
void TForm1::itmProjectClick(QAction*) {}   // not built yet

// --- device exchange -------------------------------------------------------------------------------

void TForm1::ActionGaugeReadExecute() {}         // not built yet
void TForm1::ActionEEPROMReadExecute() {}        // not built yet
void TForm1::ActionScreenshotExecute() {}        // not built yet
void TForm1::ActionMaterialParamEditExecute() {} // not built yet
void TForm1::LogBegin() {}                       // not built yet
void TForm1::CreateMyEvents() {}                 // not built yet
void TForm1::CloseMyEvents() {}                  // not built yet
void TForm1::StartDeviceThread() {}              // not built yet
void TForm1::TerminateDeviceThread() {}          // not built yet
TForm1::ThreadEnd TForm1::WaitForDeviceThread(int) {
    return ThreadEnd::Ended;
} // not built yet
void TForm1::KillDeviceThread() {} // not built yet

// --- results table, undo and redo ------------------------------------------------------------

void TForm1::ActionUndoExecute() {}         // not built yet
void TForm1::ActionRedoExecute() {}         // not built yet
void TForm1::ActionCopyAllExecute() {}      // not built yet
void TForm1::ActionCopySelectExecute() {}   // not built yet
void TForm1::ActionSortExecute(QAction*) {} // not built yet
void TForm1::ActionDeleteSelectExecute() {} // not built yet
void TForm1::TimerWriteCommentTimer() {}    // not built yet

// Block sorting needs more than one selected row; only on the results page.
void TForm1::PopupMenu1Popup() {
    if (PageControl1->currentWidget() != TabSheetOS)
        return;
    const bool block = BlockSortEnabled(gridOS().Selection());
    ActionSortBlockUp->setEnabled(block);
    ActionSortBlockDn->setEnabled(block);
}

// The splitter's hint: the grid's share of the page height in per cent.
void TForm1::Splitter1Moved() {
    Splitter1->setToolTip(SplitterHintText(StringGridOSView->height(), MemoCommentOS->height(),
                                           QLocale::system().decimalPoint()));
}

// --- report --------------------------------------------------------------------------------------

void TForm1::ActionReportExecute() {}              // not built yet
void TForm1::LoadReportResource(const QString&) {} // not built yet

// --- about box and help --------------------------------------------------------------------------

void TForm1::ActionHelpChmExecute() {} // not built yet
void TForm1::ActionAboutExecute() {}   // not built yet
void TForm1::FormHelp() {}             // not built yet

// Handlers of the main window whose commands belong to the device exchange, the results table, the report, the
// recent-projects list and the about box and help. Each one is the single place where its command
// connects to the window; until the command is built it does nothing (marked "not built yet").
#include "app/FormMain.h"

// --- recent projects ----------------------------------------------------------------------------

void TForm1::FillLastOpened() {}            // not built yet
void TForm1::ActionHistoryClearExecute() {} // not built yet
void TForm1::itmProjectClick(QAction*) {}   // not built yet

// --- device exchange -------------------------------------------------------------------------------

// The read, the EEPROM dump, the events and the thread are in FormMainDevice.cpp.
void TForm1::ActionScreenshotExecute() {}        // not built yet
void TForm1::ActionMaterialParamEditExecute() {} // not built yet

// --- results table, undo and redo ------------------------------------------------------------

void TForm1::ActionUndoExecute() {}         // not built yet
void TForm1::ActionRedoExecute() {}         // not built yet
void TForm1::ActionCopyAllExecute() {}      // not built yet
void TForm1::ActionCopySelectExecute() {}   // not built yet
void TForm1::ActionSortExecute(QAction*) {} // not built yet
void TForm1::ActionDeleteSelectExecute() {} // not built yet
void TForm1::TimerWriteCommentTimer() {}    // not built yet

// Loads the comment of the selected result.
void TForm1::StringGridOSSelectCell(int, int) {} // not built yet

// --- about box and help --------------------------------------------------------------------------

void TForm1::ActionHelpChmExecute() {} // not built yet
void TForm1::ActionAboutExecute() {}   // not built yet
void TForm1::FormHelp() {}             // not built yet

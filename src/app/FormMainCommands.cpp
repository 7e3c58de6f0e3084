// Handlers of the main window whose commands belong to the recent-projects list and the about box and
// help. Each one is the single place where its command connects to the window; until the command is
// built it does nothing (marked "not built yet").
#include "app/FormMain.h"

// --- recent projects ----------------------------------------------------------------------------

void TForm1::FillLastOpened() {}            // not built yet
void TForm1::ActionHistoryClearExecute() {} // not built yet
void TForm1::itmProjectClick(QAction*) {}   // not built yet

// The read, the EEPROM dump, the events and the thread are in FormMainDevice.cpp, the screen and
// materials windows' commands in FormMainScreen.cpp and FormMainMaterials.cpp, the results table,
// comments, undo and redo in FormMainTable.cpp and FormMainComments.cpp, the report in
// FormMainReport.cpp.

// --- about box and help --------------------------------------------------------------------------

void TForm1::ActionHelpChmExecute() {} // not built yet
void TForm1::ActionAboutExecute() {}   // not built yet
void TForm1::FormHelp() {}             // not built yet

// The main window's side of project storage: the File menu's project commands forward to the
// window's ProjectController; the window shows what the commands change (caption, memos, grid)
// as their ProjectView; closing asks about unsaved changes and removes the workspace.
#include "app/FormMain.h"

#include "core/Paths.h"
#include "project/ProjectFile.h"
#include "project/Workspace.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>

// --- commands of the File menu ----------------------------------------------------------------

// Each takes the window's command guard first: a command queued while another runs is ignored.
void TForm1::ActionNewFileExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionNewFileExecute();
}

void TForm1::ActionOpenExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionOpenExecute();
}

void TForm1::ActionSaveExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionSaveExecute();
}

void TForm1::ActionSaveAsExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionSaveAsExecute();
}

void TForm1::ActionCloseExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionCloseExecute();
}

void TForm1::ActionDeleteProjectExecute() {
    const Command command(*this);
    if (!command)
        return;
    project_.ActionDeleteProjectExecute();
}

// --- closing -------------------------------------------------------------------------------------

// The unsaved-changes question before the window closes: No while no project is open and modified;
// Yes saves the project (the close goes on whatever the outcome of the save).
PromptButton TForm1::AskSaveChanges() {
    return project_.AskSaveChanges();
}

void TForm1::RemoveWorkspace() {
    openProject_.RemoveWorkspace();
}

// --- the window as project storage sees it --------------------------------------------------------

// Caption and application title: the "Title" text, then " - " and the project name, then " *"
// while the project has unsaved changes.
void TForm1::NewApplicationTitle() {
    openProject_.NewApplicationTitle();
    setWindowTitle(ApplicationTitle);
}

void TForm1::SetWindowCaption(const QString& caption) {
    setWindowTitle(caption);
}

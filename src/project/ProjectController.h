#pragma once
// The project commands of the File menu (New, Open, open from the recent list, Save, Save As,
// Close, Delete), the question before the main window closes, and the project that a read from
// the instrument creates when none is open. The main window binds its actions to these methods;
// everything the commands show goes through the Prompter, the StatusSink and the ProjectView.
#include "core/Clock.h"

#include <QString>
#include <QStringList>

class Project;
class Prompter;
class ProjectView;
class StatusSink;

class ProjectController {
public:
    // Installs `view` as the project's window (Project::SetProjectView) for the controller's lifetime.
    ProjectController(Project& project, Prompter& prompter, StatusSink& status, ProjectView& view,
                      const Clock& clock = SystemClock::instance());
    ~ProjectController();
    ProjectController(const ProjectController&) = delete;
    ProjectController& operator=(const ProjectController&) = delete;

    void ActionNewFileExecute();
    void ActionOpenExecute();
    // Open from the recent list; `path` is the item's caption without "&".
    void itmProjectClick(const QString& path);
    void ActionSaveExecute();
    void ActionSaveAsExecute();
    void ActionCloseExecute();
    void ActionDeleteProjectExecute();

    // The unsaved-changes question (Project::AskSaveChanges) with the box of a save that failed.
    PromptButton AskSaveChanges();
    // The close handler's question: false when the user cancelled (the window stays open).
    bool FormCloseQuery();

    // Before a read with no project open: a project NewProject<n> that exists only in the
    // workspace. True when it was created. After the read and its summary the read action runs
    // ActionSaveAsExecute so that the user names the file.
    bool CreateProjectForRead();

    // At start-up, before any project: a workspace left by a run that ended while its project had
    // unsaved changes is offered back, once each, newest first. Yes opens that state as the current
    // project, modified, under its original path; No removes it. True when one was recovered.
    bool RecoverCrashedProject();

    // Filters of the project dialogs in the current language.
    static QStringList ProjectFilters();

private:
    void openChosen(const QString& path);
    // Runs the pending comment write; false (after the error box) when comments typed by the
    // user could not be written, so that no save goes on without them.
    bool commentsWritten();
    void clearDisplay();
    // Fills the memos and the grid again from the open project's files, keeping its modified state.
    void showOpenProjectAgain();

    Project& project_;
    Prompter& prompter_;
    StatusSink& status_;
    ProjectView& view_;
    const Clock& clock_;
};

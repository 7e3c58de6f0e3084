// The main window's Merge project command: other project files merged into the open project as
// one undo step, with the read summary's counts.
#include "app/FormMain.h"

#include "core/Messages.h"
#include "device/DeviceCommands.h"
#include "lang/LangFiles.h"
#include "project/ProjectBoxes.h"
#include "project/ProjectMerge.h"
#include "project/ProjectMessages.h"
#include "settings/MainWindowSettings.h"

#include <QAction>
#include <QMenu>

namespace {
// The grid is filled again from the archive once all sources are in.
class NoRows final : public ArchiveMergeSink {
public:
    void recordAdded(const ResultRecord&) override {}
    void projectModified() override {}
};
} // namespace

void TForm1::buildMergeProject(QMenu* file) {
    ActionMergeProject = new QAction(this);
    ActionMergeProject->setObjectName(QStringLiteral("ActionMergeProject"));
    addAction(ActionMergeProject);
    file->addAction(ActionMergeProject);
    retranslateMergeProject();
    connect(ActionMergeProject, &QAction::triggered, this, [this] { ActionMergeProjectExecute(); });
}

void TForm1::retranslateMergeProject() {
    if (ActionMergeProject)
        ActionMergeProject->setText(Msg(MsgMergeProject));
}

void TForm1::ActionMergeProjectExecute() {
    const Command command(*this);
    if (!command)
        return;
    if (openProject_.ProjectFilePath.isEmpty() || openProject_.ArchiveFile.isEmpty()) {
        project_boxes::notice(prompter_, Msg(MsgMergeNeedsProject));
        return;
    }
    FileDialogRequest request;
    request.directory = LastProjectDir;
    request.filters = ProjectController::ProjectFilters();
    const QStringList sources = prompter_.openFileNames(request);
    if (sources.isEmpty())
        return;

    // Every source is read before anything changes: one that cannot be read is named in the box
    // and nothing is merged.
    QList<ProjectFileData> read(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (const ProjectResult result = ReadMergeSource(sources[i], read[i]); !result) {
            project_boxes::error(prompter_, result.text());
            return;
        }
    }

    FlushPendingComments(); // typing so far belongs to the state the undo step keeps
    pushUndoStep(UndoOperation::Merge);
    NoRows rows;
    ProjectMergeCounts total;
    ProjectResult failed;
    for (const ProjectFileData& data : read) {
        const ProjectMergeResult merged = MergeProjectData(openProject_, data, rows);
        total.read += merged.counts.read;
        total.added += merged.counts.added;
        total.matched += merged.counts.matched;
        if (!merged) {
            failed =
                merged.result; // what was stored before stays, as after a failed read; Undo takes it back
            break;
        }
    }
    ClearGrid();
    if (resultsPageActive())
        FillStringGridOS();
    showCommentOfCurrentRow();
    NewApplicationTitle();
    SetStatusBarGeneral(Msg(MsgMergedFromProjects) + QStringLiteral(" (") + QString::number(total.read) +
                        Msg(DeviceMsg::Added) + QString::number(total.added) + QLatin1Char(')'));
    if (!failed)
        project_boxes::error(prompter_, failed.text());
    else
        prompter_.showReadSummary(int(total.read), int(total.added), int(total.matched));
}

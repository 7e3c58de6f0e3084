/*
 * Builds a project with its own archive index and a main-thread merge sink that forwards each
 * stored record to the installed view and renews the title. A missing view falls back to one
 * shared do-nothing view, the undo history is made on first request, and destruction releases the
 * workspace.
 */
#include "project/Project.h"

#include "project/ArchiveIndex.h"
#include "project/UndoHistory.h"

#include <QLockFile>

// Merges on the main thread: the row goes to the project's view, the title is renewed.
class Project::DirectSink final : public ArchiveMergeSink {
public:
    explicit DirectSink(Project& project) : project_(project) {}
    void recordAdded(const ResultRecord& record) override {
        project_.projectView().StringGridOSAddLine(record);
    }
    void recordAppended(const ResultRecord& record, int archiveIndex) override {
        project_.projectView().StringGridOSAddArchiveLine(record, archiveIndex);
    }
    void projectModified() override { project_.NewApplicationTitle(); }

private:
    Project& project_;
};

Project::Project()
    : index_(std::make_unique<ArchiveIndex>()), directSink_(std::make_unique<DirectSink>(*this)) {}

Project::~Project() {
    RemoveWorkspace();
}

UndoHistory& Project::MakeUndoHistory(UndoView& view, StatusSink& status) {
    // Only the first call builds the history; later calls ignore their view and status and return
    // it.
    if (!undo_)
        undo_ = std::make_unique<UndoHistory>(*this, view, status);
    return *undo_;
}

ProjectView& Project::projectView() const {
    // Shared by every project with no view installed, so callers never test for null.
    static ProjectView none;
    return view_ ? *view_ : none;
}

void Project::SetProjectView(ProjectView* view) {
    view_ = view;
}

ArchiveMergeSink& Project::DirectMergeSink() {
    return *directSink_;
}

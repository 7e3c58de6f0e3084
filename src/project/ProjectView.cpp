/*
 * projectView returns the view given to SetProjectView, or a static do-nothing default while none
 * is set.
 */
#include "project/ProjectView.h"

namespace {
ProjectView* installed = nullptr;
} // namespace

ProjectView& projectView() {
    static ProjectView none;
    return installed ? *installed : none;
}

void SetProjectView(ProjectView* view) {
    installed = view;
}

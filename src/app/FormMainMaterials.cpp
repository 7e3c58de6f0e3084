// The main window's material-parameters command.
#include "app/FormMain.h"
#include "app/MaterialsWindow.h"

#include "core/Messages.h"

namespace {
// Status bar text for a newly opened window; none is shown when an existing window is only brought
// forward.
const MsgPair MsgMaterialsWindowOpened{"Открыто окно работы с коэффициентами материалов",
                                       "Open a window with the coefficients of materials"};
} // namespace

// One materials window at a time: an open one is restored, raised and focused instead of creating
// a second.
void TForm1::ActionMaterialParamEditExecute() {
    if (frmMaterialsParam) {
        frmMaterialsParam->showNormal();
        frmMaterialsParam->raise();
        frmMaterialsParam->activateWindow();
        return;
    }
    auto* window = new TfrmMaterialsParam(*this);
    window->show();
    SetStatusBarGeneral(Msg(MsgMaterialsWindowOpened));
}

// The main window's side of the device screen window: one window at a time.
#include "app/FormMain.h"

#include "app/ScreenshotWindow.h"

#include <QPointer>

namespace {
// Set while the screen window exists (cleared when it is closed and freed).
QPointer<TfrmScreenshot> frmScreenshot;
} // namespace

void TForm1::ActionScreenshotExecute() {
    if (frmScreenshot) {
        frmScreenshot->raise();
        frmScreenshot->activateWindow();
        return;
    }
    frmScreenshot = new TfrmScreenshot(this, prompter_, statusSink(),
                                       [this](ScreenBuffer& buffer) { return RunScreenRead(buffer); });
    frmScreenshot->show();
    frmScreenshot->FormCreate();
}

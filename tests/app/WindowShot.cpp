// A helper for looking at the real window: runs the program and saves screen pictures
// (shot-1.png ... into the folder named by TALVO_SHOT_DIR): the first-run language dialog (then
// English is chosen), the main window, the File menu, the results page with the history window.
#include "app/FormMain.h"
#include "app/LanguageDialog.h"
#include "app/ProgramEntry.h"

#include "table/ResultGrid.h"
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace {

void grab(int n) {
    const QString dir = qEnvironmentVariable("TALVO_SHOT_DIR", QDir::tempPath());
    // the main window and some room around it (menus, the history window)
    QRect area(0, 0, 1280, 1024);
    if (Form1 && Form1->isVisible())
        area = Form1->frameGeometry().adjusted(-40, -40, 200, 260);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QDir(dir).filePath(QStringLiteral("shot-%1.png").arg(n)));
}

void startup() {
    QTimer::singleShot(1200, [] {
        grab(1);
        if (auto* dialog = qobject_cast<TfrmLanguage*>(QApplication::activeModalWidget()))
            dialog->RadioButton2->click();
    });
    QTimer::singleShot(2400, [] {
        if (!Form1)
            return;
        Form1->SetStatusBarGeneral(QStringLiteral("Data from the device read (3, added 3)"));
        Form1->StatusBar1->ProgressStart();
        Form1->StatusBar1->ProgressSet(36);
        Form1->StatusBar1->LinkGreen();
        grab(2);
        Form1->MainMenu1->actions().at(0)->menu()->popup(
            Form1->MainMenu1->mapToGlobal(QPoint(4, Form1->MainMenu1->height())));
    });
    QTimer::singleShot(3400, [] {
        grab(3);
        Form1->MainMenu1->actions().at(0)->menu()->hide();
        Form1->MainMenu1->actions().at(3)->menu()->popup(Form1->MainMenu1->mapToGlobal(
            QPoint(Form1->MainMenu1->actionGeometry(Form1->MainMenu1->actions().at(3)).left(),
                   Form1->MainMenu1->height())));
    });
    QTimer::singleShot(4400, [] {
        grab(4);
        Form1->MainMenu1->actions().at(3)->menu()->hide();
        Form1->PageControl1->setCurrentIndex(1);
        ResultGrid& grid = Form1->gridOS();
        grid.SetRowCount(4);
        for (int r = 1; r <= 3; ++r)
            grid.SetRow(r, {QString::number(r), "2020.07.05", "12:0" + QString::number(r) + ":00",
                            "Heavy concrete", "24.512", "31.207", "B 22.5", "1.3", "16x35", "НТ", "<=50",
                            "<=50"});
        Form1->sbStatusClick();
    });
    QTimer::singleShot(5600, [] {
        grab(5);
        QApplication::quit();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startup)

int main(int argc, char** argv) {
    return RunProgram(argc, argv);
}

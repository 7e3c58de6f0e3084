// A run of the program that a test ends with SIGKILL: the main window (offscreen) against the
// simulated instrument reads the results into a new project, a comment is typed for the first
// result, and "ready <workspace>" goes to standard output; then it waits to be killed.
// With "--recover" after the folder it reads nothing: it answers Yes to the recovery question at
// its start and prints "recovered <workspace>" (empty when it recovered nothing).
#include "app/FormMain.h"
#include "device/USBThread.h"
#include "project/Workspace.h"
#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTableView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() < 2)
        return 2;
    ScriptedPrompter prompter;
    const bool recover = app.arguments().size() > 2 && app.arguments().at(2) == QLatin1String("--recover");
    if (recover)
        prompter.answer(PromptButton::Yes);
    else
        prompter.answerFile(QString()); // the Save As after the read into a new project: cancelled
    TForm1 form(prompter);
    form.setProgramDir(app.arguments().at(1));
    form.setDeviceTimings(USBThreadTimings{0, 1, 1, 0, 0});
    form.FormCreate();
    form.show();
    if (recover) {
        std::printf("recovered %s\n", form.openProject().WorkspaceDir.toLocal8Bit().constData());
        std::fflush(stdout);
        return app.exec();
    }
    QDeadlineTimer deadline(20000);
    while (form.deviceState() != DeviceStates::Idle && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    form.ActionGaugeRead->trigger();
    form.StringGridOSView->setCurrentIndex(form.StringGridOSView->model()->index(0, 0));
    form.MemoCommentOS->insertPlainText(QStringLiteral("crack at the edge"));
    form.FlushPendingComments(); // as the comment timer does a moment later
    std::printf("ready %s\n", form.openProject().WorkspaceDir.toLocal8Bit().constData());
    std::fflush(stdout);
    return app.exec();
}

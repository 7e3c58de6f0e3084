/*
 * Runs the main window in a temporary program folder, with TMPDIR pointed at a temporary folder
 * where the workspace is created, English texts and a scripted prompter for every dialog. SetUp
 * resets the language and path globals that an earlier test may have changed. Each test then calls
 * start(), which builds the form through makeForm so a derived fixture can use another form class,
 * and records requested exit codes instead of exiting. TearDown destroys the form while TMPDIR
 * still points at the temporary folder, then restores the old value or unsets it.
 */
#pragma once
// The running main window with a temporary program folder (with its projects folder), a
// temporary folder for the workspace, English texts and scripted dialog answers.
#include "app/FormMain.h"
#include "app/Status.h"
#include "app/StatusBarPanels.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "project/Project.h"
#include "project/ProjectFile.h"
#include "project/ProjectTestData.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ProjectWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        // A null old value means TMPDIR was unset, which TearDown uses to unset it again rather
        // than set it empty.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
        LanguageIndex = 1;
        LangFilePath.clear();
        LastProjectDir.clear();
        ApplicationTitle = QStringLiteral("talvosb7");
        IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
        ASSERT_TRUE(
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng")));
    }
    void TearDown() override {
        form.reset(); // its project removes its workspace
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    }
    virtual std::unique_ptr<TForm1> makeForm() { return std::make_unique<TForm1>(prompter); }
    void start() {
        form = makeForm();
        form->setProgramDir(dir.path());
        // Exit codes are collected so tests can check that an exit was requested without the
        // process ending.
        form->setProcessExit([this](int code) { exitCodes << code; });
        form->FormCreate();
        new TfrmStatus(form.get());
        form->show();
        // The results tab is selected before the first event pass so tests start on it.
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
        QCoreApplication::processEvents();
    }
    QString project(const QString& name) const { return dir.file(QStringLiteral("Project/") + name); }
    QString readIni(const QString& section, const QString& key) const {
        return IniSettings(dir.file(QStringLiteral("TalvoSB7.ini")))
            .ReadString(section, key, QStringLiteral("<none>"));
    }
    // Results read from the instrument into the open project, as the read does it.
    void readResults(const QList<int>& numbers) {
        // Each number becomes a device record merged straight into the open project.
        for (int n : numbers)
            opened().MergeDeviceRecord(makeRecord(n), opened().DirectMergeSink());
    }
    QString status() const { return form->StatusBar1->panelText(0); }
    // The project the window has open.
    Project& opened() const { return form->openProject(); }

    QTemporaryDir temp;
    QByteArray oldTmp;
    TempProgramDir dir;
    ScriptedPrompter prompter;
    QList<int> exitCodes;
    std::unique_ptr<TForm1> form;
};

// The main window (offscreen) reading the simulated instrument through the real program path:
// the read action, the named events, the exchange thread loading the simulator library, the
// hand-overs, the archive merge, the grid and the project commands.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "app/StatusBarPanels.h"
#include "device/USBThread.h"
#include "project/FileSizeLimit.h"
#include "project/ProjectFile.h"
#include "project/ProjectTestData.h"
#include "project/Workspace.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const char* const kNotConnectedUtf8 =
    "The device is not connected to the USB bus or is switched off. Switch the device on, connect it to the "
    "USB bus and restart the program.";
const QString kNotConnected = QString::fromUtf8(kNotConnectedUtf8);

// Notes what the exchange showed.
class ReadingForm : public TForm1 {
public:
    explicit ReadingForm(Prompter& prompter) : TForm1(prompter) {
        const auto note = [this](const QString& text) { messages << text; };
        connect(StatusBar1, &StatusBarPanels::generalMessage, this, note);
        connect(StatusBar1, &StatusBarPanels::errorMessage, this, note);
        connect(StatusBar1, &StatusBarPanels::progressChanged, this,
                [this](int position) { progress << position; });
    }
    QStringList messages;
    QList<int> progress;
};

class WindowRead : public testing::Test {
protected:
    void TearDown() override { form.reset(); }
    Project& opened() const { return form->openProject(); }

    // Starts the program's window on the scenario and waits until its thread is idle.
    void start(const QString& scenario) {
        sim.writeScenario(scenario);
        form = std::make_unique<ReadingForm>(prompter);
        form->setProgramDir(dir.path());
        form->setProcessExit([this](int code) { exitCodes << code; });
        form->setDeviceTimings(kFastDeviceTimings);
        form->FormCreate();
        form->show();
        form->messages.clear(); // the start-up's own messages
        ASSERT_TRUE(waitFor([this] { return form->deviceState() == DeviceStates::Idle; }));
    }

    // One read as the user starts it; false when the read did not end by itself (a watchdog then
    // ends the wait so that the test can report it).
    bool read() {
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            form->CloseMyEvents();
        });
        watchdog.start(30000);
        form->ActionGaugeRead->trigger();
        return !hung;
    }

    QList<ScriptedPrompter::Asked> asked(ScriptedPrompter::Asked::Kind kind) const {
        QList<ScriptedPrompter::Asked> out;
        for (const auto& a : prompter.asked())
            if (a.kind == kind)
                out << a;
        return out;
    }
    int gridResults() const { return form->gridOS().IsEmpty() ? 0 : form->gridOS().RowCount() - 1; }
    qint64 archiveRecords() const { return QFileInfo(opened().ArchiveFile).size() / 56; }

    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    ScriptedPrompter prompter;
    std::unique_ptr<ReadingForm> form;
    QList<int> exitCodes;
};

// Each fault of the instrument ends the read by itself; the program goes on with its window and
// idle thread, keeps what was merged before the fault and says what happened.
TEST_F(WindowRead, EveryFaultEndsTheReadAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        const char* scenario;
        const char* lastMessage; // the status line after the read
        int kept;                // results merged and kept
        bool summary;            // the read-summary dialog
        bool red;                // the link indicator shows the failure
        bool cancel = false;     // Esc once the instrument was not found twice
    };
    const Case cases[] = {
        {"identity time-out", "[archive]\ngenerate = 3\n[fault]\ntimeout = 1:2\n",
         "Exchange with the device failed: LibUsb: Time-out", 0, false, true},
        {"negative identity length", "[device]\nidentity_length = -5\n[archive]\ngenerate = 3\n",
         "Exchange with the device failed", 0, false, true},
        {"clock refused", "[device]\nclock_ack = 0x00\n[archive]\ngenerate = 3\n",
         "Exchange with the device failed", 0, false, true},
        {"disconnect at the header", "[archive]\ngenerate = 3\n[fault]\ndisconnect = 2:2\n",
         "Exchange with the device failed: LibUsb: No such device", 0, false, true},
        {"protocol version 2", "[archive]\ngenerate = 3\nversion = 2\n",
         "Wrong version of the protocol, possibly an older version of programm", 0, false, false},
        {"header record size 57", "[archive]\ngenerate = 3\nrecord_size = 57\n",
         "Wrong version of the protocol, possibly an older version of programm", 0, false, false},
        {"1001 records announced", "[archive]\ngenerate = 3\ncount = 1001\n",
         "Wrong version of the protocol, possibly an older version of programm", 0, false, false},
        {"records reply size 57", "[archive]\ngenerate = 3\nreply_record_size = 57\n",
         "Wrong version of the protocol, possibly an older version of programm", 0, false, false},
        {"count reply time-out", "[archive]\ngenerate = 5\n[fault]\ntimeout = 3:2\n",
         "Exchange with the device failed: LibUsb: Time-out", 0, false, true},
        {"time-out in the third record", "[archive]\ngenerate = 5\n[fault]\ntimeout = 3:5\n",
         "Exchange with the device failed: LibUsb: Time-out (2, added 2)", 2, false, true},
        {"disconnect in the fourth record", "[archive]\ngenerate = 5\n[fault]\ndisconnect = 3:6\n",
         "Exchange with the device failed: LibUsb: No such device (3, added 3)", 3, false, true},
        {"short third record", "[archive]\ngenerate = 5\n[fault]\nshort = 3:5:20\n",
         "Exchange with the device failed (2, added 2)", 2, false, true},
        {"short records count", "[archive]\ngenerate = 5\n[fault]\nshort = 3:2:6\n",
         "Exchange with the device failed", 0, false, true},
        {"absent, then Esc", "[device]\npresent = no\n[archive]\ngenerate = 2\n", kNotConnectedUtf8, 0, false,
         false, true},
        {"damaged records", "[archive]\ngenerate = 6\ndamage = 2:crc, 4:zero, 5:ffff\n",
         "Data from the device read (3, added 3)", 3, true, false},
        {"empty archive", "[archive]\n", "Data from the device read (0, added 0)", 0, true, false},
        {"appearing after 3 searches", "[device]\nappear_after = 3\n[archive]\ngenerate = 2\n",
         "Data from the device read (2, added 2)", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter();
        const bool saveAs = c.summary || c.kept > 0; // the read made the project and put something in it
        if (saveAs)
            prompter.answerFile(QString()); // Save As cancelled: the project stays NewProject0
        start(QString::fromUtf8(c.scenario));
        ASSERT_FALSE(HasFatalFailure());

        // The user gives up the wait with Esc, from wherever the focus is.
        QTimer escape;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (form->messages.count(kNotConnected) < 2 || !form->ActionDeviceCancel->isEnabled())
                return;
            escape.stop();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : form.get(), Qt::Key_Escape);
        });
        if (c.cancel) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
            escape.start(5);
        }
        ASSERT_TRUE(read()) << "the read did not end";
        EXPECT_FALSE(form->ActionDeviceCancel->isEnabled());
        EXPECT_TRUE(waitFor([this] { return form->deviceState() == DeviceStates::Idle; }));
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(exitCodes.isEmpty());
        EXPECT_FALSE(form->deviceRequestRunning());
        EXPECT_TRUE(form->ActionGaugeRead->isEnabled());
        EXPECT_FALSE(form->StringGridOSView->isHidden());
        EXPECT_FALSE(form->ProgressBar1->isVisible());

        EXPECT_EQ(form->messages.first(), QStringLiteral("New project created \"NewProject0\""));
        EXPECT_TRUE(form->messages.contains(QStringLiteral("Read from device")));
        EXPECT_EQ(form->messages.last(), QString::fromUtf8(c.lastMessage))
            << form->messages.join(" | ").toStdString();
        EXPECT_EQ(form->messages.contains(kNotConnected),
                  QByteArray(c.name).startsWith("appearing") || c.cancel);
        EXPECT_EQ(opened().ProjectFilePath, dir.file(QStringLiteral("Project/NewProject0.talvoprj")));
        EXPECT_EQ(archiveRecords(), c.kept);
        EXPECT_EQ(opened().ProjectHeader.recordCount, uint32_t(c.kept));
        EXPECT_EQ(gridResults(), c.kept);
        EXPECT_EQ(asked(ScriptedPrompter::Asked::ReadSummary).size(), c.summary ? 1 : 0);
        EXPECT_EQ(asked(ScriptedPrompter::Asked::SaveFile).size(), saveAs ? 1 : 0);
        EXPECT_TRUE(prompter.allAnswersUsed());
        EXPECT_EQ(form->ShapeLink->brushColor() == QColor(255, 0, 0), c.red);

        // Leaving the program with the kept results unsaved: the question, answered No.
        if (c.kept > 0)
            prompter.answer(PromptButton::No);
        form->close();
        EXPECT_EQ(exitCodes, QList<int>{0});
        EXPECT_TRUE(prompter.allAnswersUsed());
        form.reset();
        exitCodes.clear();
    }
}

// Ctrl+R with no project open: the results go into a new project NewProject<n> that exists only in
// the workspace, the summary follows, then Save As names the file. Reading again adds nothing.
TEST_F(WindowRead, ReadIntoANewProjectThenSaveAsThenReadAgain) {
    writeFileBytes(dir.file(QStringLiteral("Project/NewProject0.talvoprj")),
                   QByteArray("1.00", 4) + QByteArray(12, 0));
    const QString site = dir.file(QStringLiteral("Project/site.talvoprj"));
    prompter.answerFile(site);
    IniSettings(dir.file(QStringLiteral("TalvoSB7.ini")))
        .WriteBool(QStringLiteral("Debug"), QStringLiteral("LogUSB"), true);
    start(QStringLiteral("[device]\nidentity = Talvo-SB.7 No 7\n[archive]\ngenerate = 3\n"));
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(read());
    EXPECT_EQ(form->messages,
              QStringList({QStringLiteral("New project created \"NewProject1\""),
                           QStringLiteral("Read from device"), QStringLiteral("The device clock is set"),
                           QStringLiteral("Talvo-SB.7 No 7"),
                           QStringLiteral("Data from the device read (3, added 3)"),
                           QStringLiteral("Project \"NewProject1\" saved as \"site\"")}));
    EXPECT_EQ(form->progress, QList<int>({5, 36, 68}));
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_EQ(prompter.asked().at(0).kind, ScriptedPrompter::Asked::ReadSummary);
    EXPECT_EQ(QList<int>(prompter.asked().at(0).summary, prompter.asked().at(0).summary + 3),
              QList<int>({3, 3, 0}));
    EXPECT_EQ(prompter.asked().at(1).kind, ScriptedPrompter::Asked::SaveFile);
    EXPECT_EQ(prompter.asked().at(1).file.fileName, dir.file(QStringLiteral("Project/NewProject1.talvoprj")));

    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Project/NewProject1.talvoprj"))));
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("Project/NewProject0.talvoprj"))).size(), 16);
    const QByteArray saved = readFileBytes(site);
    EXPECT_EQ(saved.size(), 16 + 3 * 56);
    EXPECT_EQ(saved.mid(16), readFileBytes(opened().ArchiveFile));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site"));
    EXPECT_EQ(gridResults(), 3);
    EXPECT_FALSE(form->gridOS().Cells(1, 1).isEmpty());
    // The USB log was switched on at start: the exchange is in it.
    const QString log = dir.file(QStringLiteral("LogUSB.log"));
    EXPECT_TRUE(QString::fromUtf8(readFileBytes(log))
                    .contains(QLatin1String("LibUsb WriteData(), 2 byte(s), OK (03 FC)")));

    // Switched off from the menu: the next read leaves the log as it is.
    form->itmLogUSB->trigger();
    const QByteArray logged = readFileBytes(log);

    // The same archive again: all three recognised; the project stays unchanged and saved.
    form->messages.clear();
    ASSERT_TRUE(read());
    EXPECT_EQ(form->messages.last(), QStringLiteral("Data from the device read (3, added 0)"));
    EXPECT_EQ(prompter.asked().size(), 3);
    EXPECT_EQ(QList<int>(prompter.asked().at(2).summary, prompter.asked().at(2).summary + 3),
              QList<int>({3, 0, 3}));
    EXPECT_EQ(gridResults(), 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - site"));
    EXPECT_TRUE(prompter.allAnswersUsed());
    EXPECT_EQ(readFileBytes(log), logged);
}

// A read into a project that fills the grid already shows its first new result, not the old
// rows above it.
TEST_F(WindowRead, TheFirstNewResultIsInViewAfterARead) {
    QList<ResultRecord> old;
    for (int n = 1; n <= 60; ++n)
        old << makeRecord(n);
    const QString site = dir.file(QStringLiteral("Project/many.talvoprj"));
    writeFileBytes(site, projectFileBytes({}, old));
    start(QStringLiteral("[archive]\ngenerate = 5\n"));
    ASSERT_FALSE(HasFatalFailure());
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    prompter.answerFile(site);
    form->ActionOpen->trigger();
    ASSERT_EQ(gridResults(), 60);
    QCoreApplication::processEvents();
    QTableView* view = form->StringGridOSView;
    ASSERT_EQ(view->rowAt(0), 0);
    const int lastShown = view->rowAt(view->viewport()->height() - 1);
    ASSERT_GE(lastShown, 0) << "the grid has room for every row";
    ASSERT_LT(lastShown, 59) << "the grid shows every row";

    ASSERT_TRUE(read());
    ASSERT_EQ(gridResults(), 65);
    QCoreApplication::processEvents();
    const int first = view->rowAt(0);
    const int last = view->rowAt(view->viewport()->height() - 1);
    EXPECT_LE(first, 60);
    EXPECT_TRUE(last == -1 || last >= 60) << first << " - " << last;
}

// The workspace's disk fills during the merge: the read ends as failed with the disk's reason in an
// error box, keeps the results stored before it, and no summary counts results that were lost.
TEST_F(WindowRead, AFullWorkspaceFailsTheReadAndSaysWhy) {
    start(QStringLiteral("[archive]\ngenerate = 10\n"));
    ASSERT_FALSE(HasFatalFailure());
    prompter.answer(PromptButton::Ok).answerFile(QString()); // the error box, then Save As: cancelled
    {
        FileSizeLimit limit(3 * 56 + 20);
        ASSERT_TRUE(read());
    }
    EXPECT_TRUE(asked(ScriptedPrompter::Asked::ReadSummary).isEmpty());
    const QList<ScriptedPrompter::Asked> boxes = asked(ScriptedPrompter::Asked::MessageBox);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().text.startsWith(QLatin1String("The results could not be written")));
    EXPECT_TRUE(boxes.first().text.endsWith(QLatin1String("Reason: File too large")));
    EXPECT_TRUE(form->messages.last().startsWith(QLatin1String("Exchange with the device failed (3")))
        << form->messages.last().toStdString();
    EXPECT_EQ(gridResults(), 3);
    EXPECT_EQ(archiveRecords(), 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Talvo-SB.7 - NewProject0 *"));
}

// Ctrl+R with no project open while the projects folder has gone: the project for the read is made
// in the default folder; when that cannot be had either, the user is told why and nothing is read.
TEST_F(WindowRead, ReadWithNoProjectFallsBackToTheDefaultFolderOrSaysWhy) {
    start(QStringLiteral("[archive]\ngenerate = 2\n"));
    ASSERT_FALSE(HasFatalFailure());
    LastProjectDir = dir.file(QStringLiteral("gone/"));
    const QString fallback = dir.file(QStringLiteral("Project/"));
    prompter.answerFile(QString()); // the Save As that follows the read: cancelled
    ASSERT_TRUE(read());
    EXPECT_EQ(form->messages.first(), QStringLiteral("New project created \"NewProject0\""));
    EXPECT_EQ(gridResults(), 2);
    ASSERT_EQ(asked(ScriptedPrompter::Asked::SaveFile).size(), 1);
    EXPECT_EQ(asked(ScriptedPrompter::Asked::SaveFile).first().file.fileName,
              fallback + QStringLiteral("NewProject0.talvoprj"));

    prompter.answer(PromptButton::No); // close it unsaved
    form->ActionClose->trigger();
    ASSERT_TRUE(opened().ProjectFilePath.isEmpty());
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    writeFileBytes(dir.file(QStringLiteral("Project")), "a file in place of the folder");
    prompter.answer(PromptButton::Ok);
    form->messages.clear();
    ASSERT_TRUE(read());
    const QString why =
        QStringLiteral("Can't create a project for the read in the folder \"") + fallback + QLatin1Char('"');
    EXPECT_EQ(prompter.asked().last().text, why);
    EXPECT_EQ(form->messages, QStringList{why});
    EXPECT_TRUE(opened().ProjectFilePath.isEmpty());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(WindowRead, EepromDumpToTheChosenFile) {
    LanguageIndex = 0;
    EXPECT_EQ(GetEEPROMbinFilter(),
              QStringList({QStringLiteral("Двоичные файлы (*.bin)"), QStringLiteral("Все файлы (*.*)")}));
    const QString dump = dir.file(QStringLiteral("dump.bin"));
    prompter.answerFile(dump);
    start(QStringLiteral("[eeprom]\nblock_size = 100\nblock_count = 4\n"));
    ASSERT_FALSE(HasFatalFailure());

    form->ActionEEPROMRead->trigger();
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked().at(0).file.fileName, QStringLiteral("EEPROM_TalvoSB7.bin"));
    EXPECT_EQ(prompter.asked().at(0).file.filters,
              QStringList({QStringLiteral("Binary files (*.bin)"), QStringLiteral("All files (*.*)")}));
    EXPECT_EQ(QFileInfo(dump).size(), 400);
    EXPECT_EQ(form->messages.last(), QStringLiteral("Reading the contents of EEPROM is complete (\"") + dump +
                                         QStringLiteral("\")"));
    EXPECT_TRUE(opened().ProjectFilePath.isEmpty()); // a dump needs no project

    // A cancelled dialog asks nothing of the instrument.
    prompter.answerFile(QString());
    form->messages.clear();
    form->ActionEEPROMRead->trigger();
    EXPECT_TRUE(form->messages.isEmpty());
}

// Closing the window while results are coming in: the read's wait ends, nothing more is asked,
// the window and its thread go away.
TEST_F(WindowRead, ClosingDuringAReadNeitherHangsNorCrashes) {
    start(QStringLiteral("[device]\nlatency_ms = 3\n[archive]\ngenerate = 400\n"));
    ASSERT_FALSE(HasFatalFailure());
    prompter.answer(PromptButton::No); // unsaved changes: do not save
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (gridResults() >= 2) {
            closer.stop();
            form->close();
        }
    });
    closer.start(1);
    ASSERT_TRUE(read());
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(prompter.allAnswersUsed());
    EXPECT_TRUE(asked(ScriptedPrompter::Asked::ReadSummary).isEmpty());
    EXPECT_TRUE(asked(ScriptedPrompter::Asked::SaveFile).isEmpty());
    EXPECT_TRUE(opened().WorkspaceDir.isEmpty());
    form.reset(); // the thread finishes its state and ends
}

// What the engineer does after a read: a comment, a sort, a deletion, two undos, save and open
// again. The reopened project shows exactly the rows and comments that were on show when it was
// saved; undoing the read itself takes its results away and Redo names it.
TEST_F(WindowRead, CommentSortDeleteUndoSaveAndReopenKeepWhatTheUserSaw) {
    start(QStringLiteral("[archive]\ngenerate = 8\nseed = 7\n"));
    ASSERT_FALSE(HasFatalFailure());
    const QString site = dir.file(QStringLiteral("Project/site.talvoprj"));
    prompter.answerFile(site); // Save As after the read into a new project
    ASSERT_TRUE(read());
    ASSERT_EQ(gridResults(), 8);
    ASSERT_EQ(opened().ProjectFilePath, site);
    EXPECT_EQ(form->ActionUndo->toolTip(), QStringLiteral("Undo reading from the device"));

    auto rows = [this] {
        QStringList out;
        for (int r = 1; r < form->gridOS().RowCount(); ++r)
            out << form->gridOS().RowTexts(r).join(QLatin1Char('|'));
        return out;
    };
    auto pick = [this](int row) {
        QTableView* view = form->StringGridOSView;
        view->setCurrentIndex(view->model()->index(row - 1, 0));
    };
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    pick(3);
    const QString commented = form->gridOS().Cells(0, 3);
    form->MemoCommentOS->insertPlainText(QStringLiteral("трещина\nу края"));
    pick(1); // the comment goes to the third row's result
    const QStringList afterRead = rows();

    // sort by strength, descending, as a right click on that column and the pop-up command do
    QTableView* view = form->StringGridOSView;
    GridMouseDownPoint = QPoint(view->columnViewportPosition(5) + 3, 5);
    form->ActionSortDn->trigger();
    EXPECT_EQ(form->messages.last(),
              QStringLiteral("The table is sorted by the column \"R, MPa\", descending"));
    QStringList sorted = rows();
    EXPECT_NE(sorted, afterRead);
    EXPECT_EQ(QStringList(afterRead).size(), sorted.size());
    // the comment follows its result
    const int commentedRow = int(sorted.indexOf(afterRead.at(2))) + 1;
    pick(commentedRow);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("трещина\nу края"));

    pick(1);
    form->ActionDeleteSelect->trigger();
    EXPECT_EQ(gridResults(), 7);

    form->ActionUndo->trigger(); // the deletion
    EXPECT_EQ(rows(), sorted);
    form->ActionUndo->trigger(); // the sort
    EXPECT_EQ(rows(), afterRead);
    EXPECT_EQ(form->messages.last(), QStringLiteral("Sorting canceled"));

    form->ActionUndo->trigger(); // the read
    EXPECT_EQ(gridResults(), 0);
    EXPECT_EQ(form->messages.last(), QStringLiteral("Reading from the device revoked"));
    EXPECT_TRUE(form->ActionRedo->isEnabled());
    EXPECT_EQ(form->ActionRedo->toolTip(), QStringLiteral("Redo read from the device"));
    form->ActionRedo->trigger();
    EXPECT_EQ(rows(), afterRead);
    EXPECT_EQ(form->messages.last(), QStringLiteral("Reading from the device restored"));

    form->ActionSave->trigger();
    const QStringList saved = rows();
    form->ActionClose->trigger();
    EXPECT_EQ(gridResults(), 0);
    prompter.answerFile(site);
    form->ActionOpen->trigger();
    EXPECT_EQ(rows(), saved);
    pick(int(saved.indexOf(afterRead.at(2))) + 1);
    EXPECT_EQ(form->gridOS().Cells(0, form->gridOS().Row()), commented);
    EXPECT_EQ(form->MemoCommentOS->toPlainText(), QStringLiteral("трещина\nу края"));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace

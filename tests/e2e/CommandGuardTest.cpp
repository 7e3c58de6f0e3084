// One command at a time. A command's status text and its questions process events; a command
// queued behind it (a second click, a second Ctrl+Z, a recent-list item, a timer) runs there unless
// the window's command guard turns it away. Each pair below runs its second command at the first
// status text or question of the first one; afterwards the grid, the header and the archive agree,
// and Undo and Redo still reach every earlier state.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "device/DeviceEvents.h"
#include "project/ProjectFile.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"
#include "table/ResultGrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the queued command once, at the first question asked after it was queued.
class QueuingPrompter : public ScriptedPrompter {
public:
    std::function<void()> queued;
    void fire() {
        if (queued) {
            const auto run = std::move(queued);
            queued = nullptr;
            run();
        }
    }
    PromptButton messageBox(const MessageBoxRequest& request) override {
        fire();
        return ScriptedPrompter::messageBox(request);
    }
    QString openFileName(const FileDialogRequest& request) override {
        fire();
        return ScriptedPrompter::openFileName(request);
    }
    QString saveFileName(const FileDialogRequest& request) override {
        fire();
        return ScriptedPrompter::saveFileName(request);
    }
    void showReadSummary(int readCount, int addedCount, int matchCount) override {
        fire();
        ScriptedPrompter::showReadSummary(readCount, addedCount, matchCount);
    }
};

// ... or at the first status text, before the text processes its events.
class QueuingForm : public TForm1 {
public:
    explicit QueuingForm(QueuingPrompter& prompter) : TForm1(prompter), queue_(prompter) {
        connect(StatusBar1, &StatusBarPanels::generalMessage, this, [this](const QString& text) {
            queue_.fire();
            if (onStatus)
                onStatus(text);
        });
    }
    std::function<void(const QString&)> onStatus;

private:
    QueuingPrompter& queue_;
};

class CommandGuard : public testing::Test {
protected:
    void SetUp() override {
        sim.writeScenario(QStringLiteral("[archive]\ngenerate = 4\nseed = 3\n"));
        form = std::make_unique<QueuingForm>(prompter);
        form->setProgramDir(dir.path());
        form->setProcessExit([this](int code) { exitCodes << code; });
        form->setDeviceTimings(kFastDeviceTimings);
        form->FormCreate();
        form->show();
        ASSERT_TRUE(waitFor([this] { return form->deviceState() == DeviceStates::Idle; }));
    }
    void TearDown() override { form.reset(); }
    Project& opened() const { return form->openProject(); }

    QList<int> gridNumbers() const {
        QList<int> out;
        if (!form->gridOS().IsEmpty())
            for (int r = 1; r < form->gridOS().RowCount(); ++r)
                out << form->gridOS().Cells(0, r).toInt();
        return out;
    }
    QList<int> archiveNumbers() const {
        QFile file(opened().ArchiveFile);
        QList<int> out;
        if (opened().ArchiveFile.isEmpty() || !file.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = file.readAll();
        for (qsizetype at = 0; at + 56 <= bytes.size(); at += 56)
            out << (uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
        return out;
    }
    // The grid shows the archive record by record, and the header counts them.
    void expectAgree(const std::string& where) const {
        if (opened().ProjectFilePath.isEmpty()) {
            EXPECT_TRUE(gridNumbers().isEmpty()) << where;
            return;
        }
        const QList<int> archive = archiveNumbers();
        EXPECT_EQ(gridNumbers(), archive) << where;
        EXPECT_EQ(qsizetype(opened().ProjectHeader.recordCount), archive.size()) << where;
        EXPECT_EQ(QFile(opened().ArchiveFile).size(), archive.size() * 56) << where;
    }
    // Redo reaches the newest state, Undo every earlier one and Redo the newest again, each a
    // whole state; then the history is put back where it was.
    void expectHistoryWalks(const std::string& where) {
        const QList<int> now = gridNumbers();
        int forward = 0;
        while (form->ActionRedo->isEnabled() && forward <= 10) {
            form->ActionRedo->trigger();
            expectAgree(where + " redo");
            ++forward;
        }
        QList<QList<int>> states{gridNumbers()}; // newest first
        while (form->ActionUndo->isEnabled() && states.size() <= 11) {
            form->ActionUndo->trigger();
            expectAgree(where + " undo");
            states << gridNumbers();
        }
        ASSERT_GT(states.size(), forward) << where;
        EXPECT_EQ(states.at(forward), now) << where;
        for (qsizetype k = states.size() - 2; k >= 0; --k) {
            ASSERT_TRUE(form->ActionRedo->isEnabled()) << where;
            form->ActionRedo->trigger();
            expectAgree(where + " redo again");
            EXPECT_EQ(gridNumbers(), states.at(k)) << where;
        }
        EXPECT_FALSE(form->ActionRedo->isEnabled()) << where;
        for (int k = 0; k < forward; ++k)
            form->ActionUndo->trigger();
        EXPECT_EQ(gridNumbers(), now) << where;
    }
    void selectRow(int row) {
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
        QTableView* view = form->StringGridOSView;
        view->setCurrentIndex(view->model()->index(row - 1, 0));
    }
    void sortByNumber(bool descending) {
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
        GridMouseDownPoint = QPoint(form->StringGridOSView->columnViewportPosition(0) + 3, 5);
        (descending ? form->ActionSortDn : form->ActionSortUp)->trigger();
    }

    PrivateRuntimeDir runtime; // first: it outlives everything that makes workspaces
    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    QueuingPrompter prompter;
    std::unique_ptr<QueuingForm> form;
    QList<int> exitCodes;
};

} // namespace

TEST_F(CommandGuard, ACommandQueuedBehindAStatusOrAQuestionIsTurnedAway) {
    const QString site = dir.file(QStringLiteral("Project/site.talvoprj"));
    const QString other = dir.file(QStringLiteral("Project/other.talvoprj"));
    const QString fresh = dir.file(QStringLiteral("Project/fresh.talvoprj"));
    const QString dump = dir.file(QStringLiteral("EEPROM.bin"));
    auto read = [this] { form->ActionGaugeRead->trigger(); };
    auto undo = [this] { form->ActionUndo->trigger(); };
    auto redo = [this] { form->ActionRedo->trigger(); };
    auto deleteFirst = [this] {
        selectRow(1);
        form->ActionDeleteSelect->trigger();
    };
    auto recent = [this] { form->itmProject[0]->trigger(); };
    form->NewLastOpened(site);

    struct Pair {
        const char* name;
        std::function<void()> first;
        std::function<void()> queued;
        std::function<void()> answers; // what the first command asks
        QList<int> rows;               // the numbers shown afterwards
    };
    const QList<Pair> pairs = {
        // With no project: the project made for the read, the read's own status and its summary.
        {"read, read", read, read, [&] { prompter.answerFile(site); }, {1, 2, 3, 4}},
        {"delete, delete", deleteFirst, deleteFirst, {}, {2, 3, 4}},
        {"delete, undo", deleteFirst, undo, {}, {3, 4}},
        {"undo, undo", undo, undo, {}, {2, 3, 4}},
        {"redo, redo", redo, redo, {}, {3, 4}},
        {"undo, read", undo, read, {}, {2, 3, 4}},
        {"sort, read", [&] { sortByNumber(true); }, read, {}, {4, 3, 2}},
        {"sort, recent item", [&] { sortByNumber(false); }, recent, {}, {2, 3, 4}},
        {"sort, delete", [&] { sortByNumber(true); }, deleteFirst, {}, {4, 3, 2}},
        {"save, close",
         [this] { form->ActionSave->trigger(); },
         [this] { form->ActionClose->trigger(); },
         {},
         {4, 3, 2}},
        {"delete, save", deleteFirst, [this] { form->ActionSave->trigger(); }, {}, {3, 2}},
        // The question before closing a changed project.
        {"close, read",
         [this] { form->ActionClose->trigger(); },
         read,
         [&] { prompter.answer(PromptButton::No); },
         {}},
        {"recent item, undo", recent, undo, {}, {4, 3, 2}},
        {"read, delete", read, deleteFirst, {}, {4, 3, 2, 1}},
        // The dialogs and questions of the other project commands and of the device commands.
        {"save as, undo",
         [this] { form->ActionSaveAs->trigger(); },
         undo,
         [&] { prompter.answerFile(other); },
         {4, 3, 2, 1}},
        {"new, read",
         [this] { form->ActionNewFile->trigger(); },
         read,
         [&] { prompter.answerFile(fresh); }, // the saved project is not changed: no question first
         {}},
        {"EEPROM read, delete project",
         [this] { form->ActionEEPROMRead->trigger(); },
         [this] { form->ActionDeleteProject->trigger(); },
         [&] { prompter.answerFile(dump); },
         {}},
        {"delete project, materials request",
         [this] { form->ActionDeleteProject->trigger(); },
         [this] {
             EXPECT_EQ(form->RunWindowDeviceRequest(DeviceRequest::MaterialsRead), DeviceOutcome::Abandoned);
         },
         [&] { prompter.answer(PromptButton::Yes); },
         {}},
        {"open, read",
         [this] { form->ActionOpen->trigger(); },
         read,
         [&] { prompter.answerFile(other); },
         {4, 3, 2, 1}},
    };
    for (const Pair& pair : pairs) {
        if (pair.answers)
            pair.answers();
        bool guardedOff = false;
        bool queuedRan = false;
        prompter.queued = [&] {
            queuedRan = true;
            // The tool bar shows that nothing else can run now.
            guardedOff = !form->ActionGaugeRead->isEnabled() && !form->ActionUndo->isEnabled() &&
                         !form->ActionSave->isEnabled() && !form->itmLastOpened->isEnabled();
            pair.queued();
        };
        pair.first();
        prompter.queued = nullptr;
        EXPECT_TRUE(queuedRan) << pair.name;
        EXPECT_TRUE(guardedOff) << pair.name;
        EXPECT_TRUE(form->ActionGaugeRead->isEnabled()) << pair.name;
        EXPECT_EQ(gridNumbers(), pair.rows) << pair.name;
        expectAgree(pair.name);
        expectHistoryWalks(pair.name);
        EXPECT_TRUE(prompter.allAnswersUsed()) << pair.name;
    }
    // One summary per read that ran: the queued reads never did.
    int summaries = 0;
    for (const auto& asked : prompter.asked())
        summaries += asked.kind == ScriptedPrompter::Asked::ReadSummary;
    EXPECT_EQ(summaries, 2 + 2);            // two reads, two opens
    EXPECT_FALSE(QFileInfo::exists(fresh)); // deleted, and by the command that asked
    EXPECT_GT(QFileInfo(dump).size(), 0);   // the dump the EEPROM read asked for
}

// The window closed from inside a status text that the exchange thread hands over: the thread waits
// for that hand-over, which ends only after the close, so the close lets it go instead of waiting
// for the thread (it used to wait its full second for it).
TEST_F(CommandGuard, CloseInsideAHandOverDoesNotWaitForTheThread) {
    qint64 closeMs = -1;
    form->onStatus = [&](const QString& text) {
        if (closeMs >= 0 || text != QLatin1String("The device clock is set"))
            return;
        QElapsedTimer timer;
        timer.start();
        form->close();
        closeMs = timer.elapsed();
    };
    form->ActionGaugeRead->trigger(); // the read's wait ends with the close
    EXPECT_GE(closeMs, 0);
    EXPECT_LT(closeMs, 500);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(opened().WorkspaceDir.isEmpty());
    EXPECT_TRUE(prompter.allAnswersUsed());
    form->onStatus = nullptr;
    form.reset(); // and the thread has ended
}

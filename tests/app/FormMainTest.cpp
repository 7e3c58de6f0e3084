// The main window started in a temporary program folder with scripted answers.
#include "app/FormMain.h"
#include "app/FirstStart.h"
#include "app/Status.h"
#include "app/StatusBarPanels.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "lang/MenuFillTable.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "status/DockRules.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"
#include "table/ResultGrid.h"
#include "table/ResultGridModel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A Clock whose now() returns a public field, so tests fix the time of every status-history entry
// and move it forward by assigning to that field.
class ManualClock : public Clock {
public:
    QDateTime now() const override { return time; }
    // Starting time of each test; the history test expects its first entry stamped 10:00:00 from
    // this value.
    QDateTime time{QDate(2024, 3, 14), QTime(10, 0, 0)};
};

// Counts the reads of the instrument and the pauses of the link indicator.
class TestForm : public TForm1 {
public:
    using TForm1::TForm1;
    // Counts calls to the read handler, so the short-cut tests can check how many of the keys, the
    // button and the menu item reached it.
    int reads = 0;
    QList<int> pauses;
    // Overridden to count only, so no read of an instrument is attempted.
    void ActionGaugeReadExecute() override { ++reads; }

protected:
    // Records each requested delay instead of waiting, so link-indicator tests run without
    // sleeping and can check the 20 ms holds.
    void pause(int milliseconds) override { pauses << milliseconds; }
};

// Notes whether the main window was visible when the language question came.
class WatchingPrompter : public ScriptedPrompter {
public:
    // One entry per language question, true when the main window already existed and was visible
    // at that moment.
    QList<bool> windowVisibleAtLanguage;
    int chooseLanguage() override {
        // The null check keeps this valid when the question comes before the global form pointer
        // is set.
        windowVisibleAtLanguage << (Form1 && Form1->isVisible());
        // Hands over to the scripted answer, so the queued language answer is still consumed and
        // allAnswersUsed stays meaningful.
        return ScriptedPrompter::chooseLanguage();
    }
};

// Each test gets its own temporary program folder, manual clock and list of recorded exit codes.
class FormMainTest : public ::testing::Test {
protected:
    // Resets process-wide globals, which outlive a form; without this a language or project folder
    // chosen in one test would leak into the next.
    void SetUp() override {
        LanguageIndex = 0;
        LangFilePath.clear();
        LastProjectDir.clear();
        // The caption message boxes use before any texts are loaded; the folder-error test expects
        // exactly this value.
        ApplicationTitle = QStringLiteral("talvosb7");
    }

    // Start-up as the program entry does it: create, FormCreate, history window, show.
    std::unique_ptr<TestForm> start(ScriptedPrompter& prompter) {
        // The prompter and clock are injected, so no real dialog opens and timestamps are
        // predictable.
        auto form = std::make_unique<TestForm>(prompter, clock);
        // Settings file, Language and Project folders are all created under the temporary folder.
        form->setProgramDir(dir.path());
        // Replaces ending the process with recording the code, so a close does not end the test
        // runner.
        form->setProcessExit([this](int code) { exitCodes << code; });
        // FormCreate runs before the history window exists and before show; the first-start test
        // relies on this order to see the language question while the window is still hidden.
        form->FormCreate();
        // No pointer is kept here; tests reach the history window through the global frmStatus.
        new TfrmStatus(form.get());
        form->show();
        return form;
    }

    // Used to prepare settings before start; a failing ASSERT here returns only from this helper,
    // not from the calling test.
    void writeIni(const QString& section, const QString& key, const QString& value) {
        IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
        ASSERT_TRUE(ini.WriteString(section, key, value));
    }
    QString readIni(const QString& section, const QString& key) {
        return IniSettings(dir.file(QStringLiteral("TalvoSB7.ini")))
            .ReadString(section, key, QStringLiteral("<none>"));
    }

    TempProgramDir dir;
    ManualClock clock;
    QList<int> exitCodes;
};

// The first start has no settings file, so the language is asked for and the folder is prepared
// from scratch.
TEST_F(FormMainTest, FirstStartAsksLanguageBeforeShowingAndPreparesTheProgramFolder) {
    WatchingPrompter prompter;
    // Answer 1 is the choice the assertions below show as English ("Eng").
    prompter.answerLanguage(1);
    auto form = start(prompter);

    // Exactly one language question, and the window was not yet visible when it came.
    ASSERT_EQ(prompter.windowVisibleAtLanguage, QList<bool>{false});
    EXPECT_TRUE(prompter.allAnswersUsed());
    EXPECT_TRUE(form->startupCompleted());
    // No other box or question was shown during a successful first start.
    EXPECT_EQ(prompter.asked().size(), 1); // nothing but the language question

    EXPECT_EQ(readIni("Config", "LangId"), "Eng");
    // The start counter is written on every start; the second start below must read 2.
    EXPECT_EQ(readIni("Config", "Uses"), "1");
    EXPECT_TRUE(QFileInfo(dir.file("Project")).isDir());
    // The stored project folder ends with a separator, and the global holds the same string.
    EXPECT_EQ(readIni("Projects", "LastProjectDir"), dir.file("Project/"));
    EXPECT_EQ(LastProjectDir, dir.file("Project/"));
    // Both language files are written out on a first start, not only the chosen one.
    EXPECT_TRUE(QFileInfo(dir.file("Language/English.ini")).isFile());
    EXPECT_TRUE(QFileInfo(dir.file("Language/Russian.ini")).isFile());

    // defaults of a first start: the results page, centred, wide enough for every column title
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetOS);
    // Available geometry excludes task bars, so centring is measured against the usable area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A 2-pixel tolerance allows for rounding when an odd size is centred.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - screen.center().y()), 2);
    EXPECT_GE(form->height(), 400);
    const QHeaderView* header = form->StringGridOSView->horizontalHeader();
    const QRect wanted = FirstStartGeometry(*header, screen);
    // The window takes exactly the size FirstStartGeometry derives from the header and the screen.
    EXPECT_EQ(form->size(), wanted.size());
    // When the wanted width exceeds the screen the window is limited, so titles may be cut and are
    // not checked.
    if (wanted.width() < screen.width()) { // the screen has the room: no title is cut
        // Lets the header finish its layout before section widths are measured.
        QCoreApplication::processEvents();
        // Columns 0 to 11 are the grid's titled columns; row 0 holds their titles.
        for (int c = 0; c < 12; ++c) {
            const QString title = form->gridOS().Cells(c, 0);
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
        }
    }
    // the fixed size of an old first start would have cut them
    EXPECT_GT(FirstStartGeometry(*header, QRect(0, 0, 3000, 2000)).width(), 500);
    // Default check states of the report and debug options on a first start.
    EXPECT_TRUE(form->itmConfReportAddProjComment->isChecked());
    EXPECT_FALSE(form->itmConfReportAddComments->isChecked());
    EXPECT_TRUE(form->itmConfReportAutoWidth->isChecked());
    EXPECT_FALSE(form->itmConfReportAddStat->isChecked());
    EXPECT_TRUE(form->itmConfAutoWidth->isChecked());
    EXPECT_FALSE(form->itmLogUSB->isChecked());
    // The default height of the results comment field is 50.
    EXPECT_EQ(form->memoCommentOSHeight(), 50);
    EXPECT_EQ(form->StatusBar1->panelText(0), QString()); // the language message is cleared
    EXPECT_EQ(form->windowTitle(), "Talvo-SB.7");
    // The global title changes together with the window title once the texts are loaded.
    EXPECT_EQ(ApplicationTitle, "Talvo-SB.7");
    EXPECT_TRUE(form->ActionLangEng->isChecked());
    EXPECT_FALSE(form->ActionLangRus->isChecked());

    // the next start does not ask again and counts on
    form.reset();
    // An empty script: any question on the second start would find no answer, and asked() must
    // stay empty.
    ScriptedPrompter again;
    auto second = start(again);
    EXPECT_TRUE(again.asked().isEmpty());
    EXPECT_EQ(readIni("Config", "Uses"), "2");
}

// Answer -1 stands for the dialog closed without a choice.
TEST_F(FormMainTest, LanguageDialogClosedWithoutChoiceLeavesTheChoiceOpen) {
    ScriptedPrompter prompter;
    prompter.answerLanguage(-1);
    auto form = start(prompter);
    EXPECT_TRUE(form->startupCompleted());
    EXPECT_EQ(readIni("Config", "LangId"), "<none>");
    // Index 0 is the built-in Russian text set, used when no language was chosen.
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(form->item("itmFile")->text(), "Файл"); // built-in texts, no file touched
    // Nothing is written for the language when no choice was made.
    EXPECT_FALSE(QFileInfo(dir.file("Language/Russian.ini")).exists());
    EXPECT_FALSE(form->ActionLangRus->isChecked());
    EXPECT_FALSE(form->ActionLangEng->isChecked());
}

// Each case writes LangId into the same settings file and starts a fresh form, which reads it on
// start.
TEST_F(FormMainTest, MenusTitlesAndColumnsFollowTheLanguage) {
    struct Case {
        const char* langId;
        const char* file;
        const char* newFile;
        const char* clearList;
        const char* tabOS;
        const char* dateColumn;
        const char* forceColumn;
        const char* historyCaption;
    };
    const Case cases[] = {
        {"Rus", "Файл", "Новый проект", "Очистка списка", "Отрыв-Скол", "Дата", "F, кН",
         "История сообщений в статус-строке"},
        {"Eng", "File", "New project", "Clearing the list", "Break-Chip", "Date", "F, kN",
         "History of posts in the status bar"},
    };
    // SCOPED_TRACE tags every failure with the language of the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.langId);
        writeIni("Config", "LangId", c.langId);
        ScriptedPrompter prompter;
        auto form = start(prompter);
        // Called again because during FormCreate the history window did not exist yet, so its
        // caption was not set.
        form->MenuFill(); // now with the history window
        EXPECT_EQ(form->item("itmFile")->text(), QString::fromUtf8(c.file));
        // The menu text carries the short-cut after a tab; tool tips and status tips carry the
        // caption alone.
        EXPECT_EQ(form->item("itmNewFile")->text(), QString::fromUtf8(c.newFile) + "\tCtrl+N");
        EXPECT_EQ(form->ActionNewFile->toolTip(), QString::fromUtf8(c.newFile));
        EXPECT_EQ(form->ActionNewFile->statusTip(), QString::fromUtf8(c.newFile));
        EXPECT_EQ(form->SpeedButtonNewFile->toolTip(), QString::fromUtf8(c.newFile));
        // an item bound to an action takes the caption the action receives
        EXPECT_EQ(form->item("itmHistoryClear")->text(), QString::fromUtf8(c.clearList));
        EXPECT_EQ(form->PageControl1->tabText(1), QString::fromUtf8(c.tabOS));
        // The number column's title is the same in both languages.
        EXPECT_EQ(form->gridOS().Cells(0, 0), "№");
        EXPECT_EQ(form->gridOS().Cells(1, 0), QString::fromUtf8(c.dateColumn));
        EXPECT_EQ(form->gridOS().Cells(4, 0), QString::fromUtf8(c.forceColumn));
        // Fails the case before dereferencing a null frmStatus.
        ASSERT_NE(frmStatus, nullptr);
        EXPECT_EQ(frmStatus->windowTitle(), QString::fromUtf8(c.historyCaption));
        // fixed captions do not follow the language
        EXPECT_EQ(form->item("itmDebug")->text(), "Отладка");
    }
}

// The start is in English; the menu switch changes the texts at once and stores the choice.
TEST_F(FormMainTest, SwitchingLanguageFromTheMenu) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    // The item is bound to the action, so triggering the item runs the same language change.
    form->item("itmLangRus")->trigger();
    // Index 0 is Russian, the same index used for the built-in texts.
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(form->item("itmFile")->text(), "Файл");
    EXPECT_EQ(form->StatusBar1->panelText(0), "Выбран русский язык. Перезапустите программу");
    EXPECT_TRUE(form->ActionLangRus->isChecked());
    EXPECT_FALSE(form->ActionLangEng->isChecked());
    EXPECT_TRUE(form->item("itmLangRus")->isChecked());
    EXPECT_EQ(readIni("Config", "LangId"), "Rus");
    // Icons cannot be compared directly, so the 16-pixel renderings are compared as images.
    EXPECT_EQ(form->itmLanguage->icon().pixmap(16).toImage(),
              form->ActionLangRus->icon().pixmap(16).toImage());

    // Switching back through the action resets the check marks and the status message in the other
    // language.
    form->ActionLangEng->trigger();
    EXPECT_EQ(form->item("itmFile")->text(), "File");
    EXPECT_EQ(form->StatusBar1->panelText(0), "English is selected. Restart the program");
    EXPECT_FALSE(form->ActionLangRus->isChecked());
    EXPECT_TRUE(form->ActionLangEng->isChecked());
}

// Checks that every target named in the text table resolves on the form, so a renamed element
// cannot silently keep its old text.
TEST_F(FormMainTest, EveryTextTargetAndDesignedElementExists) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    // The grid and tab pages are skipped because they are neither menu items nor actions.
    for (const MenuFillRow& row : MenuFillTable()) {
        const QString target = QString::fromLatin1(row.target);
        if (target == "StringGridOS" || target.startsWith("TabSheet"))
            continue;
        // A target may be either a menu item or an action; either one is enough.
        EXPECT_TRUE(form->item(target) || form->action(target)) << row.target;
    }
    const char* items[] = {"itmFile",
                           "itmNewFile",
                           "itmOpen",
                           "itmLastOpened",
                           "itmProject1",
                           "itmProject8",
                           "itmHistoryClear",
                           "itmSave",
                           "itmSaveAs",
                           "itmClose",
                           "itmDeleteProject",
                           "itmReport",
                           "itmExit",
                           "itmDevice",
                           "itmGaugeRead",
                           "itmScreenshot",
                           "itmMaterialParamEdit",
                           "itmEdit",
                           "itmUndo",
                           "itmRedo",
                           "itmCopyMain",
                           "itmCopySelectMain",
                           "itmSortUpMain",
                           "itmSortDnMain",
                           "itmSortBlockUpMain",
                           "itmSortBlockDnMain",
                           "itmDeleteLineHMain",
                           "itmParam",
                           "itmConfAutoWidth",
                           "itmReportParam",
                           "itmConfReportAddProjComment",
                           "itmConfReportAddComments",
                           "itmConfReportAutoWidth",
                           "itmDebug",
                           "itmLogUSB",
                           "itmEEPROMRd",
                           "itmLanguage",
                           "itmLangRus",
                           "itmLangEng",
                           "itmHelp",
                           "itmHelpChm",
                           "itmAbout",
                           "itmCopyAllH",
                           "itmCopySelectH",
                           "itmSortUp",
                           "itmSortDn",
                           "itmSortBlockUp",
                           "itmSortBlockDn",
                           "itmDeleteLineH"};
    for (const char* name : items)
        EXPECT_NE(form->item(QString::fromLatin1(name)), nullptr) << name;
    // The form registers exactly 28 actions.
    EXPECT_EQ(form->actionNames().size(), 28); // with the lab archive's publish and window

    // short-cuts and initial states
    EXPECT_EQ(form->ActionNewFile->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(form->ActionOpen->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(form->ActionSave->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(form->ActionGaugeRead->shortcut(), QKeySequence("Ctrl+R"));
    // The part after the tab is the short-cut the menu shows.
    EXPECT_EQ(form->item("itmGaugeRead")->text().section('\t', 1), "Ctrl+R"); // shown in the menu
    EXPECT_FALSE(form->ActionUndo->isEnabled());
    EXPECT_FALSE(form->ActionRedo->isEnabled());
    EXPECT_FALSE(form->item("itmUndo")->isEnabled());
    EXPECT_FALSE(form->SpeedButtonUndo->isEnabled());
    EXPECT_FALSE(form->SpeedButton2->isEnabled());
    // The hints name the operation that Undo / Redo would take back; with none, "Undo" / "Redo".
    EXPECT_EQ(form->ActionUndo->toolTip(), "Undo");
    EXPECT_EQ(form->ActionRedo->statusTip(), "Redo");
    // All 8 recent-project entries stay hidden while there is no history of opened projects.
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(form->itmProject[k]->isVisible());

    // a disabled action disables its items and button; enabling follows
    form->ActionUndo->setEnabled(true);
    EXPECT_TRUE(form->item("itmUndo")->isEnabled());
    EXPECT_TRUE(form->SpeedButtonUndo->isEnabled());
}

TEST_F(FormMainTest, ReadShortCutsCtrlRAndAltRButNotShiftR) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    // Key events reach the window's short-cuts only after it has become the active window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Ctrl+R works wherever the focus is, also in a memo
    form->MemoComment->setFocus();
    // A text field would otherwise take the key, so Ctrl+R must still reach the read action.
    QTest::keyClick(form->MemoComment, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(form->reads, 1);

    // Alt+R reaches the window's key handler from a control that does not use it
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    form->StringGridOSView->setFocus();
    QTest::keyClick(form->StringGridOSView, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(form->reads, 2);

    // Shift+R and plain R are ordinary keys and must not start a read.
    QTest::keyClick(form->StringGridOSView, Qt::Key_R, Qt::ShiftModifier);
    QTest::keyClick(form->StringGridOSView, Qt::Key_R);
    EXPECT_EQ(form->reads, 2);

    // the tool button and the menu item run the same handler
    form->SpeedButtonGaugeRead->click();
    form->item("itmGaugeRead")->trigger();
    // Two reads from the keys plus one from the button and one from the item.
    EXPECT_EQ(form->reads, 4);
}

// A menu opened and closed with Escape leaves every short-cut working: each one belongs to the
// window's action alone, the menu items only show it.
TEST_F(FormMainTest, ShortCutsWorkAfterAMenuWasOpenedAndClosed) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Counts triggers of the Open action, since its handler is not overridden.
    QSignalSpy opens(form->ActionOpen, &QAction::triggered);
    // Ctrl+O opens the file dialog once per loop pass; the empty answers stand for a cancelled
    // dialog.
    prompter.answerFile(QString()); // the Open dialog, cancelled, after each menu
    prompter.answerFile(QString());

    for (const char* title : {"itmFile", "itmDevice"}) {
        SCOPED_TRACE(title);
        QAction* menuItem = form->item(QString::fromLatin1(title));
        QMenu* menu = menuItem->menu();
        // Clicks the centre of the menu bar entry to open its drop-down menu.
        QTest::mouseClick(form->MainMenu1, Qt::LeftButton, {},
                          form->MainMenu1->actionGeometry(menuItem).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
        // Escape can leave no focused widget; the keys then go to the form itself.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
    }
    // One read and one Open per menu, so two of each after both menus.
    EXPECT_EQ(form->reads, 2);
    EXPECT_EQ(opens.count(), 2);
    EXPECT_TRUE(prompter.allAnswersUsed());

    // An item with its own short-cut would share the key with the window's action; Qt treats such
    // duplicates as ambiguous and fires neither.
    for (const QString& name : form->itemNames())
        EXPECT_TRUE(form->item(name)->shortcut().isEmpty()) << name.toStdString();
    EXPECT_EQ(form->item("itmOpen")->text(), "Open project...\tCtrl+O");
    // The Device menu's Cancel: Esc, usable only while the window waits for the instrument.
    EXPECT_EQ(form->item("itmDeviceCancel")->text(), "Cancel\tEsc");
    // Cancel stays disabled while nothing waits for the instrument.
    EXPECT_FALSE(form->item("itmDeviceCancel")->isEnabled());
    form->ActionLangRus->trigger();
    // The menu text is translated while its Esc hint stays as it is.
    EXPECT_EQ(form->item("itmDeviceCancel")->text(), "Отмена\tEsc");
}

TEST_F(FormMainTest, UnwritableSettingsFileGivesOneMessageAndStartUpCompletes) {
    // a folder where the settings file should be: every write is refused
    ASSERT_TRUE(QDir(dir.path()).mkdir("TalvoSB7.ini"));
    ScriptedPrompter prompter;
    // The language answer, then Ok for the single error box expected during start-up.
    prompter.answerLanguage(1).answer(PromptButton::Ok);
    auto form = start(prompter);

    EXPECT_TRUE(prompter.allAnswersUsed());
    const QStringList messages = prompter.messageTexts();
    // Start-up writes several settings yet shows only one box.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Unable to write to")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("TalvoSB7.ini"));
    // By the time of the box the texts are loaded, so its caption is the loaded title.
    EXPECT_EQ(prompter.asked().last().caption, "Talvo-SB.7");
    // the steps after the settings still ran: English texts, project folder, window complete
    EXPECT_TRUE(form->startupCompleted());
    EXPECT_EQ(form->item("itmFile")->text(), "File");
    EXPECT_TRUE(QFileInfo(dir.file("Project")).isDir());
    EXPECT_TRUE(form->ActionLangEng->isChecked());

    // later refused writes: one box per command, the check mark keeps its new state
    prompter.answer(PromptButton::Ok);
    form->itmConfReportAddComments->trigger();
    EXPECT_TRUE(form->itmConfReportAddComments->isChecked());
    EXPECT_EQ(prompter.messageTexts().size(), 2);
    // and the close sequence still ends the program
    prompter.answer(PromptButton::Ok);
    // Closing writes settings again, which is refused, yet returns true and records exit code 0.
    EXPECT_TRUE(form->FormClose());
    EXPECT_EQ(prompter.messageTexts().size(), 3);
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(FormMainTest, FolderThatCannotBeCreatedAsksRetryOrCancelAndStartUpGoesOn) {
    // A plain file named Language keeps the folder from being created.
    writeFileBytes(dir.file("Language"), "not a folder");
    ScriptedPrompter prompter;
    // Retry brings a second attempt and a second box; Cancel gives up and start-up goes on to the
    // language question.
    prompter.answer(PromptButton::Retry).answer(PromptButton::Cancel).answerLanguage(1);
    auto form = start(prompter);

    EXPECT_TRUE(prompter.allAnswersUsed());
    ASSERT_EQ(prompter.messageTexts().size(), 2);
    const ScriptedPrompter::Asked& box = prompter.asked().first();
    // The language is not chosen yet, so the built-in Russian text is used, followed by the folder
    // path with its final separator.
    EXPECT_EQ(box.text, QString::fromUtf8(MsgCantCreateFolder.ru) + dir.file("Language/"));
    EXPECT_EQ(box.caption, "talvosb7"); // before the texts are there: the executable's name
    EXPECT_EQ(box.buttons, (QList<PromptButton>{PromptButton::Retry, PromptButton::Cancel}));
    // Cancel is the default button, so pressing Enter gives up rather than retrying.
    EXPECT_EQ(box.defaultButton, PromptButton::Cancel);
    EXPECT_TRUE(form->startupCompleted());
    EXPECT_EQ(readIni("Config", "LangId"), "Eng");
}

TEST_F(FormMainTest, CloseSavesTheWindowAndTheNextStartRestoresIt) {
    writeIni("Config", "LangId", "Eng");
    {
        ScriptedPrompter prompter;
        auto form = start(prompter);
        // Position, size, page, comment height and history window size are all changed, so each
        // has to survive the close.
        form->move(40, 30);
        form->resize(640, 480);
        form->PageControl1->setCurrentWidget(form->TabSheetOS);
        form->setMemoCommentOSHeight(77);
        frmStatus->resize(600, 120);
        // This option is written as soon as it is toggled, not only on close.
        form->item("itmLogUSB")->trigger(); // written through at once
        EXPECT_EQ(readIni("Debug", "LogUSB"), "1");

        // Closing saves the window state and calls the injected exit with 0.
        form->close();
        EXPECT_EQ(exitCodes, QList<int>{0});
        // After close the history pointer is cleared, so later status messages have nowhere to go.
        EXPECT_EQ(frmStatus, nullptr); // no message reaches the history any more
        // A message sent after the end must still be accepted with the history window gone.
        form->SetStatusBarGeneral("after the end");
    }
    // The window was not maximized, so the saved size and position are used on the next start.
    EXPECT_EQ(readIni("FormMain", "Maximized"), "0");
    EXPECT_EQ(readIni("FormMain", "Width"), "640");
    // The open tab is saved under a short name, not an index.
    EXPECT_EQ(readIni("FormMain", "OpenTab"), "OS");
    EXPECT_EQ(readIni("FormMain", "HeightMemoCommentOS"), "77");
    EXPECT_EQ(readIni("frmStatus", "Height"), "120");
    EXPECT_EQ(readIni("frmStatus", "Width"), "600");

    ScriptedPrompter prompter;
    auto form = start(prompter);
    // The next start in the same folder reads the saved values back.
    EXPECT_EQ(form->pos(), QPoint(40, 30));
    EXPECT_EQ(form->size(), QSize(640, 480));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetOS);
    EXPECT_EQ(form->memoCommentOSHeight(), 77);
    EXPECT_TRUE(form->itmLogUSB->isChecked());
    EXPECT_EQ(frmStatus->height(), 120);
}

TEST_F(FormMainTest, StatusMessagesHistoryProgressAndLink) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);

    form->SetStatusBarGeneral("first");
    // Adds one day and subtracts 9 hours from 10:00, which gives 01:00 on the following day.
    clock.time = clock.time.addDays(1).addSecs(-3600 * 9); // 01:00 next day
    form->SetStatusBarGeneral("second");
    // An error replaces the status text but, as the history below shows, is not added to it.
    form->PrintErrorToStatusBar("device not found");
    EXPECT_EQ(form->StatusBar1->panelText(0), "device not found");
    // Because the day changed between the entries, the history puts a line with the new date
    // before the second one.
    EXPECT_EQ(frmStatus->Memo1->toPlainText(), "10:00:00: first\n15.03.2024\n01:00:00: second");

    form->StatusBar1->ProgressStart();
    EXPECT_TRUE(form->ProgressBar1->isVisible());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    form->StatusBar1->ProgressSet(36);
    EXPECT_EQ(form->ProgressBar1->value(), 36);
    // An error message also hides the progress bar.
    form->PrintErrorToStatusBar("gone");
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    form->StatusBar1->ProgressStart();
    form->StatusBar1->ProgressHide();
    EXPECT_FALSE(form->ProgressBar1->isVisible());

    // a red indicator holds 20 ms before any change, the red operation included
    form->StatusBar1->LinkGreen();
    form->StatusBar1->LinkRed();
    EXPECT_TRUE(form->pauses.isEmpty());
    EXPECT_EQ(form->ShapeLink->brushColor(), QColor(255, 0, 0));
    // Red to red: the indicator was already red, so 20 ms are held first.
    form->StatusBar1->LinkRed();
    // Red to yellow: a second 20 ms hold.
    form->StatusBar1->LinkYellow();
    EXPECT_EQ(form->pauses, (QList<int>{20, 20}));
    EXPECT_EQ(form->ShapeLink->brushColor(), QColor(255, 255, 0));
    // Yellow to grey: no hold, the count stays at 2.
    form->StatusBar1->LinkGrey();
    EXPECT_EQ(form->pauses.size(), 2);
    EXPECT_EQ(form->ShapeLink->brushColor(), QColor(128, 128, 128));
}

TEST_F(FormMainTest, HistoryWindowOpensDockedAndTravelsWithTheMainWindow) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    // Full screen geometry, used to place the window near the bottom edge below.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    form->move(50, 50);
    form->resize(400, 200);
    // Lets the move and resize take effect before the history window docks.
    QCoreApplication::processEvents();

    form->sbStatus->click();
    ASSERT_TRUE(frmStatus->isVisible());
    // The dock state is stored in Tag as a sum of flags: below the main window, aligned at both
    // ends.
    EXPECT_EQ(frmStatus->Tag, Dock::Below + Dock::NearAligned + Dock::FarAligned);
    // QRect::bottom() is inclusive, so the first free row is bottom() + 1.
    EXPECT_EQ(frmStatus->frameRect().top(), form->frameGeometry().bottom() + 1);
    EXPECT_EQ(frmStatus->frameRect().left(), form->frameGeometry().left());
    EXPECT_EQ(frmStatus->frameRect().width(), form->frameGeometry().width());

    // the attached window travels along
    const QPoint before = frmStatus->frameRect().topLeft();
    form->move(70, 60);
    // The window follows through move events, so the comparison is retried until it arrives.
    QTRY_COMPARE(frmStatus->frameRect().topLeft(), before + QPoint(20, 10));

    // hiding frees it
    form->sbStatus->click();
    EXPECT_FALSE(frmStatus->isVisible());
    // A hidden history window is no longer attached.
    EXPECT_EQ(frmStatus->Tag, Dock::Free);

    // no room below: above the main window
    form->move(50, screen.height() - form->frameGeometry().height() - 20);
    QCoreApplication::processEvents();
    form->sbStatus->click();
    EXPECT_EQ(frmStatus->Tag, Dock::Above + Dock::NearAligned + Dock::FarAligned);
    // Docked above: its last row ends just before the main window's top.
    EXPECT_EQ(frmStatus->frameRect().bottom() + 1, form->frameGeometry().top());
}

TEST_F(FormMainTest, BlockSortingNeedsMoreThanOneSelectedRow) {
    writeIni("Config", "LangId", "Eng");
    ScriptedPrompter prompter;
    auto form = start(prompter);
    form->PageControl1->setCurrentWidget(form->TabSheetOS);
    // Row 0 holds the titles, so 4 rows give data rows 1 to 3.
    form->gridOS().SetRowCount(4);
    for (int r = 1; r < 4; ++r)
        form->gridOS().SetCell(0, r, QString::number(r));
    // A selection covering a single row, too few for block sorting.
    form->gridOS().SetSelection(GridRect{0, 2, 11, 2});
    // The popup handler works out which actions are enabled from the grid's current selection.
    form->PopupMenu1Popup();
    EXPECT_FALSE(form->ActionSortBlockUp->isEnabled());
    EXPECT_FALSE(form->item("itmSortBlockDn")->isEnabled());
    // a selection made in the view reaches the grid
    form->StringGridOSView->selectionModel()->select(
        QItemSelection(form->gridModel()->index(0, 0), form->gridModel()->index(2, 11)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(form->gridOS().Selection().Top, 1);
    EXPECT_EQ(form->gridOS().Selection().Bottom, 3);
    // With three rows selected both block-sort actions are enabled.
    form->PopupMenu1Popup();
    EXPECT_TRUE(form->ActionSortBlockUp->isEnabled());
    EXPECT_TRUE(form->ActionSortBlockDn->isEnabled());
}

TEST(ProgramDirTest, FolderOfTheExecutableWithoutFinalSeparator) {
    // A trailing separator is removed, so joined paths get exactly one separator.
    EXPECT_EQ(programDirFromExecutableDir("/opt/talvo"), "/opt/talvo");
    EXPECT_EQ(programDirFromExecutableDir("/opt/talvo/"), "/opt/talvo");
    // The root keeps its separator, since an empty string would not name a folder.
    EXPECT_EQ(programDirFromExecutableDir("/"), "/"); // the root stays a usable folder
    // Joining with the root adds no second separator.
    EXPECT_EQ(joinPath(programDirFromExecutableDir("/"), "TalvoSB7.ini"), "/TalvoSB7.ini");
}

} // namespace

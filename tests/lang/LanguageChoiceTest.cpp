/*
 * Tests how a language is chosen and applied. selectLanguage sets the global index and active
 * file, stores LangId under Config in the settings file and reports in the new language.
 * startupLanguageChoice reads the stored LangId and asks the first-run dialog only when there is
 * none or it is "First". reportResourceToLoad returns a report file path only when that file
 * exists. The fixture provides a temporary program folder, a settings file that does not exist
 * yet, a status sink and a scripted prompter, and resets the language globals afterwards.
 */
#include "lang/LanguageChoice.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"
#include "support/RecordingStatusSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct ChoiceFixture : ::testing::Test {
    TempProgramDir dir;
    IniSettings settings{dir.file(QStringLiteral("TalvoSB7.ini"))};
    RecordingStatusSink status;
    ScriptedPrompter prompter;
    void SetUp() override { QDir().mkdir(languageFolder()); }
    void TearDown() override {
        LanguageIndex = 0;
        LangFilePath.clear();
    }
};

// The cases run in sequence on one settings file, so the second case also checks switching back
// from English to Russian; each status line is in the newly chosen language.
TEST_F(ChoiceFixture, LanguageActionsSetStateFileAndStatusText) {
    struct Case {
        int index;
        const char* langId;
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {1, "Eng", "/Language/English.ini", "English is selected. Restart the program"},
        {0, "Rus", "/Language/Russian.ini", "Выбран русский язык. Перезапустите программу"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.langId);
        EXPECT_TRUE(selectLanguage(c.index, settings, status));
        EXPECT_EQ(LanguageIndex, c.index);
        EXPECT_EQ(settings.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), {}),
                  QString::fromUtf8(c.langId));
        EXPECT_EQ(LangFilePath, ProgramDir + QString::fromUtf8(c.file));
        EXPECT_EQ(status.generalMessages().last(), QString::fromUtf8(c.text));
    }
}

// The settings file lies in a missing folder, so storing LangId fails and selectLanguage returns
// false. The language is switched all the same, and lookups give English.
TEST_F(ChoiceFixture, RefusedLangIdWriteStillSwitchesTheLanguage) {
    IniSettings unwritable(dir.file(QStringLiteral("gone/TalvoSB7.ini")));
    EXPECT_FALSE(selectLanguage(1, unwritable, status));
    EXPECT_TRUE(unwritable.lastError().startsWith(QStringLiteral("Unable to write to ")));
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(LangFilePath, langFilePathFor(1));
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("File"));
}

// Matching is case-sensitive: only "Rus" gives Russian without asking, and only a missing file or
// exactly "First" opens the dialog. Any other stored value, "rus" and "first" included, gives
// English.
TEST_F(ChoiceFixture, StartupChoiceByLangId) {
    struct Case {
        const char* file; // settings file text; empty: no file
        int dialogAnswer; // -2: no dialog expected
        int expected;
    };
    const Case cases[] = {
        {"", 1, 1},
        {"", 0, 0},
        {"[Config]\nLangId=First\n", -1, -1},
        {"[Config]\nLangId=First\n", 5, 1}, // a failed dialog gives English
        {"[Config]\nLangId=Rus\n", -2, 0},
        {"[Config]\nLangId=rus\n", -2, 1},
        {"[Config]\nLangId=Eng\n", -2, 1},
        {"[Config]\nLangId=\n", -2, 1},
        {"[Config]\nLangId=first\n", -2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " answer " + std::to_string(c.dialogAnswer));
        // Each case starts without a settings file; an empty case text leaves it absent.
        QFile::remove(settings.filePath());
        if (*c.file)
            writeFileBytes(settings.filePath(), c.file);
        // A fresh prompter per case, so asked() counts only this call's dialogs.
        ScriptedPrompter p;
        if (c.dialogAnswer != -2)
            p.answerLanguage(c.dialogAnswer);
        EXPECT_EQ(startupLanguageChoice(settings, p), c.expected);
        EXPECT_EQ(p.asked().size(), c.dialogAnswer == -2 ? 0 : 1);
    }
}

// Answering -1 means the dialog was closed: the result is -1 and nothing is written, neither
// settings nor language files.
TEST_F(ChoiceFixture, ClosedFirstRunDialogLeavesEveryFileUntouched) {
    prompter.answerLanguage(-1);
    ASSERT_EQ(startupLanguageChoice(settings, prompter), -1);
    // No language action runs: the window fills itself from the built-in Russian texts.
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_TRUE(LangFilePath.isEmpty());
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("Файл"));
    EXPECT_EQ(GetLangMessage(QStringLiteral("ErrSaveFile2")), QStringLiteral("\nПовторить попытку записи?"));
    EXPECT_FALSE(QFileInfo::exists(settings.filePath()));
    EXPECT_TRUE(QDir(languageFolder()).isEmpty());
    // So the dialog comes again at the next start.
    ScriptedPrompter next;
    next.answerLanguage(1);
    EXPECT_EQ(startupLanguageChoice(settings, next), 1);
    EXPECT_EQ(next.asked().size(), 1);
}

// Only the Russian report file is written here, so index 0 yields its path while index 1 still
// yields an empty string.
TEST_F(ChoiceFixture, ReportTextsAreLoadedOnlyWhenTheirFileExists) {
    EXPECT_TRUE(reportResourceToLoad(0).isEmpty());
    writeFileBytes(reportResourcePathFor(0), "x");
    EXPECT_EQ(reportResourceToLoad(0), ProgramDir + QStringLiteral("/Language/Russian.frc"));
    EXPECT_TRUE(reportResourceToLoad(1).isEmpty());
}

} // namespace

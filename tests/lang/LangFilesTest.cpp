/*
 * Tests the built-in language table and the per-language INI files built from it. Index 0 is
 * Russian and index 1 English, with the files kept under the program's Language folder. A message
 * lookup creates or completes both files, keeps values the user edited, refills emptied ones and
 * falls back to the built-in texts when no file can be written or none is active. The fixture sets
 * the process-wide LanguageIndex and LangFilePath to English and resets them afterwards, because
 * every test shares them. The last test checks which keys the menu fill table looks up and which
 * unit columns it picks.
 */
#include "lang/LangFiles.h"
#include "lang/MenuFillTable.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary program folder with an empty Language folder, so no language
// file exists until a lookup or CreateLangFiles writes one.
struct LangFixture : ::testing::Test {
    TempProgramDir dir;
    QString rusPath = langFilePathFor(0);
    QString engPath = langFilePathFor(1);
    void SetUp() override {
        QDir().mkdir(languageFolder());
        // English is active and its file path is set, but the file itself is not created here; the
        // first lookup creates it.
        LanguageIndex = 1;
        LangFilePath = engPath;
    }
    void TearDown() override {
        // Restores the defaults (Russian, no active file) so tests that do not use this fixture
        // start from the same state.
        LanguageIndex = 0;
        LangFilePath.clear();
    }
};

TEST_F(LangFixture, PathsLieInTheLanguageFolder) {
    EXPECT_EQ(rusPath, ProgramDir + QStringLiteral("/Language/Russian.ini"));
    EXPECT_EQ(engPath, ProgramDir + QStringLiteral("/Language/English.ini"));
    EXPECT_EQ(reportResourcePathFor(1), ProgramDir + QStringLiteral("/Language/English.frc"));
}

// Keys are lowercased before counting, so 93 distinct entries proves that no two keys differ only
// in case; lookups ignore case.
TEST_F(LangFixture, TableHas93DistinctKeysWithBothTexts) {
    QSet<QString> keys;
    for (const LangEntry& e : LangTable()) {
        keys.insert(QString::fromLatin1(e.key).toLower());
        EXPECT_FALSE(QString::fromUtf8(e.ru).isEmpty()) << e.key;
        EXPECT_FALSE(QString::fromUtf8(e.en).isEmpty()) << e.key;
    }
    EXPECT_EQ(LangTable().size(), 93u);
    EXPECT_EQ(keys.size(), 93);
}

// 69 original keys, 21 statistics keys and 3 archive keys make the 93 entries; the files are
// written in this order.
TEST(LangTableTest, KeysInWritingOrderAndTextsThatAreEasyToGetWrong) {
    const char* const order[] = {
        "Title", "File", "NewProj", "Open", "Reopen", "ClrLast", "Save", "SaveAs", "Close", "DelProj",
        "Report", "Exit", "Edit", "Undo", "Redo", "UndoHint", "RedoHint", "Device", "GaugeRd", "Screenshot",
        "MaterialParamEdit", "EEPROMRead", "CopyAll", "CopySel", "SortUp", "SortDn", "SortBlUp", "SortBlDn",
        "DelLines", "Param", "RepParam", "AddProjCmnt", "AddCmnts", "AutoWidth", "Language", "LangRus",
        "LangEng", "Help", "HelpChm", "About", "TabComment", "TabOS", "Num", "Date", "Time", "Material",
        "Fkn", "Fkgs", "Rmpa", "Rkgscm", "Bx", "Slip", "Anchor", "Hardening", "HardClass", "CrushStone",
        "Comment", "ReportTitle", "ParReaded", "ParWrited", "NoData", "ErrReadFile", "ErrWriteFile",
        "ResDeleted", "RdEEPROM", "EEPROMReaded", "ErrSaveFile1", "ErrSaveFile2", "frmStatusCaption",
        // the statistics page and its report item, appended after the first 69
        "TabStat", "StatAll", "StatN", "StatUndef", "StatMean", "StatSd", "StatCv", "StatMin", "StatMax",
        "StatB95", "StatClass", "StatUnitMpa", "StatUnitKgf", "StatFormulas", "StatHistogram", "StatByResult",
        "StatCount", "StatResultNo", "StatSavePlot", "StatSelected", "AddStat",
        // the lab archive's menu items
        "LabPublish", "LabArchive", "LabSettings"};
    // ASSERT rather than EXPECT so the indexed loop below never reads past the end of the table.
    ASSERT_EQ(LangTable().size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_STREQ(LangTable()[i].key, order[i]) << i;

    struct Text {
        const char* key;
        const char* ru;
        const char* en;
    };
    // Trailing blanks, leading line feeds, a Latin/Cyrillic mix and texts that differ by one letter.
    const Text texts[] = {
        {"ReportTitle", "Талво-СБ.7. Измерения силы вырыва анкера. ",
         "Talvo-SB.7. Measurement of anchor breakage strength. "},
        {"ErrSaveFile1", "Программе не удалось сохранить файл ", "Can't save file "},
        {"ErrSaveFile2", "\nПовторить попытку записи?", "\nRetry write attempt?"},
        {"TabOS", "Отрыв-Скол", "Break-Chip"},
        {"Bx", "Bф", "Bf"},
        {"Slip", "Проск., мм", "Slip, mm"},
        {"RedoHint", "Отмена отмены", "Redo"},
        {"Language", "Язык (Language)", "Language (Язык)"},
        {"Rkgscm", "R, кгс/см2", "R, kgf/cm2"},
    };
    // builtInLangText reads the compiled-in table for a language index without touching any file.
    for (const Text& t : texts) {
        EXPECT_EQ(builtInLangText(QString::fromLatin1(t.key), 0), QString::fromUtf8(t.ru)) << t.key;
        EXPECT_EQ(builtInLangText(QString::fromLatin1(t.key), 1), QString::fromUtf8(t.en)) << t.key;
    }
}

// The fixture leaves no files, so this first lookup writes both files in full, each with every
// table key in table order and its own language's text.
TEST_F(LangFixture, LookupRecreatesBothFilesWithAllKeysInTableOrder) {
    EXPECT_EQ(GetLangMessage(QStringLiteral("open")), QStringLiteral("Open project..."));
    QStringList tableKeys;
    for (const LangEntry& e : LangTable())
        tableKeys << QString::fromLatin1(e.key);
    for (int lang : {0, 1}) {
        const IniSettings file(langFilePathFor(lang));
        EXPECT_EQ(file.ReadSectionKeys(LangSection), tableKeys);
        for (const LangEntry& e : LangTable())
            EXPECT_EQ(file.ReadString(LangSection, QString::fromLatin1(e.key), {}),
                      QString::fromUtf8(lang == 0 ? e.ru : e.en))
                << e.key;
    }
    // The text with a leading line feed stays one line in the file and reads back whole.
    EXPECT_TRUE(readFileBytes(engPath).contains("\nErrSaveFile2=\\nRetry write attempt?\n"));
    EXPECT_EQ(GetLangMessage(QStringLiteral("ErrSaveFile2")), QStringLiteral("\nRetry write attempt?"));
    EXPECT_EQ(GetLangMessage(QStringLiteral("ReportTitle")),
              QStringLiteral("Talvo-SB.7. Measurement of anchor breakage strength. "));
}

// A user edit survives both the lookup and a second CreateLangFiles; the byte comparison shows
// that a file with all keys is left as it is.
TEST_F(LangFixture, EditedValueIsKeptAndEmptiedValueRestored) {
    ASSERT_TRUE(CreateLangFiles());
    IniSettings eng(engPath);
    IniSettings rus(rusPath);
    ASSERT_TRUE(eng.WriteString(LangSection, QStringLiteral("Open"), QStringLiteral("Load a job...")));
    const QByteArray edited = readFileBytes(engPath);
    EXPECT_EQ(GetLangMessage(QStringLiteral("Open")), QStringLiteral("Load a job..."));
    ASSERT_TRUE(CreateLangFiles());
    EXPECT_EQ(readFileBytes(engPath), edited) << "a complete file is not rewritten";

    // Emptying a value in both files counts as missing: the lookup of "Save" writes the built-in
    // text back into each file and leaves the edited "Open" alone.
    ASSERT_TRUE(eng.WriteString(LangSection, QStringLiteral("Save"), QString()));
    ASSERT_TRUE(rus.WriteString(LangSection, QStringLiteral("Save"), QString()));
    EXPECT_EQ(GetLangMessage(QStringLiteral("Save")), QStringLiteral("Save project"));
    EXPECT_EQ(rus.ReadString(LangSection, QStringLiteral("Save"), {}), QStringLiteral("Сохранить проект"));
    EXPECT_EQ(eng.ReadString(LangSection, QStringLiteral("Open"), {}), QStringLiteral("Load a job..."));
}

// The key is given as "k" but matches "K" in both files. The non-empty Russian value is kept byte
// for byte, and only the empty English value gets the supplied text.
TEST_F(LangFixture, CheckLangMessageCompletesOnlyAbsentOrEmptyValues) {
    writeFileBytes(rusPath, "[Messages]\nK=мой\n");
    writeFileBytes(engPath, "[Messages]\nK=\n");
    IniSettings rus(rusPath);
    IniSettings eng(engPath);
    EXPECT_TRUE(CheckLangMessage(rus, eng, LangSection, QStringLiteral("k"), QStringLiteral("р"),
                                 QStringLiteral("e")));
    EXPECT_EQ(readFileBytes(rusPath), QByteArray("[Messages]\nK=мой\n"));
    EXPECT_EQ(readFileBytes(engPath), QByteArray("[Messages]\nK=e\n"));
}

// An unknown key yields an empty string, and the same call still completes the Russian file to all
// 93 table keys.
TEST_F(LangFixture, UnknownKeyIsEmptyAfterOneCompletion) {
    EXPECT_EQ(GetLangMessage(QStringLiteral("NoSuchKey")), QString());
    EXPECT_EQ(IniSettings(rusPath).ReadSectionKeys(LangSection).size(), 93);
}

// The English file holds an 8-bit line, a 0xFF byte and a NUL inside "Open". The reader must not
// fail on them or lose the keys after them.
TEST_F(LangFixture, OddBytesInALanguageFileAreReadAsText) {
    // An 8-bit (Windows-1251) line, a stray byte and a NUL: no crash, the other keys still read.
    writeFileBytes(engPath,
                   QByteArrayLiteral("[Messages]\nFile=\xd4\xe0\xe9\xeb\nOpen=bad\xff\x00byte\nSave=S\n"));
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("Файл"));
    EXPECT_FALSE(GetLangMessage(QStringLiteral("Open")).isEmpty());
    EXPECT_EQ(GetLangMessage(QStringLiteral("Save")), QStringLiteral("S"));
    // "Exit" is absent from the file, so the lookup adds it; the "File" line, read as 8-bit text,
    // keeps its value through that rewrite.
    EXPECT_EQ(GetLangMessage(QStringLiteral("Exit")), QStringLiteral("Exit")); // completed
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("Файл")); // survived the rewrite
}

// With the folder gone nothing can be written: lookups still answer from the built-in English
// table and CreateLangFiles reports the failure.
TEST_F(LangFixture, UnwritableFilesGiveBuiltInTexts) {
    // No language folder: the files cannot be written, the window still gets its texts.
    QDir(languageFolder()).removeRecursively();
    LanguageIndex = 1;
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("File"));
    EXPECT_EQ(GetLangMessage(QStringLiteral("NoSuchKey")), QString());
    EXPECT_FALSE(CreateLangFiles());
}

// With no active file the language index alone picks the built-in texts, with case-insensitive
// keys, and no file is created in the folder.
TEST_F(LangFixture, NoActiveFileGivesBuiltInTextsAndTouchesNoFile) {
    LangFilePath.clear();
    LanguageIndex = 0;
    EXPECT_EQ(GetLangMessage(QStringLiteral("File")), QStringLiteral("Файл"));
    LanguageIndex = 1;
    EXPECT_EQ(GetLangMessage(QStringLiteral("file")), QStringLiteral("File"));
    EXPECT_TRUE(QDir(languageFolder()).isEmpty());
}

// Every key the menu table uses must have a built-in English text, or a menu item would come out
// empty.
TEST(MenuFillTest, LooksUpEachKeyOnceAndPicksUnitColumns) {
    for (const MenuFillRow& row : MenuFillTable())
        EXPECT_FALSE(builtInLangText(QString::fromLatin1(row.key), 1).isEmpty()) << row.key;

    QStringList looked;
    // The fake lookup records each key it is asked for and returns it in angle brackets, so each
    // filled text shows which key produced it.
    auto lookup = [&](const QString& key) {
        looked << key;
        return QStringLiteral("<%1>").arg(key);
    };
    // Column -1 matches texts that are not grid titles; "(none)" marks a target and property for
    // which no text was produced.
    auto find = [](const QList<MenuFillText>& texts, const QString& target, MenuFillProperty p,
                   int column = -1) {
        for (const MenuFillText& t : texts)
            if (t.target == target && t.property == p && t.column == column)
                return t.text;
        return QStringLiteral("(none)");
    };

    const QList<MenuFillText> kn = menuFillTexts(true, true, true, lookup);
    EXPECT_EQ(looked.size(), 53); // with "Title", which the window renews itself: 54
    EXPECT_EQ(QSet<QString>(looked.begin(), looked.end()).size(), 53);
    // Column 0's title is a fixed "№", not a looked-up key.
    EXPECT_EQ(find(kn, QStringLiteral("StringGridOS"), MenuFillProperty::GridTitle, 0), QStringLiteral("№"));
    EXPECT_EQ(find(kn, QStringLiteral("StringGridOS"), MenuFillProperty::GridTitle, 4),
              QStringLiteral("<Fkn>"));
    EXPECT_EQ(find(kn, QStringLiteral("StringGridOS"), MenuFillProperty::GridTitle, 5),
              QStringLiteral("<Rmpa>"));
    EXPECT_EQ(find(kn, QStringLiteral("ActionNewFile"), MenuFillProperty::Hint), QStringLiteral("<NewProj>"));
    EXPECT_EQ(find(kn, QStringLiteral("ActionDeleteProject"), MenuFillProperty::Caption),
              QStringLiteral("<DelProj>"));
    EXPECT_EQ(find(kn, QStringLiteral("itmConfAutoWidth"), MenuFillProperty::Caption),
              QStringLiteral("<AutoWidth>"));
    EXPECT_EQ(find(kn, QStringLiteral("frmStatus"), MenuFillProperty::Caption),
              QStringLiteral("<frmStatusCaption>"));

    looked.clear();
    // With all three flags false the unit columns 4 and 5 take the kgf keys instead of the kN/MPa
    // ones, only 52 keys are looked up and no "frmStatus" caption is produced.
    const QList<MenuFillText> kgf = menuFillTexts(false, false, false, lookup);
    EXPECT_EQ(looked.size(), 52);
    EXPECT_EQ(find(kgf, QStringLiteral("StringGridOS"), MenuFillProperty::GridTitle, 4),
              QStringLiteral("<Fkgs>"));
    EXPECT_EQ(find(kgf, QStringLiteral("StringGridOS"), MenuFillProperty::GridTitle, 5),
              QStringLiteral("<Rkgscm>"));
    EXPECT_EQ(find(kgf, QStringLiteral("frmStatus"), MenuFillProperty::Caption), QStringLiteral("(none)"));
}

} // namespace

// The material file and the load and save procedures with their boxes.
#include "materials/MaterialFile.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "materials/MaterialBytes.h"
#include "settings/SettingsIni.h"
#include "support/RecordingStatusSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A Russian default block with one coefficient and one byte behind a name's length changed. Its
// checksums are recomputed so it loads without a damage warning; comparing raw bytes then shows
// that loading keeps even bytes the table never shows.
MaterialParam sampleBlock() {
    MaterialParam block = DefaultMaterialParam(0);
    block.coefficients[3][0] = 1.2345678f;
    block.names[5][15] = 0x7F; // behind the length
    MaterialParamUpdateCrcs(block);
    return block;
}

// Runs in English with the application title "Talvo", which the save error box uses as its
// caption.
class MaterialFileTest : public testing::Test {
protected:
    void SetUp() override {
        LanguageIndex = 1;
        ApplicationTitle = QStringLiteral("Talvo");
    }
    // The context bundles the prompter, the status sink, the settings that receive LastReadPath
    // and the file dialog's filter; tests rebuild it after replacing the prompter.
    MaterialFileContext context() {
        return {prompter, status, &ini, {QStringLiteral("Binary files (*.bin)")}};
    }
    // The texts of the message boxes shown so far, in order.
    QStringList boxes() const { return prompter.messageTexts(); }

    TempProgramDir dir;
    IniSettings ini{dir.file(QStringLiteral("TalvoSB7.ini"))};
    ScriptedPrompter prompter;
    RecordingStatusSink status;
};

TEST_F(MaterialFileTest, HeaderIs76Bytes) {
    ASSERT_EQ(MaterialFileHeader().size(), 76);
    EXPECT_EQ(MaterialFileHeader().at(38), '\n');
    EXPECT_TRUE(MaterialFileHeader().endsWith("Materials parameters file Talvo-SB.7."));
}

// Files of every size around the header and the block, and headers differing in one byte.
TEST_F(MaterialFileTest, LoadChecksSizeAndHeader) {
    // 76 header bytes plus the 272-byte block make the 348 bytes of a valid file.
    const QByteArray good = MaterialFileHeader() + bytesOf(sampleBlock());
    ASSERT_EQ(good.size(), 348);
    struct Case {
        const char* name;
        QByteArray content;
        const char* box; // null: loaded
    };
    // Anything shorter than 348 bytes fails as a read error, even a complete header alone. A
    // longer file loads from its first 348 bytes, and a long file with a wrong header fails as
    // invalid data.
    QList<Case> cases = {
        {"348 bytes", good, nullptr},
        {"1 MB with the right start", good + QByteArray(1 << 20, '\x11'), nullptr},
        {"0 bytes", QByteArray(), "Error reading file"},
        {"75 bytes", good.left(75), "Error reading file"},
        {"76 bytes", good.left(76), "Error reading file"},
        {"347 bytes", good.left(347), "Error reading file"},
        {"1 MB of zeros", QByteArray(1 << 20, '\0'), "This file contains invalid data"},
    };
    // Flips the lowest bit of the first byte, the bytes around the line feed at 38 and the last
    // byte; any change anywhere in the header rejects the file.
    for (int i : {0, 37, 38, 39, 75}) {
        QByteArray changed = good;
        changed[i] = char(changed[i] ^ 0x01);
        cases.append({"header byte changed", changed, "This file contains invalid data"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompter and status are reset so each case checks only its own dialogs and messages.
        prompter = ScriptedPrompter();
        status.calls.clear();
        // The file lies in "in/" so the check below can see the folder saved as LastReadPath, with
        // a trailing slash, whether or not the load succeeds.
        const QString path = dir.file(QStringLiteral("in/MaterialsParam.bin"));
        writeFileBytes(path, c.content);
        prompter.answerFile(path);
        if (c.box)
            prompter.answer(PromptButton::Ok);
        // The block starts as English defaults, different from the file's, so a failed load can be
        // seen to leave it untouched.
        MaterialParam block = DefaultMaterialParam(1);
        MaterialFileContext ctx = context();
        EXPECT_EQ(LoadMaterialParamFile(ctx, block), c.box == nullptr);
        if (c.box) {
            EXPECT_EQ(boxes(), QStringList{QString::fromUtf8(c.box)});
            EXPECT_EQ(prompter.asked().last().caption, QStringLiteral("Error reading file"));
            EXPECT_EQ(bytesOf(block), bytesOf(DefaultMaterialParam(1))); // never bytes from two sources
            EXPECT_TRUE(status.generalMessages().isEmpty());
        } else {
            EXPECT_EQ(bytesOf(block), bytesOf(sampleBlock()));
            EXPECT_EQ(status.generalMessages(),
                      QStringList{
                          QStringLiteral("Material parameters are read from a file \"MaterialsParam.bin\"")});
        }
        EXPECT_EQ(ini.ReadString(QStringLiteral("Config"), QStringLiteral("LastReadPath"), QString()),
                  dir.file(QStringLiteral("in/")));
        // No queued answer is left over, so exactly the expected dialogs were shown.
        EXPECT_TRUE(prompter.allAnswersUsed());
    }
}

// A file whose checksums do not match is loaded as it is, after a warning that names the damaged
// part; an undamaged one asks nothing.
TEST_F(MaterialFileTest, LoadWarnsOfDamagedChecksums) {
    // The block has 168 name bytes, a 4-byte names CRC at 168, coefficients from 172 and their CRC
    // in the last 4 bytes; the cases hit each of the four parts.
    const QByteArray good = MaterialFileHeader() + bytesOf(sampleBlock());
    const struct {
        const char* name;
        int offset; // in the file; -1: undamaged
        const char* box;
    } cases[] = {
        {"undamaged", -1, nullptr},
        {"a name byte", 76 + 3, "the checksum of the material names does not match."},
        {"the names CRC", 76 + 170, "the checksum of the material names does not match."},
        {"a coefficient byte", 76 + 200, "the checksum of the coefficients does not match."},
        {"the coefficients CRC", 76 + 268, "the checksum of the coefficients does not match."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter = ScriptedPrompter();
        status.calls.clear();
        QByteArray content = good;
        if (c.offset >= 0)
            content[c.offset] = char(content[c.offset] ^ 0x10);
        const QString path = dir.file(QStringLiteral("damaged.bin"));
        writeFileBytes(path, content);
        prompter.answerFile(path);
        if (c.box)
            prompter.answer(PromptButton::Ok);
        // Starts zeroed; a damaged file still loads, and the block then equals the file's bytes
        // after the header.
        MaterialParam block{};
        MaterialFileContext ctx = context();
        ASSERT_TRUE(LoadMaterialParamFile(ctx, block));
        EXPECT_EQ(bytesOf(block), content.mid(76)); // shown as it is
        EXPECT_EQ(CheckMaterialParamCrcs(block).any(), c.box != nullptr);
        EXPECT_EQ(status.generalMessages(),
                  QStringList{QStringLiteral("Material parameters are read from a file \"damaged.bin\"")});
        // The warning joins the invalid-data prefix, the damaged part and a note to check the
        // table before writing it to the instrument.
        if (c.box) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes().first(),
                      QStringLiteral("This file contains invalid data: ") + QLatin1String(c.box) +
                          QStringLiteral("\nThe table shows the file as it is: check it before "
                                         "writing it to the instrument."));
            EXPECT_EQ(prompter.asked().last().icon, PromptIcon::Warning);
        } else {
            EXPECT_TRUE(boxes().isEmpty());
        }
        EXPECT_TRUE(prompter.allAnswersUsed());
    }
}

// The first dialog is the file choice and the second the open error box, whose default button is
// Retry; Retry shows the file dialog again.
TEST_F(MaterialFileTest, LoadOpenFailureAsksAbortRetryIgnore) {
    const QString missing = dir.file(QStringLiteral("missing.bin"));
    const QString good = dir.file(QStringLiteral("good.bin"));
    writeFileBytes(good, MaterialFileHeader() + bytesOf(sampleBlock()));
    MaterialParam block{};
    MaterialFileContext ctx = context();

    prompter.answerFile(missing).answer(PromptButton::Retry).answerFile(good);
    EXPECT_TRUE(LoadMaterialParamFile(ctx, block));
    EXPECT_EQ(prompter.asked().at(1).text, QStringLiteral("I can not open the file"));
    EXPECT_EQ(prompter.asked().at(1).defaultButton, PromptButton::Retry);
    EXPECT_EQ(bytesOf(block), bytesOf(sampleBlock()));

    prompter = ScriptedPrompter();
    // Ignore does not try again: it goes on to the read error box, dismissed with Ok, and the load
    // fails.
    prompter.answerFile(missing).answer(PromptButton::Ignore).answer(PromptButton::Ok);
    EXPECT_FALSE(LoadMaterialParamFile(ctx, block));
    EXPECT_EQ(boxes(),
              (QStringList{QStringLiteral("I can not open the file"), QStringLiteral("Error reading file")}));

    prompter = ScriptedPrompter();
    // Abort ends the load at once, with no further box.
    prompter.answerFile(missing).answer(PromptButton::Abort);
    EXPECT_FALSE(LoadMaterialParamFile(ctx, block));
    EXPECT_TRUE(prompter.allAnswersUsed());

    prompter = ScriptedPrompter();
    // An empty file name means the dialog was cancelled: the load fails without any box, and the
    // dialog had offered "MaterialsParam.bin".
    prompter.answerFile(QString()); // cancelled
    EXPECT_FALSE(LoadMaterialParamFile(ctx, block));
    EXPECT_EQ(prompter.asked().at(0).text, QStringLiteral("Open file..."));
    EXPECT_EQ(prompter.asked().at(0).file.fileName, QStringLiteral("MaterialsParam.bin"));
}

// ".bin" is appended to any other name and the dialog shown again; the file saved loads back.
TEST_F(MaterialFileTest, SaveAppendsBinAndRoundTrips) {
    // The extension check is case-sensitive, so "params.BIN" also gets ".bin" appended. The save
    // dialog then opens again with the longer name, and nothing is written under the first name.
    struct Case {
        const char* chosen;
        const char* shownAgain; // null: saved at once
    };
    const Case cases[] = {{"params", "params.bin"},
                          {"params.BIN", "params.BIN.bin"},
                          {"a.txt", "a.txt.bin"},
                          {"p.bin", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        prompter = ScriptedPrompter();
        status.calls.clear();
        const QString chosen = dir.file(QString::fromUtf8(c.chosen));
        const QString final = c.shownAgain ? dir.file(QString::fromUtf8(c.shownAgain)) : chosen;
        prompter.answerFile(chosen);
        if (c.shownAgain)
            prompter.answerFile(final);
        MaterialFileContext ctx = context();
        ASSERT_TRUE(SaveMaterialParamFile(ctx, sampleBlock()));
        const auto& asked = prompter.asked();
        ASSERT_EQ(asked.size(), c.shownAgain ? 2 : 1);
        EXPECT_EQ(asked.first().text, QStringLiteral("Save as..."));
        if (c.shownAgain) {
            EXPECT_EQ(asked.at(1).file.fileName, final);
            EXPECT_FALSE(QFileInfo::exists(chosen));
        }
        // The saved file has the full 348 bytes and reads back to the same block.
        EXPECT_EQ(readFileBytes(final).size(), 348);
        EXPECT_EQ(status.generalMessages().last(),
                  QStringLiteral("Material parameters are written to a file \"") +
                      QFileInfo(final).fileName() + QLatin1Char('"'));
        MaterialParam back{};
        ASSERT_EQ(ReadMaterialFile(final, back), MaterialFileRead::Ok);
        EXPECT_EQ(bytesOf(back), bytesOf(sampleBlock()));
    }
}

// The target folder does not exist, so the file cannot be created. The box shows the native path
// and the system's error text under the application title, defaults to Ignore and offers Retry,
// which shows the save dialog again.
TEST_F(MaterialFileTest, SaveThatCannotCreateLeavesNoFile) {
    const QString blocked = dir.file(QStringLiteral("nofolder/x.bin"));
    const QString good = dir.file(QStringLiteral("ok.bin"));
    MaterialFileContext ctx = context();

    prompter.answerFile(blocked).answer(PromptButton::Retry).answerFile(good);
    EXPECT_TRUE(SaveMaterialParamFile(ctx, sampleBlock()));
    EXPECT_EQ(prompter.asked().at(1).text, QStringLiteral("Can't create file \"") +
                                               QDir::toNativeSeparators(blocked) +
                                               QStringLiteral("\"\nNo such file or directory"));
    EXPECT_EQ(prompter.asked().at(1).caption, QStringLiteral("Talvo"));
    EXPECT_EQ(prompter.asked().at(1).defaultButton, PromptButton::Ignore);

    prompter = ScriptedPrompter();
    // Ignore leads to a file write error box, dismissed with Ok; the save fails and no file is
    // left behind.
    prompter.answerFile(blocked).answer(PromptButton::Ignore).answer(PromptButton::Ok);
    EXPECT_FALSE(SaveMaterialParamFile(ctx, sampleBlock()));
    EXPECT_EQ(boxes().last(), QStringLiteral("File write error.\n\"") + QDir::toNativeSeparators(blocked) +
                                  QStringLiteral("\"\nNo such file or directory"));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace

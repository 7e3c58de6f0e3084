/*
 * Tests how comments are kept for a project. Typed line breaks are encoded into a single mark
 * character. The INI-like comment file is read from several byte encodings and always written back
 * as UTF-16 with a byte-order mark. CommentEditor ties the window's project and result memos to
 * the project through a delayed write. The editor tests open a project with three records, and
 * FakeCommentWindow serves as both view and timer, so the test alone decides when time passes.
 */
#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "core/Cp1251.h"
#include "project/CommentEditor.h"
#include "project/CommentStore.h"
#include "support/ScriptedPrompter.h"

namespace {

// Stored values carry this mark in place of each line break, so one comment stays on one line of
// the file.
const QChar kMark(0x0001);

TEST(CommentText, EncodingAndDecoding) {
    struct Case {
        QString typed, stored, readBack;
    };
    // Both "\n" and "\r\n" encode to one mark, and each mark decodes to "\r\n". A trailing lone
    // "\r" is dropped, as the last case shows.
    const Case cases[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a") + kMark + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a") + kMark + QStringLiteral("b"),
         QStringLiteral("a\r\nb")},
        {QStringLiteral("\n\n"), QString(kMark) + kMark, QStringLiteral("\r\n\r\n")},
        {QStringLiteral("Бетон\r"), QStringLiteral("Бетон"), QStringLiteral("Бетон")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeCommentText(c.typed), c.stored);
        EXPECT_EQ(DecodeCommentText(EncodeCommentText(c.typed)), c.readBack);
    }
}

TEST(CommentFileFormat, ReadsEveryWrittenFormAndWritesUtf16WithMark) {
    const QString text =
        QStringLiteral("[Note]\r\nComment=Объект 5\r\n[CommentOS]\r\nN240315143005000123=x") + kMark +
        QStringLiteral("y\r\n");
    // The UTF-16 form is built by hand: the FF FE byte-order mark, then each QChar's two bytes
    // copied as they lie in memory.
    QByteArray utf16("\xFF\xFE", 2);
    for (QChar c : text)
        utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    // Plain UTF-8, UTF-8 with a byte-order mark, Windows-1251 and UTF-16 must all parse alike, and
    // toBytes gives the UTF-16 form every time. The lower-case key n240… finds the N240… entry, so
    // result keys match regardless of case.
    for (const QByteArray& bytes :
         {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8(), unicodeToCp1251(text), utf16}) {
        const CommentFile file = CommentFile::fromBytes(bytes);
        EXPECT_EQ(file.projectComment(), QStringLiteral("Объект 5"));
        EXPECT_EQ(file.resultComment(QStringLiteral("n240315143005000123")), QStringLiteral("x\r\ny"));
        EXPECT_EQ(file.toBytes(), utf16);
    }
}

// Keys added and deleted one by one update the look-up in place; it must always answer as a
// fresh parse of the same text does, and put new keys where a fresh parse would.
TEST(CommentFileFormat, KeysAddedAndDeletedLookUpAsAFreshParse) {
    const QStringList sections = {QStringLiteral("Note"), QStringLiteral("comments"), QStringLiteral("Other"),
                                  QStringLiteral("New")};
    const QStringList keys = {QStringLiteral("N1"), QStringLiteral("n2"), QStringLiteral(" N3 "),
                              QStringLiteral("N4"), QStringLiteral("Text")};
    // The second start text holds a duplicate N1 and a [Comments] section that appears twice. In
    // these cases a look-up must land where a fresh parse puts it. Section "comments" and key " N3
    // " differ from the stored names in case and spaces.
    for (const char* start : {"; head\n[Note]\nText=abc\n\n[Comments]\nN1=x\n; c\nN2=y\n\n\n[Other]\nk=v\n",
                              "[Comments]\nN1=a\nN1=b\n[Note]\n\n[Comments]\nN2=c\n"}) {
        CommentFile file = CommentFile::fromText(QString::fromLatin1(start));
        uint32_t seed = 99;
        // A linear congruential step seeded with 99 makes the 400 steps repeatable. Different bit
        // ranges of the seed pick the section, the key and the action: removal in one case of
        // three, otherwise a set.
        for (int step = 0; step < 400; ++step) {
            seed = seed * 1664525u + 1013904223u;
            const QString section = sections.at(int(seed >> 8) % sections.size());
            const QString key = keys.at(int(seed >> 16) % keys.size());
            // fresh is parsed from the current text before each edit and receives the same edit.
            // Matching text afterwards means the in-place index put the key where a parse would.
            CommentFile fresh = CommentFile::fromText(file.toText());
            if ((seed >> 28) % 3 == 0) {
                file.remove(section, key);
                fresh.remove(section, key);
            } else {
                const QString value = QString::number(step);
                file.setValue(section, key, value);
                fresh.setValue(section, key, value);
            }
            ASSERT_EQ(file.toText(), fresh.toText()) << start << " step " << step;
            const CommentFile parsed = CommentFile::fromText(file.toText());
            for (const QString& s : sections)
                for (const QString& k : keys)
                    ASSERT_EQ(file.value(s, k), parsed.value(s, k)) << start << " step " << step;
        }
    }
}

TEST(CommentFileFormat, KeepsWhatItDoesNotKnowAndSurvivesJunk) {
    // A 3 MiB value checks that a very long line is read and written back whole.
    const QByteArray huge(3 * 1024 * 1024, 'z');
    const QByteArray bytes =
        "junk line\r\n[Other]\r\nKeep=1\r\n[CommentOS]\r\nK1=first\r\nK1=second\r\n=novalue\r\n"
        "Long=" +
        huge + "\r\n[Note]\r\nComment=old\r\n";
    CommentFile file = CommentFile::fromBytes(bytes);
    EXPECT_EQ(file.resultComment(QStringLiteral("K1")), QStringLiteral("first")); // the first of duplicates
    EXPECT_EQ(file.resultComment(QStringLiteral("Long")).size(), huge.size());

    file.setProjectComment(QString());                                  // empty: key deleted
    file.setResultComment(QStringLiteral("K1"), QStringLiteral("new")); // first one replaced
    file.setResultComment(QStringLiteral("K2"), QStringLiteral("two\nlines"));
    // After a write and a fresh read, the junk line, the unknown section, the second K1 and the
    // key-less line keep their places. The new K2 goes at the end of [CommentOS], before [Note].
    // [Note] stays even after its only key is deleted.
    const QString written = CommentFile::fromBytes(file.toBytes()).toText();
    EXPECT_TRUE(
        written.startsWith(QStringLiteral("junk line\r\n[Other]\r\nKeep=1\r\n[CommentOS]\r\nK1=new\r\n"
                                          "K1=second\r\n=novalue\r\nLong=")));
    EXPECT_TRUE(
        written.contains(QStringLiteral("\r\nK2=two") + kMark + QStringLiteral("lines\r\n[Note]\r\n")));
    EXPECT_FALSE(written.contains(QStringLiteral("Comment=")));
}

// The memos and the timer of the window, with a clock the test moves.
class FakeCommentWindow : public CommentView, public CommentTimer {
public:
    QString project, result;
    bool editable = false;
    // A deadlineMs of −1 means the timer is stopped, and start sets the deadline relative to the
    // fake clock. resultLoads counts reloads of the result memo, so a test can tell a reload apart
    // from kept typing.
    int elapsedMs = 0, deadlineMs = -1, resultLoads = 0;

    QString projectCommentText() const override { return project; }
    QString resultCommentText() const override { return result; }
    void showProjectComment(const QString& text) override { project = text; }
    void showResultComment(const QString& text) override {
        result = text;
        ++resultLoads;
    }
    void setResultCommentEditable(bool e) override { editable = e; }
    bool isActive() const override { return deadlineMs >= 0; }
    void start(int ms) override { deadlineMs = elapsedMs + ms; }
    void stop() override { deadlineMs = -1; }
    // Moves the clock; the timer fires when its countdown ends.
    void advance(CommentEditor& editor, int ms) {
        elapsedMs += ms;
        // advance does not clear the deadline itself. If the editor's handler left the timer
        // running, each later advance past the deadline would fire again.
        if (deadlineMs >= 0 && elapsedMs >= deadlineMs)
            editor.TimerWriteCommentTimer();
    }
};

class CommentEditorTest : public ProjectEnv {
protected:
    // The project file has no comment text and three records. The local prompter is given no
    // answers.
    void SetUp() override {
        ProjectEnv::SetUp();
        ScriptedPrompter quiet;
        writeFileBytes(project(QStringLiteral("c.talvoprj")), projectFileBytes({}, makeRecords(3)));
        ASSERT_TRUE(project_.OpenProjectFile(project(QStringLiteral("c.talvoprj")), quiet, clock_));
    }
    // Indexes here start at 0, while StringGridOSSelectCell takes grid rows starting at 1: row 1
    // is stored(0).
    QString stored(int index) const { return project_.ReadResultComment(index); }
    // Sets the memo's text and then reports the change, as one keystroke would.
    void type(CommentEditor::Memo memo, const QString& text) {
        (memo == CommentEditor::Memo::Project ? window_.project : window_.result) = text;
        editor_.MemoCommentChange(memo);
    }

    FakeCommentWindow window_;
    CommentEditor editor_{project_, window_, window_};
};

TEST_F(CommentEditorTest, ATypingBurstIsWrittenFiveSecondsAfterItsFirstKeystroke) {
    editor_.StringGridOSSelectCell(1);
    EXPECT_TRUE(window_.editable);
    QString text;
    int writesSeen = 0;
    // Each second types one letter, then advances the clock by 1 s. Later keystrokes do not
    // restart the countdown, so after the fifth advance "abcde" is written. The sixth keystroke
    // starts the next countdown, which ends after the tenth advance with ten letters.
    for (int second = 0; second < 12; ++second) {
        text += QLatin1Char('a' + second);
        type(CommentEditor::Memo::Result, text);
        window_.advance(editor_, 1000);
        if (second == 3) {
            EXPECT_TRUE(stored(0).isEmpty());
        }
        if (second == 4) {
            EXPECT_EQ(stored(0), QStringLiteral("abcde")); // 5 s after the first keystroke
            ++writesSeen;
        }
        if (second == 9) {
            EXPECT_EQ(stored(0), QStringLiteral("abcdefghij")); // a new countdown from the 6th keystroke
            ++writesSeen;
        }
    }
    EXPECT_EQ(writesSeen, 2);
    EXPECT_EQ(project_.ProjectHeader.modified, 1);
}

TEST_F(CommentEditorTest, ARowChangeWritesThePendingCommentToThePreviousResult) {
    editor_.StringGridOSSelectCell(1);
    type(CommentEditor::Memo::Result, QStringLiteral("a\nb"));
    // Leaving the row writes the pending text to the earlier result at once, without waiting for
    // the countdown. The file keeps the mark in place of the line break.
    editor_.StringGridOSSelectCell(2); // within the 5 seconds
    EXPECT_EQ(stored(0), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(stored(1).isEmpty());
    EXPECT_TRUE(window_.result.isEmpty());
    EXPECT_EQ(ReadCommentFile(project_.CommentStoreFile)
                  .value(QStringLiteral("CommentOS"), ResultKey(makeRecord(1))),
              QStringLiteral("a") + kMark + QStringLiteral("b"));

    // The current row again: no reload, the typing stays.
    type(CommentEditor::Memo::Result, QStringLiteral("unsaved"));
    // Selecting the row that is already current loads nothing, so unsaved typing stays in the
    // memo.
    const int loads = window_.resultLoads;
    editor_.StringGridOSSelectCell(2);
    EXPECT_EQ(window_.resultLoads, loads);
    EXPECT_EQ(window_.result, QStringLiteral("unsaved"));

    // Deleting the whole text deletes the key.
    editor_.StringGridOSSelectCell(1);
    EXPECT_EQ(window_.result, QStringLiteral("a\r\nb"));
    // An empty memo, once flushed, removes the result's key instead of storing an empty value.
    type(CommentEditor::Memo::Result, QString());
    editor_.FlushPendingComments();
    EXPECT_FALSE(ReadCommentFile(project_.CommentStoreFile)
                     .contains(QStringLiteral("CommentOS"), ResultKey(makeRecord(1))));
    // Leaving row 2 for row 1 had already written the pending "unsaved" to the second result.
    EXPECT_EQ(stored(1), QStringLiteral("unsaved"));
}

// FillMemoComment puts the stored text into the memo without counting as typing: the modified flag
// stays 0 and no countdown starts.
TEST_F(CommentEditorTest, LoadingIsNotTypingAndNoRowMeansNoResultComment) {
    type(CommentEditor::Memo::Project, QStringLiteral("Site 5"));
    editor_.FlushPendingComments();
    project_.ProjectHeader.modified = 0;
    window_.project.clear();
    editor_.FillMemoComment();
    EXPECT_EQ(window_.project, QStringLiteral("Site 5"));
    EXPECT_EQ(project_.ProjectHeader.modified, 0);
    EXPECT_FALSE(window_.isActive());

    // With no current row the result memo is read-only. With the project path cleared, selecting a
    // row leaves the current row at 0.
    editor_.ResetCurrentResultRow();
    EXPECT_FALSE(window_.editable);
    project_.ProjectFilePath.clear(); // no project: selecting a row does nothing
    editor_.StringGridOSSelectCell(1);
    EXPECT_EQ(editor_.CurrentResultRow(), 0);
}

} // namespace

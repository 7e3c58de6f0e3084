/*
 * Tests the undo history of a project. The first tests cover the snapshot file format on its own.
 * The rest drive UndoHistory over an opened project through a recording window, a status sink and
 * a scripted prompter. Each history test pushes an undo step before changing the project and
 * captures the header, comment file and archive bytes. It then checks that undo and redo bring
 * those exact bytes back, along with the window calls, button states and hint texts. Failures come
 * from damaged snapshot files, a cap on file size or faults injected into calls under the
 * workspace, and each refusal must leave a whole state and show one error box.
 */
#include "project/UndoHistory.h"
#include "FileSizeLimit.h"
#include "ProjectTestData.h"
#include "ProjectTestEnv.h"
#include "project/CommentStore.h"
#include "project/ProjectMessages.h"
#include "support/FaultInject.h"
#include "support/RecordingStatusSink.h"
#include "support/ScriptedPrompter.h"

#include <QBuffer>
#include <QDir>

#include <functional>
#include <iostream>

namespace {

// Records what the history asks of the window; selection and page are set by the test.
class RecordingUndoView : public UndoView {
public:
    // Default selection and page are what a push reads as current; an undo of that push reports
    // them back as "apply 2,3,4,5 OS".
    SnapshotSelection selection{2, 3, 4, 5};
    bool resultsPage = true;
    // Both start off, so a test can see whether the history turned a button on or left it off.
    bool undoEnabled = false;
    bool redoEnabled = false;
    // Ordered log of display requests, compared whole by the tests, so the order of flush, fill
    // and apply matters.
    QStringList calls;

    SnapshotSelection CurrentSelection() const override { return selection; }
    bool ResultsPageShown() const override { return resultsPage; }
    void ApplySelection(const SnapshotSelection& s, bool page) override {
        selection = s;
        resultsPage = page;
        // Recorded as "apply L,T,R,B page", where page is OS when the results page is shown and
        // Comment otherwise.
        calls << QStringLiteral("apply %1,%2,%3,%4 %5")
                     .arg(s.Left)
                     .arg(s.Top)
                     .arg(s.Right)
                     .arg(s.Bottom)
                     .arg(page ? "OS" : "Comment");
    }
    void SetUndoEnabled(bool on) override { undoEnabled = on; }
    void SetRedoEnabled(bool on) override { redoEnabled = on; }
    void FlushPendingComments() override { calls << QStringLiteral("flush"); }
    void FillMemoComment() override { calls << QStringLiteral("fill memo"); }
    void ClearGrid() override { calls << QStringLiteral("clear grid"); }
    void FillStringGridOS() override { calls << QStringLiteral("fill grid"); }
    void StringGridOSSelectCell(int column, int row) override {
        calls << QStringLiteral("select %1,%2").arg(column).arg(row);
    }
};

// What a restore must bring back exactly.
struct ProjectState {
    // Compared with == as raw bytes: the serialized header, the comment store file and the archive
    // file.
    QByteArray header, comment, archive;
    bool operator==(const ProjectState&) const = default;
};

// Has a set modified flag, a 22-byte comment, three records, and captions that include two-byte
// letters and an empty one, so every part of the layout has content to check.
Snapshot sampleSnapshot() {
    Snapshot s;
    s.header = NewProjectHeader();
    s.header.modified = 1;
    s.comment = QByteArray("[Project]\r\nComment=x\r\n");
    s.archive = recordsBytes(makeRecords(3));
    s.selection = {1, 2, 11, 3};
    s.resultsPage = true;
    s.captions = {QStringLiteral("u"), QStringLiteral("Сортировка"), QString(), QStringLiteral("hint")};
    return s;
}

// Serializes into memory; a failed write is reported by the expectation and the bytes written so
// far are still returned.
QByteArray snapshotBytes(const Snapshot& s) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteSnapshotTo(&buffer, s));
    return buffer.data();
}

// The four bytes of v in the host's byte order, the form in which the layout checks expect the
// snapshot's integers.
QByteArray int32At(int32_t v) {
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

TEST(UndoSnapshotFormat, LayoutRoundTripAndCaptionCut) {
    const Snapshot s = sampleSnapshot();
    const QByteArray bytes = snapshotBytes(s);
    // Offset where the selection starts: 16 header bytes, the comment (22 bytes here) and 56 bytes
    // per record, so 16 + 22 + 168 = 206.
    const int tail = 16 + int(s.comment.size()) + 3 * 56;
    // The written header carries the comment length at bytes 4 to 7 and the record count at bytes
    // 8 to 11.
    EXPECT_EQ(bytes.mid(4, 4), int32At(int32_t(s.comment.size())));
    EXPECT_EQ(bytes.mid(8, 4), int32At(3));
    // The modified flag, set to 1 in the sample, is the byte at offset 12.
    EXPECT_EQ(bytes[12], 1);
    EXPECT_EQ(bytes.mid(16, s.comment.size()), s.comment);
    // Selection left, top, right and bottom, then the results page as a 32-bit 1.
    EXPECT_EQ(bytes.mid(tail, 20), int32At(1) + int32At(2) + int32At(11) + int32At(3) + int32At(1));
    const QByteArray ru = QStringLiteral("Сортировка").toUtf8();
    // Each caption is a 32-bit byte count followed by its UTF-8 bytes, and the empty caption is
    // just a zero count.
    EXPECT_EQ(bytes.mid(tail + 20),
              int32At(1) + "u" + int32At(int32_t(ru.size())) + ru + int32At(0) + int32At(4) + "hint");

    Snapshot back;
    ASSERT_EQ(ParseSnapshot(bytes, back), SnapshotStatus::Ok);
    TProjectHeader written = s.header; // the lengths are those of the blocks
    // Expected header: the sample's header with its two length fields set to 22 and 3, as they
    // were written.
    written.commentLength = uint32_t(s.comment.size());
    written.recordCount = 3;
    EXPECT_EQ(ProjectHeaderBytes(back.header), ProjectHeaderBytes(written));
    EXPECT_EQ(back.comment, s.comment);
    EXPECT_EQ(back.archive, s.archive);
    EXPECT_EQ(back.selection, s.selection);
    EXPECT_TRUE(back.resultsPage);
    EXPECT_EQ(back.captions, s.captions);

    // 255 bytes at most, never half a character: 128 two-byte letters keep 127 of them.
    EXPECT_EQ(SnapshotCaptionBytes(QString(128, QChar(0x0416))), QString(127, QChar(0x0416)).toUtf8());
    // Plain ASCII is cut to exactly 255 one-byte characters.
    EXPECT_EQ(SnapshotCaptionBytes(QString(300, QLatin1Char('a'))).size(), 255);
    const QString mixed = QLatin1Char('a') + QString(200, QChar(0x20AC)); // 1 + 3 * 200 bytes
    // One byte plus three per euro sign gives 1 + 3 × 84 = 253 bytes; an 85th sign would reach
    // 256, so the cut keeps 84.
    EXPECT_EQ(SnapshotCaptionBytes(mixed), (QLatin1Char('a') + QString(84, QChar(0x20AC))).toUtf8());
}

TEST(UndoSnapshotFormat, DamagedFilesAreRefusedWhole) {
    // The sample snapshot encoded; every kind of damage below starts from these bytes.
    const QByteArray good = snapshotBytes(sampleSnapshot());
    // Every truncation, however short, is refused.
    for (qsizetype n = 0; n < good.size(); ++n) {
        Snapshot out;
        EXPECT_EQ(ParseSnapshot(good.left(n), out), SnapshotStatus::Damaged) << n;
    }
    // The same selection offset as in the layout test, 206. The first caption's length field is
    // then at tail + 20.
    const int tail = 16 + int(sampleSnapshot().comment.size()) + 3 * 56;
    // Each case overwrites one 32-bit field: one of the two header lengths, the first caption's
    // length, or the last caption's length. The last length sits 8 bytes from the end, before the
    // four bytes of "hint", so 5 there reaches one byte past the end.
    struct Case {
        const char* what;
        int offset;
        int32_t value;
    } cases[] = {
        {"comment length beyond the end", 4, 1 << 30},
        {"record count beyond the end", 8, 1 << 26},
        {"record count that overflows 32 bits when multiplied", 8, -1},
        {"caption longer than 255", tail + 20, 256},
        {"negative caption length", tail + 20, -5},
        {"last caption beyond the end", int(good.size()) - 8, 5},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        // replace keeps the size, so only the field's value differs from the good bytes.
        bad.replace(c.offset, 4, int32At(c.value));
        Snapshot out;
        EXPECT_EQ(ParseSnapshot(bad, out), SnapshotStatus::Damaged) << c.what;
    }
    Snapshot out;
    // Bytes after the last caption are ignored and the parse still succeeds.
    EXPECT_EQ(ParseSnapshot(good + "trailing", out), SnapshotStatus::Ok);
}

class UndoHistoryTest : public ProjectEnv {
protected:
    // Writes a project file holding the given comment and records, then opens it. A failed ASSERT
    // here ends only this helper.
    void openProject(const QByteArray& comment, const QList<ResultRecord>& records) {
        const QString path = project(QStringLiteral("Site.talvoprj"));
        writeFileBytes(path, projectFileBytes(comment, records));
        ASSERT_TRUE(project_.OpenProjectFile(path, prompter_, clock_));
    }
    // What an undo must restore, read fresh from disk on each call.
    ProjectState state() const {
        return {ProjectHeaderBytes(project_.ProjectHeader), readFileBytes(project_.CommentStoreFile),
                readFileBytes(project_.ArchiveFile)};
    }
    // A read from the instrument: the undo step, then one new result.
    void readResult(int number) {
        // The step is pushed before the record is appended, so its snapshot holds the state
        // without the record.
        push(UndoOperation::Read);
        project_.AppendIfNew(makeRecord(number), project_.DirectMergeSink());
    }
    // A comment written by the comment editor.
    void writeComment(const QByteArray& bytes) {
        writeFileBytes(project_.CommentStoreFile, bytes);
        // The header's comment length is kept equal to the file's size, so the header matches the
        // new comment.
        project_.ProjectHeader.commentLength = uint32_t(bytes.size());
    }
    QStringList snapshotFiles() const {
        // Sorted by name, so expectations read like "Redo00", "Undo01", "Undo02".
        return QDir(project_.WorkspaceDir)
            .entryList({QStringLiteral("Undo*"), QStringLiteral("Redo*")}, QDir::Files, QDir::Name);
    }
    static UndoCaptions captionsOf(const QString& path) {
        // Reads only the captions of a snapshot file; a file that doesn't read Ok fails the
        // expectation, naming its path.
        UndoCaptions c;
        EXPECT_EQ(ReadSnapshotCaptions(path, c), SnapshotStatus::Ok) << path.toStdString();
        return c;
    }
    void expectRefusedWithBox() {
        // Exactly one box: the warning with a single Ok button, whose answer the caller scripts.
        ASSERT_EQ(prompter_.asked().size(), 1);
        const ScriptedPrompter::Asked& box = prompter_.asked().front();
        EXPECT_EQ(box.text, QStringLiteral(
                                "Can't create temporary file to work with project.\nCannot continue.\n\nIt is"
                                " recommended to save the project under a new "
                                "name and open it again."));
        EXPECT_EQ(box.caption, ApplicationTitle);
        EXPECT_EQ(box.buttons, QList<PromptButton>{PromptButton::Ok});
        EXPECT_EQ(box.icon, PromptIcon::Warning);
    }

    // A push or a step as the window runs it: its failure shown in the error box.
    bool shown(const ProjectResult& result) {
        // Each failure goes to the prompter as the window would show it, so tests can count boxes;
        // the bool is the step's success.
        ShowUndoFailure(prompter_, result);
        return bool(result);
    }
    // The push's result is shown but not returned; tests check its effects through buttons, files
    // and boxes.
    void push(UndoOperation operation) { shown(history_.PushUndoStep(operation)); }
    bool undo() { return shown(history_.UndoStep()); }
    bool redo() { return shown(history_.RedoStep()); }

    ScriptedPrompter prompter_;
    RecordingStatusSink status_;
    RecordingUndoView window_;
    // Declared after window_ and status_, which it is built from, so member order makes them exist
    // first.
    UndoHistory history_{project_, window_, status_};
};

TEST_F(UndoHistoryTest, UndoRightAfterOpeningDoesNothing) {
    openProject("", makeRecords(2));
    const ProjectState before = state();
    // Set by hand so the check below proves that the failed undo switches the button off.
    window_.undoEnabled = true; // as if left on by mistake
    EXPECT_FALSE(undo());
    EXPECT_FALSE(window_.undoEnabled);
    EXPECT_FALSE(redo());
    EXPECT_FALSE(window_.redoEnabled);
    EXPECT_EQ(state(), before);
    // With no step, nothing is redrawn and no snapshot file appears.
    EXPECT_TRUE(window_.calls.isEmpty());
    EXPECT_TRUE(snapshotFiles().isEmpty());
    // With no step, the hints are the bare words.
    EXPECT_EQ(history_.UndoHintText(), QStringLiteral("Undo"));
    EXPECT_EQ(history_.RedoHintText(), QStringLiteral("Redo"));
}

TEST_F(UndoHistoryTest, ReadUndoRedoAndANewOperationEmptiesRedo) {
    openProject("", makeRecords(1));
    const ProjectState opened = state();
    readResult(50);
    const ProjectState afterRead = state();
    EXPECT_TRUE(window_.undoEnabled);
    EXPECT_FALSE(window_.redoEnabled);
    EXPECT_EQ(history_.UndoHintText(), QStringLiteral("Undo reading from the device"));

    // Changed after the push, so the expectations show which selection each step brings back: the
    // one saved at the push for undo, and this one for redo.
    window_.selection = {0, 2, 11, 2};
    window_.resultsPage = false;
    window_.calls.clear();
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), opened);
    EXPECT_EQ(status_.generalMessages(), QStringList{QStringLiteral("Reading from the device revoked")});
    EXPECT_FALSE(window_.undoEnabled);
    EXPECT_TRUE(window_.redoEnabled);
    EXPECT_EQ(history_.RedoHintText(), QStringLiteral("Redo read from the device"));
    EXPECT_EQ(history_.UndoHintText(), QStringLiteral("Undo"));
    // The selection and page of the moment of the snapshot come back after the display.
    EXPECT_EQ(window_.calls,
              (QStringList{"flush", "fill memo", "clear grid", "fill grid", "apply 2,3,4,5 OS"}));

    window_.calls.clear();
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), afterRead);
    // The text of the operation repeated, not the (empty) captions of the newest state.
    EXPECT_EQ(status_.generalMessages().last(), QStringLiteral("Reading from the device restored"));
    EXPECT_TRUE(window_.undoEnabled);
    EXPECT_FALSE(window_.redoEnabled);
    // A redo applies the selection saved at the undo before the display is refilled and then
    // selects a cell, the reverse of an undo's order.
    EXPECT_EQ(window_.calls, (QStringList{"flush", "apply 0,2,11,2 Comment", "fill memo", "clear grid",
                                          "fill grid", "select 1,1"}));

    // Undo once more, then a new operation. Its push discards the redo series, leaving only Undo01
    // with the Sort captions.
    ASSERT_TRUE(undo());
    push(UndoOperation::Sort);
    EXPECT_FALSE(window_.redoEnabled);
    EXPECT_EQ(snapshotFiles(), QStringList{QStringLiteral("Undo01")});
    EXPECT_EQ(captionsOf(history_.UndoFile(1)), UndoCaptionsFor(UndoOperation::Sort));
    // With the redo series gone, redo fails and its button stays off.
    EXPECT_FALSE(redo());
    EXPECT_FALSE(window_.redoEnabled);
}

TEST_F(UndoHistoryTest, ElevenOperationsTenUndos) {
    openProject("", {});
    // Starting from an empty archive, states[k] is the project after k reads.
    QList<ProjectState> states{state()};
    for (int k = 1; k <= 11; ++k) {
        readResult(k);
        states << state();
    }
    // Eleven pushes but ten files: the history holds ten undo steps at most.
    EXPECT_EQ(snapshotFiles().size(), 10);
    // Each undo goes back one read, and the button stays on until the tenth.
    for (int k = 10; k >= 1; --k) {
        ASSERT_TRUE(undo()) << k;
        EXPECT_EQ(state(), states[k]) << k;
        EXPECT_EQ(window_.undoEnabled, k > 1);
    }
    EXPECT_FALSE(undo()); // the first operation is no longer undoable
    EXPECT_EQ(state(), states[1]);
    // Redo walks forward through all ten steps back to the eleventh read.
    for (int k = 2; k <= 11; ++k) {
        ASSERT_TRUE(redo()) << k;
        EXPECT_EQ(state(), states[k]) << k;
    }
    EXPECT_FALSE(window_.redoEnabled);
    EXPECT_EQ(snapshotFiles().size(), 11); // ten undo steps and the state on show
}

TEST_F(UndoHistoryTest, TwoOperationsMoveBetweenTheSeries) {
    openProject("", makeRecords(1));
    const ProjectState s0 = state();
    readResult(20);
    const ProjectState s1 = state();
    // Pushed before the delete, so this snapshot holds s1 with the Delete's captions.
    push(UndoOperation::Delete);
    project_.DeleteArchiveRows(project_.ArchiveFile, 1, 1, prompter_);
    const ProjectState s2 = state();

    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), s1);
    EXPECT_EQ(status_.lastText, QStringLiteral("Delete rows canceled"));
    // A snapshot carries the captions of the operation that followed its state. RedoFile(0) has
    // the Delete's, RedoFile(1) (the newest state) has none, and UndoFile(1) has the read's.
    EXPECT_EQ(captionsOf(history_.RedoFile(0)), UndoCaptionsFor(UndoOperation::Delete));
    EXPECT_EQ(captionsOf(history_.RedoFile(1)), UndoCaptions{});
    EXPECT_EQ(captionsOf(history_.UndoFile(1)), UndoCaptionsFor(UndoOperation::Read));
    // The redo hint comes from the Delete captions kept in the redo series.
    EXPECT_EQ(history_.RedoHintText(), QStringLiteral("Redo delete rows"));

    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), s0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), s1);
    EXPECT_EQ(status_.lastText, QStringLiteral("Reading from the device restored"));
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), s2);
    EXPECT_EQ(status_.lastText, QStringLiteral("Delete lines restored"));
    // After both redos the undo series is rebuilt nearest first: Undo01 holds the Delete's
    // captions and Undo02 the read's. Redo00 is the only redo file left.
    EXPECT_EQ(snapshotFiles(), (QStringList{"Redo00", "Undo01", "Undo02"}));
    EXPECT_EQ(captionsOf(history_.UndoFile(1)), UndoCaptionsFor(UndoOperation::Delete));
    EXPECT_EQ(captionsOf(history_.UndoFile(2)), UndoCaptionsFor(UndoOperation::Read));
}

TEST_F(UndoHistoryTest, ModifiedFlagFollowsTheSavedState) {
    openProject("", makeRecords(1));
    readResult(30);
    // Saving reports to the view's hook; the history is then marked as matching the saved file.
    ASSERT_TRUE(project_.SaveProjectFile(project_.ProjectFilePath, prompter_));
    ASSERT_TRUE(view_.calls.contains(QStringLiteral("history modified")));
    history_.MarkHistoryModified(); // what the window's hook does
    project_.NewApplicationTitle();
    EXPECT_FALSE(view_.caption.endsWith(QStringLiteral(" *")));

    // The undo moves away from the saved state, so the title gets the modified mark; the redo back
    // to it drops the mark.
    ASSERT_TRUE(undo());
    project_.NewApplicationTitle();
    EXPECT_TRUE(view_.caption.endsWith(QStringLiteral(" *")));
    ASSERT_TRUE(redo());
    project_.NewApplicationTitle();
    EXPECT_FALSE(view_.caption.endsWith(QStringLiteral(" *")));
}

TEST_F(UndoHistoryTest, CommentFileEditsAndGrowth) {
    openProject("[Project]\r\n", makeRecords(2));
    const ProjectState s0 = state();
    readResult(40);
    // An edit written after the operation: the comment file grows.
    const QByteArray grown = "[Project]\r\nComment=" + QByteArray(5000, 'x') + "\r\n";
    // Grows the comment past 5000 bytes after the read's snapshot was taken, so s0 and s1 differ
    // in both comment and archive.
    writeComment(grown);
    const ProjectState s1 = state();
    push(UndoOperation::Sort);
    project_.ReorderArchive(project_.ArchiveFile, {2, 1, 0}, 3, prompter_);
    const ProjectState s2 = state();

    ASSERT_TRUE(undo()); // archive intact behind the larger comment block
    EXPECT_EQ(state(), s1);
    ASSERT_TRUE(undo()); // the edit goes with the state before the read
    EXPECT_EQ(state(), s0);
    ASSERT_TRUE(redo());
    EXPECT_EQ(readFileBytes(project_.CommentStoreFile), grown); // Redo brings the edit back
    ASSERT_TRUE(redo());
    EXPECT_EQ(state(), s2);

    // A comment written while an older state is on show survives a redo and the undo back.
    ASSERT_TRUE(undo());
    // Written while s1 is on show. The redo must keep this edited state in its place before moving
    // forward, or the undo back would lose it.
    writeComment("[Project]\r\nComment=later\r\n");
    const ProjectState edited = state();
    ASSERT_TRUE(redo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(state(), edited);
}

TEST_F(UndoHistoryTest, CaptionsStayInTheLanguageOfTheOperation) {
    openProject("", {});
    // The push takes its captions under LanguageIndex 0. After switching to 1 the hint and status
    // texts stay those stored in the snapshot.
    LanguageIndex = 0;
    readResult(1);
    LanguageIndex = 1;
    EXPECT_EQ(history_.UndoHintText(), QStringLiteral("Отмена чтения из прибора"));
    ASSERT_TRUE(undo());
    EXPECT_EQ(status_.lastText, QStringLiteral("Чтение из прибора отменено"));
    EXPECT_EQ(history_.RedoHintText(), QStringLiteral("Восстановление чтения из прибора"));
    ASSERT_TRUE(redo());
    EXPECT_EQ(status_.lastText, QStringLiteral("Чтение из прибора восстановлено"));
}

TEST_F(UndoHistoryTest, DamagedSnapshotIsRefusedAndNothingChanges) {
    // Each damage hits one snapshot at a time. The cut at 16 + 56 + 20 bytes ends the file partway
    // through the record block, and a count of a million records claims about 56 MB.
    struct Damage {
        const char* what;
        std::function<QByteArray(QByteArray)> apply;
    } damages[] = {
        {"truncated inside the archive", [](QByteArray b) { return b.left(16 + 56 + 20); }},
        {"record count beyond the size", [](QByteArray b) { return b.replace(8, 4, int32At(1000000)); }},
        {"caption cut off", [](QByteArray b) { return b.left(b.size() - 3); }},
        {"empty file", [](QByteArray) { return QByteArray(); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each round reopens the project and ends by clearing the history, so rounds don't see
        // each other's files.
        openProject("[Project]\r\n", makeRecords(2));
        readResult(60);
        readResult(61);
        ASSERT_TRUE(undo()); // so that a redo step exists too
        const ProjectState before = state();
        const QStringList files = snapshotFiles();

        // Keeps the intact Undo01 to write back once the undo has been refused.
        const QByteArray undo01 = readFileBytes(history_.UndoFile(1));
        writeFileBytes(history_.UndoFile(1), d.apply(undo01));
        // A fresh prompter scripted with one Ok, so asked() holds only this round's box.
        prompter_ = ScriptedPrompter{};
        prompter_.answer(PromptButton::Ok);
        window_.calls.clear();
        EXPECT_FALSE(undo());
        expectRefusedWithBox();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(snapshotFiles(), files);
        // A refused step must not redraw the grid.
        EXPECT_FALSE(window_.calls.contains(QStringLiteral("fill grid")));
        writeFileBytes(history_.UndoFile(1), undo01);

        // The redo file of the same index is damaged the same way, with Undo01 whole again.
        writeFileBytes(history_.RedoFile(1), d.apply(readFileBytes(history_.RedoFile(1))));
        prompter_ = ScriptedPrompter{};
        prompter_.answer(PromptButton::Ok);
        EXPECT_FALSE(redo());
        expectRefusedWithBox();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(snapshotFiles(), files);
        // Empties both series so the next round starts with no snapshot files.
        history_.ClearUndoRedo();
    }
}

TEST_F(UndoHistoryTest, FailingWorkspaceWriteKeepsTheOldFiles) {
    openProject("[Project]\r\n", makeRecords(40));
    push(UndoOperation::Delete);
    // The delete shrinks the archive, while the snapshot to bring back holds all 40 records, 40 ×
    // 56 = 2240 bytes.
    project_.DeleteArchiveRows(project_.ArchiveFile, 1, 39, prompter_);
    const ProjectState before = state();
    // Scripts the answer for the box the failed undo will show.
    prompter_.answer(PromptButton::Ok);
    {
        FileSizeLimit limit(1000); // the comment fits, the 2240-byte archive does not
        EXPECT_FALSE(undo());
    }
    expectRefusedWithBox();
    EXPECT_EQ(state(), before);
    // The refused undo keeps its snapshot for another try.
    EXPECT_TRUE(QFile::exists(history_.UndoFile(1)));
    // Filtering on "Tmp" must give exactly these two names, so the failed write leaves no other
    // such file.
    EXPECT_EQ(QDir(project_.WorkspaceDir).entryList(QDir::Files).filter(QStringLiteral("Tmp")),
              (QStringList{"TmpArch.arch", "TmpComment.arch"}));
}

TEST_F(UndoHistoryTest, ASnapshotThatCannotBeWrittenIsNeverOfferedNorLost) {
    // The push: the operation goes on, but no step is offered, and the older one (which would
    // now skip this operation) is gone.
    openProject("[Project]\r\n", makeRecords(40));
    // Gives the history an Undo01 that the failing push must then remove.
    readResult(60);
    ASSERT_TRUE(QFile::exists(history_.UndoFile(1)));
    prompter_.answer(PromptButton::Ok);
    {
        FileSizeLimit limit(1000); // the snapshot of 41 records (2296 bytes and more) does not fit
        push(UndoOperation::Sort);
    }
    EXPECT_FALSE(window_.undoEnabled);
    EXPECT_TRUE(snapshotFiles().isEmpty());
    ASSERT_EQ(prompter_.asked().size(), 1);
    EXPECT_TRUE(prompter_.asked().front().text.startsWith(
        QStringLiteral("The project's snapshot for Undo could not be written: this operation cannot be "
                       "undone.\n")));
    EXPECT_TRUE(prompter_.asked().front().text.contains(QStringLiteral("Undo01: "))); // file and reason

    // The undo: the state on show cannot be kept for Redo, so nothing is undone. The state to
    // bring back (3 records) would fit; only the newest one (43 records) does not.
    history_.ClearUndoRedo();
    openProject("[Project]\r\n", makeRecords(3));
    push(UndoOperation::Read);
    // Forty appends after one push: the newest state has 43 records, 2408 bytes of archive, over
    // the cap.
    for (int n = 100; n < 140; ++n)
        project_.AppendIfNew(makeRecord(n), project_.DirectMergeSink());
    const ProjectState newest = state();
    const QStringList files = snapshotFiles();
    prompter_ = ScriptedPrompter{};
    prompter_.answer(PromptButton::Ok);
    window_.calls.clear();
    {
        FileSizeLimit limit(1000);
        EXPECT_FALSE(undo());
    }
    EXPECT_EQ(state(), newest);
    EXPECT_EQ(snapshotFiles(), files);
    // No redraw either: the refusal comes before the display is touched.
    EXPECT_FALSE(window_.calls.contains(QStringLiteral("fill grid")));
    ASSERT_EQ(prompter_.asked().size(), 1);
    EXPECT_TRUE(prompter_.asked().front().text.startsWith(
        QStringLiteral("The project's current state could not be written for Redo: nothing was undone "
                       "or redone.\n")));
    EXPECT_TRUE(prompter_.asked().front().text.contains(QStringLiteral("Redo00: ")));
    EXPECT_TRUE(undo()); // with room on the disk again
    // The retried undo brings back exactly the three records the push saw.
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordsBytes(makeRecords(3)));
}

TEST_F(UndoHistoryTest, ClearRemovesEverySnapshot) {
    openProject("", {});
    for (int k = 1; k <= 3; ++k)
        readResult(k);
    // Its result is not checked; it only leaves both an undo file and a redo file to remove.
    undo();
    history_.ClearUndoRedo();
    EXPECT_TRUE(snapshotFiles().isEmpty());
    EXPECT_FALSE(window_.undoEnabled);
    EXPECT_FALSE(window_.redoEnabled);
}

TEST_F(UndoHistoryTest, RestoreForgetsTheArchiveIndex) {
    const ResultRecord a = makeRecord(1), b = makeRecord(2), c = makeRecord(3);
    openProject("", {a, c});
    push(UndoOperation::Delete);
    // The delete removes c, leaving a; reading b then gives a, b, as many records as a, c.
    project_.DeleteArchiveRows(project_.ArchiveFile, 2, 2, prompter_);
    readResult(2); // the archive is now a, b and the merge knows both
    // The archive's time right after b was appended, as the merge last saw it.
    const QDateTime indexed = QFileInfo(project_.ArchiveFile).lastModified();
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    ASSERT_EQ(readFileBytes(project_.ArchiveFile), recordsBytes({a, c}));
    // After the two undos the archive is a, c. It has the same size as a, b, and now the same
    // time, so size and time alone can't show it changed.
    setFileTime(project_.ArchiveFile, indexed); // same size and time as the archive the merge knew
    project_.ResetMergeCounters();
    project_.AppendIfNew(b, project_.DirectMergeSink());
    // b is appended, so after the restore the merge did not rely on what it knew of the a, b
    // archive.
    EXPECT_EQ(project_.AddedCount, 1u);
    EXPECT_EQ(readFileBytes(project_.ArchiveFile), recordsBytes({a, c, b}));
}

// A status text processes events, so an undo or redo may be asked for while a step shows its
// text: it is refused, and the step that shows the text has put its snapshots in place already.
// (Two quick undos used to act as one and lose the newest state.)
TEST_F(UndoHistoryTest, AStepAskedForWhileAnotherShowsItsTextIsRefused) {
    // Runs one nested step from inside a status text, as a click handled during that event
    // processing would.
    struct ReenteringSink : RecordingStatusSink {
        std::function<bool()> inside;
        bool nestedRan = false;
        void SetStatusBarGeneral(const QString& text) override {
            if (inside) {
                // Moved out and cleared before running, so the nested step's own status text
                // doesn't start another.
                const auto step = std::move(inside);
                inside = nullptr;
                nestedRan = step();
            }
            RecordingStatusSink::SetStatusBarGeneral(text);
        }
    } sink;
    // A history of its own, wired to the re-entering sink instead of status_.
    UndoHistory history(project_, window_, sink);
    openProject("", {});
    QList<ProjectState> states{state()};
    for (int k = 1; k <= 3; ++k) {
        shown(history.PushUndoStep(UndoOperation::Read));
        project_.AppendIfNew(makeRecord(k), project_.DirectMergeSink());
        states << state();
    }
    const std::function<bool()> undo = [&] { return shown(history.UndoStep()); };
    const std::function<bool()> redo = [&] { return shown(history.RedoStep()); };
    struct Step {
        bool isUndo;
        std::function<bool()> nested;
        int state; // the state shown afterwards
    };
    // Starting at state 3, each outer step moves one state while its nested undo or redo is
    // refused. The states run 2, 1, 2, 3 and then down to 0.
    for (const Step& s :
         {Step{true, undo, 2}, Step{true, redo, 1}, Step{false, undo, 2}, Step{false, redo, 3},
          Step{true, undo, 2}, Step{true, undo, 1}, Step{true, undo, 0}}) {
        sink.inside = s.nested;
        // Set to true first, so a false afterwards proves that the nested step ran and was
        // refused.
        sink.nestedRan = true;
        ASSERT_TRUE(s.isUndo ? shown(history.UndoStep()) : shown(history.RedoStep())) << s.state;
        EXPECT_FALSE(sink.nestedRan) << s.state;
        EXPECT_EQ(state(), states[s.state]) << s.state;
    }
    // No undo is left at state 0. Redoing three times must reach state 3 again, so no refused
    // nested step cost a snapshot.
    EXPECT_FALSE(window_.undoEnabled);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(shown(history.RedoStep())) << k;
        EXPECT_EQ(state(), states[k]) << k;
    }
    EXPECT_FALSE(window_.redoEnabled);
}

// Every file-changing call of an undo step and of a comment write failed once, or made to write
// half its bytes: the project on show is the newest state or the one brought back, whole, and a
// failure is told; no temporary file stays in the workspace.
TEST_F(UndoHistoryTest, AFailureAtAnyCallOfAnUndoOrACommentWriteLeavesAWholeState) {
    const QByteArray comment("[Project]\r\nComment=before\r\n");
    // A fresh project with one pushed read and two appended records, so an undo brings a 3-record
    // state back over a 5-record one.
    const auto prepare = [&] {
        // Disarmed first so reopening and pushing run without faults.
        talvo_fault_arm(nullptr, 0, 0);
        history_.ClearUndoRedo();
        openProject(comment, makeRecords(3));
        push(UndoOperation::Read);
        project_.AppendIfNew(makeRecord(100), project_.DirectMergeSink());
        project_.AppendIfNew(makeRecord(101), project_.DirectMergeSink());
        prompter_ = ScriptedPrompter{};
        prompter_.answer(PromptButton::Ok);
    };
    // Temporary files are looked for as hidden dot-named files in the workspace.
    const auto strayFiles = [this] {
        return QDir(project_.WorkspaceDir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    };
    for (const int half : {0, 1}) {
        prepare();
        const ProjectState newest = state();
        const QByteArray workspace = QFile::encodeName(project_.WorkspaceDir);
        // Armed with position 0 the undo is expected to succeed, and the count then gives the
        // calls under the workspace to fault one by one. half selects half writes instead of
        // failures.
        talvo_fault_arm(workspace.constData(), 0, half);
        ASSERT_TRUE(undo());
        const long calls = talvo_fault_count();
        const ProjectState undone = state();
        ASSERT_GT(calls, 0);
        std::cout << "[ faults   ] undo step, " << (half ? "half writes: " : "failing calls: ") << calls
                  << " injected" << std::endl;
        // Each run repeats the same undo with the fault at call at; the state must be either
        // wholly undone or wholly the newest.
        for (long at = 1; at <= calls; ++at) {
            SCOPED_TRACE(testing::Message()
                         << (half ? "half" : "fail") << " at call " << at << " of " << calls);
            prepare();
            talvo_fault_arm(QFile::encodeName(project_.WorkspaceDir).constData(), at, half);
            const bool done = undo();
            // Disarmed at once so the checks' own file reads are not faulted.
            talvo_fault_arm(nullptr, 0, 0);
            EXPECT_EQ(state(), done ? undone : newest);
            if (!done) {
                EXPECT_FALSE(prompter_.asked().isEmpty()) << "a failed undo was not told";
            }
            EXPECT_EQ(strayFiles(), QStringList());
        }
    }

    // The comment file: written whole or not at all, with the reason.
    openProject(comment, makeRecords(1));
    CommentFile changed = CommentFile::fromBytes(comment);
    // The changed comment differs from the file's bytes, so a whole write and no write can be told
    // apart.
    changed.setResultComment(ResultKey(makeRecord(1)), QStringLiteral("crack at the anchor"));
    const QByteArray workspace = QFile::encodeName(project_.WorkspaceDir);
    for (const int half : {0, 1}) {
        talvo_fault_arm(workspace.constData(), 0, half);
        // Counting run as above; the bytes it leaves are the expected result of a successful
        // write.
        ASSERT_TRUE(WriteCommentFile(project_.CommentStoreFile, changed));
        const long calls = talvo_fault_count();
        std::cout << "[ faults   ] comment write, " << (half ? "half writes: " : "failing calls: ") << calls
                  << " injected" << std::endl;
        const QByteArray written = readFileBytes(project_.CommentStoreFile);
        for (long at = 1; at <= calls; ++at) {
            // Each run starts from the original comment bytes, so a partial write would show.
            writeFileBytes(project_.CommentStoreFile, comment);
            talvo_fault_arm(workspace.constData(), at, half);
            QString reason;
            const bool ok = WriteCommentFile(project_.CommentStoreFile, changed, &reason);
            talvo_fault_arm(nullptr, 0, 0);
            EXPECT_EQ(readFileBytes(project_.CommentStoreFile), ok ? written : comment) << at;
            // A failed write must come with a reason.
            EXPECT_TRUE(ok || !reason.isEmpty()) << at;
            EXPECT_EQ(strayFiles(), QStringList()) << at;
        }
    }
}

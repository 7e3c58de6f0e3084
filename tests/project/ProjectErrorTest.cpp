// Failures of the project commands come back as results that name the file and the system's
// reason, and leave the open project as it was: an unwritable folder, a full disk (through the
// fault injector) and a cut-off project file.
#include "project/Project.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectMerge.h"
#include "project/ProjectMessages.h"
#include "project/ProjectTestData.h"
#include "project/ProjectTestEnv.h"
#include "support/FaultInject.h"
#include "support/ScriptedPrompter.h"

#include <functional>

namespace {

class ProjectErrors : public ProjectEnv {
protected:
    // The open project and what must survive every failure.
    struct Kept {
        QString path;
        QByteArray archive, comment;
        uint8_t modified;
        bool operator==(const Kept&) const = default;
    };
    Kept kept() const {
        return {project_.ProjectFilePath, readFileBytes(project_.ArchiveFile),
                readFileBytes(project_.CommentStoreFile), project_.ProjectHeader.modified};
    }
};

TEST_F(ProjectErrors, EveryFailureNamesTheFileAndTheReasonAndKeepsTheProject) {
    ScriptedPrompter prompter;
    const QString site = project(QStringLiteral("site.talvoprj"));
    const QByteArray siteBytes = projectFileBytes({}, makeRecords(3));
    writeFileBytes(site, siteBytes);
    ASSERT_TRUE(project_.OpenProjectFile(site, prompter, clock_));
    project_.AppendIfNew(makeRecord(9), project_.DirectMergeSink()); // unsaved work
    const Kept before = kept();

    const QString cutOff = project(QStringLiteral("cut.talvoprj"));
    writeFileBytes(cutOff, projectFileBytes({}, makeRecords(4)).chopped(30));
    const QString folder = project(QStringLiteral("shared"));
    QDir().mkpath(folder);
    const QString elsewhere = folder + QStringLiteral("/copy.talvoprj");
    const QByteArray older = projectFileBytes({}, makeRecords(1));
    writeFileBytes(elsewhere, older);

    struct Outcome {
        bool ok;
        QString file, reason;
    };
    const std::function<Outcome()> save = [&] {
        ScriptedPrompter retry;
        retry.answer(PromptButton::Cancel); // the Retry/Cancel question of a file that cannot be made
        const FileResult saved = project_.SaveProjectFile(elsewhere, retry);
        return Outcome{bool(saved), saved.path, saved.reason};
    };

    // Every call of a save into the folder failed in turn: the folder refuses the file
    // (EACCES), the disk is full (ENOSPC), a sync or rename fails (EIO).
    const QByteArray under = QFile::encodeName(folder);
    talvo_fault_arm(under.constData(), 0, 0);
    ASSERT_TRUE(save().ok);
    const long calls = talvo_fault_count();
    talvo_fault_arm(nullptr, 0, 0);
    writeFileBytes(elsewhere, older);
    project_.ProjectHeader.modified = 1;
    ASSERT_GT(calls, 2);
    QStringList reasons;
    for (long at = 1; at <= calls; ++at) {
        SCOPED_TRACE(testing::Message() << "save, call " << at << " of " << calls);
        talvo_fault_arm(under.constData(), at, 0);
        const Outcome outcome = save();
        talvo_fault_arm(nullptr, 0, 0);
        if (outcome.ok) { // a call whose failure the writer does not need (a directory sync)
            writeFileBytes(elsewhere, older);
            project_.ProjectHeader.modified = 1;
            continue;
        }
        EXPECT_EQ(outcome.file, elsewhere);
        EXPECT_FALSE(outcome.reason.isEmpty());
        reasons << outcome.reason;
        EXPECT_EQ(readFileBytes(elsewhere), older);
        EXPECT_EQ(kept(), before);
    }
    EXPECT_TRUE(reasons.contains(QStringLiteral("Permission denied"))) << reasons.join(u'|').toStdString();
    EXPECT_TRUE(reasons.contains(QStringLiteral("No space left on device")))
        << reasons.join(u'|').toStdString();

    // Opening and merging: the file and why, the open project untouched.
    const struct {
        const char* name;
        std::function<ProjectResult()> run;
        ProjectResult::Kind kind;
        MsgPair message;
        QString file, reason;
    } cases[] = {
        {"cut-off project file", [&] { return project_.OpenProject(cutOff, prompter, clock_); },
         ProjectResult::Kind::NotRead, MsgCantCopyProject, cutOff, Msg(MsgProjectCutOff)},
        {"no such project file",
         [&] { return project_.OpenProject(project(QStringLiteral("gone.talvoprj")), prompter, clock_); },
         ProjectResult::Kind::NotRead, MsgCantOpenProject, project(QStringLiteral("gone.talvoprj")),
         QStringLiteral("No such file or directory")},
        {"cut-off merge source",
         [&] { return MergeProjectFile(project_, cutOff, project_.DirectMergeSink()).result; },
         ProjectResult::Kind::NotRead, MsgCantCopyProject, cutOff, Msg(MsgProjectCutOff)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectResult result = c.run();
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_TRUE(result.message.startsWith(Msg(c.message).section(QLatin1Char('%'), 0, 0)))
            << result.message.toStdString();
        EXPECT_EQ(result.file, c.file);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_TRUE(result.text().contains(QDir::toNativeSeparators(c.file)));
        EXPECT_EQ(kept(), before);
    }

    // Opening another project while the workspace's disk is full: the calls of the open fail in
    // turn up to the first full disk; each names the workspace file and why.
    const QByteArray workspace = QFile::encodeName(project_.WorkspaceDir);
    bool full = false;
    for (long at = 1; at < 20 && !full; ++at) {
        SCOPED_TRACE(testing::Message() << "open, call " << at);
        talvo_fault_arm(workspace.constData(), at, 0);
        const ProjectResult opened = project_.OpenProject(elsewhere, prompter, clock_);
        talvo_fault_arm(nullptr, 0, 0);
        if (opened) { // a call whose failure the writer does not need: back to the project as it was
            ASSERT_TRUE(project_.OpenProjectFile(site, prompter, clock_));
            project_.AppendIfNew(makeRecord(9), project_.DirectMergeSink());
            ASSERT_EQ(kept(), before);
            continue;
        }
        EXPECT_EQ(opened.kind, ProjectResult::Kind::NotWritten);
        EXPECT_TRUE(opened.file.startsWith(project_.WorkspaceDir + QLatin1Char('/')))
            << opened.file.toStdString();
        EXPECT_FALSE(opened.reason.isEmpty());
        EXPECT_EQ(kept(), before);
        full = opened.reason == QLatin1String("No space left on device");
        if (full) {
            EXPECT_EQ(opened.file, joinPath(project_.WorkspaceDir, QLatin1String(kArchiveFileName)));
        }
    }
    EXPECT_TRUE(full);

    // Creating a project reports through its result and shows no box itself: a folder that does
    // not exist, then each call of the workspace files failed in turn. A failure either keeps the
    // open project or, once its workspace files were partly replaced, closes it; never half of it.
    const qsizetype askedBefore = prompter.asked().size();
    const QString nowhere = project(QStringLiteral("missing/new.talvoprj"));
    const ProjectResult refused = project_.CreateProjectFile(nowhere, prompter, clock_);
    EXPECT_EQ(refused.kind, ProjectResult::Kind::NotWritten);
    EXPECT_EQ(refused.file, nowhere);
    EXPECT_EQ(refused.reason, QStringLiteral("No such file or directory"));
    EXPECT_TRUE(refused.text().contains(QDir::toNativeSeparators(nowhere)));
    EXPECT_EQ(kept(), before);
    const QString fresh = project(QStringLiteral("fresh.talvoprj"));
    bool failed = false;
    for (long at = 1; at < 20 && !failed; ++at) {
        SCOPED_TRACE(testing::Message() << "create, call " << at);
        QFile::remove(fresh);
        talvo_fault_arm(workspace.constData(), at, 0);
        const ProjectResult created = project_.CreateProjectFile(fresh, prompter, clock_);
        talvo_fault_arm(nullptr, 0, 0);
        if (created)
            break; // every call of the workspace files went through
        failed = true;
        EXPECT_EQ(created.message, Msg(MsgCantCreateTemp));
        EXPECT_TRUE(created.file.startsWith(project_.WorkspaceDir + QLatin1Char('/')))
            << created.file.toStdString();
        EXPECT_FALSE(created.reason.isEmpty());
        EXPECT_TRUE(kept() == before || project_.ProjectFilePath.isEmpty());
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(prompter.asked().size(), askedBefore);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

} // namespace

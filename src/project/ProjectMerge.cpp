/*
 * Merges the records and result comments of another project file into the open project.
 * MergeProjectFile reads the source whole and turns a refused read into a notRead result with a
 * reason. MergeProjectData then hands the records to Project::MergeRecords and takes the counts as
 * the differences of the project's counters. Only after the records are stored does it merge
 * comments by result key into the comment store in one write. When a comment changed and that
 * write succeeds, it marks the project modified. A failure to store the records returns before any
 * comment is touched.
 */
#include "project/ProjectMerge.h"

#include "core/Messages.h"
#include "lang/LangFiles.h"
#include "project/CommentStore.h"
#include "project/Project.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectMessages.h"

#include <QFile>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString writeErrorText() {
    return GetLangMessage(QStringLiteral("ErrWriteFile"));
}

// Why a source that ReadProjectFileData refused is not taken.
QString unreadableReason(const QString& source, ProjectFileStatus status) {
    // The file is opened again only to get the system's own error text.
    if (status == ProjectFileStatus::CantOpen) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        return Msg(MsgNotAProject); // opened now: a folder, or a file that is no longer there
    }
    if (status == ProjectFileStatus::Damaged)
        return Msg(MsgNotAProject);
    // The remaining case, BlockShort, means the file is cut off.
    return Msg(MsgProjectCutOff);
}

} // namespace

// Target "a\r\nb" with source "b" stays unchanged, because the wrapped target contains
// "\r\nb\r\n"; source "c" gives "a\r\nb\r\nc". Only a whole-line match counts as already present.
QString MergedComment(const QString& target, const QString& source) {
    if (source.isEmpty() || target == source)
        return target;
    if (target.isEmpty())
        return source;
    // Already appended by an earlier merge of the same source: not again.
    if ((kLineBreak + target + kLineBreak).contains(kLineBreak + source + kLineBreak))
        return target;
    return target + kLineBreak + source;
}

ProjectResult ReadMergeSource(const QString& source, ProjectFileData& data) {
    if (const ProjectFileStatus status = ReadProjectFileData(source, data); status != ProjectFileStatus::Ok)
        return ProjectResult::notRead(ProjectFileStatusText(status), source,
                                      unreadableReason(source, status));
    return ProjectResult::done();
}

ProjectMergeResult MergeProjectFile(Project& project, const QString& source, ArchiveMergeSink& sink) {
    ProjectFileData data;
    if (ProjectResult read = ReadMergeSource(source, data); !read)
        return {read, {}};
    return MergeProjectData(project, data, sink);
}

ProjectMergeResult MergeProjectData(Project& project, const ProjectFileData& data, ArchiveMergeSink& sink) {
    ProjectMergeResult out;
    // Without an open project's archive and comment store, nothing is merged and the counts stay
    // zero.
    if (project.ArchiveFile.isEmpty() || project.CommentStoreFile.isEmpty()) {
        out.result =
            ProjectResult::notWritten(writeErrorText(), project.ProjectFilePath, Msg(MsgNoProjectOpen));
        return out;
    }

    // These snapshots make the counts cover this merge alone.
    const uint32_t read = project.ReadCount, added = project.AddedCount, matched = project.MatchCount;
    const bool stored = project.MergeRecords(data.records, sink);
    out.counts.read = project.ReadCount - read;
    out.counts.added = project.AddedCount - added;
    out.counts.matched = project.MatchCount - matched;
    // Damaged counts every invalid record of the source, whether or not storing succeeded.
    for (const ResultRecord& record : data.records)
        if (!RecordIsValid(record))
            ++out.counts.damaged;
    // The counts gathered so far are returned along with the store error.
    if (!stored) {
        out.result =
            ProjectResult::notWritten(writeErrorText(), project.ArchiveFile, project.MergeStoreError());
        return out;
    }

    // The comments of the source's results, by key, in one write of the comment file.
    const CommentFile from = CommentFile::fromBytes(data.comment);
    CommentFile into = ReadCommentFile(project.CommentStoreFile);
    bool changed = false;
    for (const ResultRecord& record : data.records) {
        // Invalid records carry no comment over.
        if (!RecordIsValid(record))
            continue;
        const QString key = ResultKey(record);
        const QString theirs = from.resultComment(key);
        if (theirs.isEmpty())
            continue;
        const QString ours = into.resultComment(key);
        const QString merged = MergedComment(ours, theirs);
        if (merged != ours) {
            into.setResultComment(key, merged);
            changed = true;
        }
    }
    // The comment file is rewritten, and the project marked modified, only when at least one
    // comment actually changed.
    if (changed) {
        QString reason;
        if (!WriteCommentFile(project.CommentStoreFile, into, &reason)) {
            out.result = ProjectResult::notWritten(writeErrorText(), project.CommentStoreFile, reason);
            return out;
        }
        project.MarkModified();
    }
    return out;
}

// The damaged count is not part of this summary.
QString MergeSummaryText(const ProjectMergeCounts& counts) {
    return QStringLiteral("Merged %1, added %2, matched %3")
        .arg(counts.read)
        .arg(counts.added)
        .arg(counts.matched);
}

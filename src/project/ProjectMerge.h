#pragma once
// Merging another project file into an open project: engineers of one site read with two
// instruments, or on two laptops, and bring the results together.
//
// Every result of the source that the project does not hold is appended, in the source's order,
// by the rule of a read from the instrument: a record equal in all 56 bytes to a stored one is
// matched, a damaged record (number 0 or 0xFFFF, broken checksum) is left out and not counted,
// any other record is added. Comments go by the result's key: where the project has no comment,
// the source's comment is taken; where it has a different one, the project's comment stays and
// the source's is appended below it on a new line (never twice).
#include "model/ResultRecord.h"
#include "project/ProjectFileFormat.h"
#include "project/ProjectResult.h"

#include <QString>

#include <cstdint>

class ArchiveMergeSink;
class Project;

struct ProjectMergeCounts {
    uint32_t read = 0;    // valid records of the source
    uint32_t added = 0;   // appended to the project
    uint32_t matched = 0; // already in the project
    uint32_t damaged = 0; // left out
};

struct ProjectMergeResult {
    ProjectResult result;
    ProjectMergeCounts counts;
    explicit operator bool() const { return bool(result); }
};

// The project comment after a source's comment `source` met the project's `target` (both as the
// memos show them, CR LF line breaks).
QString MergedComment(const QString& target, const QString& source);

// Reads a source for a merge: NotRead (with the reason) when it cannot be read or is no project.
ProjectResult ReadMergeSource(const QString& source, ProjectFileData& data);
// Merges a source read by ReadMergeSource into `project` (see MergeProjectFile).
ProjectMergeResult MergeProjectData(Project& project, const ProjectFileData& data, ArchiveMergeSink& sink);

// Merges the project file at `source` into `project`, which must be open (its workspace files in
// place). The rows and the title change go to `sink`. NotRead (nothing changed) when the source
// cannot be read or is no project; NotWritten when the workspace could not take the records or
// the comments (the records stored before the failure stay, as after a failed read).
ProjectMergeResult MergeProjectFile(Project& project, const QString& source, ArchiveMergeSink& sink);

// "Merged N, added A, matched M" (the command line's summary of one source).
QString MergeSummaryText(const ProjectMergeCounts& counts);

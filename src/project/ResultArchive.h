#pragma once
// The result archive of a project ("TmpArch.arch" in the workspace): a plain sequence of
// 56-byte records in grid order. Records read from the instrument are merged into it (invalid
// and already present ones skipped and counted); rows are deleted and reordered by rewriting it
// through "TmpArch.arch.tmp". The routines that work on a project's archive are Project's
// (project/Project.h); here are the types they share.
#include "model/ResultRecord.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>

class Prompter;

// Visible effects of a merge. The merge runs on the device exchange thread; an implementation
// used there hands both calls over to the main thread and waits for them to finish.
class ArchiveMergeSink {
public:
    virtual ~ArchiveMergeSink() = default;
    // The record was appended: add its row at the bottom of the results grid.
    virtual void recordAdded(const ResultRecord& record) = 0;
    // The same with the record's place in the archive (0-based), which the row keeps; the merge
    // calls this one.
    virtual void recordAppended(const ResultRecord& record, int archiveIndex) {
        (void)archiveIndex;
        recordAdded(record);
    }
    // The project's modified flag has just gone to 1: renew the window title.
    virtual void projectModified() = 0;
};

// Result codes of DeleteArchiveRows and ReorderArchive.
enum ArchiveRewriteResult : int {
    ArchiveRewriteDone = 0,
    ArchiveReadFailed = 1,       // cannot open or read the archive
    ArchiveWriteFailed = 2,      // cannot create or write the new file
    ArchiveNotWorkspace = 3,     // path is not ArchiveFile
    ArchiveRewriteCancelled = 4, // user cancelled after a delete or rename failure
};

// "N" + year, month, day, hour, minute, second (two digits at least) + number (six digits at
// least): the key of a result's comment, e.g. N240315143005000123.
QString ResultKey(const ResultRecord& record);
#pragma once
// The result archive of the open project ("TmpArch.arch" in the workspace): a plain sequence of
// 56-byte records in grid order. Records read from the instrument are merged into it (invalid
// and already present ones skipped and counted); rows are deleted and reordered by rewriting it
// through "TmpArch.arch.tmp".
#include "model/ResultRecord.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <mutex>

class Prompter;

// Counters of one merge: valid records offered (and valid records loaded into the grid),
// records appended, valid records already present.
extern uint32_t ReadCount;
extern uint32_t AddedCount;
extern uint32_t MatchCount;
// Also forgets the store failure of the previous merge.
void ResetMergeCounters();

// Why the last merge could not store a record in the archive (the archive cannot be opened, or
// the disk is full); empty while every record was stored or matched. Set on the thread that
// merges, read after the end of the read like the counters. A read must stop at the first
// failure: the records stored before it stay, and Read = Added + Matched holds throughout.
QString MergeStoreError();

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

// A sink for merges on the main thread: the row goes to projectView(), the title is renewed
// with NewApplicationTitle.
ArchiveMergeSink& DirectMergeSink();

// Drops a record that is not valid (number 0 or 0xFFFF, bad CRC) without counting it; else
// AppendIfNew. Safe to call from the device exchange thread while the main thread waits.
// False when the record could not be stored (MergeStoreError says why).
bool MergeDeviceRecord(const ResultRecord& record, ArchiveMergeSink& sink);
// A record equal in all 56 bytes to a stored one counts as read and matched; any other is
// appended (read and added) and shown. An archive that cannot be opened or written, or a short
// write (rolled back to whole records), counts nothing and returns false with MergeStoreError set.
bool AppendIfNew(const ResultRecord& record, ArchiveMergeSink& sink);

// Holds back every append to the archive (and its record count) while it lives, so that a save
// on the main thread packs one consistent archive while a read still merges on the exchange
// thread. The merge takes it only around its file work, never around a hand-over to the main
// thread, so holding it on the main thread cannot dead-lock.
std::unique_lock<std::mutex> HoldArchiveAppends();

// Forgets the in-memory index of the archive's records. Whoever replaces the archive other than
// through this module (undo and redo) calls it; the merge also notices a changed size or time.
void InvalidateArchiveIndex();
// Builds that index now from ArchiveFile (an opened project), so that the first read merged
// into a large project does not pay for it record by record.
void PrimeArchiveIndex();

// Result codes of DeleteArchiveRows and ReorderArchive.
enum ArchiveRewriteResult : int {
    ArchiveRewriteDone = 0,
    ArchiveReadFailed = 1,       // cannot open or read the archive
    ArchiveWriteFailed = 2,      // cannot create or write the new file
    ArchiveNotWorkspace = 3,     // path is not ArchiveFile
    ArchiveRewriteCancelled = 4, // user cancelled after a delete or rename failure
};

// Removes records first..last (1-based, first <= last <= record count) and lowers the record
// count. File problems ask Retry/Cancel through the prompter.
int DeleteArchiveRows(const QString& path, int first, int last, Prompter& prompter);
// Removes the records at the given places (0-based, in any order, each below the record count)
// and lowers the record count by their number. Every other record, a damaged one included,
// stays, in its order. ArchiveReadFailed (nothing changed) for an empty list or a place the
// archive does not hold.
int DeleteArchiveRecords(const QString& path, const QList<int>& places, Prompter& prompter);
// Rewrites the archive as records indices[0], ..., indices[n-1] (0-based); n must be the record
// count and the indices a permutation. n = 0 leaves an empty archive.
int ReorderArchive(const QString& path, const QList<int>& indices, int n, Prompter& prompter);

// What a rewrite that did not complete (any code but ArchiveRewriteDone) left, for the status
// bar: `cancelled` when the user cancelled a retry and the archive is unchanged, `notDone` for
// the other codes, and the file that holds the archive's new version when the old one was
// removed but the new one could not take its name.
QString ArchiveRewriteFailureText(int result, const QString& notDone, const QString& cancelled);

// "N" + year, month, day, hour, minute, second (two digits at least) + number (six digits at
// least): the key of a result's comment, e.g. N240315143005000123.
QString ResultKey(const ResultRecord& record);
// The key of archive record `index` (0-based); empty when path is not ArchiveFile or the
// record cannot be read.
QString ResultCommentKey(const QString& path, int index);

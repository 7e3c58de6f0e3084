/*
 * Implements Project's work on the result archive: merging records into it, deleting and
 * reordering rows, and reading a row's comment key. Merges go through AppendIfNew for one record
 * or MergeRecords for a batch. Both take appendMutex_ for the lookup and the append, and keep
 * index_ tied to the archive's path, size and modification time, so that a lookup rebuilds the
 * index only when the file no longer matches it. Deletion and reordering write a complete new file
 * beside the archive, rename it over the old one, then invalidate the index and mark the project
 * modified. ReadCount, AddedCount, MatchCount and storeError_ start from ResetMergeCounters and
 * grow with each merge call.
 */
#include "project/ResultArchive.h"

#include "project/ArchiveIndex.h"
#include "project/Project.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "project/ProjectFile.h"
#include "project/ProjectMessages.h"
#include "project/ProjectView.h"
#include "project/Workspace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <QHashFunctions>
#include <cerrno>
#include <cstdio>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

// Takes the same mutex that AppendIfNew, MergeRecords and PrimeArchiveIndex take, so no append
// runs while the returned lock lives.
std::unique_lock<std::mutex> Project::HoldArchiveAppends() {
    return std::unique_lock(appendMutex_);
}

// Zeroes the counters and the store error, so that afterwards they describe only the records
// merged since this call.
void Project::ResetMergeCounters() {
    ReadCount = 0;
    AddedCount = 0;
    MatchCount = 0;
    storeError_.clear();
}

// The reason kept by storeFailed; empty when no store has failed since ResetMergeCounters.
QString Project::MergeStoreError() const {
    return storeError_;
}

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// True only for Retry; any other answer ends the caller's retry loop.
bool retry(Prompter& prompter, const QString& text) {
    return askRetryCancel(prompter, text, ApplicationTitle) == PromptButton::Retry;
}

// Steps shared by deletion and reordering: open the source, create the temporary file.
int openForRewrite(QFile& source, QFile& target, Prompter& prompter) {
    // Each open is retried for as long as the user asks. The source is opened first, so a refused
    // target can close it again; cancelling returns ArchiveReadFailed or ArchiveWriteFailed.
    while (!source.open(QIODevice::ReadOnly)) {
        if (!retry(prompter, Msg(MsgCantOpenFile) + quoted(source.fileName())))
            return ArchiveReadFailed;
    }
    // Unbuffered, so that every short write is seen where it happens.
    while (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (!retry(prompter, Msg(MsgCantOpenFile) + quoted(target.fileName()))) {
            source.close();
            return ArchiveWriteFailed;
        }
    }
    return ArchiveRewriteDone;
}

// Drops the partial temporary file and leaves the archive as it was; returns `code` so that a
// caller can return in one statement.
int abandonRewrite(QFile& source, QFile& target, int code) {
    source.close();
    target.close();
    QFile::remove(target.fileName());
    return code;
}

// Closes both files and puts the temporary file in place of the archive.
int replaceArchive(QFile& source, QFile& target, Prompter& prompter) {
    // Both handles are closed before the rename, so neither file is still open when the temporary
    // file takes the archive's name.
    source.close();
    target.close();
    const QString path = source.fileName();
    const QString temp = target.fileName();
    // The new archive takes the old one's name in one step (no moment without an archive); when
    // that cannot be done, the old archive stays and the new one is dropped.
    while (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        // Each failed rename shows the system's reason from errno; cancelling removes the
        // temporary file and returns ArchiveRewriteCancelled.
        if (!retry(prompter, Msg(MsgCantRenameFile) + QLatin1Char('"') + temp + Msg(MsgRenameTo) + path +
                                 QLatin1Char('"') + QLatin1Char('\n') + qt_error_string(errno))) {
            QFile::remove(temp);
            return ArchiveRewriteCancelled;
        }
    }
    return ArchiveRewriteDone;
}

// Writes `n` bytes at `offset`, going on after short writes; the bytes written (fewer when the
// system refused the rest; `file` then names the reason, -1 when the seek failed).
qint64 writeWholeAt(QFile& file, qint64 offset, const char* data, qint64 n) {
    // A failed seek gives -1, which never equals n, so callers that compare with n treat it as a
    // failure.
    if (!file.seek(offset))
        return -1;
    qint64 written = 0;
    // write may take fewer bytes than asked, so the loop resumes where it stopped and ends at the
    // first call that writes nothing. Example: with n = 56, a write of 40 and then one of 16 gives
    // 56.
    while (written < n) {
        const qint64 step = file.write(data + written, n - written);
        if (step <= 0)
            break;
        written += step;
    }
    return written;
}

// After a failed append: the system's reason, with the file cut back to `size` so that later
// appends stay aligned on whole records.
QString cutBackAfterFailedAppend(QFile& file, qint64 size) {
    // The reason is taken before resize and close, which can change the file's error string.
    const QString reason = file.errorString();
    // Example: for size 560 (ten records) and a write that stopped 30 bytes into an eleventh, the
    // file goes back to 560 bytes.
    file.resize(size);
    file.close();
    return reason;
}

} // namespace

// Makes the next lookup rebuild the index from the file; called after rewrites and failed appends,
// when the cached set may no longer match the archive.
void Project::InvalidateArchiveIndex() {
    ArchiveIndex& index = *index_;
    std::lock_guard guard(index.mutex);
    index.valid = false;
    index.records.clear();
}

// Locks appendMutex_ before index.mutex, the same order AppendIfNew and MergeRecords use. An
// archive that cannot be opened leaves the index untouched.
void Project::PrimeArchiveIndex() {
    std::lock_guard appending(appendMutex_);
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ArchiveIndex& index = *index_;
    std::lock_guard guard(index.mutex);
    index.rebuild(file, ArchiveFile, file.size(), file.fileTime(QFileDevice::FileModificationTime));
}

// An invalid record returns true, so a read goes on, and it adds to no counter; false comes only
// from a failed store in AppendIfNew.
bool Project::MergeDeviceRecord(const ResultRecord& record, ArchiveMergeSink& sink) {
    if (!RecordIsValid(record))
        return true;
    return AppendIfNew(record, sink);
}

// Keeps the reason for MergeStoreError and returns false, so callers can return its result
// directly.
bool Project::storeFailed(const QString& reason) {
    storeError_ = reason;
    return false;
}

// Looks the record's 56 bytes up in the index and appends them at the end of the archive when
// absent. True means the record is now in the archive; false means the read must stop, with
// storeError_ set.
bool Project::AppendIfNew(const ResultRecord& record, ArchiveMergeSink& sink) {
    const QString path = ArchiveFile;
    if (WorkspaceFileReleased(path))
        return storeFailed(QStringLiteral("workspace removed")); // its name may belong to another copy
    const archive_index::RecordBytes bytes = archive_index::bytesOf(record);
    ArchiveIndex& index = *index_;

    // One handle for the look-up and the append. A record is counted only once it is known to
    // be in the archive (matched or written); otherwise the read stops as failed.
    std::unique_lock appending(appendMutex_);
    QFile file(path);
    // ExistingOnly keeps a missing archive from being created here. An archive that opens only for
    // reading can still answer the lookup, so a matched record succeeds and only an append fails.
    const bool writable = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    if (!writable && !file.open(QIODevice::ReadOnly))
        return storeFailed(file.errorString());
    const qint64 size = file.size();
    {
        std::lock_guard guard(index.mutex);
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        // The index is used only when path, size and modification time all equal the file's;
        // otherwise it is rebuilt through this handle.
        if (!index.matches(path, size, modified))
            index.rebuild(file, path, size, modified);
        if (index.records.contains(bytes.data())) {
            ++ReadCount;
            ++MatchCount;
            return true;
        }
    }
    if (!writable)
        return storeFailed(file.errorString());

    // The record goes at the old end of file, `size`; a short write is cut back so that the
    // archive stays a whole number of records.
    if (writeWholeAt(file, size, reinterpret_cast<const char*>(&record), kResultRecordSize) !=
        kResultRecordSize) {
        const QString reason = cutBackAfterFailedAppend(file, size);
        // After a failed append the file may differ from what the index holds, so the index is
        // dropped.
        InvalidateArchiveIndex();
        return storeFailed(reason);
    }
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    {
        std::lock_guard guard(index.mutex);
        // The index is carried forward only if it still describes the file as it was before this
        // append; otherwise it is rebuilt at the next lookup.
        if (index.valid && index.path == path && index.size == size) {
            // A record behind a torn tail is not found by a record-by-record reading either.
            if (size % kResultRecordSize == 0)
                index.records.insert(bytes.data());
            // Size and time follow the file even behind a torn tail, so the index keeps matching
            // the archive.
            index.size = size + kResultRecordSize;
            index.modified = modified;
        } else {
            index.valid = false;
        }
    }
    // Example: size 560 gives recordCount 11 and archive index 10 for the new row; with a 20-byte
    // torn tail (size 580), the division still gives 10, so the results are the same.
    ProjectHeader.recordCount = uint32_t(size / kResultRecordSize + 1);
    // appendMutex_ is released before the sink runs, since the sink may wait for the main thread.
    appending.unlock();
    sink.recordAppended(record, int(size / kResultRecordSize));
    ++ReadCount;
    ++AddedCount;
    // The sink is told only when RaiseModifiedFlag returns true.
    if (RaiseModifiedFlag())
        sink.projectModified();
    return true;
}

// Merges a batch with one open, one lookup pass and one write. Valid new records are gathered in
// `fresh`, and each is inserted into the index as it is met, so a second copy within the same
// batch counts as matched.
bool Project::MergeRecords(const QList<ResultRecord>& records, ArchiveMergeSink& sink) {
    const QString path = ArchiveFile;
    if (WorkspaceFileReleased(path))
        return storeFailed(QStringLiteral("workspace removed"));
    ArchiveIndex& index = *index_;
    std::unique_lock appending(appendMutex_);
    QFile file(path);
    // There is no read-only fallback here: an archive that cannot be opened for writing fails the
    // whole batch, even when every record would match.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return storeFailed(file.errorString());
    const qint64 size = file.size();
    // Example: a 580-byte archive (ten records and a 20-byte tail) sends each record through
    // MergeDeviceRecord one at a time.
    if (size % kResultRecordSize != 0) {
        // A torn tail: the record-by-record path knows how to live with it.
        file.close();
        appending.unlock();
        for (const ResultRecord& record : records)
            if (!MergeDeviceRecord(record, sink))
                return false;
        return true;
    }
    QByteArray fresh;
    QList<ResultRecord> appended;
    uint32_t matched = 0;
    {
        std::lock_guard guard(index.mutex);
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        if (!index.matches(path, size, modified))
            index.rebuild(file, path, size, modified);
        for (const ResultRecord& record : records) {
            if (!RecordIsValid(record))
                continue;
            const archive_index::RecordBytes bytes = archive_index::bytesOf(record);
            if (index.records.contains(bytes.data())) {
                ++matched;
                continue;
            }
            index.records.insert(bytes.data());
            fresh.append(reinterpret_cast<const char*>(bytes.data()), kResultRecordSize);
            appended.append(record);
        }
        // The index already holds records that are not yet on disk; marking it invalid makes a
        // failed write lead to a rebuild rather than to false matches.
        index.valid = false; // until the write is known to have succeeded
    }
    // A batch with nothing new writes nothing and counts as 0 bytes written, which equals
    // fresh.size().
    const qint64 written = fresh.isEmpty() ? 0 : writeWholeAt(file, size, fresh.constData(), fresh.size());
    if (written != fresh.size()) {
        const QString reason = cutBackAfterFailedAppend(file, size);
        InvalidateArchiveIndex();
        return storeFailed(reason);
    }
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    {
        std::lock_guard guard(index.mutex);
        // The index is trusted again only once the whole batch is on disk, at the new size and
        // time.
        index.valid = true;
        index.size = size + fresh.size();
        index.modified = modified;
    }
    // Example: 560 bytes and 3 appended records give rows 10, 11 and 12, and recordCount 13.
    const int first = int(size / kResultRecordSize);
    ProjectHeader.recordCount = uint32_t(first + appended.size());
    appending.unlock();
    // Counters change only after a successful write; invalid records add to none of them.
    ReadCount += matched + uint32_t(appended.size());
    MatchCount += matched;
    AddedCount += uint32_t(appended.size());
    // Rows are reported in archive order, after appendMutex_ is released.
    for (qsizetype i = 0; i < appended.size(); ++i)
        sink.recordAppended(appended[i], first + int(i));
    // A batch that only matched leaves the modified flag alone.
    if (!appended.isEmpty() && RaiseModifiedFlag())
        sink.projectModified();
    return true;
}

// Rows are 1-based and inclusive, so first 2 and last 4 become places 1, 2 and 3. A row beyond
// recordCount fails the call before any file is opened.
int Project::DeleteArchiveRows(const QString& path, int first, int last, Prompter& prompter) {
    if (path != ArchiveFile)
        return ArchiveNotWorkspace;
    if (first < 1 || last < first || last > qint64(ProjectHeader.recordCount))
        return ArchiveReadFailed; // rows that the archive does not hold cannot be read
    QList<int> places;
    for (int k = first; k <= last; ++k)
        places.append(k - 1);
    return DeleteArchiveRecords(path, places, prompter);
}

int Project::DeleteArchiveRecords(const QString& path, const QList<int>& places, Prompter& prompter) {
    if (path != ArchiveFile)
        return ArchiveNotWorkspace;
    const qint64 count = ProjectHeader.recordCount;
    // One mark per archive place, so a place listed twice is removed and counted once. A place out
    // of range ends the call before any file is touched.
    std::vector<char> removed(size_t(count), 0);
    int removedCount = 0;
    for (const int place : places) {
        if (place < 0 || place >= count)
            return ArchiveReadFailed; // records that the archive does not hold cannot be read
        if (!removed[size_t(place)]) {
            removed[size_t(place)] = 1;
            ++removedCount;
        }
    }
    // Only an empty `places` reaches this return, and no rewrite is made.
    if (removedCount == 0)
        return ArchiveReadFailed;
    QFile source(path);
    QFile target(path + QLatin1String(kArchiveTempSuffix));
    if (const int code = openForRewrite(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    char buffer[kResultRecordSize];
    // Walks every place in archive order and copies kept records. A removed record is skipped by
    // seeking to the next one, so after step k the read position is always (k + 1) * 56.
    for (qint64 k = 0; k < count; ++k) {
        if (removed[size_t(k)]) {
            if (!source.seek((k + 1) * kResultRecordSize))
                return abandonRewrite(source, target, ArchiveReadFailed);
            continue;
        }
        if (source.read(buffer, kResultRecordSize) != kResultRecordSize)
            return abandonRewrite(source, target, ArchiveReadFailed);
        if (target.write(buffer, kResultRecordSize) != kResultRecordSize)
            return abandonRewrite(source, target, ArchiveWriteFailed);
    }
    // recordCount and the index change only after the rename succeeds; a cancelled rename leaves
    // both as they were.
    if (const int code = replaceArchive(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    InvalidateArchiveIndex();
    // Example: 10 records and places {3, 3, 7} give removedCount 2 and a count of 8.
    ProjectHeader.recordCount -= uint32_t(removedCount);
    MarkModified();
    return ArchiveRewriteDone;
}

// Writes record indices[i] at place i for i below n, so records that no index names are not
// written and a repeated index is written twice. n may be smaller than indices.size() but not
// larger.
int Project::ReorderArchive(const QString& path, const QList<int>& indices, int n, Prompter& prompter) {
    if (path != ArchiveFile)
        return ArchiveNotWorkspace;
    if (n < 0 || n > indices.size())
        return ArchiveReadFailed;
    QFile source(path);
    QFile target(path + QLatin1String(kArchiveTempSuffix));
    if (const int code = openForRewrite(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    // One read of the records, one write of them in the new order (a seek and a read per record
    // made a sort of 1000 results spend most of its time here).
    const QByteArray records = source.readAll();
    // `present` counts whole records only, so a torn tail is never copied; an index outside it
    // abandons the rewrite.
    const qint64 present = records.size() / kResultRecordSize;
    QByteArray reordered(qsizetype(n) * kResultRecordSize, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        if (indices[i] < 0 || indices[i] >= present)
            return abandonRewrite(source, target, ArchiveReadFailed);
        std::memcpy(reordered.data() + qsizetype(i) * kResultRecordSize,
                    records.constData() + qsizetype(indices[i]) * kResultRecordSize, kResultRecordSize);
    }
    // The new archive goes out in one write; a short write abandons it and leaves the old archive
    // unchanged.
    if (target.write(reordered) != reordered.size())
        return abandonRewrite(source, target, ArchiveWriteFailed);
    if (const int code = replaceArchive(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    InvalidateArchiveIndex();
    MarkModified();
    return ArchiveRewriteDone;
}

// When a cancelled rename left the temporary file but no archive, the message names that file;
// every other failure gets the caller's text for its kind.
QString Project::ArchiveRewriteFailureText(int result, const QString& notDone,
                                           const QString& cancelled) const {
    const QString temp = ArchiveFile + QLatin1String(kArchiveTempSuffix);
    if (result == ArchiveRewriteCancelled && !QFile::exists(ArchiveFile) && QFile::exists(temp))
        return Msg(MsgArchiveLeftInTemp).arg(QDir::toNativeSeparators(temp));
    return result == ArchiveRewriteCancelled ? cancelled : notDone;
}

QString ResultKey(const ResultRecord& record) {
    // Each field is zero-padded to its width but never cut: 5 gives 05, while a three-digit value
    // keeps all three digits and makes the key longer.
    const auto two = [](unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QLatin1Char('N') + two(record.year) + two(record.month) + two(record.day) + two(record.hour) +
           two(record.minute) + two(record.second) +
           QStringLiteral("%1").arg(unsigned(record.number), 6, 10, QLatin1Char('0'));
}

// Reads the record at `index` straight from the archive file. Another path, a negative index, a
// failed seek or a short read past the end gives an empty key.
QString Project::ResultCommentKey(const QString& path, int index) const {
    if (path != ArchiveFile || index < 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 offset = qint64(index) * kResultRecordSize;
    ResultRecord record;
    if (!file.seek(offset) || file.pos() != offset ||
        file.read(reinterpret_cast<char*>(&record), kResultRecordSize) != kResultRecordSize)
        return {};
    return ResultKey(record);
}

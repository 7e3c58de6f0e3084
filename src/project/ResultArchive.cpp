#include "project/ResultArchive.h"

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

uint32_t ReadCount = 0;
uint32_t AddedCount = 0;
uint32_t MatchCount = 0;

namespace {
QString storeError; // the merge's thread, then the main thread after the read
std::mutex appendMutex;
} // namespace

std::unique_lock<std::mutex> HoldArchiveAppends() {
    return std::unique_lock(appendMutex);
}

void ResetMergeCounters() {
    ReadCount = 0;
    AddedCount = 0;
    MatchCount = 0;
    storeError.clear();
}

QString MergeStoreError() {
    return storeError;
}

namespace {

using RecordBytes = std::array<unsigned char, kResultRecordSize>;

RecordBytes bytesOf(const ResultRecord& record) {
    RecordBytes bytes;
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// A set of 56-byte records held as one block of bytes and an open-addressing table of their
// positions: built from a large archive in one pass without an allocation per record.
class RecordSet {
public:
    void clear() {
        bytes_.clear();
        slots_.assign(16, 0);
        count_ = 0;
    }
    void reserve(size_t count) {
        bytes_.reserve(count * kResultRecordSize);
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }
    bool contains(const unsigned char* record) const { return slots_[find(record)] != 0; }
    void insert(const unsigned char* record) {
        size_t slot = find(record);
        if (slots_[slot] != 0)
            return;
        if ((count_ + 1) * 2 > slots_.size()) {
            rehash(slots_.size() * 2);
            slot = find(record);
        }
        bytes_.insert(bytes_.end(), record, record + kResultRecordSize);
        slots_[slot] = uint32_t(++count_);
    }

private:
    static size_t hashOf(const unsigned char* record) { return qHashBits(record, kResultRecordSize); }
    const unsigned char* at(uint32_t slotValue) const {
        return bytes_.data() + size_t(slotValue - 1) * kResultRecordSize;
    }
    // The slot holding the record, or the empty slot where it would go.
    size_t find(const unsigned char* record) const {
        const size_t mask = slots_.size() - 1;
        for (size_t slot = hashOf(record) & mask;; slot = (slot + 1) & mask) {
            const uint32_t value = slots_[slot];
            if (value == 0 || std::memcmp(at(value), record, kResultRecordSize) == 0)
                return slot;
        }
    }
    void rehash(size_t capacity) {
        slots_.assign(capacity, 0);
        const size_t mask = capacity - 1;
        for (uint32_t i = 1; i <= count_; ++i) {
            size_t slot = hashOf(at(i)) & mask;
            while (slots_[slot] != 0)
                slot = (slot + 1) & mask;
            slots_[slot] = i;
        }
    }

    std::vector<unsigned char> bytes_;
    std::vector<uint32_t> slots_ = std::vector<uint32_t>(16, 0); // record number + 1; 0 empty
    uint32_t count_ = 0;
};

// The records of the archive as a set, valid for the file of the noted path, size and time.
// Every append checks them, so a merge never scans the archive again.
struct ArchiveIndex {
    std::mutex mutex;
    bool valid = false;
    QString path;
    qint64 size = -1;
    QDateTime modified;
    RecordSet records;

    bool matches(const QString& p, qint64 s, const QDateTime& m) const {
        return valid && path == p && size == s && modified == m;
    }

    // Reads the archive record by record up to the first short read.
    void rebuild(QFile& file, const QString& p, qint64 s, const QDateTime& m) {
        records.clear();
        valid = false;
        const QByteArray all = file.readAll();
        const qsizetype whole = all.size() / kResultRecordSize;
        records.reserve(size_t(whole));
        const auto* data = reinterpret_cast<const unsigned char*>(all.constData());
        for (qsizetype i = 0; i < whole; ++i)
            records.insert(data + i * kResultRecordSize);
        path = p;
        size = s;
        modified = m;
        valid = true;
    }
};

ArchiveIndex& archiveIndex() {
    static ArchiveIndex index;
    return index;
}

class DirectSink final : public ArchiveMergeSink {
public:
    void recordAdded(const ResultRecord& record) override { projectView().StringGridOSAddLine(record); }
    void recordAppended(const ResultRecord& record, int archiveIndex) override {
        projectView().StringGridOSAddArchiveLine(record, archiveIndex);
    }
    void projectModified() override { NewApplicationTitle(); }
};

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

bool retry(Prompter& prompter, const QString& text) {
    return askRetryCancel(prompter, text, ApplicationTitle) == PromptButton::Retry;
}

// Steps shared by deletion and reordering: open the source, create the temporary file.
int openForRewrite(QFile& source, QFile& target, Prompter& prompter) {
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

int abandonRewrite(QFile& source, QFile& target, int code) {
    source.close();
    target.close();
    QFile::remove(target.fileName());
    return code;
}

// Closes both files and puts the temporary file in place of the archive.
int replaceArchive(QFile& source, QFile& target, Prompter& prompter) {
    source.close();
    target.close();
    const QString path = source.fileName();
    const QString temp = target.fileName();
    // The new archive takes the old one's name in one step (no moment without an archive); when
    // that cannot be done, the old archive stays and the new one is dropped.
    while (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        if (!retry(prompter, Msg(MsgCantRenameFile) + QLatin1Char('"') + temp + Msg(MsgRenameTo) + path +
                                 QLatin1Char('"') + QLatin1Char('\n') + qt_error_string(errno))) {
            QFile::remove(temp);
            return ArchiveRewriteCancelled;
        }
    }
    InvalidateArchiveIndex();
    return ArchiveRewriteDone;
}

} // namespace

ArchiveMergeSink& DirectMergeSink() {
    static DirectSink sink;
    return sink;
}

void InvalidateArchiveIndex() {
    ArchiveIndex& index = archiveIndex();
    std::lock_guard guard(index.mutex);
    index.valid = false;
    index.records.clear();
}

void PrimeArchiveIndex() {
    std::lock_guard appending(appendMutex);
    QFile file(ArchiveFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    ArchiveIndex& index = archiveIndex();
    std::lock_guard guard(index.mutex);
    index.rebuild(file, ArchiveFile, file.size(), file.fileTime(QFileDevice::FileModificationTime));
}

bool MergeDeviceRecord(const ResultRecord& record, ArchiveMergeSink& sink) {
    if (!RecordIsValid(record))
        return true;
    return AppendIfNew(record, sink);
}

namespace {
bool storeFailed(const QString& reason) {
    storeError = reason;
    return false;
}
} // namespace

bool AppendIfNew(const ResultRecord& record, ArchiveMergeSink& sink) {
    const QString path = ArchiveFile;
    if (WorkspaceFileReleased(path))
        return storeFailed(QStringLiteral("workspace removed")); // its name may belong to another copy
    const RecordBytes bytes = bytesOf(record);
    ArchiveIndex& index = archiveIndex();

    // One handle for the look-up and the append. A record is counted only once it is known to
    // be in the archive (matched or written); otherwise the read stops as failed.
    std::unique_lock appending(appendMutex);
    QFile file(path);
    const bool writable = file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    if (!writable && !file.open(QIODevice::ReadOnly))
        return storeFailed(file.errorString());
    const qint64 size = file.size();
    {
        std::lock_guard guard(index.mutex);
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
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

    const char* data = reinterpret_cast<const char*>(&record);
    qint64 written = file.seek(size) ? file.write(data, kResultRecordSize) : -1;
    if (written > 0 && written < kResultRecordSize) {
        // A short write tells no reason; the rest of the record makes the system name it.
        const qint64 more = file.write(data + written, kResultRecordSize - written);
        written = more < 0 ? -1 : written + more;
    }
    if (written != kResultRecordSize) {
        const QString reason = file.errorString();
        // Cut back to the noted size so that later appends stay aligned on whole records.
        file.resize(size);
        file.close();
        InvalidateArchiveIndex();
        return storeFailed(reason);
    }
    const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    {
        std::lock_guard guard(index.mutex);
        if (index.valid && index.path == path && index.size == size) {
            // A record behind a torn tail is not found by a record-by-record reading either.
            if (size % kResultRecordSize == 0)
                index.records.insert(bytes.data());
            index.size = size + kResultRecordSize;
            index.modified = modified;
        } else {
            index.valid = false;
        }
    }
    ProjectHeader.recordCount = uint32_t(size / kResultRecordSize + 1);
    appending.unlock();
    sink.recordAppended(record, int(size / kResultRecordSize));
    ++ReadCount;
    ++AddedCount;
    if (RaiseModifiedFlag())
        sink.projectModified();
    return true;
}

int DeleteArchiveRows(const QString& path, int first, int last, Prompter& prompter) {
    if (path != ArchiveFile)
        return ArchiveNotWorkspace;
    if (first < 1 || last < first || last > qint64(ProjectHeader.recordCount))
        return ArchiveReadFailed; // rows that the archive does not hold cannot be read
    QList<int> places;
    for (int k = first; k <= last; ++k)
        places.append(k - 1);
    return DeleteArchiveRecords(path, places, prompter);
}

int DeleteArchiveRecords(const QString& path, const QList<int>& places, Prompter& prompter) {
    if (path != ArchiveFile)
        return ArchiveNotWorkspace;
    const qint64 count = ProjectHeader.recordCount;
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
    if (removedCount == 0)
        return ArchiveReadFailed;
    QFile source(path);
    QFile target(path + QLatin1String(kArchiveTempSuffix));
    if (const int code = openForRewrite(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    char buffer[kResultRecordSize];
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
    if (const int code = replaceArchive(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    ProjectHeader.recordCount -= uint32_t(removedCount);
    MarkModified();
    return ArchiveRewriteDone;
}

int ReorderArchive(const QString& path, const QList<int>& indices, int n, Prompter& prompter) {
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
    const qint64 present = records.size() / kResultRecordSize;
    QByteArray reordered(qsizetype(n) * kResultRecordSize, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        if (indices[i] < 0 || indices[i] >= present)
            return abandonRewrite(source, target, ArchiveReadFailed);
        std::memcpy(reordered.data() + qsizetype(i) * kResultRecordSize,
                    records.constData() + qsizetype(indices[i]) * kResultRecordSize, kResultRecordSize);
    }
    if (target.write(reordered) != reordered.size())
        return abandonRewrite(source, target, ArchiveWriteFailed);
    if (const int code = replaceArchive(source, target, prompter); code != ArchiveRewriteDone)
        return code;
    MarkModified();
    return ArchiveRewriteDone;
}

QString ArchiveRewriteFailureText(int result, const QString& notDone, const QString& cancelled) {
    const QString temp = ArchiveFile + QLatin1String(kArchiveTempSuffix);
    if (result == ArchiveRewriteCancelled && !QFile::exists(ArchiveFile) && QFile::exists(temp))
        return Msg(MsgArchiveLeftInTemp).arg(QDir::toNativeSeparators(temp));
    return result == ArchiveRewriteCancelled ? cancelled : notDone;
}

QString ResultKey(const ResultRecord& record) {
    const auto two = [](unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QLatin1Char('N') + two(record.year) + two(record.month) + two(record.day) + two(record.hour) +
           two(record.minute) + two(record.second) +
           QStringLiteral("%1").arg(unsigned(record.number), 6, 10, QLatin1Char('0'));
}

QString ResultCommentKey(const QString& path, int index) {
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

/*
 * Turns a Snapshot into the byte layout of a snapshot file and back again. WriteSnapshotTo derives
 * the header's two lengths from the blocks it writes. ParseSnapshot reads through a Cursor,
 * checking each length against the bytes that remain before taking anything. ReadSnapshotCaptions
 * seeks past the blocks to reach the four captions. SetSnapshotModifiedFlag rewrites a single
 * header byte in place.
 */
#include "project/UndoSnapshot.h"

#include <QFile>
#include <QIODevice>

#include <cstring>

namespace {

QByteArray int32Bytes(int32_t value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

bool writeAll(QIODevice* out, const QByteArray& bytes) {
    return out->write(bytes) == bytes.size();
}

// Reads forward through a snapshot held in memory; every take is checked against the end.
class Cursor {
public:
    Cursor(const char* data, qint64 size) : data_(data), size_(size) {}

    // The remaining size is compared as unsigned, so a huge count taken from a header cannot wrap.
    // Example: size 10 and at 4 leave 6 bytes, so a count of 7 fails.
    bool fits(quint64 count) const { return count <= quint64(size_ - at_); }
    // Does no bounds check of its own, so every caller must first have called fits for at least
    // count bytes.
    const char* take(qint64 count) {
        const char* p = data_ + at_;
        at_ += count;
        return p;
    }
    bool int32(int32_t& value) {
        if (!fits(sizeof value))
            return false;
        std::memcpy(&value, take(sizeof value), sizeof value);
        return true;
    }
    // A negative length or one over 255 marks the file damaged before any text is taken, for
    // example a length of 300.
    bool caption(QString& text) {
        int32_t length = 0;
        if (!int32(length) || length < 0 || length > kSnapshotCaptionMaxBytes || !fits(quint64(length)))
            return false;
        text = QString::fromUtf8(take(length), length);
        return true;
    }

private:
    const char* data_;
    qint64 size_;
    qint64 at_ = 0;
};

bool parseCaptions(Cursor& in, UndoCaptions& out) {
    return in.caption(out.undoStatus) && in.caption(out.redoStatus) && in.caption(out.undoHint) &&
           in.caption(out.redoHint);
}

// Size of the two blocks that a header claims.
quint64 blocksSize(const TProjectHeader& header) {
    // Computed in 64 bits so that a claimed count cannot overflow. A record count of 4294967295
    // times 56 is about 2.4e11, which still fits.
    return quint64(header.commentLength) + quint64(header.recordCount) * kResultRecordSize;
}

} // namespace

QByteArray SnapshotCaptionBytes(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= kSnapshotCaptionMaxBytes)
        return bytes;
    // Example: 256 bytes whose byte 255 is a continuation byte. The cut steps back to that
    // character's lead byte, and truncate drops the lead byte as well.
    qsizetype end = kSnapshotCaptionMaxBytes;
    // A continuation byte (10xxxxxx) at the cut belongs to a character that would be split.
    while (end > 0 && (uchar(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

bool WriteSnapshotTo(QIODevice* out, const Snapshot& snapshot) {
    // Integer division drops a partial record: a 120-byte archive gives 2 records and 112 written
    // bytes.
    const qsizetype records = snapshot.archive.size() / kResultRecordSize;
    TProjectHeader header = snapshot.header;
    header.commentLength = uint32_t(snapshot.comment.size());
    header.recordCount = uint32_t(records);
    if (!writeAll(out, ProjectHeaderBytes(header)) || !writeAll(out, snapshot.comment) ||
        !writeAll(out, snapshot.archive.left(records * kResultRecordSize)))
        return false;
    const QByteArray view(reinterpret_cast<const char*>(&snapshot.selection), sizeof snapshot.selection);
    if (!writeAll(out, view + int32Bytes(snapshot.resultsPage ? 1 : 0)))
        return false;
    for (const QString* text : {&snapshot.captions.undoStatus, &snapshot.captions.redoStatus,
                                &snapshot.captions.undoHint, &snapshot.captions.redoHint}) {
        const QByteArray bytes = SnapshotCaptionBytes(*text);
        if (!writeAll(out, int32Bytes(int32_t(bytes.size())) + bytes))
            return false;
    }
    return true;
}

SnapshotStatus ParseSnapshot(const QByteArray& bytes, Snapshot& out) {
    Cursor in(bytes.constData(), bytes.size());
    if (!in.fits(kProjectHeaderSize))
        return SnapshotStatus::Damaged;
    Snapshot parsed;
    parsed.header = ProjectHeaderFromBytes(in.take(kProjectHeaderSize));
    // One check covers the comment, archive, selection and page flag, so the takes up to the page
    // flag need no checks of their own.
    if (!in.fits(blocksSize(parsed.header) + kSnapshotViewSize))
        return SnapshotStatus::Damaged;
    parsed.comment = QByteArray(in.take(parsed.header.commentLength), parsed.header.commentLength);
    const qint64 archiveBytes = qint64(parsed.header.recordCount) * kResultRecordSize;
    parsed.archive = QByteArray(in.take(archiveBytes), archiveBytes);
    std::memcpy(&parsed.selection, in.take(kSnapshotSelectionSize), kSnapshotSelectionSize);
    int32_t page = 0;
    // Cannot run short after the check above. Any value other than 1 means the description page.
    in.int32(page);
    parsed.resultsPage = page == 1;
    if (!parseCaptions(in, parsed.captions))
        return SnapshotStatus::Damaged;
    // Assigned only on success, so a damaged file leaves the caller's snapshot as it was.
    out = std::move(parsed);
    return SnapshotStatus::Ok;
}

SnapshotStatus ReadSnapshotFile(const QString& path, Snapshot& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SnapshotStatus::CantOpen;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    // A short read counts as unreadable (CantOpen), not as damaged.
    if (bytes.size() != size || file.error() != QFileDevice::NoError)
        return SnapshotStatus::CantOpen;
    return ParseSnapshot(bytes, out);
}

SnapshotStatus ReadSnapshotCaptions(const QString& path, UndoCaptions& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SnapshotStatus::CantOpen;
    const qint64 size = file.size();
    char head[kProjectHeaderSize];
    if (size < kProjectHeaderSize || file.read(head, kProjectHeaderSize) != kProjectHeaderSize)
        return SnapshotStatus::Damaged;
    const quint64 skip = blocksSize(ProjectHeaderFromBytes(head)) + kSnapshotViewSize;
    // The skip is compared with the bytes left after the header before seeking, so a header that
    // claims more than the file holds is refused.
    if (skip > quint64(size - kProjectHeaderSize) || !file.seek(kProjectHeaderSize + qint64(skip)))
        return SnapshotStatus::Damaged;
    // Four captions take at most 4 * (4 + 255) bytes.
    const QByteArray tail = file.read(4 * (kSnapshotCaptionLengthSize + kSnapshotCaptionMaxBytes));
    Cursor in(tail.constData(), tail.size());
    UndoCaptions captions;
    if (!parseCaptions(in, captions))
        return SnapshotStatus::Damaged;
    out = captions;
    return SnapshotStatus::Ok;
}

bool SetSnapshotModifiedFlag(const QString& path, bool modified) {
    QFile file(path);
    if (!file.exists() || file.size() < kProjectHeaderSize || !file.open(QIODevice::ReadWrite))
        return false;
    const char flag = modified ? 1 : 0;
    // Only the byte at offset 12 changes; the rest of the file keeps its bytes.
    return file.seek(kSnapshotModifiedOffset) && file.write(&flag, 1) == 1 && file.flush();
}

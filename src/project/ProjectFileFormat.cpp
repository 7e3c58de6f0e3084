/*
 * Reads and writes the project file's three blocks through a QIODevice. ReadProjectFileHead checks
 * the sizes the 16-byte header claims against the bytes left on the device before it reads the
 * comment, and ReadProjectFileData builds on it to read the records straight into their list. The
 * status either returns becomes a user message through ProjectFileStatusText or plain words
 * through ProjectFileFaultText. Writing goes the other way: the header bytes, then the comment and
 * the archive copied in 64 KiB chunks. DecodeCommentBlock picks the comment's encoding from its
 * leading bytes.
 */
#include "project/ProjectFileFormat.h"

#include "core/Cp1251.h"
#include "project/ProjectMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstring>

QString ProjectFileData::commentText() const {
    return DecodeCommentBlock(comment);
}

bool ProjectBlocksFit(const TProjectHeader& header, qint64 fileSize) {
    // 16 + 2^32 + 56 * 2^32 stays far below 2^63.
    const quint64 need = quint64(kProjectHeaderSize) + quint64(header.commentLength) +
                         quint64(kResultRecordSize) * quint64(header.recordCount);
    // A negative size gives false. With commentLength 100 and 3 records, need is 16 + 100 + 168 =
    // 284, so a 283-byte file fails.
    return fileSize >= 0 && need <= quint64(fileSize);
}

bool LooksLikeProject(const TProjectHeader& header) {
    return std::memcmp(header.version, "1.00", 4) == 0;
}

ProjectFileStatus ReadProjectFileHead(QIODevice* device, ProjectFileData& out) {
    // Reset first. On a BlockShort return the header stays filled, and ProjectFileFaultText can
    // show its counts.
    out = ProjectFileData{};
    if (!device || !device->isReadable())
        return ProjectFileStatus::CantOpen;
    // Sizes are counted from the device's current position.
    const qint64 available =
        device->isSequential() ? device->bytesAvailable() : device->size() - device->pos();
    char head[kProjectHeaderSize];
    if (available < kProjectHeaderSize || device->read(head, kProjectHeaderSize) != kProjectHeaderSize)
        return ProjectFileStatus::Damaged;
    out.header = ProjectHeaderFromBytes(head);
    // Blocks that do not fit mean a cut-off project only when the version reads "1.00"; otherwise
    // the bytes are treated as no project at all.
    if (!ProjectBlocksFit(out.header, available))
        return LooksLikeProject(out.header) ? ProjectFileStatus::BlockShort : ProjectFileStatus::Damaged;
    out.comment = device->read(qint64(out.header.commentLength));
    // This covers a device that delivers fewer bytes than it reported as available.
    if (out.comment.size() != qint64(out.header.commentLength))
        return ProjectFileStatus::BlockShort;
    return ProjectFileStatus::Ok;
}

ProjectFileStatus ReadProjectFileData(QIODevice* device, ProjectFileData& out) {
    if (const ProjectFileStatus status = ReadProjectFileHead(device, out); status != ProjectFileStatus::Ok)
        return status;
    // The records are filled by reading raw bytes directly into the list's storage, so the list is
    // sized first.
    out.records.resize(qsizetype(out.header.recordCount));
    // Even 2^32 - 1 records times 56 fits in qint64.
    const qint64 archiveBytes = qint64(out.header.recordCount) * kResultRecordSize;
    if (archiveBytes > 0 &&
        device->read(reinterpret_cast<char*>(out.records.data()), archiveBytes) != archiveBytes) {
        // A failed archive read leaves no half-filled records; the header and comment stay as
        // read.
        out.records.clear();
        return ProjectFileStatus::BlockShort;
    }
    return ProjectFileStatus::Ok;
}

ProjectFileStatus ReadProjectFileData(const QString& path, ProjectFileData& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // This gives the same empty result that a failed read through the device leaves.
        out = ProjectFileData{};
        return ProjectFileStatus::CantOpen;
    }
    return ReadProjectFileData(&file, out);
}

QString ProjectFileStatusText(ProjectFileStatus status) {
    switch (status) {
    case ProjectFileStatus::Ok:
        return {};
    case ProjectFileStatus::CantOpen:
        return Msg(MsgCantOpenProject);
    case ProjectFileStatus::Damaged:
        return Msg(MsgProjectDamaged);
    case ProjectFileStatus::BlockShort:
        return Msg(MsgCantCopyProject);
    }
    // Reached only for a value outside the enum.
    return {};
}

QString DecodeCommentBlock(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        // Code unit by code unit (little-endian): after the mark every unit is text, so that a
        // second mark or a reversed one never switches the byte order of what follows.
        const qsizetype units = (bytes.size() - 2) / 2;
        // The byte after the odd count is dropped: 7 bytes leave 5 after the mark, which gives 2
        // units.
        const auto* in = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
        QString text(units, Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < units; ++i)
            out[i] = QChar(char16_t(in[2 * i] | (in[2 * i + 1] << 8)));
        return text;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence in the block sends the whole block to Windows-1251.
    if (!utf8.hasError())
        return text;
    return cp1251ToUnicode(bytes);
}

bool CopyFileBytes(QIODevice* target, QIODevice* source, qint64 count) {
    char buffer[64 * 1024];
    while (count > 0) {
        // For 100000 bytes the chunks are 65536, then 34464.
        const qint64 chunk = std::min<qint64>(count, qint64(sizeof buffer));
        // On a short read or write, the chunks already written stay in the target.
        if (source->read(buffer, chunk) != chunk)
            return false;
        if (target->write(buffer, chunk) != chunk)
            return false;
        count -= chunk;
    }
    return true;
}

bool WriteProjectFileData(QIODevice* out, const TProjectHeader& header, QIODevice* comment,
                          qint64 commentLength, QIODevice* archive, qint64 archiveLength) {
    const QByteArray head = ProjectHeaderBytes(header);
    if (out->write(head) != head.size())
        return false;
    if (!CopyFileBytes(out, comment, commentLength))
        return false;
    // The comment must be copied completely before the archive starts, since both go to the same
    // position-advancing device.
    return CopyFileBytes(out, archive, archiveLength);
}

QString ProjectFileFaultText(const QString& path, ProjectFileStatus status, const TProjectHeader& header) {
    switch (status) {
    case ProjectFileStatus::Ok:
        break;
    case ProjectFileStatus::CantOpen:
        // A missing file and one that exists but cannot be read get different words.
        return QFileInfo::exists(path) ? QStringLiteral("cannot open the project file for reading")
                                       : QStringLiteral("no such file");
    case ProjectFileStatus::Damaged:
        return QStringLiteral("the project file is damaged: shorter than its 16-byte header");
    case ProjectFileStatus::BlockShort:
        return QStringLiteral("the project file is damaged: it holds fewer bytes than its header states "
                              "(comment length %1, %2 records)")
            .arg(header.commentLength)
            .arg(header.recordCount);
    }
    return {};
}

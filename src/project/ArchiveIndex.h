#pragma once
// The in-memory index of a project's archive: the records as a set, valid for the file of the
// noted path, size and time. Every append checks it, so a merge never scans the archive again.
#include "model/ResultRecord.h"
#include "project/Project.h"

#include <QDateTime>
#include <QFile>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace archive_index {
using RecordBytes = std::array<unsigned char, kResultRecordSize>;

inline RecordBytes bytesOf(const ResultRecord& record) {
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

} // namespace archive_index

struct Project::ArchiveIndex {
    using RecordSet = archive_index::RecordSet;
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

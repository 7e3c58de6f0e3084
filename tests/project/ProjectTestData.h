/*
 * Builds valid result records and the exact bytes of archives and project files that the storage
 * tests write to disk and compare against.
 */
#pragma once
// Small builders shared by the project storage tests.
#include "model/ResultRecord.h"
#include "project/ProjectHeader.h"

#include <QByteArray>
#include <QList>

#include <cstring>

// A valid result with the given number; `salt` makes otherwise equal records differ.
inline ResultRecord makeRecord(int number, int salt = 0) {
    ResultRecord r;
    // Zeroing the padding too makes recordBytes of equal records identical.
    std::memset(&r, 0, sizeof r);
    r.number = uint16_t(number);
    // Salt changes only the second, modulo 50: salt 1 gives second 6, and salt 50 repeats salt 0.
    r.second = uint8_t(5 + salt % 50);
    r.minute = 30;
    r.hour = 14;
    r.day = 15;
    r.month = 3;
    r.year = 24;
    WriteShortText(r.materialName, QStringLiteral("B25"), kRecordNameCapacity);
    r.force = 10.0f + float(number);
    r.slip = 1.25f;
    // Computed last, over the finished fields.
    RecordUpdateCrc(r);
    return r;
}

inline QByteArray recordBytes(const ResultRecord& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

inline QByteArray recordsBytes(const QList<ResultRecord>& records) {
    QByteArray out;
    for (const ResultRecord& r : records)
        out += recordBytes(r);
    return out;
}

inline QList<ResultRecord> makeRecords(int count, int firstNumber = 1) {
    QList<ResultRecord> out;
    for (int i = 0; i < count; ++i)
        out << makeRecord(firstNumber + i);
    return out;
}

inline QByteArray headerBytes(uint32_t commentLength, uint32_t recordCount, uint8_t modified = 0) {
    TProjectHeader h = NewProjectHeader();
    h.commentLength = commentLength;
    h.recordCount = recordCount;
    h.modified = modified;
    return ProjectHeaderBytes(h);
}

// A whole project file: header, comment block, records.
inline QByteArray projectFileBytes(const QByteArray& comment, const QList<ResultRecord>& records) {
    // The header's counts come from the parts themselves, with modified left at 0.
    return headerBytes(uint32_t(comment.size()), uint32_t(records.size())) + comment + recordsBytes(records);
}

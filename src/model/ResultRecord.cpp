/*
 * Implements the word-wise CRC-32 that checks result records and material blocks, and reads and
 * writes the length-prefixed Windows-1251 text fields. A record checks when the CRC over all 14 of
 * its words is 0, which holds once RecordUpdateCrc has stored the CRC of the first 13 words.
 */
#include "model/ResultRecord.h"

#include "core/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// The register after eight shifts of the polynomial division, for every value of its top byte.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t x = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            x = (x & 0x80000000u) ? (x << 1) ^ 0x04C11DB7u : x << 1;
        table[i] = x;
    }
    return table;
}();
} // namespace

uint32_t Crc32Words(const void* data, int wordCount, uint32_t initial) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t x = initial;
    for (int i = 0; i < wordCount; ++i, bytes += 4) {
        // The word is assembled explicitly as little-endian, so the result does not depend on the
        // host's byte order.
        const uint32_t w = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                           uint32_t(bytes[3]) << 24;
        x ^= w;
        // 32 shifts of one bit, eight at a time.
        for (int step = 0; step < 4; ++step)
            x = (x << 8) ^ kCrcTable[x >> 24];
    }
    return x;
}

bool RecordCrcIsIntact(const ResultRecord& record) {
    // This works because the 14th word, read little-endian, equals the register left after 13
    // words: the XOR gives 0, and shifting 0 keeps 0 since table entry 0 is 0.
    return Crc32Words(&record, kResultRecordSize / 4) == 0;
}

bool RecordIsValid(const ResultRecord& record) {
    const uint16_t number = record.number;
    return number != 0 && number != 0xFFFF && RecordCrcIsIntact(record);
}

void RecordUpdateCrc(ResultRecord& record) {
    const uint32_t crc = Crc32Words(&record, kResultRecordSize / 4 - 1);
    // The CRC field is stored little-endian like every other field.
    unsigned char le[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offsetof(ResultRecord, crc), le, 4);
}

QString ReadShortText(const uint8_t* field, int capacity) {
    // The length is read as signed: a byte of 128 or more is negative and, like 0 or a value above
    // capacity, gives an empty string.
    const int length = static_cast<int8_t>(field[0]);
    if (length < 1 || length > capacity)
        return {};
    return cp1251ToUnicode(reinterpret_cast<const char*>(field + 1), length);
}

void WriteShortText(uint8_t* field, const QString& text, int maxLength) {
    const QByteArray bytes = unicodeToCp1251(text);
    // At most maxLength bytes and never more than 127, so the length reads back as positive; the
    // bytes after the text are left untouched.
    const int length = int(std::min<qsizetype>(bytes.size(), std::clamp(maxLength, 0, 127)));
    field[0] = uint8_t(length);
    std::memcpy(field + 1, bytes.constData(), size_t(length));
}

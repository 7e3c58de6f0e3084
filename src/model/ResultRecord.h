#pragma once
// One test result as the instrument stores it: 56 bytes, little-endian, single-precision
// floats, Windows-1251 name. Copied byte for byte to and from files and the USB buffer.
#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ResultRecord {
    uint16_t number;      // 1..65534; 0 and 0xFFFF are not results
    uint8_t second;       // 0..59
    uint8_t minute;       // 0..59
    uint8_t hour;         // 0..23
    uint8_t day;          // 1..31
    uint8_t month;        // 1..12
    uint8_t year;         // years since 2000
    uint8_t materialName[21]; // length byte + 20 characters (Windows-1251)
    uint8_t conditions;   // test-conditions bit set
    uint8_t reserved[2];  // preserved unchanged
    float a0;             // calibration curve: constant
    float a1;             // linear
    float a2;             // quadratic
    float force;          // pull-out force, kN
    float slip;           // anchor slip, mm; <= 0: not recorded
    uint32_t crc;         // Crc32Words of the 13 words before it
};
#pragma pack(pop)

static_assert(sizeof(ResultRecord) == 56);
static_assert(offsetof(ResultRecord, number) == 0);
static_assert(offsetof(ResultRecord, second) == 2);
static_assert(offsetof(ResultRecord, minute) == 3);
static_assert(offsetof(ResultRecord, hour) == 4);
static_assert(offsetof(ResultRecord, day) == 5);
static_assert(offsetof(ResultRecord, month) == 6);
static_assert(offsetof(ResultRecord, year) == 7);
static_assert(offsetof(ResultRecord, materialName) == 8);
static_assert(offsetof(ResultRecord, conditions) == 29);
static_assert(offsetof(ResultRecord, reserved) == 30);
static_assert(offsetof(ResultRecord, a0) == 32);
static_assert(offsetof(ResultRecord, a1) == 36);
static_assert(offsetof(ResultRecord, a2) == 40);
static_assert(offsetof(ResultRecord, force) == 44);
static_assert(offsetof(ResultRecord, slip) == 48);
static_assert(offsetof(ResultRecord, crc) == 52);

inline constexpr int kResultRecordSize = 56;
inline constexpr int kRecordNameCapacity = 20;

// Bits of the test-conditions byte.
namespace RecordBits {
inline constexpr uint8_t Anchor24x48 = 0x01;   // 1: anchor 24x48 (48 mm), 0: 16x35 (35 mm)
inline constexpr uint8_t HeatTreatment = 0x02; // 1: "ТО", 0: "НТ"
inline constexpr uint8_t StrengthOver50 = 0x04;
inline constexpr uint8_t AggregateOver50 = 0x08;
inline constexpr int MaterialGroupShift = 4; // two bits
} // namespace RecordBits

// CRC-32 (poly 0x04C11DB7, no reflection, no final XOR) over `wordCount` little-endian words.
uint32_t Crc32Words(const void* data, int wordCount, uint32_t initial = 0xFFFFFFFFu);

// Number is a result number and the CRC over all 14 words is 0.
bool RecordIsValid(const ResultRecord& record);
// CRC over all 14 words is 0 (the test of records loaded from an archive file).
bool RecordCrcIsIntact(const ResultRecord& record);
// Sets the record's CRC field so that the record checks.
void RecordUpdateCrc(ResultRecord& record);

// Length-prefixed Windows-1251 text; field[0] is the length (read as signed).
QString ReadShortText(const uint8_t* field, int capacity);
void WriteShortText(uint8_t* field, const QString& text, int maxLength);

#pragma once
// The 16-byte head of the open project: kept in memory while a project is open and written in
// front of every project file and every undo snapshot. Integers are little-endian.
#include <QByteArray>

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the file layouts are copied as raw bytes");

#pragma pack(push, 1)
struct TProjectHeader {
    char version[4];        // "1.00", no terminator
    uint32_t commentLength; // bytes of the comment block after the header
    uint32_t recordCount;   // records of the archive; the authority for the archive's length
    uint8_t modified;       // 1 when changed since created, opened or saved (always 0 in a file)
    uint8_t reserved[3];    // zero in a new project, carried unchanged from an opened file
};
#pragma pack(pop)

static_assert(sizeof(TProjectHeader) == 16);
static_assert(offsetof(TProjectHeader, version) == 0);
static_assert(offsetof(TProjectHeader, commentLength) == 4);
static_assert(offsetof(TProjectHeader, recordCount) == 8);
static_assert(offsetof(TProjectHeader, modified) == 12);
static_assert(offsetof(TProjectHeader, reserved) == 13);

inline constexpr int kProjectHeaderSize = 16;

// "1.00" followed by twelve zero bytes.
TProjectHeader NewProjectHeader();
// The header from the first 16 bytes of `bytes` (which must hold at least 16).
TProjectHeader ProjectHeaderFromBytes(const char* bytes);
QByteArray ProjectHeaderBytes(const TProjectHeader& header);

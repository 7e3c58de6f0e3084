#pragma once
// The content and the faults of the simulated instrument, read from a small key = value file with
// [sections] (see README.md). Plain C++ only: the simulator is a self-contained shared library.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct FaultPoint {
    int command = 0;  // 1..8
    int transfer = 0; // 1 = the command frame, then every later write or read of that command
    int bytes = -1;   // short transfers: bytes moved (-1: half)
};

struct Scenario {
    // [device]
    bool present = true;
    int appearAfter = 0; // device searches that still find nothing
    int latencyMs = 0;   // pause before every transfer
    std::string identity = "Talvo-SB.7 No 00001 v1.00";
    std::optional<int64_t> identityLength; // announced length; unset: the text's length
    int clockAck = 0x55;
    int writeAck = 0x55;
    bool faultsOnce = false;
    std::string tracePath;

    // [archive]
    int version = 1;
    int headerRecordSize = 56;
    int64_t headerCount = -1; // -1: the number of records
    int64_t headerLength = 4;
    int64_t replyCount = -1; // -1: the number of records
    int64_t replyRecordSize = 56;
    std::vector<std::vector<uint8_t>> records; // 56 bytes each, in archive order

    // [materials]
    int64_t materialsLength = 272;
    std::vector<uint8_t> materials; // 272 bytes

    // [screen]
    int64_t screenLength = 1024;
    std::vector<uint8_t> screen; // the bytes sent (padded with zeros to the announced length)

    // [eeprom]
    int eepromBlockSize = 128;
    int eepromBlockCount = 64;
    std::vector<uint8_t> eeprom;

    // [fault]
    std::vector<FaultPoint> timeouts;
    std::vector<FaultPoint> shorts;
    std::vector<FaultPoint> disconnects;

    std::vector<std::string> warnings;
};

// The scenario of the file, or the default one when `path` is empty. Problems (missing file,
// unknown keys, bad values) are collected in `warnings`; the rest of the file still applies.
Scenario loadScenario(const std::string& path);

// Word-wise CRC-32 (polynomial 0x04C11DB7, no reflection, no final XOR) of little-endian words.
uint32_t crc32Words(const uint8_t* data, int wordCount, uint32_t initial = 0xFFFFFFFFu);

// UTF-8 to Windows-1251 (characters without a Windows-1251 form become '?').
std::string utf8ToCp1251(const std::string& text);

} // namespace sim

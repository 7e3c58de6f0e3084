// Faults of the instrument, driven through the command sequences the exchange thread runs.
#include "DeviceTestSupport.h"

#include <array>
#include <gtest/gtest.h>

namespace {

enum class Op { Archive, Eeprom, Screen, ReadMaterials, WriteMaterials };

struct Outcome {
    bool found = false;
    bool ok = false;
    QByteArray identity;
    int records = 0; // records counted by the merge
};

// The commands of one request in the order the exchange thread runs them.
Outcome run(SimulatedInstrument& sim, Op op) {
    Outcome out;
    if (sim.usb->Initialize() != LibUSB::kLibraryReady)
        return out;
    out.found = sim.usb->FindDevice(sim.status) == LibUSB::kDeviceFound;
    if (!out.found)
        return out;
    UsbTransport& usb = *sim.wire;
    switch (op) {
    case Op::Archive: {
        if (!ReadIdentity(usb, out.identity) || SetDeviceClock(usb, sim.status, sim.clock) != 0)
            return out;
        const ArchiveHeaderResult header = ReadArchiveHeader(usb, sim.status);
        if (header.outcome != ArchiveHeaderResult::Records)
            return out;
        CountingRecordSink sink;
        out.ok = ReadArchiveRecords(usb, sim.status, sink) == ArchiveRecordsResult::Done;
        out.records = static_cast<int>(sink.read);
        return out;
    }
    case Op::Eeprom:
        out.ok = SetDeviceClock(usb, sim.status, sim.clock) == 0 &&
                 DumpEeprom(usb, sim.status, sim.file(QStringLiteral("dump.bin")));
        return out;
    case Op::Screen: {
        std::array<uint8_t, kScreenBufferSize> image{};
        int32_t length = 0;
        out.ok = SetDeviceClock(usb, sim.status, sim.clock) == 0 && ReadScreen(usb, image, length);
        return out;
    }
    case Op::ReadMaterials: {
        std::array<uint8_t, kMaterialParamSize> block{};
        out.ok = SetDeviceClock(usb, sim.status, sim.clock) == 0 && ReadMaterialParam(usb, sim.status, block);
        return out;
    }
    case Op::WriteMaterials: {
        std::array<uint8_t, kMaterialParamSize> block{};
        out.ok = WriteMaterialParam(usb, sim.status, block);
        return out;
    }
    }
    return out;
}

struct FaultCase {
    const char* name;
    const char* scenario;
    Op op;
    bool found;
    bool ok;
    int records; // archive reads only
};

const FaultCase kCases[] = {
    {"absent", "[device]\npresent = no\n", Op::Archive, false, false, 0},
    {"identity length time-out", "[fault]\ntimeout = 1:2\n", Op::Archive, true, false, 0},
    {"identity text cut short", "[archive]\ngenerate = 2\n[fault]\nshort = 1:3:3\n", Op::Archive, true, true,
     2},
    {"clock refused", "[device]\nclock_ack = 0x21\n", Op::Screen, true, false, 0},
    {"clock reply missing", "[fault]\ntimeout = 8:3\n", Op::Eeprom, true, false, 0},
    {"header reply missing", "[archive]\ngenerate = 2\n[fault]\ntimeout = 2:2\n", Op::Archive, true, false,
     0},
    {"wrong protocol", "[archive]\ngenerate = 2\nversion = 3\n", Op::Archive, true, false, 0},
    {"record count above the archive", "[archive]\ngenerate = 2\ncount = 4000\n", Op::Archive, true, false,
     0},
    {"fewer records than the header", "[archive]\ngenerate = 5\ncount = 9\nreply_count = 3\n", Op::Archive,
     true, true, 3},
    {"more records announced than sent", "[archive]\ngenerate = 2\nreply_count = 3\n", Op::Archive, true,
     false, 0},
    {"record cut short", "[archive]\ngenerate = 4\n[fault]\nshort = 3:4:20\n", Op::Archive, true, true, 3},
    {"damaged records", "[archive]\ngenerate = 5\ndamage = 1:crc, 3:zero, 5:ffff\n", Op::Archive, true, true,
     2},
    {"disconnect during the records", "[archive]\ngenerate = 5\n[fault]\ndisconnect = 3:4\n", Op::Archive,
     true, false, 0},
    {"EEPROM block cut short", "[eeprom]\nblock_size = 32\nblock_count = 3\n[fault]\nshort = 4:4:10\n",
     Op::Eeprom, true, true, 0},
    {"EEPROM header missing", "[fault]\ntimeout = 4:2\n", Op::Eeprom, true, false, 0},
    {"screen image missing", "[fault]\ntimeout = 5:3\n", Op::Screen, true, false, 0},
    {"screen with latency", "[device]\nlatency_ms = 2\n", Op::Screen, true, true, 0},
    {"materials length missing", "[fault]\ntimeout = 6:2\n", Op::ReadMaterials, true, false, 0},
    {"materials write refused", "[device]\nwrite_ack = 0xAA\n", Op::WriteMaterials, true, false, 0},
    {"materials write accepted", "", Op::WriteMaterials, true, true, 0},
};

class DeviceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DeviceFaults, OutcomeOfTheRequest) {
    const FaultCase& c = GetParam();
    SimulatedInstrument sim(QString::fromLatin1(c.scenario));
    const Outcome out = run(sim, c.op);
    EXPECT_EQ(out.found, c.found);
    EXPECT_EQ(out.ok, c.ok);
    if (c.op == Op::Archive && c.ok) {
        EXPECT_EQ(out.records, c.records);
    }
    // Whatever happened, the instrument's output can be drained and the link reused.
    if (out.found) {
        DrainDevice(*sim.wire);
        EXPECT_LT(sim.wire->transfers.back().result, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DeviceFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(DeviceFaultsOnce, AFaultThatFiresOnceLetsTheNextRequestWorkOnTheSameHandle) {
    SimulatedInstrument sim(QStringLiteral("[device]\nfaults_once = yes\n[fault]\ntimeout = 8:3\n"));
    sim.connect();
    EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), 3);
    DrainDevice(*sim.wire);
    const int opens = static_cast<int>(sim.logLines().filter(QStringLiteral("Device found!")).size());
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
    EXPECT_EQ(sim.logLines().filter(QStringLiteral("Device found!")).size(), opens); // not reopened
    EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), 0);
}

TEST(DeviceFaultsOnce, AfterADisconnectTheInstrumentIsGoneFromTheBus) {
    SimulatedInstrument sim(QStringLiteral("[fault]\ndisconnect = 1:2\n"));
    sim.connect();
    QByteArray identity;
    EXPECT_FALSE(ReadIdentity(*sim.wire, identity));
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceNotFound);
    EXPECT_FALSE(sim.usb->deviceOpen());
}

} // namespace

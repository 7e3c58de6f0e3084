// Faults of the instrument, driven through the command sequences the exchange thread runs.
#include "DeviceTestSupport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

namespace {

enum class Op { Archive, Eeprom, Screen, ReadMaterials, WriteMaterials };

// What run observed for one request, compared against a FaultCase.
struct Outcome {
    bool found = false;
    bool ok = false;
    QByteArray identity;
    int records = 0;            // records counted by the merge
    bool blockUntouched = true; // material read: a failure leaves the block as it was
};

// The commands of one request in the order the exchange thread runs them.
Outcome run(SimulatedInstrument& sim, Op op) {
    Outcome out;
    // A library that is not ready or a device that is not found returns early, with found false
    // and ok false.
    if (sim.usb->Initialize() != LibUSB::kLibraryReady)
        return out;
    out.found = sim.usb->FindDevice(sim.status) == LibUSB::kDeviceFound;
    if (!out.found)
        return out;
    UsbTransport& usb = *sim.wire;
    switch (op) {
    case Op::Archive: {
        // An archive request reads the identity and sets the clock first; a failure there, or any
        // header outcome other than Records, leaves ok false and records 0.
        if (!ReadIdentity(usb, out.identity) || SetDeviceClock(usb, sim.status, sim.clock) != 0)
            return out;
        const ArchiveHeaderResult header = ReadArchiveHeader(usb, sim.status);
        if (header.outcome != ArchiveHeaderResult::Records)
            return out;
        CountingRecordSink sink;
        out.ok = ReadArchiveRecords(usb, sim.status, sink) == ArchiveRecordsResult::Done;
        // sink.read is taken even when the records command fails, so records merged before a
        // failure are still counted.
        out.records = static_cast<int>(sink.read);
        return out;
    }
    case Op::Eeprom:
        // The clock is set before the EEPROM, screen and material-read requests; the material
        // write goes straight to its command.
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
        std::array<uint8_t, kMaterialParamSize> block;
        // Filled with 0xA5 so blockUntouched can tell whether the read wrote into the block.
        block.fill(0xA5);
        out.ok = SetDeviceClock(usb, sim.status, sim.clock) == 0 && ReadMaterialParam(usb, sim.status, block);
        out.blockUntouched = std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0xA5; });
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
    int records; // archive reads: merged, also before a failure
};

// Scenario keys used here: timeout = C:T makes transfer T of command C time out, short = C:T:N
// cuts that transfer to N bytes, and disconnect = C:T removes the instrument at that transfer.
// Commands: 1 identity, 2 header, 3 records, 4 EEPROM, 5 screen, 6 material read, 7 material
// write, 8 clock. A short identity text and a short screen image still succeed, while the lengths,
// records, blocks and material block shown here fail when cut.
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
     false, 2},
    // Items of fixed size must arrive whole; what was merged before stays.
    {"record cut short", "[archive]\ngenerate = 4\n[fault]\nshort = 3:4:20\n", Op::Archive, true, false, 1},
    {"first record cut short", "[archive]\ngenerate = 4\n[fault]\nshort = 3:3:55\n", Op::Archive, true, false,
     0},
    {"record count reply cut short", "[archive]\ngenerate = 2\n[fault]\nshort = 3:2:4\n", Op::Archive, true,
     false, 0},
    {"header length cut short", "[archive]\ngenerate = 2\n[fault]\nshort = 2:2:2\n", Op::Archive, true, false,
     0},
    {"identity length cut short", "[fault]\nshort = 1:2:3\n", Op::Archive, true, false, 0},
    {"damaged records", "[archive]\ngenerate = 5\ndamage = 1:crc, 3:zero, 5:ffff\n", Op::Archive, true, true,
     2},
    {"disconnect during the records", "[archive]\ngenerate = 5\n[fault]\ndisconnect = 3:4\n", Op::Archive,
     true, false, 1},
    {"EEPROM block cut short", "[eeprom]\nblock_size = 32\nblock_count = 3\n[fault]\nshort = 4:4:10\n",
     Op::Eeprom, true, false, 0},
    {"EEPROM header cut short", "[fault]\nshort = 4:2:2\n", Op::Eeprom, true, false, 0},
    {"clock acknowledgement missing", "[fault]\nshort = 8:3:0\n", Op::Screen, true, false, 0},
    {"screen length cut short", "[fault]\nshort = 5:2:3\n", Op::Screen, true, false, 0},
    {"screen image cut short", "[fault]\nshort = 5:3:100\n", Op::Screen, true, true, 0},
    {"EEPROM header missing", "[fault]\ntimeout = 4:2\n", Op::Eeprom, true, false, 0},
    {"screen image missing", "[fault]\ntimeout = 5:3\n", Op::Screen, true, false, 0},
    {"screen with latency", "[device]\nlatency_ms = 2\n", Op::Screen, true, true, 0},
    {"materials length missing", "[fault]\ntimeout = 6:2\n", Op::ReadMaterials, true, false, 0},
    {"materials length cut short", "[fault]\nshort = 6:2:2\n", Op::ReadMaterials, true, false, 0},
    {"materials block cut short", "[fault]\nshort = 6:3:172\n", Op::ReadMaterials, true, false, 0},
    {"materials read", "", Op::ReadMaterials, true, true, 0},
    {"materials block written short", "[fault]\nshort = 7:3:100\n", Op::WriteMaterials, true, false, 0},
    {"materials acknowledgement missing", "[fault]\nshort = 7:4:0\n", Op::WriteMaterials, true, false, 0},
    {"materials write refused", "[device]\nwrite_ack = 0xAA\n", Op::WriteMaterials, true, false, 0},
    {"materials write accepted", "", Op::WriteMaterials, true, true, 0},
};

// Runs each kCases entry as its own test.
class DeviceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DeviceFaults, OutcomeOfTheRequest) {
    const FaultCase& c = GetParam();
    SimulatedInstrument sim(QString::fromLatin1(c.scenario));
    const Outcome out = run(sim, c.op);
    EXPECT_EQ(out.found, c.found);
    EXPECT_EQ(out.ok, c.ok);
    // The record count is checked for archive requests only, including the ones that failed part
    // way.
    if (c.op == Op::Archive) {
        EXPECT_EQ(out.records, c.records);
    }
    if (c.op == Op::ReadMaterials) {
        // The block must stay untouched exactly when the material read failed.
        EXPECT_EQ(out.blockUntouched, !c.ok);
    }
    // Whatever happened, the instrument's output can be drained and the link reused.
    if (out.found) {
        DrainDevice(*sim.wire);
        // A negative last result means the drain ended on an error such as a time-out rather than
        // on data.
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

// The error path's drain reads the rest of a long reply in whole buffers and stops at the first
// time-out; an instrument that is slow to answer cannot hold it past its budget.
TEST(DeviceFaultsDrain, ReadsInWholeBuffersAndWithinItsBudget) {
    {
        // The time-out hits the first record transfer, so the records' bytes are left for the
        // drain.
        SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 200\n[fault]\ntimeout = 3:3\n"));
        sim.connect();
        CountingRecordSink sink;
        ASSERT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Failure);
        const size_t before = sim.wire->transfers.size();
        DrainDevice(*sim.wire);
        const size_t drained = sim.wire->transfers.size() - before;
        // 200 records of 56 bytes are 11200 bytes: 21 full 512-byte buffers take 10752, a short
        // read takes the other 448, and one more read times out.
        EXPECT_EQ(drained, 200u * 56 / kReplyBufferSize + 2); // 21 full, one short, the time-out
        EXPECT_LT(sim.wire->transfers.back().result, 0);
    }
    {
        // With latency_ms = 100 and 300 records pending, draining must stop within kDrainBudgetMs
        // plus one second of slack.
        SimulatedInstrument sim(QStringLiteral(
            "[device]\nlatency_ms = 100\n[archive]\ngenerate = 300\n[fault]\ntimeout = 3:3\n"));
        sim.connect();
        CountingRecordSink sink;
        ASSERT_EQ(ReadArchiveRecords(*sim.wire, sim.status, sink), ArchiveRecordsResult::Failure);
        QElapsedTimer elapsed;
        elapsed.start();
        DrainDevice(*sim.wire);
        EXPECT_LT(elapsed.elapsed(), kDrainBudgetMs + 1000);
        EXPECT_GT(sim.wire->transfers.back().result, 0); // the budget ended it, not the reply
    }
}

TEST(DeviceFaultsOnce, AFaultThatFiresOnceLetsTheNextRequestWorkOnTheSameHandle) {
    SimulatedInstrument sim(QStringLiteral("[device]\nfaults_once = yes\n[fault]\ntimeout = 8:3\n"));
    sim.connect();
    // The clock acknowledgement times out on this first attempt only, so step 3 is returned.
    EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), 3);
    DrainDevice(*sim.wire);
    const int opens = static_cast<int>(sim.logLines().filter(QStringLiteral("Device found!")).size());
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
    // FindDevice reports the device without logging another Device found!, so the same handle
    // serves the second clock command, which succeeds.
    EXPECT_EQ(sim.logLines().filter(QStringLiteral("Device found!")).size(), opens); // not reopened
    EXPECT_EQ(SetDeviceClock(*sim.wire, sim.status, sim.clock), 0);
}

TEST(DeviceFaultsOnce, AfterADisconnectTheInstrumentIsGoneFromTheBus) {
    // A disconnect on the identity length transfer fails the read; afterwards FindDevice no longer
    // finds the instrument and no device is left open.
    SimulatedInstrument sim(QStringLiteral("[fault]\ndisconnect = 1:2\n"));
    sim.connect();
    QByteArray identity;
    EXPECT_FALSE(ReadIdentity(*sim.wire, identity));
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceNotFound);
    EXPECT_FALSE(sim.usb->deviceOpen());
}

} // namespace

// The simulated instrument behind the libusb 0.1 entry points the program calls. One bus holds a
// root hub and, when the scenario lets it, the instrument (vendor 0x0483, product 0x0190). The
// instrument answers the eight commands from the scenario's content; its replies form a byte
// stream that each command starts afresh, and a read takes the next bytes of that stream (an
// empty stream is a time-out, -ETIMEDOUT, returned at once unless the scenario sets a latency).
#include "SimScenario.h"

#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

// Stands in for the libusb 0.1 calls with one global State guarded by g_mutex, which usb_init must
// fill before any other entry point does anything but fail or return zero. usb_init loads a
// scenario and builds a bus holding a hub and the instrument. usb_find_busses and usb_find_devices
// count changes and link the instrument into the bus list while it is present, and usb_open hands
// out one of sixteen handle slots. A two-byte frame written to endpoint 0x01 starts a command that
// fills the reply buffer `out`, which reads on endpoint 0x82 drain from `outPos`. Scenario fault
// points, keyed by command and transfer number, turn single transfers into time-outs, disconnects
// or short transfers.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

// Defined here because libusb 0.1 leaves the handle opaque; `instrument` is false for a handle
// opened on the hub, which validHandle then rejects for every transfer.
struct usb_dev_handle {
    bool open = false;
    bool instrument = false;
};

namespace {

constexpr uint16_t kVendor = 0x0483;
constexpr uint16_t kProduct = 0x0190;
// Caps the zero padding putBody adds when a declared length exceeds the data.
constexpr size_t kMaxPadding = 64 * 1024;

// How the next write that is not a command frame is taken; Frame means such a write is ignored.
enum class Expect { Frame, MaterialLength, MaterialBlock, ClockPacket };

struct State {
    sim::Scenario scenario;
    usb_bus bus{};
    struct usb_device hub {};
    struct usb_device instrument {};
    usb_dev_handle handles[16];
    // First usb_find_busses reports one change and later calls zero; usb_get_busses returns null
    // until busListed is set.
    bool busesReported = false;
    bool busListed = false;
    bool devicesReported = false;
    bool listedPresent = false;
    // Set by a disconnect fault; it hides the instrument from later searches and fails validHandle
    // until usb_init resets the state.
    bool disconnected = false;
    // Compared with appearAfter: with appearAfter 2, searches 1 and 2 see no instrument and search
    // 3 does.
    int searches = 0;

    int command = 0; // 0: no command running
    // Transfer number within the running command: the frame write is 1, and each later write or
    // read adds one before fault points are matched, so the first read after a frame is transfer
    // 2.
    int transfer = 0;
    Expect expect = Expect::Frame;
    std::vector<uint8_t> out;
    size_t outPos = 0;
    // One set per FaultKind value, holding the (command, transfer) pairs that have already fired
    // when faultsOnce is set.
    std::set<std::pair<int, int>> firedFaults[3];
    FILE* trace = nullptr;

    State() = default;
    // usb_init resets by move-assigning a fresh State after closing and clearing `trace`, so the
    // temporary's destructor has no file to close; copying is deleted because two copies would
    // close the same file.
    State& operator=(State&& other) noexcept = default;
    State(const State&) = delete;
    ~State() {
        if (trace)
            std::fclose(trace);
    }
};

std::mutex g_mutex;
State g_instrument;
State* g_state = nullptr; // points at g_instrument once usb_init has run

// Every caller holds g_mutex; each line is flushed at once so the file is complete even if the
// process ends abruptly.
void trace(const char* format, const std::string& bytes = std::string()) {
    if (!g_state || !g_state->trace)
        return;
    std::fputs(format, g_state->trace);
    std::fputs(bytes.c_str(), g_state->trace);
    std::fputc('\n', g_state->trace);
    std::fflush(g_state->trace);
}

std::string hex(const void* data, int size) {
    std::string s;
    const auto* p = static_cast<const uint8_t*>(data);
    // At most 32 bytes are shown: a 40-byte transfer prints 32 pairs followed by " ...".
    const int shown = std::min(size, 32);
    char buf[4];
    for (int i = 0; i < shown; ++i) {
        std::snprintf(buf, sizeof buf, " %02X", p[i]);
        s += buf;
    }
    if (shown < size)
        s += " ...";
    return s;
}

void putI32(std::vector<uint8_t>& out, int64_t value) {
    // Little-endian low 32 bits: 300 gives 2C 01 00 00, and -1 gives FF FF FF FF.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// Little-endian low 16 bits: 0x0102 gives 02 01.
void putU16(std::vector<uint8_t>& out, int64_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// The bytes of `data`, cut or padded with zeros to `length` (at most kMaxPadding).
void putBody(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, int64_t length) {
    if (length <= 0)
        return;
    // With 3 bytes of data and length 10, n is 10: the 3 bytes then 7 zeros. With a length of
    // 100000 and short data, n stops at 65536, so the stream can hold fewer bytes than the length
    // prefix announces.
    const size_t n = std::min<size_t>(static_cast<size_t>(length), std::max(data.size(), kMaxPadding));
    for (size_t i = 0; i < n; ++i)
        out.push_back(i < data.size() ? data[i] : 0);
}

void startCommand(State& s, int command) {
    const sim::Scenario& sc = s.scenario;
    s.command = command;
    // The frame write that started the command counts as transfer 1.
    s.transfer = 1;
    s.expect = Expect::Frame;
    s.out.clear();
    s.outPos = 0;
    const int64_t records = static_cast<int64_t>(sc.records.size());
    switch (command) {
    case 1: {
        const std::vector<uint8_t> text(sc.identity.begin(), sc.identity.end());
        // identityLength overrides the prefix when set; otherwise identity "ABC" gives 03 00 00 00
        // 41 42 43.
        putI32(s.out, sc.identityLength.value_or(static_cast<int64_t>(text.size())));
        s.out.insert(s.out.end(), text.begin(), text.end());
        break;
    }
    case 2: {
        std::vector<uint8_t> header;
        // A four-byte header (version, record size, 16-bit count), then putBody cuts or pads it to
        // headerLength; a negative headerCount means the number of records.
        header.push_back(static_cast<uint8_t>(sc.version));
        header.push_back(static_cast<uint8_t>(sc.headerRecordSize));
        putU16(header, sc.headerCount >= 0 ? sc.headerCount : records);
        putI32(s.out, sc.headerLength);
        putBody(s.out, header, sc.headerLength);
        break;
    }
    case 3:
        // Count and a zero 16-bit word, the record size, then every record's bytes back to back
        // with no per-record framing.
        putU16(s.out, sc.replyCount >= 0 ? sc.replyCount : records);
        putU16(s.out, 0);
        putI32(s.out, sc.replyRecordSize);
        for (const auto& r : sc.records)
            s.out.insert(s.out.end(), r.begin(), r.end());
        break;
    case 4:
        putU16(s.out, sc.eepromBlockSize);
        putU16(s.out, sc.eepromBlockCount);
        s.out.insert(s.out.end(), sc.eeprom.begin(), sc.eeprom.end());
        break;
    case 5:
        putI32(s.out, sc.screenLength);
        putBody(s.out, sc.screen, sc.screenLength);
        break;
    case 6:
        putI32(s.out, sc.materialsLength);
        s.out.insert(s.out.end(), sc.materials.begin(), sc.materials.end());
        break;
    case 7:
        // Commands 7 and 8 queue nothing, so a read before their data writes times out.
        s.expect = Expect::MaterialLength;
        break;
    case 8:
        s.expect = Expect::ClockPacket;
        break;
    default:
        break;
    }
}

// The fault of `list` for the current transfer, if any (each fires once when faults_once is set).
const sim::FaultPoint* fault(State& s, const std::vector<sim::FaultPoint>& list, int kind) {
    for (const sim::FaultPoint& f : list) {
        if (f.command != s.command || f.transfer != s.transfer)
            continue;
        if (s.scenario.faultsOnce && !s.firedFaults[kind].insert({f.command, f.transfer}).second)
            continue;
        return &f;
    }
    return nullptr;
}

enum FaultKind { Timeout = 0, Short = 1, Disconnect = 2 };

// -1: no fault; otherwise the transfer's result.
int failingResult(State& s) {
    // Disconnect is checked before time-out, so a transfer listed in both is a disconnect.
    if (fault(s, s.scenario.disconnects, Disconnect)) {
        s.disconnected = true;
        return -ENODEV;
    }
    if (fault(s, s.scenario.timeouts, Timeout))
        return -ETIMEDOUT;
    return 1; // no fault
}

// Even when no short fault is listed, this call consumes a once-only short point for the transfer.
// A point with bytes >= 0 caps the count; otherwise half is moved, 7 becoming 3.
int shortLength(State& s, int wouldMove) {
    const sim::FaultPoint* f = fault(s, s.scenario.shorts, Short);
    if (!f)
        return wouldMove;
    return f->bytes >= 0 ? std::min(f->bytes, wouldMove) : wouldMove / 2;
}

// Only pointers into the slot array count, and hub handles are refused.
bool validHandle(State& s, usb_dev_handle* h) {
    for (usb_dev_handle& slot : s.handles)
        if (&slot == h)
            return slot.open && slot.instrument && !s.disconnected;
    return false;
}

void latency(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Takes the lock only to read the value, so the sleep in latency runs outside g_mutex and does not
// block other threads.
int latencyMs() {
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_state ? g_state->scenario.latencyMs : 0;
}

} // namespace

SIM_EXPORT void usb_init(void) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_state = &g_instrument;
    State& s = *g_state;
    if (s.trace)
        std::fclose(s.trace);
    s.trace = nullptr;
    // The user's scenario first; else the one the program's --demo found (TALVOSB7_SIM_DEMO_SCENARIO),
    // whose trace key is ignored: only the user chooses a file this process appends to.
    const char* userPath = std::getenv("TALVOSB7_SIM_SCENARIO");
    // An empty variable counts as unset.
    const bool fromUser = userPath && *userPath;
    const char* path = fromUser ? userPath : std::getenv("TALVOSB7_SIM_DEMO_SCENARIO");
    s = State();
    s.scenario = sim::loadScenario(path ? path : "");
    if (!fromUser)
        s.scenario.tracePath.clear();
    for (const std::string& w : s.scenario.warnings)
        std::fprintf(stderr, "talvosb7sim: %s%s\n", path ? "scenario " : "", w.c_str());
    const char* tracePath = std::getenv("TALVOSB7_SIM_TRACE");
    // The environment's trace path takes precedence over the scenario's.
    const std::string traceFile = tracePath && *tracePath ? tracePath : s.scenario.tracePath;
    if (!traceFile.empty())
        s.trace = std::fopen(traceFile.c_str(), "a");

    // The hub is always the bus's first device; usb_find_devices links the instrument behind it
    // only while it is present.
    std::strcpy(s.bus.dirname, "001");
    s.hub.bus = &s.bus;
    std::strcpy(s.hub.filename, "001");
    s.hub.descriptor.bLength = USB_DT_DEVICE_SIZE;
    s.hub.descriptor.bDescriptorType = USB_DT_DEVICE;
    s.hub.descriptor.bDeviceClass = USB_CLASS_HUB;
    s.hub.descriptor.idVendor = 0x1D6B;
    s.hub.descriptor.idProduct = 0x0002;
    s.hub.devnum = 1;
    s.instrument.bus = &s.bus;
    std::strcpy(s.instrument.filename, "002");
    s.instrument.descriptor.bLength = USB_DT_DEVICE_SIZE;
    s.instrument.descriptor.bDescriptorType = USB_DT_DEVICE;
    s.instrument.descriptor.idVendor = kVendor;
    s.instrument.descriptor.idProduct = kProduct;
    s.instrument.descriptor.bNumConfigurations = 1;
    s.instrument.devnum = 2;
    trace("init");
}

SIM_EXPORT int usb_find_busses(void) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state)
        return 0;
    State& s = *g_state;
    s.busListed = true;
    const int changes = s.busesReported ? 0 : 1;
    s.busesReported = true;
    return changes;
}

SIM_EXPORT int usb_find_devices(void) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state)
        return 0;
    State& s = *g_state;
    ++s.searches;
    const bool present = s.scenario.present && s.searches > s.scenario.appearAfter && !s.disconnected;
    int changes = 0;
    if (!s.devicesReported) {
        // The first search reports two changes with the instrument and one with the hub alone;
        // later searches report one only when presence flips.
        changes = present ? 2 : 1;
    } else if (present != s.listedPresent) {
        changes = 1;
    }
    s.devicesReported = true;
    s.listedPresent = present;
    s.bus.devices = &s.hub;
    s.hub.next = present ? &s.instrument : nullptr;
    s.instrument.prev = present ? &s.hub : nullptr;
    s.instrument.next = nullptr;
    trace(present ? "search: instrument present" : "search: instrument absent");
    return changes;
}

SIM_EXPORT struct usb_bus* usb_get_busses(void) {
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_state && g_state->busListed ? &g_state->bus : nullptr;
}

SIM_EXPORT usb_dev_handle* usb_open(struct usb_device* dev) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state || (dev != &g_state->instrument && dev != &g_state->hub)) {
        errno = ENODEV;
        return nullptr;
    }
    State& s = *g_state;
    for (usb_dev_handle& slot : s.handles) {
        if (!slot.open) {
            slot.open = true;
            slot.instrument = dev == &s.instrument;
            // Opening any handle drops a running command, so reads time out until the next frame.
            s.command = 0;
            trace("open");
            return &slot;
        }
    }
    errno = EMFILE;
    return nullptr;
}

SIM_EXPORT int usb_set_configuration(usb_dev_handle* dev, int configuration) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state || !validHandle(*g_state, dev))
        return -ENODEV;
    return configuration == 1 ? 0 : -EINVAL;
}

SIM_EXPORT int usb_claim_interface(usb_dev_handle* dev, int interface) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state || !validHandle(*g_state, dev))
        return -ENODEV;
    return interface == 0 ? 0 : -EINVAL;
}

SIM_EXPORT int usb_close(usb_dev_handle* dev) {
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state)
        return -EBADF;
    for (usb_dev_handle& slot : g_state->handles) {
        // Closing skips validHandle, so hub handles and handles left after a disconnect can still
        // be released.
        if (&slot == dev && slot.open) {
            slot.open = false;
            trace("close");
            return 0;
        }
    }
    return -EBADF;
}

SIM_EXPORT int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int /*timeout*/) {
    // The delay happens before the lock is taken.
    latency(latencyMs());
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state || !validHandle(*g_state, dev))
        return -ENODEV;
    State& s = *g_state;
    if (ep != 0x01 || size < 0 || (size > 0 && !bytes))
        return -EINVAL;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    trace("W", hex(data, size));

    // A frame is a command byte from 1 to 8 and its complement, such as 03 FC; it is recognised
    // even mid-command and restarts it. A fault on this transfer leaves no command running.
    if (size == 2 && data[0] >= 1 && data[0] <= 8 && data[1] == 0xFF - data[0]) {
        s.command = data[0];
        s.transfer = 1;
        const int failed = failingResult(s);
        if (failed < 0) {
            s.command = 0;
            return failed;
        }
        startCommand(s, data[0]);
        // A short fault here only lowers the count returned; the command has already started.
        return shortLength(s, size);
    }
    // Returning the full size makes an unexpected write look accepted.
    if (s.command == 0 || s.expect == Expect::Frame)
        return size; // not understood; the instrument ignores it
    ++s.transfer;
    const int failed = failingResult(s);
    if (failed < 0)
        return failed;
    switch (s.expect) {
    case Expect::MaterialLength:
        s.expect = Expect::MaterialBlock;
        break;
    case Expect::MaterialBlock:
        // Only an ack of 0x55 stores the block, up to 272 bytes, into materials, so a later
        // command 6 returns the new contents.
        if (s.scenario.writeAck == 0x55)
            std::memcpy(s.scenario.materials.data(), data, std::min<size_t>(static_cast<size_t>(size), 272));
        s.out.assign(1, static_cast<uint8_t>(s.scenario.writeAck));
        s.outPos = 0;
        s.expect = Expect::Frame;
        break;
    case Expect::ClockPacket:
        s.out.assign(1, static_cast<uint8_t>(s.scenario.clockAck));
        s.outPos = 0;
        s.expect = Expect::Frame;
        break;
    case Expect::Frame:
        break;
    }
    // As with the frame, a short fault only changes the count reported; the state has already
    // advanced.
    return shortLength(s, size);
}

SIM_EXPORT int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int /*timeout*/) {
    latency(latencyMs());
    std::lock_guard<std::mutex> guard(g_mutex);
    if (!g_state || !validHandle(*g_state, dev))
        return -ENODEV;
    State& s = *g_state;
    if (ep != 0x82 || size < 0 || (size > 0 && !bytes))
        return -EINVAL;
    if (s.command == 0) {
        trace("R time-out (no command)");
        return -ETIMEDOUT;
    }
    ++s.transfer;
    const int failed = failingResult(s);
    if (failed < 0) {
        trace(failed == -ETIMEDOUT ? "R time-out (fault)" : "R disconnected (fault)");
        return failed;
    }
    const size_t available = s.out.size() - s.outPos;
    // A zero-size read on an empty stream returns 0 instead of timing out.
    if (available == 0 && size > 0) {
        trace("R time-out (nothing to send)");
        return -ETIMEDOUT;
    }
    // With size 64 and 10 bytes left, chunk is 10; a short fault with no byte count moves 5, and
    // outPos still advances by 10.
    const int chunk = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), available));
    const int moved = shortLength(s, chunk);
    if (moved > 0)
        std::memcpy(bytes, s.out.data() + s.outPos, static_cast<size_t>(moved));
    s.outPos += static_cast<size_t>(chunk); // bytes of a short transfer that did not arrive are lost
    trace("R", hex(bytes, moved));
    return moved;
}

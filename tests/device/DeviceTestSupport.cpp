/*
 * Test helpers for the device tests. SimulatedInstrument writes the scenario text into a temporary
 * program folder and points TALVOSB7_USB_LIBRARY and TALVOSB7_SIM_SCENARIO at the simulator and
 * that file. It then switches on a USB log kept on the fixed clock and builds LibUSB on that log,
 * wrapped in a RecordingTransport. Its destructor puts the language index and both variables back.
 * RecordingTransport forwards every call to the wrapped transport and keeps one Transfer per call,
 * which its query helpers filter. CountingRecordSink keeps the archive's counters over a byte-wise
 * compared in-memory archive.
 */
#include "DeviceTestSupport.h"

#include "core/Messages.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

// If TALVO_BIN_DIR is unset, the path is just "/libtalvosb7sim.so".
QString simulatorLibraryPath() {
    return qEnvironmentVariable("TALVO_BIN_DIR") + QStringLiteral("/libtalvosb7sim.so");
}

// Writes show their bytes as uppercase, space-separated hex, for example "W 01 FE". Reads show the
// requested length and the returned result but not their bytes, for example "R 512 = 8" for a
// short read.
QString Transfer::text() const {
    if (write)
        return QStringLiteral("W ") + QString::fromLatin1(data.toHex(' ').toUpper());
    return QStringLiteral("R %1 = %2").arg(length).arg(result);
}

// The whole requested buffer is copied even if the inner write returns less or an error. The
// recorded result is exactly what the caller gets back.
int RecordingTransport::WriteData(const void* buffer, int length) {
    Transfer t;
    t.write = true;
    t.length = length;
    t.data = QByteArray(static_cast<const char*>(buffer), length);
    t.result = inner_.WriteData(buffer, length);
    transfers.push_back(t);
    return t.result;
}

// Bytes are kept only for a positive result, and only as many as were returned. Errors and empty
// reads therefore add nothing to bytesRead().
int RecordingTransport::ReadData(void* buffer, int length) {
    Transfer t;
    t.length = length;
    t.result = inner_.ReadData(buffer, length);
    if (t.result > 0)
        t.data = QByteArray(static_cast<const char*>(buffer), t.result);
    transfers.push_back(t);
    return t.result;
}

void RecordingTransport::CloseDevice() {
    ++closes;
    inner_.CloseDevice();
}

// These are the lengths asked for, in call order, not the counts returned.
QList<int> RecordingTransport::readLengths() const {
    QList<int> out;
    for (const Transfer& t : transfers)
        if (!t.write)
            out << t.length;
    return out;
}

// The whole written buffer must equal the frame; a write that carries the frame plus other bytes
// does not count.
bool RecordingTransport::wroteFrame(uint8_t command) const {
    for (const Transfer& t : transfers)
        if (t.write && t.data == CommandFrame(command))
            return true;
    return false;
}

QByteArray RecordingTransport::bytesRead() const {
    QByteArray out;
    for (const Transfer& t : transfers)
        if (!t.write)
            out += t.data;
    return out;
}

// offered counts every call and is not cleared by ResetMergeCounters. read counts only valid
// records, so after a reset read always equals matched plus added. Equality is a raw memcmp over
// the whole struct.
void CountingRecordSink::MergeDeviceRecord(const ResultRecord& record) {
    ++offered;
    if (!RecordIsValid(record))
        return;
    ++read;
    for (const ResultRecord& r : archive) {
        if (std::memcmp(&r, &record, sizeof record) == 0) {
            ++matched;
            return;
        }
    }
    archive.push_back(record);
    ++added;
}

// The previous language and variable values are captured here, before the body overwrites them, so
// the destructor can restore them.
SimulatedInstrument::SimulatedInstrument(const QString& scenario, int languageIndex)
    : previousLanguage_(LanguageIndex), previousLibrary_(qgetenv("TALVOSB7_USB_LIBRARY")),
      previousScenario_(qgetenv("TALVOSB7_SIM_SCENARIO")) {
    LanguageIndex = languageIndex;
    // The file is written even for an empty scenario, so the simulator always finds a file at the
    // path.
    const QString scenarioPath = dir.file(QStringLiteral("test.scenario"));
    writeFileBytes(scenarioPath, scenario.toUtf8());
    qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(simulatorLibraryPath()));
    qputenv("TALVOSB7_SIM_SCENARIO", QFile::encodeName(scenarioPath));
    // LogBegin(true) switches logging on and writes the date header. LibUSB holds the log by raw
    // pointer, so the log must outlive usb.
    log = std::make_unique<UsbLog>(UsbLogFilePath(), clock);
    log->LogBegin(true);
    usb = std::make_unique<LibUSB>(log.get());
    wire = std::make_unique<RecordingTransport>(*usb);
}

SimulatedInstrument::~SimulatedInstrument() {
    // The wrapper refers to *usb, so it goes first. Both are released while the test's language
    // and environment still hold.
    wire.reset();
    usb.reset();
    LanguageIndex = previousLanguage_;
    qputenv("TALVOSB7_USB_LIBRARY", previousLibrary_);
    qputenv("TALVOSB7_SIM_SCENARIO", previousScenario_);
    // qgetenv cannot tell unset from empty, so a variable that was empty before ends up removed.
    if (previousLibrary_.isEmpty())
        qunsetenv("TALVOSB7_USB_LIBRARY");
    if (previousScenario_.isEmpty())
        qunsetenv("TALVOSB7_SIM_SCENARIO");
}

void SimulatedInstrument::connect() {
    // A failed ASSERT here returns only from connect(), not from the calling test. The library
    // path is printed to show what failed to load.
    ASSERT_EQ(usb->Initialize(), LibUSB::kLibraryReady) << simulatorLibraryPath().toStdString();
    ASSERT_EQ(usb->FindDevice(status), LibUSB::kDeviceFound);
}

QStringList SimulatedInstrument::logLines() const {
    QStringList out;
    const QString text = QString::fromUtf8(readFileBytes(log->filePath()));
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // Date headers are the only lines written without a time stamp, so only they start with
        // "==========". Banner rows of '=' logged through LogUSBWrite carry a stamp and are kept.
        if (line.isEmpty() || line.startsWith(QLatin1String("==========")))
            continue;
        // 13 characters is the 12-character stamp plus its space.
        out << line.mid(13); // "hh:mm:ss.zzz "
    }
    return out;
}

// The USB transport against the simulated instrument, loaded exactly like the real library.
#include "DeviceTestSupport.h"

#include "core/Messages.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// The banner is logged by every Initialize call, including calls made when the library is already
// loaded.
const QStringList kInitializeLines = {
    QStringLiteral("============================="),
    QStringLiteral("=    Initialize LibUsb      ="),
    QStringLiteral("============================="),
};

// The second call finds the library loaded, so only the banner follows the first call's four load
// lines.
TEST(LibUSB, InitializeLoadsOnceAndLogsEachCall) {
    SimulatedInstrument sim{QString()};
    EXPECT_EQ(sim.usb->Initialize(), LibUSB::kLibraryReady);
    EXPECT_TRUE(sim.usb->libraryLoaded());
    EXPECT_EQ(sim.usb->Initialize(), LibUSB::kLibraryReady);
    QStringList expected = kInitializeLines;
    expected << QStringLiteral("LoadLibrary(\"%1\");").arg(simulatorLibraryPath())
             << QStringLiteral("LibUsb loaded!") << QStringLiteral("Library initialize...")
             << QStringLiteral("Library initialized!");
    expected += kInitializeLines;
    EXPECT_EQ(sim.logLines(), expected);

    // Close unloads the library; its three lines come right after everything checked above.
    sim.usb->Close();
    EXPECT_FALSE(sim.usb->libraryLoaded());
    EXPECT_EQ(sim.logLines().mid(expected.size()),
              QStringList({QStringLiteral("LibUsb close..."), QStringLiteral("LibUsb closed!"),
                           QStringLiteral("=============================")}));
}

// The scenario's trace file is a file the process appends to: honoured for the scenario the user
// named, ignored for the one --demo found beside the program.
TEST(LibUSB, SimulatorTracesOnlyForTheUsersOwnScenario) {
    // The loop runs once with the demo variable and once with the user's variable. The scenario's
    // trace key points into the temporary folder, so the file's existence shows whether tracing
    // happened.
    for (const bool named : {false, true}) {
        SimulatedInstrument sim{QString()};
        const QString trace = sim.file(QStringLiteral("trace.txt"));
        const QString scenario = sim.file(QStringLiteral("demo.scenario"));
        writeFileBytes(scenario, "[device]\ntrace = " + QFile::encodeName(trace) + "\n");
        // The scenario the constructor set is removed first, so in the demo pass the demo file is
        // the only scenario the simulator can see.
        qunsetenv("TALVOSB7_SIM_SCENARIO");
        qputenv(named ? "TALVOSB7_SIM_SCENARIO" : "TALVOSB7_SIM_DEMO_SCENARIO", QFile::encodeName(scenario));
        EXPECT_EQ(sim.usb->Initialize(), LibUSB::kLibraryReady);
        EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
        sim.usb->Close();
        // The destructor does not restore the demo variable, so it is removed here to keep it out
        // of the next pass and later tests.
        qunsetenv("TALVOSB7_SIM_DEMO_SCENARIO");
        EXPECT_EQ(QFile::exists(trace), named) << (named ? "named" : "found by --demo");
    }
}

TEST(LibUSB, MissingOrIncompleteLibrary) {
    SimulatedInstrument sim{QString()};
    // The variable is read when Initialize runs, so changing it after construction takes effect.
    qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(sim.file(QStringLiteral("no-such-lib.so"))));
    EXPECT_EQ(sim.usb->Initialize(), LibUSB::kLoadFailed);
    // The four lines are the three banner rows and the LoadLibrary line; nothing after it is
    // logged.
    EXPECT_EQ(sim.logLines().size(), 4); // banner and the load line

    // A library without the entry points is let go and loaded again by the next call.
    qputenv("TALVOSB7_USB_LIBRARY", "libc.so.6");
    // libc loads but lacks the entry points, so it is unloaded again. The next call therefore
    // repeats LoadLibrary, which gives two such lines.
    EXPECT_EQ(sim.usb->Initialize(), LibUSB::kEntryPointMissing);
    EXPECT_FALSE(sim.usb->libraryLoaded());
    EXPECT_EQ(sim.usb->Initialize(), LibUSB::kEntryPointMissing);
    EXPECT_EQ(sim.logLines().filter(QStringLiteral("LoadLibrary(\"libc.so.6\");")).size(), 2);
    // No library is loaded after the failures, so the search cannot find the device.
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceNotFound);
}

TEST(LibUSB, FindDeviceOpensOnceAndReusesTheHandleWithoutBusChanges) {
    SimulatedInstrument sim{QString()};
    sim.connect();
    EXPECT_TRUE(sim.usb->deviceOpen());
    const int linesAfterFirst = static_cast<int>(sim.logLines().size());
    EXPECT_EQ(
        sim.logLines().mid(linesAfterFirst - 4),
        QStringList({QStringLiteral("Find buses and devices..."), QStringLiteral("Buses and devices found!"),
                     QStringLiteral("Device search..."), QStringLiteral("Device found!")}));
    // A successful search puts nothing on the status line.
    EXPECT_TRUE(sim.status.calls.isEmpty());

    // No changes since the last search: the open handle is kept, "Device found!" is not logged.
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
    // Only three lines follow; the missing "Device found!" shows that the existing handle was
    // reused.
    EXPECT_EQ(sim.logLines().mid(linesAfterFirst),
              QStringList({QStringLiteral("Find buses and devices..."),
                           QStringLiteral("Buses and devices found!"), QStringLiteral("Device search...")}));

    // Closing logs its two lines and clears the handle, so the next search must open the device
    // again and logs "Device found!".
    sim.usb->CloseDevice();
    EXPECT_FALSE(sim.usb->deviceOpen());
    EXPECT_EQ(sim.logLines().mid(sim.logLines().size() - 2),
              QStringList(
                  {QStringLiteral("Device closed! (DeviceHandle=NULL)"), QStringLiteral("--------------")}));
    // Closed: the next search opens again even without bus changes.
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
    EXPECT_EQ(sim.logLines().last(), QStringLiteral("Device found!"));
}

TEST(LibUSB, AbsentInstrumentIsReportedUntilItAppears) {
    // With appear_after = 3, the first three searches fail and the fourth finds the device.
    SimulatedInstrument sim(QStringLiteral("[device]\nappear_after = 3\n"));
    ASSERT_EQ(sim.usb->Initialize(), LibUSB::kLibraryReady);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceNotFound);
    // Every search says so on the status line, in the interface language...
    EXPECT_EQ(sim.status.calls, QStringList(3, QStringLiteral("error: ") + LibUSB::notConnectedText()));
    // The constructor's default language index is 1, so the default text is the language-1 text.
    EXPECT_EQ(LibUSB::notConnectedText(), LibUSB::notConnectedText(1));
    EXPECT_TRUE(LibUSB::notConnectedText(0).startsWith(QStringLiteral("Прибор не подключен к шине USB")));
    EXPECT_TRUE(
        LibUSB::notConnectedText(1).startsWith(QStringLiteral("The device is not connected to the USB bus")));
    // ...but the log has the first search only: the repeats changed nothing.
    const QStringList searched = {QStringLiteral("Find buses and devices..."),
                                  QStringLiteral("Buses and devices found!"),
                                  QStringLiteral("Device search...")};
    EXPECT_EQ(sim.logLines().mid(sim.logLines().size() - 4), searched + QStringList{"Device NOT found!"});
    // Only the first failed search is logged; the next two repeat nothing in the log.
    EXPECT_EQ(sim.logLines().filter(QStringLiteral("Find buses")).size(), 1);

    // It appears: a change on the bus, logged in full.
    EXPECT_EQ(sim.usb->FindDevice(sim.status), LibUSB::kDeviceFound);
    EXPECT_TRUE(sim.usb->deviceOpen());
    // The last four lines are the search logged again in full, this time ending in "Device
    // found!".
    EXPECT_EQ(sim.logLines().mid(sim.logLines().size() - 4), searched + QStringList{"Device found!"});
}

TEST(LibUSB, TransferLogLines) {
    // The eight-character identity makes the reply eight bytes long, after a four-byte length
    // prefix read first.
    SimulatedInstrument sim(QStringLiteral("[device]\nidentity = ABCDEFGH\n"));
    sim.connect();
    const int before = static_cast<int>(sim.logLines().size());
    const uint8_t frame[2] = {0x01, 0xFE};
    EXPECT_EQ(sim.usb->WriteData(frame, 2), 2);
    char buffer[512] = {};
    EXPECT_EQ(sim.usb->ReadData(buffer, 4), 4);   // length 8
    // The log treats a result shorter than requested as an error: the 512-byte read that returns 8
    // is logged as "Error 8", while the caller still gets 8.
    EXPECT_EQ(sim.usb->ReadData(buffer, 512), 8); // short: not an error for the caller
    EXPECT_EQ(sim.usb->ReadData(buffer, 4), -ETIMEDOUT);
    // The global language index changes the log's error text at once; the destructor restores it.
    LanguageIndex = 0;
    EXPECT_EQ(sim.usb->ReadData(buffer, 1), -ETIMEDOUT);
    // Lines before this point belong to connecting and are skipped.
    EXPECT_EQ(sim.logLines().mid(before),
              QStringList({QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (01 FE)"),
                           QStringLiteral("LibUsb ReadData(), 4 byte(s), OK (08 00 00 00)"),
                           QStringLiteral("LibUsb ReadData(), 512 byte(s), ERROR LibUsb: Error 8"),
                           QStringLiteral("LibUsb ReadData(), 4 byte(s), ERROR LibUsb: Time-out"),
                           QStringLiteral("LibUsb ReadData(), 1 byte(s), ERROR LibUsb: Тайм-аут")}));
}

TEST(LibUSB, ALongReadShowsOnlyItsFirstFourBytes) {
    // One generated record: an eight-byte read followed by a 56-byte read.
    SimulatedInstrument sim(QStringLiteral("[archive]\ngenerate = 1\n"));
    sim.connect();
    const int before = static_cast<int>(sim.logLines().size());
    const uint8_t frame[2] = {0x03, 0xFC};
    ASSERT_EQ(sim.usb->WriteData(frame, 2), 2);
    char buffer[56] = {};
    ASSERT_EQ(sim.usb->ReadData(buffer, 8), 8);
    ASSERT_EQ(sim.usb->ReadData(buffer, 56), 56);
    const QString firstFour = QString::fromLatin1(QByteArray(buffer, 4).toHex(' ').toUpper());
    EXPECT_TRUE(firstFour.startsWith(QLatin1String("01 00 "))); // record number 1
    // The write line is skipped. The 56-byte read logs only its first four bytes, the same way the
    // 8-byte read does.
    EXPECT_EQ(sim.logLines().mid(before + 1),
              QStringList({QStringLiteral("LibUsb ReadData(), 8 byte(s), OK (01 00 00 00)"),
                           QStringLiteral("LibUsb ReadData(), 56 byte(s), OK (%1)").arg(firstFour)}));
}

TEST(LibUSB, TransfersWithoutAnOpenDeviceFailWithoutCallingTheLibrary) {
    // connect() is not called, so no device is open.
    SimulatedInstrument sim{QString()};
    char byte = 0;
    EXPECT_EQ(sim.usb->ReadData(&byte, 1), -ENODEV);
    EXPECT_EQ(sim.usb->WriteData(&byte, 1), -ENODEV);
    // The refused write is still logged with its error text, as the last line.
    EXPECT_EQ(sim.logLines().last(),
              QStringLiteral("LibUsb WriteData(), 1 byte(s), ERROR LibUsb: No such device"));
}

// Code 0 yields an empty text. Known negative errno values get a text in each language. An unknown
// negative code and any positive code fall back to "LibUsb: Error <code>" in both languages.
TEST(LibUSB, ErrorTexts) {
    struct Case {
        int code;
        const char* ru;
        const char* en;
    };
    const Case cases[] = {
        {0, "", ""},
        {-EPERM, "LibUsb: Операция запрещена", "LibUsb: Operation not permitted"},
        {-ETIMEDOUT, "LibUsb: Тайм-аут", "LibUsb: Time-out"},
        {-ENAMETOOLONG, "LibUsb: Слишком длинное имя файла", "LibUsb: Filename too long"},
        {-ENOTEMPTY, "LibUsb: Папка не пуста", "LibUsb: Directory not empty"},
        {-EBUSY, "LibUsb: strerror reports \"Resource device\"",
         "LibUsb: strerror reports \"Resource device\""},
        {-EPIPE, "LibUsb: Обрыв в канале", "LibUsb: Broken pipe"},
        {-15, "LibUsb: Error -15", "LibUsb: Error -15"},
        {12, "LibUsb: Error 12", "LibUsb: Error 12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibUSB::LibUsbErrorText(c.code, 0), QString::fromUtf8(c.ru)) << c.code;
        EXPECT_EQ(LibUSB::LibUsbErrorText(c.code, 1), QString::fromUtf8(c.en)) << c.code;
    }
}

} // namespace

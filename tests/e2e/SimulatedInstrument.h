#pragma once
// What the window tests against the simulated instrument share: short pauses of the exchange
// thread, a wait that keeps the event loop running, and a program folder whose settings choose
// English and whose USB library is the simulator reading a scenario file of the test's own.
#include "device/USBThread.h"
#include "settings/SettingsIni.h"
#include "support/TestDirs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

inline constexpr USBThreadTimings kFastDeviceTimings{0, 1, 1, 0, 0};

// Runs the event loop until the condition holds; false after the time-out.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Sets the program folder up for the simulator while it lives; the scenario is written by
// writeScenario before the program starts.
class SimulatedInstrument {
public:
    explicit SimulatedInstrument(const TempProgramDir& dir)
        : scenario_(dir.file(QStringLiteral("sim.scenario"))) {
        IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
        EXPECT_TRUE(
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng")));
        qputenv("TALVOSB7_USB_LIBRARY", QFile::encodeName(library()));
        qputenv("TALVOSB7_SIM_SCENARIO", QFile::encodeName(scenario_));
    }
    ~SimulatedInstrument() {
        qunsetenv("TALVOSB7_USB_LIBRARY");
        qunsetenv("TALVOSB7_SIM_SCENARIO");
    }
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    static QString library() {
        return qEnvironmentVariable("TALVO_BIN_DIR") + QStringLiteral("/libtalvosb7sim.so");
    }
    void writeScenario(const QString& text) const { writeFileBytes(scenario_, text.toUtf8()); }

private:
    QString scenario_;
};

// Workspaces of one test only: XDG_RUNTIME_DIR names a folder of its own while this lives (the
// programs the test starts inherit it), so that workspaces other runs left behind never turn up
// as recovery questions.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() : old_(qgetenv("XDG_RUNTIME_DIR")) {
        EXPECT_TRUE(dir_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    ~PrivateRuntimeDir() {
        if (old_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", old_);
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

#pragma once
// The USB exchange log "LogUSB.log" beside the program: a date header per program run and per
// calendar day, one time-stamped line per transport step. Off by default; every file error drops
// the header or line silently. Safe to call from any thread: appends are serialised by one lock.
#include "core/Clock.h"
#include "settings/SettingsIni.h"

#include <QString>
#include <atomic>
#include <mutex>

class UsbLog {
public:
    // `filePath` is normally UsbLogFilePath(); the clock gives the time stamps and the day change.
    explicit UsbLog(QString filePath, const Clock& clock = SystemClock::instance());

    const QString& filePath() const { return filePath_; }

    // Stores the switch and, when it is on, appends an empty line and the date header (creating
    // the file if needed).
    void LogBegin(bool logUsbSwitch);
    // Reads the switch from section Debug, key LogUSB (default off), then as above.
    void LogBegin(const IniSettings& settings) {
        LogBegin(settings.ReadBool(QStringLiteral("Debug"), QStringLiteral("LogUSB"), false));
    }

    // Appends "hh:mm:ss.zzz <text>" when the switch is on. The text never breaks the line: CR and
    // LF at both ends are removed, those inside become blanks. The first line of a new calendar
    // day is preceded by a date header.
    void LogUSBWrite(const QString& text);

    bool enabled() const { return switch_.load(); }

    // The text as it appears behind the time stamp.
    static QString cleanLine(const QString& text);

private:
    void writeHeaderLocked();

    QString filePath_;
    const Clock& clock_;
    std::atomic<bool> switch_{false};
    std::mutex lock_;
    bool dayKnown_ = false;
    qint64 day_ = 0;
};

// ProgramDir + "/LogUSB.log".
QString UsbLogFilePath();

/*
 * Writes the USB exchange log to a file only its owner may read and write. LogBegin stores the
 * switch and writes a date header. LogUSBWrite stamps each line with the clock's time and writes
 * another header first when the calendar day has changed. Both do their file work under the one
 * lock, so headers and lines from different threads never interleave.
 */
#include "device/UsbLog.h"

#include "core/Paths.h"
#include "core/UserFolders.h"

#include <QFile>

UsbLog::UsbLog(QString filePath, const Clock& clock) : filePath_(std::move(filePath)), clock_(clock) {}

QString UsbLogFilePath() {
    return joinPath(userDataFolder(), QStringLiteral("LogUSB.log"));
}

void UsbLog::LogBegin(bool logUsbSwitch) {
    switch_.store(logUsbSwitch);
    if (!logUsbSwitch)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    writeHeaderLocked();
}

void UsbLog::writeHeaderLocked() {
    // The log names the user's projects: created for the user's eyes only, and an older log that
    // others could read is closed to them.
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, kPrivate))
        return;
    // Opening does not change the permissions of a file that already exists; if it allows anything
    // beyond the owner's (or current user's) read and write, it is reset to owner read and write.
    if (file.permissions() & ~(kPrivate | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(kPrivate);
    const QString header = QStringLiteral("\r\n========== ") +
                           clock_.now().date().toString(QStringLiteral("dd.MM.yyyy")) +
                           QStringLiteral(" ==========\r\n");
    file.write(header.toUtf8());
}

// Only CR and LF are trimmed, not blanks. Example: "\r\nA\rB\n" trims to "A\rB", then becomes "A
// B".
QString UsbLog::cleanLine(const QString& text) {
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBreak(text[first]))
        ++first;
    while (last > first && isBreak(text[last - 1]))
        --last;
    QString line = text.mid(first, last - first);
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void UsbLog::LogUSBWrite(const QString& text) {
    const QDateTime now = clock_.now();
    const qint64 today = now.date().toJulianDay();
    std::lock_guard<std::mutex> guard(lock_);
    // The first write fixes the day even while the switch is off, so a header comes only when the
    // day changes later: a first line on day D writes no header, and a line on D+1 writes one.
    if (!dayKnown_) {
        dayKnown_ = true;
        day_ = today;
    }
    if (!switch_.load())
        return;
    if (today != day_) {
        writeHeaderLocked();
        day_ = today;
    }
    // Never created here: after the file was deleted, lines are dropped until the next header.
    QFile file(filePath_);
    // Reopened for each line, so the file is never held open between writes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return;
    const QString line =
        now.toString(QStringLiteral("hh:mm:ss.zzz ")) + cleanLine(text) + QStringLiteral("\r\n");
    file.write(line.toUtf8());
}

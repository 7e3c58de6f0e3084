/*
 * Turns the instrument's screen buffer into a framed cell picture. It also reads the screenshot
 * settings, picks the screenshot file names and shortens the path label.
 */
#include "screen/ScreenImage.h"

#include "settings/SettingsIni.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

ScreenPixels::ScreenPixels() {
    // The top and bottom rows, then the left and right columns, form the ink ring; the rest of the
    // array starts as background.
    for (int x = 0; x < kScreenPixelsWidth; ++x) {
        set(x, 0, 1);
        set(x, kScreenPixelsHeight - 1, 1);
    }
    for (int y = 0; y < kScreenPixelsHeight; ++y) {
        set(0, y, 1);
        set(kScreenPixelsWidth - 1, y, 1);
    }
}

ScreenPixels ScreenPixels::fromBuffer(std::span<const uint8_t, kScreenBufferSize> buffer) {
    ScreenPixels pixels;
    for (int i = 0; i < kScreenBufferSize; ++i) {
        // Byte i fills 8 rows of one column: byte 130 is column 2 of page 1, so its bits land in
        // cells (4, 10) to (4, 17). The offset of 2 leaves the ink ring and one background ring
        // around the display.
        const int column = i % 128;
        const int top = 8 * (i / 128);
        for (int k = 0; k < 8; ++k)
            pixels.set(column + 2, top + k + 2, uint8_t((buffer[size_t(i)] >> k) & 1u));
    }
    return pixels;
}

ScreenshotOptions LoadScreenshotOptions(const IniSettings* ini) {
    ScreenshotOptions options;
    if (!ini)
        return options;
    // Colours are cut to 24 bits, so any high byte in the stored value is dropped; a null ini
    // keeps every default.
    options.penColor =
        uint32_t(ini->ReadInteger(kScreenshotSection, QStringLiteral("PenColor"), int(options.penColor))) &
        0x00FFFFFFu;
    options.backgroundColor = uint32_t(ini->ReadInteger(kScreenshotSection, QStringLiteral("BackgroundColor"),
                                                        int(options.backgroundColor))) &
                              0x00FFFFFFu;
    options.doubleSize = ini->ReadBool(kScreenshotSection, QStringLiteral("Double"), false);
    options.autoInc = ini->ReadBool(kScreenshotSection, QStringLiteral("AutoInc"), false);
    return options;
}

QString ScreenshotFilePath(const QString& dir, bool autoInc) {
    if (!autoInc)
        return dir + QStringLiteral("/Screenshot.bmp");
    QString path;
    // Counters are searched upwards, each zero-padded to six digits: counter 42 gives
    // Screenshot000042.bmp.
    for (int counter = 0; counter <= 999999; ++counter) {
        path = dir + QStringLiteral("/Screenshot%1.bmp").arg(counter, 6, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path))
            break;
    }
    return path;
}

QStringList ScreenshotFileNames(const QString& dir) {
    // Only the names the window itself gives its pictures, letter case as written: any other file
    // of the folder (notes, settings, a "screenshot.png" of the user's own) stays.
    static const QRegularExpression own(QStringLiteral("^Screenshot([0-9]{6})?\\.bmp$"));
    // The wildcard also matches names such as Screenshot_old.bmp, so the pattern filters the list
    // again; the results come sorted by name.
    const QStringList entries =
        QDir(dir).entryList({QStringLiteral("Screenshot*.bmp")},
                            QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::Name);
    QStringList names;
    for (const QString& name : entries)
        if (own.match(name).hasMatch())
            names << name;
    return names;
}

QString ShortenPathLabel(const QString& path, int position, int maxWidth,
                         const std::function<int(const QString&)>& width) {
    QString text = path;
    const qsizetype at = position - 1;
    // Each pass takes one character of the end; stop when none is left to take.
    while (width(text) > maxWidth && text.size() >= at + 5) {
        text.remove(at, 5);
        text.insert(at, QStringLiteral(" ..."));
    }
    return text;
}

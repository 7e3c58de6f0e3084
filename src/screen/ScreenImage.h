#pragma once
// The instrument's display as a framed picture: the 1024-byte screen buffer (eight pages of 128
// columns, one bit per pixel, bit 0 on top) turned into 132 x 68 cells with an ink ring outside
// and a background ring inside, the picture's file name in the program folder and the shortened
// file-name label. QtCore only; the picture itself is drawn by ScreenPicture.
#include "device/DeviceCommands.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

inline constexpr int kScreenPixelsWidth = 132;
inline constexpr int kScreenPixelsHeight = 68;

// One cell per pixel of the framed picture: 0 background, 1 ink.
class ScreenPixels {
public:
    // All cells background except the outermost ring, which is ink.
    ScreenPixels();

    uint8_t at(int x, int y) const { return cells_[size_t(y * kScreenPixelsWidth + x)]; }
    void set(int x, int y, uint8_t value) { cells_[size_t(y * kScreenPixelsWidth + x)] = value; }

    // Frame plus the display: bit k of byte i is display pixel (i mod 128, 8 * (i div 128) + k),
    // which is cell (c + 2, r + 2).
    static ScreenPixels fromBuffer(std::span<const uint8_t, kScreenBufferSize> buffer);

    // The cell under image pixel (x, y) of the picture at normal (1) or double (2) scale.
    uint8_t atImage(int x, int y, int scale) const { return at(x / scale, y / scale); }

private:
    std::array<uint8_t, size_t(kScreenPixelsWidth* kScreenPixelsHeight)> cells_{};
};

// Settings of section "Screenshot". Colours are 0x00BBGGRR.
struct ScreenshotOptions {
    uint32_t penColor = 65535; // yellow
    uint32_t backgroundColor = 0;
    bool doubleSize = false;
    bool autoInc = false;
};
class IniSettings;
ScreenshotOptions LoadScreenshotOptions(const IniSettings* ini);
inline const QString kScreenshotSection = QStringLiteral("Screenshot");

// 0x00BBGGRR to 0xAARRGGBB with an opaque alpha, and back.
constexpr uint32_t ColorRefToArgb(uint32_t c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr uint32_t ArgbToColorRef(uint32_t argb) {
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

// "Screenshot.bmp" in `dir`, or with `autoInc` "ScreenshotNNNNNN.bmp" with the first counter from
// 000000 whose file does not exist (the last one, 999999, when all exist).
QString ScreenshotFilePath(const QString& dir, bool autoInc);

// Names (without folder) of the files of `dir` that the delete command removes: the window's own
// pictures "Screenshot.bmp" and "ScreenshotNNNNNN.bmp" (exactly six digits), letter case as written.
QStringList ScreenshotFileNames(const QString& dir);

// The label text of a path that must fit `maxWidth` as measured by `width`: 5 characters from
// position `position` (counted from 1) replaced by " ..." until it fits, so that the text keeps its
// first position - 1 characters, " ..." and its end.
QString ShortenPathLabel(const QString& path, int position, int maxWidth,
                         const std::function<int(const QString&)>& width);

// The framed picture of the instrument's display, its file name and the shortened label.
#include "screen/ScreenImage.h"
#include "screen/ScreenPicture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Buffer = std::array<uint8_t, kScreenBufferSize>;

// Cells set to ink, frame ring excluded.
std::vector<std::pair<int, int>> inkInside(const ScreenPixels& pixels) {
    // Row and column 0 and the last row and column are the frame, which is always set, so they are
    // skipped. Set cells are listed as (x, y) in row order.
    std::vector<std::pair<int, int>> out;
    for (int y = 1; y < kScreenPixelsHeight - 1; ++y)
        for (int x = 1; x < kScreenPixelsWidth - 1; ++x)
            if (pixels.at(x, y))
                out.emplace_back(x, y);
    return out;
}

// The cases follow one rule: bit i of byte b lands at x = 2 + b % 128, y = 2 + 8 * (b / 128) + i.
// Byte 1023, bit 7 gives x = 129, y = 2 + 56 + 7 = 65; byte 5, bit 4 (0x10) gives x = 7, y = 6.
TEST(ScreenPixels, MapsEachBitToItsCell) {
    struct Case {
        int byte;
        uint8_t value;
        int x, y;
    };
    const Case cases[] = {
        {0, 0x01, 2, 2},     {0, 0x80, 2, 9},    {128, 0x01, 2, 10}, {1023, 0x80, 129, 65},
        {127, 0x01, 129, 2}, {896, 0x80, 2, 65}, {5, 0x10, 7, 6},
    };
    for (const Case& c : cases) {
        // A zeroed buffer with a single byte set, so at most one display cell can be ink.
        Buffer buffer{};
        buffer[size_t(c.byte)] = c.value;
        const ScreenPixels pixels = ScreenPixels::fromBuffer(buffer);
        EXPECT_EQ(inkInside(pixels), (std::vector<std::pair<int, int>>{{c.x, c.y}}))
            << "byte " << c.byte << " = " << int(c.value);
    }
}

// The 128 x 64 display sits at offset 2 in a 132 x 68 grid, with the frame on the outer edge and a
// background ring at index 1.
TEST(ScreenPixels, AllZeroIsTheFrameOnly) {
    const ScreenPixels pixels = ScreenPixels::fromBuffer(Buffer{});
    for (int y = 0; y < kScreenPixelsHeight; ++y)
        for (int x = 0; x < kScreenPixelsWidth; ++x) {
            const bool outer =
                x == 0 || y == 0 || x == kScreenPixelsWidth - 1 || y == kScreenPixelsHeight - 1;
            // Frame cells are 1 whatever the buffer holds; every other cell of an empty buffer is
            // 0.
            ASSERT_EQ(pixels.at(x, y), outer ? 1 : 0) << x << "," << y;
        }
    // All ink: the ring inside the frame stays background.
    Buffer full;
    full.fill(0xFF);
    const ScreenPixels inked = ScreenPixels::fromBuffer(full);
    for (int x = 1; x < kScreenPixelsWidth - 1; ++x) {
        EXPECT_EQ(inked.at(x, 1), 0);
        EXPECT_EQ(inked.at(x, kScreenPixelsHeight - 2), 0);
    }
    for (int y = 1; y < kScreenPixelsHeight - 1; ++y) {
        EXPECT_EQ(inked.at(1, y), 0);
        EXPECT_EQ(inked.at(kScreenPixelsWidth - 2, y), 0);
    }
    // All 1024 bytes set fill exactly the 128 x 64 display cells, and nothing outside them.
    EXPECT_EQ(inkInside(inked).size(), size_t(128 * 64));
}

TEST(ScreenPicture, ColoursAndDoubleSize) {
    Buffer buffer{};
    buffer[0] = 0x01; // cell (2, 2)
    const ScreenPixels pixels = ScreenPixels::fromBuffer(buffer);
    // Colours are given as 0x00BBGGRR, so 0x0000FFFF has red and green at 0xFF and blue at 0,
    // which is yellow.
    const uint32_t ink = 0x0000FFFF;        // yellow as 0x00BBGGRR
    const uint32_t background = 0x00804020; // R 0x20, G 0x40, B 0x80

    const QImage normal = ScreenPicture(pixels, false, ink, background);
    ASSERT_EQ(normal.size(), QSize(132, 68));
    EXPECT_EQ(normal.pixel(2, 2), qRgb(255, 255, 0));
    // The frame is drawn in the ink colour.
    EXPECT_EQ(normal.pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(normal.pixel(3, 2), qRgb(0x20, 0x40, 0x80));

    // Double size doubles every cell, frame and ring included, giving 264 x 136; cell (2, 2)
    // covers pixels 4 to 5 in both directions.
    const QImage twice = ScreenPicture(pixels, true, ink, background);
    ASSERT_EQ(twice.size(), QSize(264, 136));
    for (const QPoint p : {QPoint(4, 4), QPoint(4, 5), QPoint(5, 4), QPoint(5, 5)})
        EXPECT_EQ(twice.pixel(p), qRgb(255, 255, 0)) << p.x() << "," << p.y();
    // The four neighbours just outside that 2 x 2 block must be background.
    for (const QPoint p : {QPoint(3, 4), QPoint(6, 4), QPoint(4, 3), QPoint(4, 6)})
        EXPECT_EQ(twice.pixel(p), qRgb(0x20, 0x40, 0x80)) << p.x() << "," << p.y();
    // The frame is two image pixels wide.
    EXPECT_EQ(twice.pixel(1, 1), qRgb(255, 255, 0));
    // Pixel (2, 2) now falls in the ring, not in the display cell.
    EXPECT_EQ(twice.pixel(2, 2), qRgb(0x20, 0x40, 0x80));
}

TEST(ScreenPicture, WritesBmpAndPngAndLeavesNothingOnFailure) {
    QTemporaryDir dir;
    // The background colour 0 is black, and an empty buffer leaves only the frame inked.
    const QImage picture = ScreenPicture(ScreenPixels::fromBuffer(Buffer{}), false, 0xFFFF, 0);
    for (const char* name : {"a.bmp", "a.png"}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(SaveScreenPicture(picture, path));
        QImage back(path);
        ASSERT_EQ(back.size(), QSize(132, 68)) << name;
        EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 0));
        // Pixel (1, 1) is the background ring, so reading back checks that both colours survive
        // each format.
        EXPECT_EQ(back.pixel(1, 1), qRgb(0, 0, 0));
    }
    // The file's format is the one its extension names.
    for (const auto& [name, magic] :
         {std::pair{"a.bmp", QByteArray("BM")}, std::pair{"a.png", QByteArray("\x89PNG")}}) {
        // Each format is recognised by its first bytes: BM for BMP and the PNG signature.
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(magic.size()), magic) << name;
    }

    QString error;
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/a.bmp"));
    // Saving into a missing folder must fail with a message and without creating the file.
    EXPECT_FALSE(SaveScreenPicture(picture, inMissingFolder, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(inMissingFolder));
}

TEST(ScreenshotFile, CounterTakesTheFirstFreeNumber) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    auto touch = [&dir](const char* name) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // Without the counter the name is fixed; with it, an empty folder gives the six-digit number
    // 000000.
    EXPECT_EQ(ScreenshotFilePath(dir, false), dir + QStringLiteral("/Screenshot.bmp"));
    EXPECT_EQ(ScreenshotFilePath(dir, true), dir + QStringLiteral("/Screenshot000000.bmp"));
    touch("Screenshot000000.bmp");
    touch("Screenshot000001.bmp");
    touch("Screenshot000003.bmp");
    touch("Screenshot.bmp");
    // With 000000, 000001 and 000003 present, the lowest free number 000002 is chosen, not one
    // past the highest; Screenshot.bmp has no effect on the count.
    EXPECT_EQ(ScreenshotFilePath(dir, true), dir + QStringLiteral("/Screenshot000002.bmp"));
    // Without the counter the one name is used again.
    EXPECT_EQ(ScreenshotFilePath(dir, false), dir + QStringLiteral("/Screenshot.bmp"));
}

// Only the window's own pictures are deleted; every other file of the folder stays, whatever its
// name starts with.
TEST(ScreenshotFile, DeleteListHoldsOnlyTheOwnPictures) {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    // An empty folder gives an empty list.
    EXPECT_TRUE(ScreenshotFileNames(dir).isEmpty());
    const struct {
        const char* name;
        bool deleted;
    } cases[] = {
        {"Screenshot.bmp", true},
        {"Screenshot000000.bmp", true},
        {"Screenshot999999.bmp", true},
        {"screenshot.bmp", false}, // another letter case: not a name the program gives
        {"SCREENSHOT000001.BMP", false},
        {"Screenshot.BMP", false},
        {"Screenshot00001.bmp", false},   // five digits
        {"Screenshot0000001.bmp", false}, // seven digits
        {"Screenshot00000a.bmp", false},
        {"Screenshot\u0661\u0662\u0663\u0664\u0665\u0666.bmp", false}, // digits, but not 0-9
        {"Screenshot.bmp.bak", false},
        {"Screenshot-notes.txt", false},
        {"screenshot-notes", false},
        {"Screenshot.png", false},
        {"Screenshot 000001.bmp", false},
        {".Screenshot.bmp", false},
        {"Other.bmp", false},
        {"TalvoSB7.ini", false},
    };
    // A file is created for every case. Only "Screenshot.bmp", or "Screenshot" followed by six
    // ASCII digits and ".bmp", in exactly that letter case, is expected back.
    QStringList expected;
    for (const auto& c : cases) {
        QFile f(dir + QLatin1Char('/') + QString::fromUtf8(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.name;
        if (c.deleted)
            expected << QString::fromUtf8(c.name);
    }
    // The folder's name matches the six-digit pattern, so only its type can keep it off the list.
    ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("Screenshot000002.bmp"))); // a folder is never deleted
    // The comparison depends on order; the expected names are in ascending order because '.' sorts
    // before '0'.
    EXPECT_EQ(ScreenshotFileNames(dir), expected);
}

TEST(ScreenshotLabel, LongPathKeepsItsStartAndEnd) {
    // Width is measured in characters here, so the arithmetic can be checked by hand.
    const auto chars = [](const QString& t) { return int(t.size()); };
    const QString path = QStringLiteral("/home/user/a/very/long/program/folder/Screenshot000002.bmp");
    struct Case {
        int position;
        int maxWidth;
        QString expected;
    };
    // Position 10 keeps 9 leading characters, then " ...", then as much of the end as fits: 30 −
    // 13 = 17 characters, "eenshot000002.bmp". Position 20 keeps 19 characters, which again leaves
    // 40 − 23 = 17.
    const Case cases[] = {
        {10, 200, path}, // fits: unchanged
        {10, 30, QStringLiteral("/home/use ...eenshot000002.bmp")},
        {20, 40, QStringLiteral("/home/user/a/very/l ...eenshot000002.bmp")},
    };
    for (const Case& c : cases) {
        const QString label = ShortenPathLabel(path, c.position, c.maxWidth, chars);
        EXPECT_EQ(label, c.expected) << c.position;
        EXPECT_LE(label.size(), qMax<qsizetype>(c.maxWidth, 0));
        // label.mid(position − 1 + 4) skips the kept start and " ...", and the remaining tail must
        // be an exact ending of the path.
        EXPECT_TRUE(path.endsWith(label.mid(c.position - 1 + 4)));
    }
    // Nothing can fit: the text stops at its start and " ...".
    EXPECT_EQ(ShortenPathLabel(path, 10, 0, chars), QStringLiteral("/home/use ..."));
    // A text shorter than the kept start is returned as it is, even when no width is left at all.
    EXPECT_EQ(ShortenPathLabel(QStringLiteral("short"), 10, 0, chars), QStringLiteral("short"));
}

TEST(ScreenshotColours, ColorRefRoundTrip) {
    // A 0x00BBGGRR value becomes opaque 0xAARRGGBB by swapping red and blue and setting alpha to
    // 0xFF; the reverse conversion drops alpha.
    EXPECT_EQ(ColorRefToArgb(65535), 0xFFFFFF00u); // yellow
    EXPECT_EQ(ColorRefToArgb(0x00112233), 0xFF332211u);
    EXPECT_EQ(ArgbToColorRef(0xFF332211u), 0x00112233u);
}

} // namespace

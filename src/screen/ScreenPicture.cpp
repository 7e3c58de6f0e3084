#include "screen/ScreenPicture.h"

#include "core/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

QImage ScreenPicture(const ScreenPixels& pixels, bool doubleSize, uint32_t penColor,
                     uint32_t backgroundColor) {
    const int scale = doubleSize ? 2 : 1;
    QImage image(kScreenPixelsWidth * scale, kScreenPixelsHeight * scale, QImage::Format_RGB32);
    const QRgb ink = ColorRefToArgb(penColor);
    const QRgb background = ColorRefToArgb(backgroundColor);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = pixels.atImage(x, y, scale) ? ink : background;
    }
    return image;
}

bool SaveScreenPicture(const QImage& picture, const QString& path, QString* error) {
    // The format follows the extension; a name without a known one gets a Windows bitmap.
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "bmp";
    // An older picture of the name stays as it was unless the new one is complete.
    // Encoded in memory first, so that a failing file never meets the encoder half-way.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    if (!writer.write(picture)) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    const FileResult written = WriteFileSafely(path, encoded.data());
    if (!written && error)
        *error = written.reason;
    return bool(written);
}

#include "screen/ScreenPicture.h"

#include <QFile>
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
    QImageWriter writer(path);
    if (writer.format().isEmpty())
        writer.setFormat("bmp");
    if (writer.write(picture))
        return true;
    if (error)
        *error = writer.errorString();
    QFile::remove(path);
    return false;
}

#pragma once
// The framed screen picture as an image in two colours (0x00BBGGRR), at normal or double size,
// and its file (the format follows the extension: BMP, PNG, ...).
#include "screen/ScreenImage.h"

#include <QImage>

QImage ScreenPicture(const ScreenPixels& pixels, bool doubleSize, uint32_t penColor,
                     uint32_t backgroundColor);

// Writes the picture; on failure `error` gets the reason and nothing is left at `path`.
bool SaveScreenPicture(const QImage& picture, const QString& path, QString* error = nullptr);

#pragma once
// Fonts of the report: the families the report names mapped to faces Debian packages ("Arial"
// to Liberation Sans of fonts-liberation2, else the platform's sans-serif), and measurement in
// layout units. Needs a QGuiApplication (the font database).
#include "report/ReportDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <memory>
#include <vector>

// The family drawn for a report family name.
QString ReportFaceFamily(const QString& family);

// A QFont for painting on a device of `deviceDpi` whose painter is scaled by deviceDpi / 96, so
// that one layout unit is one device unit after scaling.
QFont ReportQFont(const ReportFont& font, double deviceDpi);

// Measures text in layout units (96 dpi), with a cache of metrics per font.
class ReportMeasure {
public:
    double lineHeight(const ReportFont& font);
    double width(const ReportFont& font, const QString& text);
    // The lines of text in a box `width` wide: breaks at line feeds (CR LF, LF or CR), wraps at
    // spaces, and cuts a word longer than the width between characters. Never empty for
    // non-empty text; an empty text gives one empty line.
    QStringList wrap(const ReportFont& font, const QString& text, double width, bool wordWrap);

private:
    // A font's metrics and the widths of the single-line texts measured with it.
    struct FontEntry {
        ReportFont font;
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };
    FontEntry& entry(const ReportFont& font);
    const QFontMetricsF& metrics(const ReportFont& font) { return entry(font).metrics; }
    double cachedWidth(FontEntry& font, const QString& text);
    std::vector<std::unique_ptr<FontEntry>> cache_;
    qsizetype cachedWidths_ = 0;
};

#include "report/ReportFonts.h"

#include <QFontDatabase>
#include <QImage>

namespace {
// A 96-dpi device: text measured on it is measured in layout units.
const QImage& unitDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96.01 dpi, logical 96
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}
} // namespace

QString ReportFaceFamily(const QString& family) {
    static const bool haveLiberationSans = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"));
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 && haveLiberationSans)
        return QStringLiteral("Liberation Sans");
    if (QFontDatabase::hasFamily(family))
        return family;
    return QStringLiteral("Sans Serif");
}

QFont ReportQFont(const ReportFont& font, double deviceDpi) {
    QFont f(ReportFaceFamily(font.family));
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // The painter is scaled by deviceDpi / 96, so the size is given for a 96-dpi device.
    f.setPointSizeF(font.pointSize * kReportUnitsPerInch / deviceDpi);
    f.setBold(font.bold);
    return f;
}

ReportMeasure::FontEntry& ReportMeasure::entry(const ReportFont& font) {
    for (const auto& entry : cache_)
        if (entry->font == font)
            return *entry;
    cache_.push_back(std::make_unique<FontEntry>(
        FontEntry{font,
                  QFontMetricsF(ReportQFont(font, kReportUnitsPerInch), const_cast<QImage*>(&unitDevice())),
                  {}}));
    return *cache_.back();
}

double ReportMeasure::lineHeight(const ReportFont& font) {
    return metrics(font).height();
}

double ReportMeasure::width(const ReportFont& font, const QString& text) {
    return metrics(font).horizontalAdvance(text);
}

double ReportMeasure::cachedWidth(FontEntry& font, const QString& text) {
    // Reports repeat many cell texts (classes, dates, materials): shaping each once is enough.
    // The texts are kept per font, shared with the cells (no copy); at most 200,000 of them.
    if (cachedWidths_ > 200000) {
        for (const auto& entry : cache_)
            entry->widths.clear();
        cachedWidths_ = 0;
    }
    const auto found = font.widths.constFind(text);
    if (found != font.widths.constEnd())
        return found.value();
    const double w = font.metrics.horizontalAdvance(text);
    font.widths.insert(text, w);
    ++cachedWidths_;
    return w;
}

QStringList ReportMeasure::wrap(const ReportFont& font, const QString& text, double width, bool wordWrap) {
    const bool oneLine = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    if (oneLine && (!wordWrap || text.size() < 64)) {
        if (!wordWrap || cachedWidth(entry(font), text) <= width)
            return {text};
    }
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    if (!wordWrap)
        return paragraphs;
    const QFontMetricsF& fm = metrics(font);
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        if (fm.horizontalAdvance(paragraph) <= width) {
            lines.append(paragraph);
            continue;
        }
        QString line;
        qsizetype i = 0;
        const qsizetype n = paragraph.size();
        while (i < n) {
            // The next word with the spaces before it.
            qsizetype j = i;
            while (j < n && paragraph.at(j) == QLatin1Char(' '))
                ++j;
            while (j < n && paragraph.at(j) != QLatin1Char(' '))
                ++j;
            const QString piece = paragraph.mid(i, j - i);
            if (fm.horizontalAdvance(line + piece) <= width) {
                line += piece;
                i = j;
                continue;
            }
            if (!line.isEmpty()) {
                lines.append(line);
                line.clear();
                // A wrapped line starts without the spaces that separated it.
                while (i < n && paragraph.at(i) == QLatin1Char(' '))
                    ++i;
                continue;
            }
            // A word wider than the box: as many characters as fit (at least one).
            qsizetype k = i + 1;
            while (k < j && fm.horizontalAdvance(paragraph.mid(i, k + 1 - i)) <= width)
                ++k;
            lines.append(paragraph.mid(i, k - i));
            i = k;
        }
        if (!line.isEmpty() || lines.isEmpty())
            lines.append(line);
    }
    return lines;
}

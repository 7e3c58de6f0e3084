#include "report/ReportDocument.h"

std::uint16_t PreparedReport::fontIndex(const ReportFont& font) {
    for (qsizetype i = 0; i < fonts.size(); ++i)
        if (fonts.at(i) == font)
            return std::uint16_t(i);
    fonts.append(font);
    return std::uint16_t(fonts.size() - 1);
}

qint64 PreparedReport::approximateBytes() const {
    qint64 bytes = sizeof(PreparedReport) + fonts.capacity() * qint64(sizeof(ReportFont));
    for (const ReportPage& page : pages) {
        bytes += sizeof(ReportPage) + page.texts.capacity() * qint64(sizeof(ReportTextRun)) +
                 page.frames.capacity() * qint64(sizeof(ReportFrame));
        for (const ReportTextRun& run : page.texts)
            bytes += run.text.capacity() * qint64(sizeof(QChar)) + (run.text.isEmpty() ? 0 : 24);
    }
    return bytes;
}

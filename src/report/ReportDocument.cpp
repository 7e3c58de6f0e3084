#include "report/ReportDocument.h"

#include <algorithm>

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
                 page.frames.capacity() * qint64(sizeof(ReportFrame)) +
                 page.shapes.capacity() * qint64(sizeof(ReportShape));
        for (const ReportTextRun& run : page.texts)
            bytes += run.text.capacity() * qint64(sizeof(QChar)) + (run.text.isEmpty() ? 0 : 24);
    }
    return bytes;
}

ReportFindHit FindInReport(const PreparedReport& report, const QString& text, const ReportFindHit& from,
                           bool backwards) {
    if (text.isEmpty() || report.pages.isEmpty())
        return {};
    // All runs in reading order as one sequence of (page, index).
    qint64 total = 0;
    QList<qint64> firstOfPage;
    for (const ReportPage& page : report.pages) {
        firstOfPage.append(total);
        total += page.texts.size();
    }
    if (total == 0)
        return {};
    qint64 start = backwards ? total : -1;
    if (from.found() && from.page < report.pageCount())
        start = firstOfPage.at(from.page) + from.textIndex;
    for (qint64 step = 1; step <= total; ++step) {
        qint64 at = backwards ? start - step : start + step;
        at = ((at % total) + total) % total;
        const qsizetype page =
            std::upper_bound(firstOfPage.begin(), firstOfPage.end(), at) - firstOfPage.begin() - 1;
        const int index = int(at - firstOfPage.at(page));
        if (report.pages.at(page).texts.at(index).text.contains(text, Qt::CaseInsensitive))
            return ReportFindHit{int(page), index};
    }
    return {};
}

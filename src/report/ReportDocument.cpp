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

ReportPage ReportPages::page(int index) const {
    const QList<ReportPage> one = pages(index, index);
    return one.isEmpty() ? ReportPage{} : one.first();
}

PreparedReport ReportPages::prepared() const {
    PreparedReport report;
    const int count = pageCount(); // the fonts are complete once the pages are counted
    report.fonts = fonts();
    report.pages = pages(0, count - 1);
    return report;
}

QList<ReportPage> PreparedReportPages::pages(int first, int last) const {
    first = std::max(0, first);
    last = std::min(last, pageCount() - 1);
    return first <= last ? report_.pages.mid(first, last - first + 1) : QList<ReportPage>();
}

namespace {
// Pages laid out together by the writers: enough to spread the cost of starting a page, few
// enough to keep the memory small.
constexpr int kPageBatch = 16;
} // namespace

bool ForEachReportPage(const ReportPages& report, const QList<int>& pages,
                       const std::function<bool(int, const ReportPage&)>& use) {
    qsizetype i = 0;
    while (i < pages.size()) {
        // A run of consecutive pages, at most a batch long.
        qsizetype j = i + 1;
        while (j < pages.size() && j - i < kPageBatch && pages.at(j) == pages.at(j - 1) + 1)
            ++j;
        const QList<ReportPage> laid = report.pages(pages.at(i), pages.at(j - 1));
        for (qsizetype k = 0; k < laid.size(); ++k)
            if (!use(pages.at(i + k), laid.at(k)))
                return false;
        if (laid.size() < j - i)
            return false; // a page outside the report
        i = j;
    }
    return true;
}

ReportFindHit FindInReport(const ReportPages& report, const QString& text, const ReportFindHit& from,
                           bool backwards) {
    const int count = report.pageCount();
    if (text.isEmpty() || count == 0)
        return {};
    const bool resume = from.found() && from.page < count;
    const int startPage = resume ? from.page : backwards ? count - 1 : 0;
    // The pages in the order of the search; the page of the last hit comes again at the end for
    // its runs on the other side of the hit.
    int cachedFirst = -1;
    QList<ReportPage> cached;
    const auto pageAt = [&](int p) -> const ReportPage& {
        if (cachedFirst < 0 || p < cachedFirst || p >= cachedFirst + cached.size()) {
            const int first = backwards ? std::max(0, p - kPageBatch + 1) : p;
            cached = report.pages(first, backwards ? p : std::min(count - 1, p + kPageBatch - 1));
            cachedFirst = first;
        }
        return cached.at(p - cachedFirst);
    };
    const auto matches = [&](const ReportPage& page, qsizetype i) {
        return page.texts.at(i).text.contains(text, Qt::CaseInsensitive);
    };
    for (int step = 0; step <= count; ++step) {
        const int p = ((backwards ? startPage - step : startPage + step) % count + count) % count;
        const ReportPage& page = pageAt(p);
        const qsizetype n = page.texts.size();
        // The runs of this visit: after the hit on the first visit, up to it on the last.
        qsizetype lo = 0, hi = n - 1;
        if (resume && step == 0) {
            if (backwards)
                hi = from.textIndex - 1;
            else
                lo = from.textIndex + 1;
        } else if (resume && step == count) {
            if (backwards)
                lo = from.textIndex;
            else
                hi = from.textIndex;
        } else if (step == count) {
            break;
        }
        lo = std::max<qsizetype>(lo, 0);
        hi = std::min(hi, n - 1);
        if (backwards) {
            for (qsizetype i = hi; i >= lo; --i)
                if (matches(page, i))
                    return ReportFindHit{p, int(i)};
        } else {
            for (qsizetype i = lo; i <= hi; ++i)
                if (matches(page, i))
                    return ReportFindHit{p, int(i)};
        }
    }
    return {};
}

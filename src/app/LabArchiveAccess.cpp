#include "app/LabArchiveAccess.h"

#include "settings/SettingsIni.h"
#include "table/GridText.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <memory>

QString StoredLabDbUrl(const IniSettings& settings) {
    return settings
        .ReadString(QString::fromLatin1(lab::kLabSettingsSection), QString::fromLatin1(lab::kLabSettingsKey),
                    {})
        .trimmed();
}

bool StoreLabDbUrl(IniSettings& settings, const QString& url) {
    return settings.WriteString(QString::fromLatin1(lab::kLabSettingsSection),
                                QString::fromLatin1(lab::kLabSettingsKey), url.trimmed());
}

QString LabDbUrlInForce(const IniSettings* settings) {
    return lab::ResolveDbUrl({}, settings ? StoredLabDbUrl(*settings) : QString());
}

bool LabUrlHasPassword(const QString& url) {
    const QString text = url.trimmed();
    if (!text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return false;
    // user:password@host: a colon in the part before the last "@" of the authority.
    const qsizetype authorityStart = text.indexOf(QLatin1String("://")) + 3;
    qsizetype authorityEnd = text.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(end, authorityStart);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    const QString authority = text.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0 && authority.left(at).contains(QLatin1Char(':')))
        return true;
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    if (query < 0)
        return false;
    const QUrlQuery items(text.mid(query + 1));
    for (const auto& item : items.queryItems(QUrl::FullyDecoded))
        if (item.first.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

lab::LabResult PublishProjectFile(const QString& url, const QString& projectFile, lab::LabAddCounts& counts,
                                  bool& readOnly) {
    readOnly = false;
    counts = {};
    lab::LabArchive archive;
    if (lab::LabResult opened = archive.open(url); !opened)
        return opened;
    if (archive.readOnly()) {
        readOnly = true;
        return lab::LabResult::failure(QStringLiteral("the lab archive is read-only for this user"));
    }
    return archive.addProject(projectFile, counts);
}

LabCsvResult WriteLabCsv(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format,
                         const QStringList& titles, const QString& path) {
    LabCsvResult out;
    out.file = WriteFileSafely(path, [&](QIODevice* device) {
        // Written in pieces of about a megabyte: a large filter never has its whole text in memory.
        QString text;
        bool ok = true;
        const auto flush = [&] {
            const QByteArray bytes = text.toUtf8();
            ok = ok && device->write(bytes) == bytes.size();
            text.clear();
        };
        text += CsvLine(titles);
        out.query = archive.forEachRecord(filter, [&](const ResultRecord& record, const QString& comment) {
            text += CsvLine(ResultRowTexts(record, format) << comment);
            ++out.written;
            if (text.size() >= (1 << 20))
                flush();
            return ok;
        });
        flush();
        return ok && out.query.ok;
    });
    if (!out.query.ok)
        out.written = 0;
    return out;
}

namespace {

// The rows of a filter read a page at a time for the report, which asks for them in order (and
// again from the start when it lays the pages out anew).
class LabReportPages {
public:
    LabReportPages(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format)
        : archive_(archive), filter_(filter), format_(format) {}

    const lab::LabRow* row(qint64 k) {
        if (k < first_ || k >= first_ + page_.size()) {
            const qint64 first = k - k % kPage;
            // The next page in order continues after the last row held (the index entered there);
            // only a jump walks the rows before it.
            const bool next = first == first_ + kPage && page_.size() == kPage;
            const lab::LabRow last = next ? page_.last() : lab::LabRow();
            page_.clear();
            first_ = first;
            const lab::LabResult read = first == 0
                                            ? archive_.rowsAfter(filter_, nullptr, kPage, format_, page_)
                                        : next ? archive_.rowsAfter(filter_, &last, kPage, format_, page_)
                                               : archive_.rows(filter_, first, kPage, format_, page_);
            if (!read)
                page_.clear();
        }
        const qint64 i = k - first_;
        return i >= 0 && i < page_.size() ? &page_[i] : nullptr;
    }

private:
    // Large pages: a jump deep into the filter costs the database a walk past the rows before it.
    static constexpr int kPage = 8192;
    lab::LabArchive& archive_;
    lab::LabFilter filter_;
    GridFormat format_;
    qint64 first_ = 0;
    QList<lab::LabRow> page_;
};

} // namespace

ReportInput LabReportInput(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format,
                           qint64 rowCount) {
    ReportInput input;
    input.rowCount = int(std::min<qint64>(rowCount, std::numeric_limits<int>::max()));
    const auto pages = std::make_shared<LabReportPages>(archive, filter, format);
    input.cell = [pages](int column, int k) {
        const lab::LabRow* row = pages->row(k);
        return row ? row->texts.value(column) : QString();
    };
    input.comment = [pages](int k) {
        const lab::LabRow* row = pages->row(k);
        return row ? row->comment : QString();
    };
    return input;
}

QString LabFilterText(const lab::LabFilter& filter, const QString& materialTitle, const QString& projectTitle,
                      const QString& commentTitle) {
    QStringList parts;
    if (!filter.material.isEmpty())
        parts << materialTitle + QLatin1Char(' ') + VisibleCellText(filter.material);
    if (!filter.project.isEmpty())
        parts << projectTitle + QLatin1Char(' ') + VisibleCellText(filter.project);
    if (filter.from.isValid() || filter.to.isValid())
        parts << (filter.from.isValid() ? filter.from.toString(Qt::ISODate) : QString()) +
                     QStringLiteral(" … ") +
                     (filter.to.isValid() ? filter.to.toString(Qt::ISODate) : QString());
    if (!filter.commentText.isEmpty())
        parts << commentTitle + QStringLiteral(" \"") + VisibleCellText(filter.commentText) +
                     QLatin1Char('"');
    return parts.join(QStringLiteral("; "));
}

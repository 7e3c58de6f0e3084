/*
 * Connects the windows to the lab archive without widgets. The archive address is read and written
 * under one settings section and key, checked for a password, and used to open an archive for
 * publishing a project file. WriteLabCsv and ReadLabReportRows both walk a filter's records
 * through forEachRecord. Its callback returns false to end the walk, and the `stopped` check is
 * asked after each record. LabReportInput then wraps the rows read in a shared cache that formats
 * one row's texts at a time for the report.
 */
#include "app/LabArchiveAccess.h"

#include "settings/SettingsIni.h"
#include "table/GridText.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <limits>
#include <memory>

// Blanks are trimmed on read as on write, so an entry of only spaces reads back as empty.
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
    // Without settings the stored part is empty. An empty first argument and the stored address go
    // to lab::ResolveDbUrl, which picks the address in force.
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
    // Without a user part, a password can still come as a query item such as "?password=x". The
    // name is compared without case and its value is never looked at, so an empty value counts
    // too.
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
    // Both outputs are reset first, so a failed open leaves no counts and readOnly false.
    readOnly = false;
    counts = {};
    lab::LabArchive archive;
    if (lab::LabResult opened = archive.open(url); !opened)
        return opened;
    // A read-only connection is refused before addProject is ever called.
    if (archive.readOnly()) {
        readOnly = true;
        return lab::LabResult::failure(QStringLiteral("the lab archive is read-only for this user"));
    }
    return archive.addProject(projectFile, counts);
}

LabCsvResult WriteLabCsv(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format,
                         const QStringList& titles, const QString& path,
                         const std::function<bool()>& stopped) {
    LabCsvResult out;
    out.file = WriteFileSafely(path, [&](QIODevice* device) {
        // Written in pieces of about a megabyte: a large filter never has its whole text in memory.
        QString text;
        bool ok = true;
        const auto flush = [&] {
            const QByteArray bytes = text.toUtf8();
            // Once a write comes up short, ok stays false and no later piece is written. The
            // record callback then returns false, which ends the walk.
            ok = ok && device->write(bytes) == bytes.size();
            text.clear();
        };
        text += CsvLine(titles);
        out.query = archive.forEachRecord(filter, [&](const ResultRecord& record, const QString& comment) {
            text += CsvLine(ResultRowTexts(record, format) << comment);
            ++out.written;
            // The threshold counts UTF-16 characters, so the byte size of a piece written can
            // differ from a megabyte.
            if (text.size() >= (1 << 20))
                flush();
            return ok && !(stopped && stopped());
        });
        flush();
        // A read stopped halfway leaves the file as it was.
        return ok && out.query.ok && !(stopped && stopped());
    });
    // A failed query reports no results, even when some lines were already handed to the device.
    if (!out.query.ok)
        out.written = 0;
    return out;
}

lab::LabResult ReadLabReportRows(lab::LabArchive& archive, const lab::LabFilter& filter, LabReportRows& out,
                                 const std::function<bool()>& stopped) {
    // out is emptied before the walk and again after a failure, so a caller never keeps a partial
    // list from a failed read.
    out = {};
    const lab::LabResult read =
        archive.forEachRecord(filter, [&](const ResultRecord& record, const QString& comment) {
            out.records.append(record);
            out.comments.append(comment);
            return !(stopped && stopped());
        });
    if (!read)
        out = {};
    return read;
}

namespace {

// The texts of one row at a time: the report asks for a row's cells one after another.
class LabReportCells {
public:
    LabReportCells(std::shared_ptr<const LabReportRows> rows, const GridFormat& format)
        : rows_(std::move(rows)), format_(format) {}

    // A row is formatted only when k differs from the row asked last. The report asking row 5's
    // columns one by one costs one ResultRowTexts call. Any k outside the records, or a column
    // past the texts, gives an empty text.
    QString cell(int column, int k) {
        if (k < 0 || k >= rows_->records.size())
            return {};
        if (k != row_) {
            texts_ = ResultRowTexts(rows_->records[k], format_);
            row_ = k;
        }
        return texts_.value(column);
    }
    QString comment(int k) const { return rows_->comments.value(k); }

private:
    std::shared_ptr<const LabReportRows> rows_;
    GridFormat format_;
    // -1: no row cached yet, so the first call always formats.
    int row_ = -1;
    QStringList texts_;
};

} // namespace

ReportInput LabReportInput(std::shared_ptr<const LabReportRows> rows, const GridFormat& format) {
    ReportInput input;
    // A count beyond int's range is clamped to the largest int.
    input.rowCount = int(std::min<qsizetype>(rows->records.size(), std::numeric_limits<int>::max()));
    // Both lambdas share this one cache, which keeps the rows alive for as long as the input's
    // functions live.
    const auto cells = std::make_shared<LabReportCells>(std::move(rows), format);
    input.cell = [cells](int column, int k) { return cells->cell(column, k); };
    input.comment = [cells](int k) { return cells->comment(k); };
    return input;
}

QString LabFilterText(const lab::LabFilter& filter, const QString& materialTitle, const QString& projectTitle,
                      const QString& commentTitle) {
    QStringList parts;
    if (!filter.material.isEmpty())
        parts << materialTitle + QLatin1Char(' ') + VisibleCellText(filter.material);
    if (!filter.project.isEmpty())
        parts << projectTitle + QLatin1Char(' ') + VisibleCellText(filter.project);
    // An open side of the range stays empty: only a "to" of 2024-12-31 gives " … 2024-12-31".
    if (filter.from.isValid() || filter.to.isValid())
        parts << (filter.from.isValid() ? filter.from.toString(Qt::ISODate) : QString()) +
                     QStringLiteral(" … ") +
                     (filter.to.isValid() ? filter.to.toString(Qt::ISODate) : QString());
    if (!filter.commentText.isEmpty())
        parts << commentTitle + QStringLiteral(" \"") + VisibleCellText(filter.commentText) +
                     QLatin1Char('"');
    // Material, project, dates and comment come in that order; an empty filter gives an empty
    // line.
    return parts.join(QStringLiteral("; "));
}

#pragma once
// Outputs of a prepared report. Every writer works on a whole file at once through the safe
// writer (core/SafeFile.h): a failure never leaves a partial file and keeps the older one; an
// image export of several pages puts its pages in place together, so a failure keeps every
// older page.
#include "report/ReportDocument.h"

#include <QImage>
#include <QStringList>

class QIODevice;

// Pages first..last, 0-based and inclusive; last < 0 means the last page.
struct ReportPageRange {
    int first = 0;
    int last = -1;
    // The range clamped to a report of pageCount pages; empty when nothing is left.
    QList<int> pagesOf(int pageCount) const;
};

struct ReportWriteResult {
    bool ok = false;
    QString error;     // why not, in English
    QStringList files; // files written
};

// PDF/A-1b (with `title` in its metadata): vector, fonts embedded, text extractable, one PDF page per report
// page (its paper size).
// Pages are laid out a few at a time as they are written (so also for the other outputs).
bool WriteReportPdf(const ReportPages& report, QIODevice* device, const ReportPageRange& range = {},
                    const QString& title = {});
bool WriteReportPdf(const PreparedReport& report, QIODevice* device, const ReportPageRange& range = {},
                    const QString& title = {});
ReportWriteResult SaveReportPdf(const ReportPages& report, const QString& path,
                                const ReportPageRange& range = {}, const QString& title = {});
ReportWriteResult SaveReportPdf(const PreparedReport& report, const QString& path,
                                const ReportPageRange& range = {}, const QString& title = {});

enum class ReportImageFormat { Bmp, Jpeg, Png, Gif };
// The format of a file extension ("bmp", "jpg"/"jpeg", "png", "gif"); false when none.
bool ReportImageFormatOf(const QString& extension, ReportImageFormat& format);
// File names of an image export: `path` itself for one page, else name_1.ext, name_2.ext, ...
QStringList ReportImageFileNames(const QString& path, int pageCount);
// One page as a picture at `dpi` (96: one pixel per layout unit), white background.
QImage RenderReportPage(const PreparedReport& report, int page, double dpi = 96);
QImage RenderReportPage(const QList<ReportFont>& fonts, const ReportPage& page, double dpi = 96);
// GIF through giflib (256 colours).
bool WriteGif(const QImage& image, QIODevice* device);
ReportWriteResult SaveReportImages(const ReportPages& report, const QString& path, ReportImageFormat format,
                                   double dpi = 96, const ReportPageRange& range = {}, int jpegQuality = 90);
ReportWriteResult SaveReportImages(const PreparedReport& report, const QString& path,
                                   ReportImageFormat format, double dpi = 96,
                                   const ReportPageRange& range = {}, int jpegQuality = 90);

// Plain text (UTF-8): each page's title, table and footer as aligned monospaced text, pages
// separated by a form feed.
QString ReportPlainText(const PreparedReport& report, const ReportPageRange& range = {});
QString ReportPlainText(const ReportPages& report, const ReportPageRange& range = {});
ReportWriteResult SaveReportText(const ReportPages& report, const QString& path,
                                 const ReportPageRange& range = {});
ReportWriteResult SaveReportText(const PreparedReport& report, const QString& path,
                                 const ReportPageRange& range = {});

// The prepared report in a file of its own, loaded back page for page.
inline constexpr const char* kPreparedReportExtension = "talvorep";
bool WritePreparedReport(const PreparedReport& report, QIODevice* device);
bool WritePreparedReport(const ReportPages& report, QIODevice* device);
bool ReadPreparedReport(QIODevice* device, PreparedReport& report);
ReportWriteResult SavePreparedReport(const PreparedReport& report, const QString& path);
ReportWriteResult SavePreparedReport(const ReportPages& report, const QString& path);
ReportWriteResult LoadPreparedReport(const QString& path, PreparedReport& report);

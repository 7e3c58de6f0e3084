/*
 * Turns a laid-out report into files: PDF pages, one picture per page (BMP, JPEG, PNG or GIF),
 * plain-text tables, and a binary prepared-report format that can be written and read back. Each
 * export resolves its page range with pagesOf and walks those pages through ForEachReportPage, so
 * pages laid out on demand are visited one at a time. The PreparedReport overloads wrap the report
 * in PreparedReportPages and forward to the ReportPages ones. Single files go through saveWith;
 * pictures are staged and committed together. Reading checks every count, size and index against
 * the bytes left and the format's limits before it accepts a report.
 */
#include "report/ReportWriters.h"

#include "report/ReportPainter.h"

#include "core/SafeFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// QPdfWriter's drawing resolution. Page sizes are given in millimetres, so this sets only the
// density of device units on a page.
constexpr int kPdfDpi = 600;
// The largest picture of a page: 32767 pixels a side (the painter's limit), 2^28 pixels (1 GiB).
constexpr double kMaxImageSide = 32767;
// Kept as a double so that RenderReportPage compares its width × height product without integer
// overflow.
constexpr double kMaxImagePixels = double(1 << 28);

// Writes one file through the safe writer: put in place only when `write` and every write,
// the sync and the rename succeeded.
ReportWriteResult saveWith(const QString& path, const std::function<bool(QIODevice*)>& write) {
    // result.ok stays false on failure, and the error names the path together with the writer's
    // reason.
    ReportWriteResult result;
    const FileResult written = WriteFileSafely(path, write);
    if (!written) {
        result.error = QStringLiteral("cannot write \"%1\": %2").arg(path, written.reason);
        return result;
    }
    result.ok = true;
    result.files.append(path);
    return result;
}

} // namespace

// A negative first starts at page 0, and a negative last runs to the last page. Example: 5 pages
// with first 2 and last -1 give 2, 3, 4. A first past the end, or a report with no pages, gives an
// empty list.
QList<int> ReportPageRange::pagesOf(int pageCount) const {
    QList<int> pages;
    const int from = std::max(0, first);
    const int to = last < 0 ? pageCount - 1 : std::min(last, pageCount - 1);
    for (int p = from; p <= to; ++p)
        pages.append(p);
    return pages;
}

// --- PDF --------------------------------------------------------------------------------------

bool WriteReportPdf(const PreparedReport& report, QIODevice* device, const ReportPageRange& range,
                    const QString& title) {
    return WriteReportPdf(PreparedReportPages(report), device, range, title);
}

bool WriteReportPdf(const ReportPages& report, QIODevice* device, const ReportPageRange& range,
                    const QString& title) {
    // An empty range fails before any writer exists, so nothing is written to the device.
    const QList<int> pages = range.pagesOf(report.pageCount());
    if (pages.isEmpty())
        return false;
    QPdfWriter writer(device);
    // PDF/A-1b: laboratories keep their reports for years.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(kPdfDpi);
    writer.setCreator(QStringLiteral("Talvo-SB.7"));
    writer.setTitle(title);
    // Layout units become millimetres. ExactMatch keeps the page's own size instead of snapping it
    // to a standard paper, and width and height are passed as laid out, with Portrait orientation.
    const auto pageSizeOf = [&](int p) {
        const QSizeF size = report.pageSize(p);
        return QPageSize(QSizeF(size.width() / kReportUnitsPerMm, size.height() / kReportUnitsPerMm),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    };
    // The first page's size is set before painter.begin, which starts drawing on the first page.
    // Each later page sets its size before newPage.
    writer.setPageLayout(QPageLayout(pageSizeOf(pages.first()), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QList<ReportFont>& fonts = report.fonts();
    bool first = true;
    // A callback that returns false stops the walk, and painted is then false.
    const bool painted = ForEachReportPage(report, pages, [&](int index, const ReportPage& page) {
        if (!first) {
            writer.setPageLayout(QPageLayout(pageSizeOf(index), QPageLayout::Portrait, QMarginsF()));
            if (!writer.newPage())
                return false;
        }
        first = false;
        PaintReportPage(painter, fonts, page, kPdfDpi);
        return true;
    });
    // end() runs even after a failed page, so the writer closes the PDF. Either failure fails the
    // whole write.
    return painter.end() && painted;
}

ReportWriteResult SaveReportPdf(const ReportPages& report, const QString& path, const ReportPageRange& range,
                                const QString& title) {
    return saveWith(path, [&](QIODevice* device) { return WriteReportPdf(report, device, range, title); });
}

ReportWriteResult SaveReportPdf(const PreparedReport& report, const QString& path,
                                const ReportPageRange& range, const QString& title) {
    return SaveReportPdf(PreparedReportPages(report), path, range, title);
}

// --- images -------------------------------------------------------------------------------------

bool ReportImageFormatOf(const QString& extension, ReportImageFormat& format) {
    // Matching ignores case. On an unknown extension, format is left as it was and false is
    // returned.
    const QString ext = extension.toLower();
    if (ext == QLatin1String("bmp"))
        format = ReportImageFormat::Bmp;
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = ReportImageFormat::Jpeg;
    else if (ext == QLatin1String("png"))
        format = ReportImageFormat::Png;
    else if (ext == QLatin1String("gif"))
        format = ReportImageFormat::Gif;
    else
        return false;
    return true;
}

// A single page keeps the path unchanged. Otherwise the suffix after the last dot is split off and
// a 1-based number is inserted before it: "out.png" with 3 pages gives out_1.png, out_2.png and
// out_3.png, and "out" gives out_1, out_2 and out_3.
QStringList ReportImageFileNames(const QString& path, int pageCount) {
    if (pageCount <= 1)
        return {path};
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString stem = path;
    if (!suffix.isEmpty())
        stem.chop(suffix.size() + 1);
    QStringList names;
    for (int p = 1; p <= pageCount; ++p)
        names.append(suffix.isEmpty() ? QStringLiteral("%1_%2").arg(stem).arg(p)
                                      : QStringLiteral("%1_%2.%3").arg(stem).arg(p).arg(suffix));
    return names;
}

QImage RenderReportPage(const PreparedReport& report, int page, double dpi) {
    if (page < 0 || page >= report.pageCount())
        return {};
    return RenderReportPage(report.fonts, report.pages.at(page), dpi);
}

QImage RenderReportPage(const QList<ReportFont>& fonts, const ReportPage& page, double dpi) {
    // Example: a page 297 mm wide at 300 dpi is 297 / 25.4 × 300 ≈ 3508 pixels wide. The side test
    // below is written negated so that a NaN size fails it too.
    const QSizeF size = page.size * (dpi / kReportUnitsPerInch);
    // No picture of a size that cannot be converted or allocated (a damaged size, a huge dpi).
    if (!(size.width() < kMaxImageSide && size.height() < kMaxImageSide) ||
        std::max(1.0, size.width()) * std::max(1.0, size.height()) > kMaxImagePixels)
        return {};
    // Each side is rounded and kept at least 1 pixel, so a page smaller than half a pixel still
    // gives a 1×1 image.
    QImage image(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // 300 dpi gives 11811 dots per metre, which the image reports back as a logicalDpiX of 300 for
    // the painter's font sizes.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // Format_RGB32 has no alpha, so the page gets a white ground before drawing starts.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, fonts, page, image.logicalDpiX());
    painter.end();
    return image;
}

namespace {
// The giflib output callback. UserData holds the QIODevice passed to EGifOpen, and a short write
// returns 0 instead of the length asked for.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return device->write(reinterpret_cast<const char*>(bytes), length) == length ? length : 0;
}
} // namespace

bool WriteGif(const QImage& source, QIODevice* device) {
    // A GIF holds at most 256 colours, so the page is reduced to an 8-bit palette with threshold
    // conversion and no dithering.
    const QImage image =
        source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (image.isNull())
        return false;
    QList<QRgb> table = image.colorTable();
    // The palette may have fewer entries than 256. It is padded with white so the 256-entry colour
    // map built below is always filled.
    table.resize(256, qRgb(255, 255, 255));
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                 GifByteType(qBlue(table[i]))};
    int error = 0;
    GifFileType* gif = EGifOpen(device, gifWrite, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // The screen and image descriptors cover the whole picture with 8 bits of colour resolution.
    // Each step runs only if the one before it succeeded.
    bool ok = map && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifByteType*>(image.constScanLine(y)), image.width()) == GIF_OK;
    // The GIF is closed even after a failure, and a failed close fails the whole write.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    if (map)
        GifFreeMapObject(map);
    return ok;
}

ReportWriteResult SaveReportImages(const PreparedReport& report, const QString& path,
                                   ReportImageFormat format, double dpi, const ReportPageRange& range,
                                   int jpegQuality) {
    return SaveReportImages(PreparedReportPages(report), path, format, dpi, range, jpegQuality);
}

ReportWriteResult SaveReportImages(const ReportPages& report, const QString& path, ReportImageFormat format,
                                   double dpi, const ReportPageRange& range, int jpegQuality) {
    ReportWriteResult result;
    const QList<int> pages = range.pagesOf(report.pageCount());
    if (pages.isEmpty()) {
        result.error = QStringLiteral("no page to export");
        return result;
    }
    // Every page is made complete beside its name first; the older pictures are replaced only
    // when all of them are, so a failed export leaves every older file as it was.
    const QStringList names = ReportImageFileNames(path, int(pages.size()));
    std::vector<std::unique_ptr<SafeFile>> staged;
    const QList<ReportFont>& fonts = report.fonts();
    qsizetype i = 0;
    const bool made = ForEachReportPage(report, pages, [&](int index, const ReportPage& page) {
        // Each page is rendered and encoded inside the walk, so only one rendered page is held at
        // a time.
        const QImage image = RenderReportPage(fonts, page, dpi);
        if (image.isNull()) {
            result.error = QStringLiteral("page %1 is too large for a picture").arg(index + 1);
            return false; // nothing was put in place: every older picture stays
        }
        // The picture is encoded in memory first: an encoder whose device fails half-way does not
        // always clean up after itself, and the file then gets whole bytes only.
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        bool written = false;
        switch (format) {
        case ReportImageFormat::Gif:
            written = WriteGif(image, &encoded);
            break;
        case ReportImageFormat::Bmp:
            written = image.save(&encoded, "BMP");
            break;
        case ReportImageFormat::Png:
            written = image.save(&encoded, "PNG");
            break;
        case ReportImageFormat::Jpeg:
            // jpegQuality is passed only here, as QImage::save's quality argument.
            written = image.save(&encoded, "JPEG", jpegQuality);
            break;
        }
        // i counts the pages already staged, so names.at(i) is the name for this page's position
        // in the range.
        auto file = std::make_unique<SafeFile>(names.at(i));
        written =
            written && file->open(QIODevice::WriteOnly) && file->write(encoded.data()) == encoded.size();
        // finish() is called only when every byte reached the file. Otherwise the file's own
        // result gives the reason, and a file that reports no error means the encoding failed.
        const FileResult finished = written ? file->finish() : file->result();
        if (!written || !finished) {
            const QString reason =
                finished.ok ? QStringLiteral("the picture could not be written") : finished.reason;
            result.error = QStringLiteral("cannot write \"%1\": %2").arg(names.at(i), reason);
            return false;
        }
        staged.push_back(std::move(file));
        ++i;
        return true;
    });
    if (!made) {
        // A failed walk with no message set means ForEachReportPage stopped without the callback
        // failing.
        if (result.error.isEmpty())
            result.error = QStringLiteral("the pages could not be laid out");
        return result;
    }
    // The raw pointers borrow from staged, which still owns every file during the commit.
    std::vector<SafeFile*> files;
    for (const auto& file : staged)
        files.push_back(file.get());
    if (const FileResult put = CommitTogether(files); !put) {
        result.error = QStringLiteral("cannot write \"%1\": %2").arg(put.path, put.reason);
        return result;
    }
    // On success the reported files are all the names, in range order.
    result.files = names;
    result.ok = true;
    return result;
}

// --- plain text ---------------------------------------------------------------------------------

namespace {

// Plain text of a page whose texts came from a file: a column is never padded wider than
// kMaxCellWidth characters, and a page has at most kMaxEmptyLines empty table lines, so that the
// text stays in proportion to the report.
constexpr int kMaxCellWidth = 1000;
constexpr int kMaxEmptyLines = 1000;

// Pads text to width: align 0 pads on the right, 2 pads on the left, and any other value centres
// with the odd space on the right ("ab" in 7 gets 2 spaces before and 3 after). Text longer than
// width is kept whole and overruns its column.
QString centred(const QString& text, int width, int align) {
    const int space = std::max(0, width - int(text.size()));
    if (align == 0)
        return text + QString(space, QLatin1Char(' '));
    if (align == 2)
        return QString(space, QLatin1Char(' ')) + text;
    return QString(space / 2, QLatin1Char(' ')) + text + QString(space - space / 2, QLatin1Char(' '));
}

QString pageText(const ReportPage& page) {
    // Cells: band instance -> column -> lines.
    struct Cell {
        QMap<int, QString> lines;
        int align = 1;
    };
    // QMap keeps bandIndex, column and line keys sorted, and that fixes the order of rows, columns
    // and lines in the output.
    QMap<int, QMap<int, Cell>> table; // bandIndex -> column -> cell
    QMap<int, QMap<int, QString>> titleLines, footer;
    int columns = 0;
    for (const ReportTextRun& run : page.texts) {
        switch (run.band) {
        case ReportBandKind::Title:
            titleLines[run.bandIndex][run.lineInCell] = run.text;
            break;
        case ReportBandKind::PageFooter:
            footer[run.column][run.lineInCell] = run.text;
            break;
        case ReportBandKind::Figure:
            break; // labels of a drawing: no place in a text table
        default: {
            Cell& cell = table[run.bandIndex][run.column];
            cell.lines[run.lineInCell] = run.text;
            // A cell takes the alignment of its last run.
            cell.align = run.hAlign;
            columns = std::max(columns, run.column + 1);
        }
        }
    }
    // Bands that have frames but no text still make rows: find them from the band indexes.
    QList<int> widths(columns, 1);
    // Each column is as wide as its longest line, at least 1 and at most kMaxCellWidth.
    for (const auto& row : std::as_const(table))
        for (auto c = row.begin(); c != row.end(); ++c)
            for (const QString& line : c.value().lines)
                widths[c.key()] = std::min(kMaxCellWidth, std::max(widths[c.key()], int(line.size())));
    // A row is "|" plus " text |" for each column, w + 3 characters each: widths 5 and 3 give 1 +
    // 8 + 6 = 15.
    int tableWidth = 1;
    for (const int w : std::as_const(widths))
        tableWidth += w + 3;

    QString out;
    // The title's lines as numbered (a layout leaves no gaps in a title).
    for (const auto& band : std::as_const(titleLines)) {
        for (const QString& text : band) {
            // Title lines are centred over the table width and lose their trailing spaces.
            QString line = centred(text, tableWidth, 1);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out += line + QLatin1Char('\n');
        }
    }
    QString rule = QStringLiteral("+");
    for (const int w : std::as_const(widths))
        rule += QString(w + 2, QLatin1Char('-')) + QLatin1Char('+');
    rule += QLatin1Char('\n');
    // With no cells the page has no rows, so the top rule is left out as well.
    if (columns > 0)
        out += rule;
    // A row's line numbers may skip some (a row continued from the page before): those stay empty
    // lines, as many as a page could hold at most.
    QString emptyLine = QStringLiteral("|");
    for (const int w : std::as_const(widths))
        emptyLine += QString(w + 2, QLatin1Char(' ')) + QLatin1Char('|');
    emptyLine += QLatin1Char('\n');
    // The limit is shared by all rows of the page, not reset for each row.
    int emptyLinesLeft = kMaxEmptyLines;
    for (const auto& row : std::as_const(table)) {
        QList<int> lines; // the line numbers of the row's cells, in order
        for (const Cell& cell : row)
            lines += cell.lines.keys();
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int l = lines[i];
            for (int gap = i > 0 ? l - lines[i - 1] - 1 : 0; gap > 0 && emptyLinesLeft > 0;
                 --gap, --emptyLinesLeft)
                out += emptyLine;
            QString line = QStringLiteral("|");
            for (int c = 0; c < columns; ++c) {
                // A column for which this row has no cell prints blanks, using the default centred
                // cell.
                const Cell cell = row.value(c);
                line += QLatin1Char(' ') + centred(cell.lines.value(l), widths[c], cell.align) +
                        QStringLiteral(" |");
            }
            out += line + QLatin1Char('\n');
        }
        out += rule;
    }
    const QString left = footer.value(0).value(0);
    const QString right = footer.value(1).value(0);
    // At least one space separates the left and right footer texts, even when together they are
    // wider than the table.
    out += left + QString(std::max(1, tableWidth - int(left.size()) - int(right.size())), QLatin1Char(' ')) +
           right + QLatin1Char('\n');
    return out;
}

} // namespace

QString ReportPlainText(const PreparedReport& report, const ReportPageRange& range) {
    return ReportPlainText(PreparedReportPages(report), range);
}

QString ReportPlainText(const ReportPages& report, const ReportPageRange& range) {
    QString out;
    bool first = true;
    ForEachReportPage(report, range.pagesOf(report.pageCount()), [&](int, const ReportPage& page) {
        // Pages are separated by a form feed, with none before the first. An empty range gives an
        // empty string.
        if (!first)
            out += QLatin1Char('\f');
        first = false;
        out += pageText(page);
        return true;
    });
    return out;
}

ReportWriteResult SaveReportText(const ReportPages& report, const QString& path,
                                 const ReportPageRange& range) {
    // Written page by page: the text of a large report is never held whole.
    return saveWith(path, [&](QIODevice* device) {
        bool first = true;
        // Each page's text is encoded and written on its own, and a short write stops the walk and
        // fails the save.
        return ForEachReportPage(report, range.pagesOf(report.pageCount()), [&](int, const ReportPage& page) {
            const QByteArray bytes = ((first ? QString() : QStringLiteral("\f")) + pageText(page)).toUtf8();
            first = false;
            return device->write(bytes) == bytes.size();
        });
    });
}

ReportWriteResult SaveReportText(const PreparedReport& report, const QString& path,
                                 const ReportPageRange& range) {
    return SaveReportText(PreparedReportPages(report), path, range);
}

// --- prepared report file -------------------------------------------------------------------------

namespace {
// The magic is written with its terminating NUL, because sizeof counts it, and it is read back at
// that same length.
constexpr char kMagic[] = "TalvoReport";
// Version 2 adds the shapes of figures; version 1 files (no shapes) are still read.
constexpr quint32 kFormatVersion = 2;

// A prepared report may come from someone else: sizes outside what the layout ever makes are
// damage. Two metres a side is more than any paper (A0 is 1189 mm); boxes may reach past the
// paper a little but not by kilometres; pens and fonts stay below a few centimetres.
constexpr double kMaxPageUnits = 2000 * kReportUnitsPerMm;
constexpr double kMaxCoordinate = 4 * kMaxPageUnits;
constexpr double kMaxPointSize = 1000;
constexpr double kMaxPenWidth = 1000;
constexpr int kMaxColumns = 64; // columns of a band (a results table has 13)

// Every comparison is false for NaN, so together with isfinite this rejects NaN, infinities, sides
// under one unit and sides over two metres.
bool pageSizeSound(const QSizeF& size) {
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 &&
           size.height() >= 1 && size.width() <= kMaxPageUnits && size.height() <= kMaxPageUnits;
}

// Checks position and extent alike. A negative width or height passes as long as it is finite and
// within kMaxCoordinate.
bool boxSound(const QRectF& box) {
    for (const double v : {box.x(), box.y(), box.width(), box.height()})
        if (!std::isfinite(v) || std::abs(v) > kMaxCoordinate)
            return false;
    return true;
}
} // namespace

bool WritePreparedReport(const PreparedReport& report, QIODevice* device) {
    return WritePreparedReport(PreparedReportPages(report), device);
}

bool WritePreparedReport(const ReportPages& report, QIODevice* device) {
    QDataStream out(device);
    // The stream version is fixed so that doubles, strings and rectangles are encoded the same
    // whatever Qt version runs. The reader sets the same version.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kMagic, sizeof kMagic);
    const int pageCount = report.pageCount(); // the fonts are complete once the pages are counted
    // File order: magic, version, font count, then each font's family, point size and bold, then
    // the page count, then for each page its size, its three item counts and the items in that
    // order.
    out << kFormatVersion << quint32(report.fonts().size());
    for (const ReportFont& font : report.fonts())
        out << font.family << font.pointSize << font.bold;
    out << quint32(pageCount);
    ReportPageRange all;
    return ForEachReportPage(report, all.pagesOf(pageCount),
                             [&](int, const ReportPage& page) {
                                 out << page.size << quint32(page.texts.size()) << quint32(page.frames.size())
                                     << quint32(page.shapes.size());
                                 for (const ReportTextRun& run : page.texts)
                                     out << run.box << run.text << quint16(run.font) << quint8(run.hAlign)
                                         << quint8(run.band) << qint32(run.bandIndex) << qint16(run.column)
                                         << qint16(run.lineInCell);
                                 for (const ReportFrame& frame : page.frames)
                                     out << frame.box << quint8(frame.sides);
                                 for (const ReportShape& shape : page.shapes)
                                     out << quint8(shape.kind) << shape.box << quint32(shape.pen)
                                         << shape.penWidth << shape.dashed << quint32(shape.fill);
                                 // The walk stops at the first page that leaves the stream in
                                 // error.
                                 return out.status() == QDataStream::Ok;
                             }) &&
           out.status() == QDataStream::Ok;
}

bool ReadPreparedReport(QIODevice* device, PreparedReport& report) {
    QDataStream in(device);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[sizeof kMagic] = {};
    if (in.readRawData(magic, sizeof magic) != int(sizeof magic) ||
        std::memcmp(magic, kMagic, sizeof magic) != 0)
        return false;
    quint32 version = 0, fontCount = 0, pageCount = 0;
    in >> version >> fontCount;
    // Only versions 1 and 2 are accepted. A text run stores its font as a quint16, so a larger
    // font count is refused.
    if ((version != 1 && version != kFormatVersion) || in.status() != QDataStream::Ok || fontCount > 65535)
        return false;
    // Everything is read into a local report and moved into report only after the last check, so a
    // failed read leaves the caller's report unchanged.
    PreparedReport loaded;
    for (quint32 i = 0; i < fontCount && in.status() == QDataStream::Ok; ++i) {
        ReportFont font;
        in >> font.family >> font.pointSize >> font.bold;
        // Written negated so a NaN point size is rejected too.
        if (!(font.pointSize > 0 && font.pointSize <= kMaxPointSize))
            return false;
        loaded.fonts.append(font);
    }
    in >> pageCount;
    // Every page takes at least 24 bytes: a count larger than the rest of the file is damage.
    const qint64 rest = device->size() - device->pos();
    // The test is skipped when the device reports a size of 0.
    if (in.status() != QDataStream::Ok || (device->size() > 0 && qint64(pageCount) * 24 > rest))
        return false;
    for (quint32 p = 0; p < pageCount && in.status() == QDataStream::Ok; ++p) {
        ReportPage page;
        quint32 texts = 0, frames = 0, shapes = 0;
        in >> page.size >> texts >> frames;
        // Version 1 pages have no shape count, so their shapes stay at 0.
        if (version >= 2)
            in >> shapes;
        const qint64 left = device->size() - device->pos();
        // A frame needs at least a rectangle of four doubles plus one byte (33 bytes), and texts
        // and shapes have their own minimum sizes. Counts that could not fit in the bytes left are
        // rejected before any item is read, so a damaged count cannot keep the loops reading past
        // the file.
        if (in.status() != QDataStream::Ok || !pageSizeSound(page.size) ||
            qint64(texts) * 40 + qint64(frames) * 33 + qint64(shapes) * 50 > left)
            return false;
        for (quint32 i = 0; i < texts && in.status() == QDataStream::Ok; ++i) {
            ReportTextRun run;
            quint16 font = 0;
            quint8 align = 0, band = 0;
            qint32 bandIndex = 0;
            qint16 column = 0, line = 0;
            in >> run.box >> run.text >> font >> align >> band >> bandIndex >> column >> line;
            // Band, column and line numbers count from 0 (the text output builds its table on them).
            if (font >= loaded.fonts.size() || band > quint8(ReportBandKind::Figure) || align > 2 ||
                !boxSound(run.box) || bandIndex < 0 || column < 0 || column >= kMaxColumns || line < 0)
                return false;
            run.font = font;
            run.hAlign = align;
            run.band = ReportBandKind(band);
            run.bandIndex = bandIndex;
            run.column = column;
            run.lineInCell = line;
            page.texts.append(run);
        }
        for (quint32 i = 0; i < frames && in.status() == QDataStream::Ok; ++i) {
            ReportFrame frame;
            quint8 sides = 0;
            in >> frame.box >> sides;
            if (!boxSound(frame.box))
                return false;
            frame.sides = sides;
            page.frames.append(frame);
        }
        for (quint32 i = 0; i < shapes && in.status() == QDataStream::Ok; ++i) {
            ReportShape shape;
            quint8 kind = 0;
            quint32 pen = 0, fill = 0;
            in >> kind >> shape.box >> pen >> shape.penWidth >> shape.dashed >> fill;
            // A kind above Ellipse, a box out of range, or a pen width outside 0 to kMaxPenWidth
            // (NaN included) rejects the file.
            if (kind > quint8(ReportShape::Kind::Ellipse) || !boxSound(shape.box) ||
                !(shape.penWidth >= 0 && shape.penWidth <= kMaxPenWidth))
                return false;
            shape.kind = ReportShape::Kind(kind);
            shape.pen = pen;
            shape.fill = fill;
            page.shapes.append(shape);
        }
        loaded.pages.append(page);
    }
    // A read past the end puts the stream in error, which ends the loops above and is rejected
    // here.
    if (in.status() != QDataStream::Ok)
        return false;
    report = std::move(loaded);
    return true;
}

ReportWriteResult SavePreparedReport(const ReportPages& report, const QString& path) {
    return saveWith(path, [&](QIODevice* device) { return WritePreparedReport(report, device); });
}

ReportWriteResult SavePreparedReport(const PreparedReport& report, const QString& path) {
    return SavePreparedReport(PreparedReportPages(report), path);
}

// report changes only when the file reads back whole. On failure the result carries a message
// naming the path.
ReportWriteResult LoadPreparedReport(const QString& path, PreparedReport& report) {
    ReportWriteResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot open \"%1\": %2").arg(path, file.errorString());
        return result;
    }
    if (!ReadPreparedReport(&file, report)) {
        result.error = QStringLiteral("\"%1\" is not a prepared report or is damaged").arg(path);
        return result;
    }
    result.ok = true;
    result.files.append(path);
    return result;
}

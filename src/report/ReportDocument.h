#pragma once
// A prepared report: pages of drawing items (text runs, lines, rectangles), laid out once (or
// page by page as they are asked for, ReportPages) and drawn by every output (preview, printer,
// PDF, images, text). Coordinates are layout units: one
// unit is one screen pixel at 96 dpi (1/96 inch), measured from the paper's top-left corner.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr double kReportUnitsPerInch = 96.0;
inline constexpr double kReportUnitsPerMm = kReportUnitsPerInch / 25.4;

// A font as the report names it; "Arial" is drawn with a metric-compatible face (ReportFonts.h).
struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool operator==(const ReportFont&) const = default;
};

// Summary: blocks after the data (a table of their own); Figure: labels of a drawing, left out of
// the plain-text output.
enum class ReportBandKind : std::uint8_t { Title, PageHeader, MasterData, PageFooter, Summary, Figure };

// One line of text in its box. The run belongs to a band instance (bandIndex counts the bands
// on its page from 0) and to a column (memo index in its band) so that the text output can
// rebuild the table.
struct ReportTextRun {
    QRectF box;
    QString text;
    std::uint16_t font = 0;  // index into PreparedReport::fonts
    std::uint8_t hAlign = 0; // 0 left, 1 centre, 2 right
    ReportBandKind band = ReportBandKind::MasterData;
    std::int32_t bandIndex = 0;
    std::int16_t column = 0;
    std::int16_t lineInCell = 0;
    bool operator==(const ReportTextRun&) const = default;
};

// The frame of a memo: which of its four sides are drawn.
enum ReportFrameSide : std::uint8_t {
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct ReportFrame {
    QRectF box;
    std::uint8_t sides = FrameAll;
    bool operator==(const ReportFrame&) const = default;
};

// A vector drawing item of a figure: a line from `box`'s top-left to its bottom-right, or a
// rectangle or ellipse in `box`. Colours are 0xAARRGGBB; a fill with alpha 0 is no fill.
struct ReportShape {
    enum class Kind : std::uint8_t { Line, Rect, Ellipse };
    Kind kind = Kind::Line;
    QRectF box;
    std::uint32_t pen = 0xFF000000u;
    double penWidth = 1.0; // 0: no outline
    bool dashed = false;
    std::uint32_t fill = 0;
    bool operator==(const ReportShape&) const = default;
};

struct ReportPage {
    QSizeF size; // paper size in layout units
    QList<ReportTextRun> texts;
    QList<ReportFrame> frames;
    QList<ReportShape> shapes; // drawn below the frames and texts
    bool operator==(const ReportPage&) const = default;
};

struct PreparedReport {
    QList<ReportFont> fonts;
    QList<ReportPage> pages;
    bool operator==(const PreparedReport&) const = default;

    int pageCount() const { return int(pages.size()); }
    // Index of the font, added when new.
    std::uint16_t fontIndex(const ReportFont& font);
    // Approximate heap bytes held (for the memory figures of the benchmark).
    qint64 approximateBytes() const;
};

// The pages of a report as they are asked for: a prepared report in memory, or a report laid
// out again page by page (ReportLayout.h) so that only the pages in use are held. Asking for
// pages may lay them out: one thread at a time.
class ReportPages {
public:
    virtual ~ReportPages() = default;
    // The page count; a report still being counted finishes its first pass first.
    virtual int pageCount() const = 0;
    // A report may count its pages in steps (a preview shows the first page at once): the pages
    // found so far, whether the count is final, and a step of about `milliseconds` (true when
    // the count is final). Page numbers below pagesCounted() can be asked for at any time; the
    // page count in their texts is "…" until the count is final.
    virtual int pagesCounted() const { return pageCount(); }
    virtual bool counted() const { return true; }
    virtual bool countMore(int /*milliseconds*/) const { return true; }
    virtual QSizeF pageSize(int page) const = 0;
    virtual const QList<ReportFont>& fonts() const = 0;
    // Pages first..last (clamped to the report), in order. A run of pages costs less than
    // asking for them one at a time.
    virtual QList<ReportPage> pages(int first, int last) const = 0;
    ReportPage page(int index) const;
    // Every page in memory (for saving and comparing; a large report is better written page by page).
    PreparedReport prepared() const;
};

// A prepared report as ReportPages (its lists are shared, not copied).
class PreparedReportPages : public ReportPages {
public:
    explicit PreparedReportPages(PreparedReport report) : report_(std::move(report)) {}
    int pageCount() const override { return report_.pageCount(); }
    QSizeF pageSize(int page) const override { return report_.pages.value(page).size; }
    const QList<ReportFont>& fonts() const override { return report_.fonts; }
    QList<ReportPage> pages(int first, int last) const override;

private:
    PreparedReport report_;
};

// Calls `use` for each of `pages` (ascending page numbers), asking for runs of consecutive pages
// in small batches so that at most a batch is held; stops when `use` returns false.
bool ForEachReportPage(const ReportPages& report, const QList<int>& pages,
                       const std::function<bool(int index, const ReportPage& page)>& use);

// A text found in the report: page and index of the text run.
struct ReportFindHit {
    int page = -1;
    int textIndex = -1;
    bool found() const { return page >= 0; }
    bool operator==(const ReportFindHit&) const = default;
};
// The next run holding `text` (case-insensitive) after `from` (or before it when backwards),
// wrapping around the document; `from` not found starts at the beginning (or the end).
ReportFindHit FindInReport(const PreparedReport& report, const QString& text, const ReportFindHit& from,
                           bool backwards = false);
// The same on pages laid out as the search reaches them: pages after the last hit are laid out
// only until the next hit.
ReportFindHit FindInReport(const ReportPages& report, const QString& text, const ReportFindHit& from,
                           bool backwards = false);

#pragma once
// A small banded report: one page description with a report title (first page only), a page
// header repeated on every page, a master data band printed once per record and a page footer.
// Bands hold memos; a memo's text may name values in square brackets: "[0]", "[Ci]" are asked
// of the data callback per record, "[Page#]" and "[TotalPages#]" are filled in a second pass
// once the page count is known.
//
// Stretching bands grow to their highest memo ("grow to the highest object of the band"), and
// every stretching memo of the band takes that height. A master data band that does not fit
// below the rows already on the page moves to the next page below a repeated page header; a
// band higher than a whole page is cut between text lines and continued on the next pages.
#include "report/ReportDocument.h"

#include <QMarginsF>

#include <functional>

class ReportMeasure;

struct ReportMemo {
    QRectF bounds; // relative to the band, layout units
    QString text;
    ReportFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool stretchToMaxHeight = false; // smMaxHeight
    std::uint8_t frames = 0;         // ReportFrameSide bits
    bool alignToBandWidth = false;   // the memo spans the band's width
    bool alignToBandBottom = false;  // the memo sits on the band's bottom
};

struct ReportBand {
    double height = 0;
    bool stretch = false;
    QList<ReportMemo> memos;
};

// A block printed after the data: memos (laid out as in a band of fixed height, their texts
// marked with `kind`) and shapes placed relative to the block's top-left corner. A block is
// never cut: one that does not fit below what is printed starts a new page (without the page
// header of the data).
struct ReportBlock {
    double height = 0;
    ReportBandKind kind = ReportBandKind::Summary;
    QList<ReportMemo> memos;
    QList<ReportShape> shapes;
};

struct ReportDefinition {
    QSizeF paperSize;  // layout units
    QMarginsF margins; // layout units
    ReportBand title;
    ReportBand pageHeader;
    ReportBand masterData;
    ReportBand pageFooter; // at the bottom of the printable area
    int recordCount = 0;
    QList<ReportBlock> summary; // after the last record
    // The value of a name for record k (0-based); called only for names other than the page names.
    std::function<QString(const QString& name, int record)> value;
};

// The A4 sheet in landscape, in layout units.
QSizeF A4LandscapeUnits();
inline double MmToUnits(double mm) {
    return mm * kReportUnitsPerMm;
}

// Lays the report out. Needs a QGuiApplication (text measurement).
PreparedReport LayoutReport(const ReportDefinition& definition);
PreparedReport LayoutReport(const ReportDefinition& definition, ReportMeasure& measure);

// The report laid out on demand: a first pass measures every row and notes where each page
// starts (the page count is known then); a page's items are laid out again from there when it is
// asked for and are not kept. The definition's value callback must stay valid as long as the
// pages are used. Without countNow the first pass only opens the first page and goes on when
// asked (ReportPages::countMore) or when the page count is needed. Needs a QGuiApplication.
std::shared_ptr<const ReportPages> PrepareReportPages(ReportDefinition definition, bool countNow = true);

// Replaces "[name]" by value(name) for every bracketed name; other text stays.
QString ExpandReportText(const QString& text, const std::function<QString(const QString&)>& value);

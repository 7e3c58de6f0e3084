#include "report/ReportLayout.h"

#include "report/ReportFonts.h"

#include <QHash>

#include <QElapsedTimer>

#include <climits>
#include <limits>
#include <utility>
#include <vector>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadX = 2; // text inset from the memo's sides
constexpr double kPadY = 1;

// One memo of one band instance: its lines and how many are already printed.
struct MemoCut {
    const ReportMemo* memo = nullptr;
    double x = 0;
    double width = 0;
    QStringList lines;
    double lineHeight = 0;
    qsizetype done = 0;
    std::uint16_t font = 0;

    qsizetype left() const { return lines.size() - done; }
    double neededHeight() const { return left() * lineHeight + 2 * kPadY; }
};

struct BandCut {
    const ReportBand* band = nullptr;
    ReportBandKind kind = ReportBandKind::MasterData;
    QList<MemoCut> memos;
    bool started = false; // a part of it is already printed

    bool finished() const {
        return started &&
               std::all_of(memos.begin(), memos.end(), [](const MemoCut& m) { return m.left() <= 0; });
    }
    // Height of the rest of the band.
    double height() const {
        double h = started ? 0 : band->height;
        if (band->stretch)
            for (const MemoCut& m : memos)
                if (m.memo->stretchToMaxHeight && m.left() > 0)
                    h = std::max(h, m.neededHeight());
        return h;
    }
};

// Where the layout stands before a unit (the title, a record or a summary block): enough to
// lay out again from there and get the same pages.
struct LayoutPoint {
    int unit = -1; // -1: the title (the start); then the records, then the summary blocks
    int page = -1; // the page the layout is on (-1: none yet)
    double y = 0;
    double freshRoom = 0;
    int bandIndex = 0;
    int rowsOnPage = 0;
    bool inSummary = false;
    bool summaryOnPage = false;
};

class Layouter {
public:
    Layouter(const ReportDefinition& def, ReportMeasure& measure) : def_(def), measure_(measure) {
        footerTop_ = def_.paperSize.height() - def_.margins.bottom() - def_.pageFooter.height;
        // The summary blocks as bands: their memos are looked up by address.
        blockBands_.reserve(def_.summary.size());
        for (const ReportBlock& block : def_.summary) {
            ReportBand band;
            band.height = block.height;
            band.memos = block.memos;
            blockBands_.push_back(band);
        }
    }

    // The first pass: every row measured, nothing kept but where each page starts.
    // The first pass in steps: begin() opens the first page, countMore() goes on for about the
    // time given and says whether every page is counted. Between the steps the pass keeps its
    // place, so pages can be laid out in between.
    void begin() {
        starts_.clear();
        total_ = -1;
        measuring_ = true;
        from_ = 0;
        to_ = INT_MAX;
        restore(LayoutPoint{});
        mark_ = LayoutPoint{};
        startPage(true);
        counting_ = snapshot(0);
        measuring_ = false;
    }
    bool countMore(qint64 nanoseconds) {
        if (total_ >= 0)
            return true;
        measuring_ = true;
        from_ = 0;
        to_ = INT_MAX;
        restore(counting_);
        QElapsedTimer timer;
        timer.start();
        const int units = def_.recordCount + int(def_.summary.size());
        int unit = counting_.unit;
        while (unit < units) {
            mark_ = snapshot(unit);
            placeUnit(unit);
            ++unit;
            if (unit % 64 == 0 && timer.nsecsElapsed() > nanoseconds)
                break;
        }
        if (unit >= units) {
            finishPage();
            total_ = int(starts_.size());
        } else {
            counting_ = snapshot(unit);
        }
        measuring_ = false;
        return total_ >= 0;
    }

    int pageCount() const { return total_; }
    bool counted() const { return total_ >= 0; }
    // Pages the first pass has gone past (all of them once counted): a page is laid out only
    // after the pass, so that its fonts are numbered as in one full layout.
    int pagesFound() const { return total_ >= 0 ? total_ : std::max(0, int(starts_.size()) - 1); }
    const QList<ReportFont>& fonts() const { return fonts_; }

    // Pages first..last laid out again from where the first of them starts.
    QList<ReportPage> pages(int first, int last) {
        kept_.clear();
        first = std::max(0, first);
        last = std::min(last, pagesFound() - 1);
        if (first > last)
            return {};
        from_ = first;
        to_ = last;
        runFrom(starts_.at(first));
        return std::exchange(kept_, {});
    }

    // Every page in one run (no first pass): the page names are filled in at the end.
    PreparedReport all() {
        from_ = 0;
        to_ = INT_MAX;
        total_ = -1;
        namesAtEnd_ = true;
        runFrom(LayoutPoint{});
        PreparedReport out;
        out.pages = std::exchange(kept_, {});
        const QString total = QString::number(out.pages.size());
        for (qsizetype p = 0; p < out.pages.size(); ++p)
            fillPageNames(out.pages[p], int(p), total);
        out.fonts = fonts_;
        return out;
    }

private:
    void runFrom(const LayoutPoint& point) {
        restore(point);
        int unit = point.unit;
        if (unit < 0) {
            // The report title opens the first page, above its page header.
            mark_ = point;
            startPage(true);
            unit = 0;
        }
        const int units = def_.recordCount + int(def_.summary.size());
        for (; unit < units; ++unit) {
            if (page_ > to_)
                return; // the pages asked for are done
            mark_ = snapshot(unit);
            placeUnit(unit);
        }
        if (page_ <= to_)
            finishPage();
    }

    // A record's row, or a summary block after the records.
    void placeUnit(int unit) {
        if (unit < def_.recordCount) {
            BandCut row = instance(def_.masterData, ReportBandKind::MasterData, [&](const QString& name) {
                return def_.value ? def_.value(name, unit) : QString();
            });
            place(row);
        } else {
            placeBlock(unit - def_.recordCount);
        }
    }

    LayoutPoint snapshot(int unit) const {
        return LayoutPoint{unit, page_, y_, freshRoom_, bandIndex_, rowsOnPage_, inSummary_, summaryOnPage_};
    }
    void restore(const LayoutPoint& point) {
        page_ = point.page;
        y_ = point.y;
        freshRoom_ = point.freshRoom;
        bandIndex_ = point.bandIndex;
        rowsOnPage_ = point.rowsOnPage;
        inSummary_ = point.inSummary;
        summaryOnPage_ = point.summaryOnPage;
        current_ = ReportPage{};
        keep_ = false;
    }

    double printableWidth() const {
        return def_.paperSize.width() - def_.margins.left() - def_.margins.right();
    }

    BandCut instance(const ReportBand& band, ReportBandKind kind,
                     const std::function<QString(const QString&)>& value) {
        BandCut cut;
        cut.band = &band;
        cut.kind = kind;
        cut.memos.reserve(band.memos.size());
        for (const ReportMemo& memo : band.memos) {
            MemoCut m;
            m.memo = &memo;
            m.x = memo.alignToBandWidth ? 0 : memo.bounds.x();
            m.width = memo.alignToBandWidth ? printableWidth() : memo.bounds.width();
            const QString text = value ? ExpandReportText(memo.text, value) : memo.text;
            m.lines = measure_.wrap(memo.font, text, std::max(1.0, m.width - 2 * kPadX), memo.wordWrap);
            const auto& style = styleOf(memo);
            m.lineHeight = style.second;
            m.font = style.first;
            cut.memos.append(m);
        }
        return cut;
    }

    // Font index and line height of a memo, worked out once per memo.
    const std::pair<std::uint16_t, double>& styleOf(const ReportMemo& memo) {
        auto found = styles_.find(&memo);
        if (found == styles_.end())
            found = styles_.insert(&memo, {fontIndex(memo.font), measure_.lineHeight(memo.font)});
        return found.value();
    }
    std::uint16_t fontIndex(const ReportFont& font) {
        for (qsizetype i = 0; i < fonts_.size(); ++i)
            if (fonts_.at(i) == font)
                return std::uint16_t(i);
        fonts_.append(font);
        return std::uint16_t(fonts_.size() - 1);
    }

    // Places a band at the current position, moving to the next page or cutting it as needed.
    void place(BandCut& cut) {
        for (;;) {
            const double h = cut.height();
            const double room = footerTop_ - y_;
            if (h <= room + 1e-6) {
                emitBand(cut, h, true);
                return;
            }
            // A band that fits on a fresh page goes there whole.
            if (rowsOnPage_ > 0 && h <= freshRoom_ + 1e-6) {
                newPage();
                continue;
            }
            // Otherwise it is cut at the page end: as many lines as fit, at least one line on
            // a page that holds nothing else, so that every page makes progress.
            double minLine = 0;
            for (const MemoCut& m : cut.memos)
                if (m.left() > 0)
                    minLine = std::max(minLine, m.lineHeight + 2 * kPadY);
            if (room < minLine && rowsOnPage_ > 0) {
                newPage();
                continue;
            }
            emitBand(cut, std::max(room, minLine), false);
            if (cut.finished())
                return;
            newPage();
        }
    }

    // A summary block whole at the current position, or at the top of a new page.
    void placeBlock(int index) {
        const ReportBlock& block = def_.summary.at(index);
        if (block.height > footerTop_ - y_ + 1e-6 && (rowsOnPage_ > 0 || summaryOnPage_)) {
            inSummary_ = true;
            newPage();
        }
        inSummary_ = true;
        BandCut cut = instance(blockBands_.at(index), block.kind, {});
        const double top = y_;
        emitBand(cut, block.height, true);
        if (keep_)
            for (ReportShape shape : block.shapes) {
                shape.box.translate(def_.margins.left(), top);
                current_.shapes.append(shape);
            }
        summaryOnPage_ = true;
    }

    // Emits the band (or, when not whole, its next part) in a box of height h at y_; the items
    // are kept only on the pages asked for.
    void emitBand(BandCut& cut, double h, bool whole) {
        const bool stretching = cut.band->stretch;
        for (qsizetype c = 0; c < cut.memos.size(); ++c) {
            MemoCut& m = cut.memos[c];
            const ReportMemo& memo = *m.memo;
            const bool grows = stretching && memo.stretchToMaxHeight;
            double top = y_ + (cut.started ? 0 : memo.bounds.y());
            const double height = grows ? y_ + h - top : memo.bounds.height();
            if (memo.alignToBandBottom)
                top = y_ + h - height;
            if (cut.started && !grows)
                continue; // a fixed memo is printed whole with the band's first part
            qsizetype count = m.left();
            if (!whole && grows)
                count =
                    std::clamp<qsizetype>(qsizetype(std::floor((height - 2 * kPadY + 1e-6) / m.lineHeight)),
                                          m.left() > 0 ? 1 : 0, m.left());
            if (keep_)
                emitMemo(cut, c, top, height, count);
            m.done += count;
        }
        cut.started = true;
        y_ += h;
        ++bandIndex_;
        if (cut.kind == ReportBandKind::MasterData || cut.kind == ReportBandKind::Title)
            ++rowsOnPage_;
    }

    // The frame and the next `count` lines of memo c in its box.
    void emitMemo(const BandCut& cut, qsizetype c, double top, double height, qsizetype count) {
        const MemoCut& m = cut.memos.at(c);
        const ReportMemo& memo = *m.memo;
        const QRectF box(def_.margins.left() + m.x, top, m.width, height);
        if (memo.frames)
            current_.frames.append(ReportFrame{box, memo.frames});
        const double block = count * m.lineHeight;
        double ty = top + kPadY;
        if (m.done == 0 && count == m.left()) {
            if (memo.align & Qt::AlignVCenter)
                ty = top + (height - block) / 2;
            else if (memo.align & Qt::AlignBottom)
                ty = top + height - kPadY - block;
        }
        const std::uint8_t hAlign = (memo.align & Qt::AlignHCenter) ? 1
                                    : (memo.align & Qt::AlignRight) ? 2
                                                                    : 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QString& text = m.lines.at(m.done + i);
            if (text.isEmpty())
                continue;
            ReportTextRun run;
            run.box = QRectF(box.x() + kPadX, ty + i * m.lineHeight, std::max(0.0, m.width - 2 * kPadX),
                             m.lineHeight);
            run.text = text;
            run.font = m.font;
            run.hAlign = hAlign;
            run.band = cut.kind;
            run.bandIndex = bandIndex_;
            run.column = std::int16_t(c);
            run.lineInCell = std::int16_t(std::min<qsizetype>(m.done + i, 32767));
            current_.texts.append(run);
        }
    }

    void startPage(bool first = false) {
        ++page_;
        if (measuring_)
            starts_.append(mark_);
        keep_ = !measuring_ && page_ >= from_ && page_ <= to_;
        current_ = ReportPage{};
        current_.size = def_.paperSize;
        y_ = def_.margins.top();
        bandIndex_ = 0;
        rowsOnPage_ = 0;
        summaryOnPage_ = false;
        if (inSummary_)
            return; // pages of the summary have no header of the data
        if (first) {
            BandCut title = instance(def_.title, ReportBandKind::Title, {});
            const int page = page_;
            place(title);
            if (page_ != page)
                return; // a title longer than a page: its last page has its header already
        }
        BandCut header = instance(def_.pageHeader, ReportBandKind::PageHeader, {});
        const double headerHeight = header.height();
        // The page header is never cut: a header higher than the page is drawn as it is.
        emitBand(header, std::min(headerHeight, std::max(0.0, footerTop_ - y_)), true);
        // Room for rows below the header of a page without the title.
        freshRoom_ = std::max(0.0, footerTop_ - def_.margins.top() - headerHeight);
    }

    void finishPage() {
        BandCut footer = instance(def_.pageFooter, ReportBandKind::PageFooter, {});
        y_ = footerTop_;
        emitBand(footer, def_.pageFooter.height, true);
        if (!keep_)
            return;
        // Before the count is final (a preview still counting) the page count shows as "…".
        if (!namesAtEnd_)
            fillPageNames(current_, page_, total_ >= 0 ? QString::number(total_) : QStringLiteral("…"));
        kept_.append(std::move(current_));
        current_ = ReportPage{};
        keep_ = false;
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // The page number and the page count in the texts of the page bands.
    static void fillPageNames(ReportPage& page, int index, const QString& total) {
        const QString number = QString::number(index + 1);
        for (ReportTextRun& run : page.texts) {
            if (run.band == ReportBandKind::MasterData || !run.text.contains(QLatin1Char('[')))
                continue;
            run.text = ExpandReportText(run.text, [&](const QString& name) {
                if (name == QLatin1String("Page#"))
                    return number;
                if (name == QLatin1String("TotalPages#"))
                    return total;
                return QStringLiteral("[%1]").arg(name);
            });
        }
    }

    const ReportDefinition& def_;
    ReportMeasure& measure_;
    QList<ReportFont> fonts_;
    QList<LayoutPoint> starts_; // where each page starts (from the first pass)
    int total_ = -1;            // pages, once measured
    LayoutPoint mark_;          // the point before the unit being placed
    LayoutPoint counting_;      // where the first pass goes on
    bool measuring_ = false;
    bool namesAtEnd_ = false; // one run of every page: page names filled in at its end
    int from_ = 0;
    int to_ = INT_MAX;
    bool keep_ = false;
    ReportPage current_;
    QList<ReportPage> kept_;
    int page_ = -1;
    double y_ = 0;
    double footerTop_ = 0;
    double freshRoom_ = 0;
    int bandIndex_ = 0;
    int rowsOnPage_ = 0;
    bool inSummary_ = false;
    bool summaryOnPage_ = false;
    std::vector<ReportBand> blockBands_;
    QHash<const ReportMemo*, std::pair<std::uint16_t, double>> styles_;
};

// A report laid out on demand: the definition, the first pass's page starts and the measure.
class LaidOutReport : public ReportPages {
public:
    LaidOutReport(ReportDefinition definition, bool countNow)
        : def_(std::move(definition)), layouter_(def_, measure_) {
        layouter_.begin();
        if (countNow)
            layouter_.countMore(std::numeric_limits<qint64>::max());
    }
    int pageCount() const override {
        layouter_.countMore(std::numeric_limits<qint64>::max());
        return layouter_.pageCount();
    }
    int pagesCounted() const override { return layouter_.pagesFound(); }
    bool counted() const override { return layouter_.counted(); }
    bool countMore(int milliseconds) const override {
        return layouter_.countMore(qint64(milliseconds) * 1000000);
    }
    QSizeF pageSize(int page) const override {
        return page >= 0 && page < pagesCounted() ? def_.paperSize : QSizeF();
    }
    const QList<ReportFont>& fonts() const override { return layouter_.fonts(); }
    QList<ReportPage> pages(int first, int last) const override { return layouter_.pages(first, last); }

private:
    ReportDefinition def_;
    mutable ReportMeasure measure_;
    mutable Layouter layouter_;
};

} // namespace

QSizeF A4LandscapeUnits() {
    return QSizeF(MmToUnits(297), MmToUnits(210));
}

QString ExpandReportText(const QString& text, const std::function<QString(const QString&)>& value) {
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        out += value(text.mid(open + 1, close - open - 1));
        i = close + 1;
    }
    return out;
}

PreparedReport LayoutReport(const ReportDefinition& definition, ReportMeasure& measure) {
    return Layouter(definition, measure).all();
}

std::shared_ptr<const ReportPages> PrepareReportPages(ReportDefinition definition, bool countNow) {
    return std::make_shared<LaidOutReport>(std::move(definition), countNow);
}

PreparedReport LayoutReport(const ReportDefinition& definition) {
    ReportMeasure measure;
    return LayoutReport(definition, measure);
}

#include "report/ReportLayout.h"

#include "report/ReportFonts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <list>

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

class Layouter {
public:
    Layouter(const ReportDefinition& def, ReportMeasure& measure) : def_(def), measure_(measure) {}

    PreparedReport run() {
        footerTop_ = def_.paperSize.height() - def_.margins.bottom() - def_.pageFooter.height;
        // The report title opens the first page, above its page header.
        startPage(true);
        for (int k = 0; k < def_.recordCount; ++k) {
            BandCut row = instance(def_.masterData, ReportBandKind::MasterData, [&](const QString& name) {
                return def_.value ? def_.value(name, k) : QString();
            });
            place(row);
        }
        for (const ReportBlock& block : def_.summary)
            placeBlock(block);
        finishPage();
        fillPageNames();
        return std::move(out_);
    }

private:
    double printableWidth() const {
        return def_.paperSize.width() - def_.margins.left() - def_.margins.right();
    }

    BandCut instance(const ReportBand& band, ReportBandKind kind,
                     const std::function<QString(const QString&)>& value) {
        BandCut cut;
        cut.band = &band;
        cut.kind = kind;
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
            found = styles_.insert(&memo, {out_.fontIndex(memo.font), measure_.lineHeight(memo.font)});
        return found.value();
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
    void placeBlock(const ReportBlock& block) {
        if (block.height > footerTop_ - y_ + 1e-6 && (rowsOnPage_ > 0 || summaryOnPage_)) {
            inSummary_ = true;
            newPage();
        }
        inSummary_ = true;
        ReportBand band;
        band.height = block.height;
        band.memos = block.memos;
        blockBands_.push_back(band); // memos are looked up by address while the report is laid out
        BandCut cut = instance(blockBands_.back(), block.kind, {});
        const double top = y_;
        emitBand(cut, block.height, true);
        ReportPage& page = out_.pages.last();
        for (ReportShape shape : block.shapes) {
            shape.box.translate(def_.margins.left(), top);
            page.shapes.append(shape);
        }
        summaryOnPage_ = true;
    }

    // Emits the band (or, when not whole, its next part) in a box of height h at y_.
    void emitBand(BandCut& cut, double h, bool whole) {
        ReportPage& page = out_.pages.last();
        const double left = def_.margins.left();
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
            const QRectF box(left + m.x, top, m.width, height);
            if (memo.frames)
                page.frames.append(ReportFrame{box, memo.frames});
            qsizetype count = m.left();
            if (!whole && grows)
                count =
                    std::clamp<qsizetype>(qsizetype(std::floor((height - 2 * kPadY + 1e-6) / m.lineHeight)),
                                          m.left() > 0 ? 1 : 0, m.left());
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
                page.texts.append(run);
            }
            m.done += count;
        }
        cut.started = true;
        y_ += h;
        ++bandIndex_;
        if (cut.kind == ReportBandKind::MasterData || cut.kind == ReportBandKind::Title)
            ++rowsOnPage_;
    }

    void startPage(bool first = false) {
        ReportPage page;
        page.size = def_.paperSize;
        out_.pages.append(page);
        y_ = def_.margins.top();
        bandIndex_ = 0;
        rowsOnPage_ = 0;
        summaryOnPage_ = false;
        if (inSummary_)
            return; // pages of the summary have no header of the data
        if (first) {
            BandCut title = instance(def_.title, ReportBandKind::Title, {});
            const qsizetype pages = out_.pages.size();
            place(title);
            if (out_.pages.size() != pages)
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
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // Second pass: the page number and the page count in the texts of the page bands.
    void fillPageNames() {
        const QString total = QString::number(out_.pages.size());
        for (qsizetype p = 0; p < out_.pages.size(); ++p) {
            const QString number = QString::number(p + 1);
            for (ReportTextRun& run : out_.pages[p].texts) {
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
    }

    const ReportDefinition& def_;
    ReportMeasure& measure_;
    PreparedReport out_;
    double y_ = 0;
    double footerTop_ = 0;
    double freshRoom_ = 0;
    int bandIndex_ = 0;
    int rowsOnPage_ = 0;
    bool inSummary_ = false;
    bool summaryOnPage_ = false;
    std::list<ReportBand> blockBands_;
    QHash<const ReportMemo*, std::pair<std::uint16_t, double>> styles_;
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
    return Layouter(definition, measure).run();
}

PreparedReport LayoutReport(const ReportDefinition& definition) {
    ReportMeasure measure;
    return LayoutReport(definition, measure);
}

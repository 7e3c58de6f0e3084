/*
 * Builds the statistics block of the results report as layout blocks of memos and vector shapes.
 * MakeStatisticsReportInput gathers the texts, the statistics table, the histogram and the points
 * per material from the samples. StatisticsReportBlocks then turns that input into a heading
 * block, one block per table row, a formulas block and, when there are results, one figure block
 * holding both plots. Each plot goes through drawFrame, which takes its value range from the first
 * and last tick of NiceTicks and returns the mapping that the bars, dots and level lines use.
 */
#include "report/StatisticsReport.h"

#include "table/GridRows.h"

#include <algorithm>
#include <cmath>

namespace {

// Colours of the materials in turn (those of the statistics page's plots).
constexpr std::uint32_t kPalette[] = {0xFF209FDF, 0xFF99CA53, 0xFFF6A625, 0xFF6D5FD5,
                                      0xFFBF593E, 0xFF38AD6B, 0xFF3C3C3C, 0xFFD53F8C};
// Colours of the histogram bars, the grid lines and the three level lines of the second plot, in
// the same 0xAARRGGBB form as the palette.
constexpr std::uint32_t kBar = 0xFF4F81BD;
constexpr std::uint32_t kGridLine = 0xFFD8D8D8;
constexpr std::uint32_t kMeanPen = 0xFF000000;
constexpr std::uint32_t kSdPen = 0xFF606060;
constexpr std::uint32_t kB95Pen = 0xFFC02020;

// Every memo of the block uses Arial at the given point size; frames defaults to none.
ReportMemo memo(const QRectF& bounds, const QString& text, double pointSize, bool bold, Qt::Alignment align,
                std::uint8_t frames = 0) {
    ReportMemo m;
    m.bounds = bounds;
    m.text = text;
    m.font = ReportFont{QStringLiteral("Arial"), pointSize, bold};
    m.align = align;
    m.frames = frames;
    return m;
}

ReportShape line(QPointF a, QPointF b, std::uint32_t pen, double width = 1.0, bool dashed = false) {
    ReportShape s;
    s.kind = ReportShape::Kind::Line;
    s.box = QRectF(a, b); // not normalised: top-left is a, bottom-right is b
    s.pen = pen;
    s.penWidth = width;
    s.dashed = dashed;
    return s;
}

ReportShape rect(const QRectF& box, std::uint32_t pen, double width, std::uint32_t fill) {
    ReportShape s;
    s.kind = ReportShape::Kind::Rect;
    s.box = box;
    s.pen = pen;
    s.penWidth = width;
    s.fill = fill;
    return s;
}

// The decimals of a tick label follow the tick step: none from 1 up, else enough to show the step,
// at most 6. Step 0.2 gives ceil(0.699) = 1 decimal and 0.05 gives 2; the 1e-9 keeps step 0.1 at 1
// decimal when the logarithm comes out a hair above 1.
QString tickText(double v, double step, const QString& decimalPoint) {
    const int decimals = step >= 1.0 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    return FormatFixed(v, decimals, decimalPoint);
}

// One plot: title, axes with ticks, grid lines and frame; `toArea` maps values into the area.
struct Plot {
    QRectF area; // the plotting area inside the block
    double x0, x1, y0, y1;

    // Linear map of value space onto the area, with y growing upwards: with x0 10, x1 20 and an
    // area 200 wide starting at left 50, x 15 lands at 150. It needs x1 != x0 and y1 != y0.
    QPointF at(double x, double y) const {
        return {area.left() + (x - x0) / (x1 - x0) * area.width(),
                area.bottom() - (y - y0) / (y1 - y0) * area.height()};
    }
};

Plot drawFrame(ReportBlock& block, const QRectF& box, const QString& title, const QString& xTitle,
               const QString& yTitle, const QList<double>& xTicks, const QList<double>& yTicks,
               const QString& decimalPoint) {
    // Margins around the plotting area: the left one holds the right-aligned y tick labels, the
    // top one the title (16) and the y-axis title (14), and the bottom one the x tick labels and
    // the x-axis title.
    constexpr double kLeft = 44, kTop = 34, kBottom = 34, kRight = 10;
    // The axis range is the first and last tick, so the outer ticks fall on the frame; both lists
    // must be non-empty, as NiceTicks returns them.
    Plot p{QRectF(box.left() + kLeft, box.top() + kTop, box.width() - kLeft - kRight,
                  box.height() - kTop - kBottom),
           xTicks.first(), xTicks.last(), yTicks.first(), yTicks.last()};
    const auto figure = [&](const QRectF& r, const QString& text, double size, bool bold, Qt::Alignment a) {
        ReportMemo m = memo(r, text, size, bold, a);
        block.memos.append(m);
    };
    figure(QRectF(box.left(), box.top(), box.width(), 16), title, 9, true, Qt::AlignHCenter | Qt::AlignTop);
    figure(QRectF(box.left(), box.top() + 16, box.width(), 14), yTitle, 8, false,
           Qt::AlignLeft | Qt::AlignTop);
    figure(QRectF(p.area.left(), box.bottom() - 15, p.area.width(), 14), xTitle, 8, false,
           Qt::AlignHCenter | Qt::AlignTop);
    // The label decimals come from the step between the first two ticks; a single tick counts as
    // step 1.
    const double xStep = xTicks.size() > 1 ? xTicks[1] - xTicks[0] : 1.0;
    const double yStep = yTicks.size() > 1 ? yTicks[1] - yTicks[0] : 1.0;
    // One vertical grid line per x tick, with its label centred under the bottom edge.
    for (double x : xTicks) {
        const QPointF a = p.at(x, p.y0), b = p.at(x, p.y1);
        block.shapes.append(line(b, a, kGridLine, 0.5));
        figure(QRectF(a.x() - 30, a.y() + 2, 60, 14), tickText(x, xStep, decimalPoint), 7.5, false,
               Qt::AlignHCenter | Qt::AlignTop);
    }
    // One horizontal grid line per y tick, with its label right-aligned in the left margin 4 units
    // short of the frame.
    for (double y : yTicks) {
        const QPointF a = p.at(p.x0, y), b = p.at(p.x1, y);
        block.shapes.append(line(a, b, kGridLine, 0.5));
        figure(QRectF(box.left(), a.y() - 7, kLeft - 4, 14), tickText(y, yStep, decimalPoint), 7.5, false,
               Qt::AlignRight | Qt::AlignVCenter);
    }
    // The frame is appended after the grid lines and goes round the area with pen width 0.8.
    block.shapes.append(rect(p.area, 0xFF000000, 0.8, 0));
    return p;
}

void drawHistogram(ReportBlock& block, const QRectF& box, const StatisticsReportInput& in) {
    const StrengthHistogram& h = in.histogram;
    // Bin i spans low + i * width up to the next bin edge: with low 20, width 2.5 and 4 bins, the
    // x range to cover runs up to 30.
    const double hi = h.low + h.width * double(h.counts.size());
    // The tallest bin sets the y range, at least 1, so an empty or all-zero histogram still has a
    // range.
    const int top = h.counts.isEmpty() ? 1 : std::max(1, *std::max_element(h.counts.begin(), h.counts.end()));
    QList<double> xTicks = NiceTicks(h.low, hi, 6);
    QList<double> yTicks = NiceTicks(0, top, 5);
    const Plot p = drawFrame(block, box, in.histogramTitle, in.strengthTitle, in.countTitle, xTicks, yTicks,
                             in.decimalPoint);
    for (qsizetype i = 0; i < h.counts.size(); ++i) {
        // Empty bins draw nothing and leave a gap.
        if (h.counts[i] == 0)
            continue;
        const QPointF a = p.at(h.low + h.width * double(i), h.counts[i]);
        const QPointF b = p.at(h.low + h.width * double(i + 1), 0);
        // The rectangle runs from the bin's top-left (start, count) to its bottom-right (end, 0);
        // the white outline separates neighbouring bars.
        block.shapes.append(rect(QRectF(a, b), 0xFFFFFFFF, 0.6, kBar));
    }
}

void drawByResult(ReportBlock& block, const QRectF& box, const StatisticsReportInput& in) {
    const StrengthGroupStats& all = in.all;
    // The y range starts from min and max (0 and 1 when unknown) and widens to take in B95 and Rm
    // ± Sm, so every level line lies inside the frame.
    double lo = all.min.value_or(0), hi = all.max.value_or(1);
    if (all.b95)
        lo = std::min(lo, *all.b95);
    if (all.mean && all.sd) {
        lo = std::min(lo, *all.mean - *all.sd);
        hi = std::max(hi, *all.mean + *all.sd);
    }
    // One row of room after the last, so that its point stays inside the frame.
    const QList<double> xTicks = NiceTicks(in.firstRow - 1, in.lastRow + 1, 8);
    const QList<double> yTicks = NiceTicks(lo, hi, 6);
    constexpr double kLegend = 30; // two lines
    const QRectF plotBox(box.left(), box.top(), box.width(), box.height() - kLegend);
    const Plot p = drawFrame(block, plotBox, in.byResultTitle, in.resultTitle, in.strengthTitle, xTicks,
                             yTicks, in.decimalPoint);
    qsizetype count = 0;
    for (const MaterialPoints& m : in.points)
        count += m.points.size();
    // The dot radius shrinks as the dots crowd: 0.9 over 2000 points, 1.6 over 300, else 2.4.
    const double r = count > 2000 ? 0.9 : count > 300 ? 1.6 : 2.4;
    QList<std::pair<QString, std::uint32_t>> legend;
    for (qsizetype i = 0; i < in.points.size(); ++i) {
        const MaterialPoints& m = in.points[i];
        // Materials without points get neither dots nor a legend entry, but the colour still comes
        // from index i, so a material's colour depends only on its place in the list.
        if (m.points.isEmpty())
            continue;
        const std::uint32_t colour = MaterialColour(i);
        // A material with an empty name appears in the legend as two quote marks.
        legend.append({m.material.isEmpty() ? QStringLiteral("\"\"") : m.material, colour});
        for (const StrengthPoint& pt : m.points) {
            const QPointF c = p.at(pt.row, pt.value);
            ReportShape dot;
            dot.kind = ReportShape::Kind::Ellipse;
            dot.box = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
            dot.penWidth = 0;
            dot.fill = colour;
            block.shapes.append(dot);
        }
    }
    const auto level = [&](double y, std::uint32_t pen, double width, bool dashed) {
        block.shapes.append(line(p.at(p.x0, y), p.at(p.x1, y), pen, width, dashed));
    };
    // Level lines run across the whole x range, and each adds its legend entry after the
    // materials, in the order Rm, Rm ± Sm, B95.
    if (all.mean) {
        level(*all.mean, kMeanPen, 1.2, false);
        legend.append({QStringLiteral("Rm"), kMeanPen});
    }
    if (all.mean && all.sd) {
        level(*all.mean + *all.sd, kSdPen, 0.8, true);
        level(*all.mean - *all.sd, kSdPen, 0.8, true);
        legend.append({QStringLiteral("Rm ± Sm"), kSdPen});
    }
    if (all.b95) {
        level(*all.b95, kB95Pen, 1.2, false);
        legend.append({QStringLiteral("B95"), kB95Pen});
    }
    // The legend in up to two lines under the plot: a square and the name of each entry.
    double x = p.area.left();
    // The first legend line starts 2 units below the top of the reserved strip; the second line is
    // 14 lower.
    double y = box.bottom() - kLegend + 2;
    for (const auto& [name, colour] : legend) {
        // The text width is estimated as 8 plus 5 units per character, capped at 160: "Rm" takes
        // 18 and moves x on by 9 + 18 + 6 = 33.
        const double textWidth = std::min(160.0, 8.0 + 5.0 * double(name.size()));
        if (x + 10 + textWidth > box.right()) {
            // The legend wraps only once: on the second line, an entry that does not fit ends the
            // legend and the remaining entries are left out.
            if (y > box.bottom() - kLegend + 3)
                break;
            x = p.area.left();
            y += 14;
        }
        block.shapes.append(rect(QRectF(x, y + 3, 7, 7), colour, 0.5, colour));
        block.memos.append(
            memo(QRectF(x + 9, y, textWidth, 13), name, 7.5, false, Qt::AlignLeft | Qt::AlignVCenter));
        x += 9 + textWidth + 6;
    }
}

} // namespace

std::uint32_t MaterialColour(qsizetype i) {
    // The palette repeats every 8 materials: index 9 gets the colour of index 1.
    return kPalette[size_t(i) % std::size(kPalette)];
}

QList<double> NiceTicks(double lo, double hi, int wanted) {
    // An empty or reversed range is widened by 1 on each side so that the step below is positive.
    if (!(hi > lo)) {
        lo -= 1.0;
        hi += 1.0;
    }
    // The step is the smallest of 1, 2, 5 or 10 times the power of ten at or below raw that is not
    // less than raw. With lo 0, hi 37 and wanted 5: raw 7.4, decade 1, step 10, ticks 0, 10, 20,
    // 30, 40.
    const double raw = (hi - lo) / std::max(1, wanted);
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    const double step = raw <= decade       ? decade
                        : raw <= 2 * decade ? 2 * decade
                        : raw <= 5 * decade ? 5 * decade
                                            : 10 * decade;
    QList<double> ticks;
    // The first tick is the multiple of step at or below lo, and the loop stops at the first tick
    // reaching hi (less a rounding tolerance), so the ticks cover [lo, hi] unless the cap of 100
    // stops the loop first.
    const double first = std::floor(lo / step) * step;
    for (double v = first; ticks.size() < 100; v += step) {
        // Values within a billionth of a step of zero are set to 0, so a label never reads as -0
        // or as a tiny fraction.
        ticks.append(std::fabs(v) < step * 1e-9 ? 0.0 : v);
        if (v >= hi - step * 1e-9)
            break;
    }
    return ticks;
}

StatisticsReportInput MakeStatisticsReportInput(std::span<const StrengthSample> samples, int firstRow,
                                                bool partial, StrengthUnit unit,
                                                const std::function<QString(const QString&)>& lookup,
                                                const QString& decimalPoint) {
    StatisticsReportInput in;
    // Empty samples give lastRow = firstRow - 1. With firstRow 5 and 10 samples the rows are 5 to
    // 14, as the partial heading shows them.
    const int lastRow = firstRow + int(samples.size()) - 1;
    in.heading = lookup(QStringLiteral("TabStat"));
    if (partial)
        in.heading += QStringLiteral(". ") + lookup(QStringLiteral("StatSelected")) +
                      QStringLiteral(" %1–%2").arg(firstRow).arg(lastRow);
    const QList<StrengthGroupStats> stats = ComputeStrengthStats(samples, unit);
    in.table = StatsTable(stats, unit, lookup, decimalPoint);
    in.formulas = lookup(QStringLiteral("StatFormulas"));
    // The second plot's levels, and the check on whether the plots are drawn at all, come from the
    // first statistics group.
    in.all = stats.first();
    // The histogram is built only from the defined values, in the chosen unit.
    in.histogram = BuildHistogram(DefinedValues(samples, unit));
    in.points = PointsByMaterial(samples, firstRow, unit);
    in.firstRow = firstRow;
    in.lastRow = lastRow;
    in.unit = unit;
    in.decimalPoint = decimalPoint;
    in.histogramTitle = lookup(QStringLiteral("StatHistogram"));
    in.byResultTitle = lookup(QStringLiteral("StatByResult"));
    in.countTitle = lookup(QStringLiteral("StatCount"));
    in.resultTitle = lookup(QStringLiteral("StatResultNo"));
    in.strengthTitle = lookup(unit == StrengthUnit::Mpa ? QStringLiteral("Rmpa") : QStringLiteral("Rkgscm"));
    return in;
}

QList<ReportBlock> StatisticsReportBlocks(const StatisticsReportInput& in, double width) {
    QList<ReportBlock> blocks;
    // Heading, with room above it to set it off from the results table.
    ReportBlock heading;
    // The memo sits 12 units down in a block 34 high, which leaves that space above the heading.
    heading.height = 34;
    heading.memos.append(
        memo(QRectF(0, 12, width, 22), in.heading, 12, true, Qt::AlignLeft | Qt::AlignVCenter));
    blocks.append(heading);

    // The table: the material column wider, the figures alike.
    const int columns = int(in.table.titles.size());
    // The table is at most 820 wide; the material column takes 22% and the other columns share the
    // rest evenly. Width 1000 with 7 columns gives a table of 820, a name column of 180.4 and
    // figure columns of 106.6 each.
    const double tableWidth = std::min(width, 820.0);
    const double nameWidth = tableWidth * 0.22;
    const double figureWidth = columns > 1 ? (tableWidth - nameWidth) / (columns - 1) : 0;
    const auto rowBlock = [&](const QStringList& cells, bool title, bool bold) {
        ReportBlock b;
        b.height = title ? 22 : 18;
        double x = 0;
        for (int c = 0; c < columns; ++c) {
            const double w = c == 0 ? nameWidth : figureWidth;
            const Qt::Alignment a = title    ? Qt::AlignHCenter | Qt::AlignVCenter
                                    : c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                             : Qt::AlignRight | Qt::AlignVCenter;
            // cells.value gives an empty text for a row shorter than the titles; every cell is
            // framed on all sides.
            b.memos.append(memo(QRectF(x, 0, w, b.height), cells.value(c), 9, bold, a, FrameAll));
            x += w;
        }
        return b;
    };
    // The title row is 22 high, centred and bold; body rows are 18 high, and only the first body
    // row is bold.
    blocks.append(rowBlock(in.table.titles, true, true));
    for (qsizetype r = 0; r < in.table.rows.size(); ++r)
        blocks.append(rowBlock(in.table.rows[r], false, r == 0));

    ReportBlock formulas;
    // The height follows the explicit line count of the formulas, at 13 per line plus 8: three
    // lines give 47.
    const int lines = int(in.formulas.count(QLatin1Char('\n'))) + 1;
    formulas.height = 8 + 13 * lines;
    ReportMemo text =
        memo(QRectF(0, 4, width, 13 * lines + 2), in.formulas, 8, false, Qt::AlignLeft | Qt::AlignTop);
    text.wordWrap = true;
    formulas.memos.append(text);
    blocks.append(formulas);

    // Both plots side by side.
    if (in.all.n > 0) {
        ReportBlock plots;
        plots.kind = ReportBandKind::Figure;
        plots.height = 330;
        const double gap = 24;
        // The histogram takes 42% of the width left after the 24-unit gap: width 700 gives 283.92
        // and leaves 392.08 for the plot by result.
        const double histogramWidth = (width - gap) * 0.42;
        drawHistogram(plots, QRectF(0, 8, histogramWidth, plots.height - 8), in);
        drawByResult(plots, QRectF(histogramWidth + gap, 8, width - histogramWidth - gap, plots.height - 8),
                     in);
        blocks.append(plots);
    }
    return blocks;
}

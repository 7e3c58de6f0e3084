/*
 * Builds the banded results report from plain input: a stretching title band, a page header of
 * column titles, one data band repeated per record, and a footer with page numbers and the print
 * date. Column widths come from scaling integer weights to the page width less 100. Data cells
 * hold placeholders such as "[3]" and "[Ci]", which the report's value callback turns into text
 * through the input's cell and comment callbacks for record k.
 */
#include "report/ReportBuilder.h"

#include "table/ColumnLayout.h"

namespace {
// Lowest weight a grid column gets, and the width given to titles that have no grid width.
constexpr int kMinGridWidth = 20;

// A framed, centred, wrapping cell 20 units high at x; the page header uses it bold for titles,
// the data band plain for placeholders.
ReportMemo cellMemo(double x, double width, const QString& text, bool bold) {
    ReportMemo memo;
    memo.bounds = QRectF(x, 0, width, 20);
    memo.text = text;
    memo.font = ReportFont{QStringLiteral("Arial"), 10, bold};
    memo.align = Qt::AlignHCenter | Qt::AlignVCenter;
    memo.wordWrap = true;
    memo.stretchToMaxHeight = true;
    memo.frames = FrameAll;
    return memo;
}
} // namespace

QList<int> ReportColumnWidths(const QList<int>& gridWidths, bool autoWidth, bool addComments,
                              double pageWidth) {
    const int n = autoWidth ? 12 : int(gridWidths.size());
    QList<qint64> w;
    qint64 sum = 0;
    for (int i = 0; i < n; ++i) {
        // Example: grid widths [10, 60] give weights 20 and 60, sum 80; with pageWidth 500, total
        // is 400, so the widths come out as 100 and 300.
        w.append(autoWidth ? ColumnWeights[i] : std::max(gridWidths.at(i), kMinGridWidth));
        sum += w.last();
    }
    if (addComments) {
        // The comment column weighs a quarter of the integer sum: with sum 80 it gets 20, and the
        // widths above become 80, 240 and 80.
        w.append(sum / 4);
        sum += w.last();
    }
    const qint64 total = qint64(pageWidth - 100);
    QList<int> out;
    for (const qint64 weight : w)
        out.append(sum > 0 ? int(total * weight / sum) : 0);
    return out;
}

QString ReportFooterDate(const QDateTime& when, int languageIndex) {
    return when.toString(languageIndex == 0 ? QStringLiteral("d.MM.yyyy, H:mm")
                                            : QStringLiteral("yyyy.MM.dd, H:mm"));
}

QString ReportTitleText(const QString& title, const QString& projectComment, bool addProjectComment) {
    if (!addProjectComment)
        return title;
    return title + QLatin1Char('\n') + projectComment + QStringLiteral("\n\n");
}

ReportDefinition BuildResultsReport(const ReportInput& input) {
    ReportDefinition def;
    def.paperSize = A4LandscapeUnits();
    def.margins = QMarginsF(MmToUnits(20), MmToUnits(10), MmToUnits(5), MmToUnits(10));

    def.title.height = 30;
    def.title.stretch = true;
    ReportMemo title;
    title.bounds = QRectF(0, 0, def.paperSize.width(), 30);
    title.text = ReportTitleText(input.reportTitle, input.projectComment, input.addProjectComment);
    title.font = ReportFont{QStringLiteral("Arial"), 14, true};
    title.align = Qt::AlignHCenter | Qt::AlignTop;
    title.wordWrap = true;
    title.stretchToMaxHeight = true;
    title.alignToBandWidth = true;
    def.title.memos.append(title);

    QList<int> gridWidths = input.gridColumnWidths;
    // Padding makes sure every title has a width, and mid() then drops any extra grid widths.
    while (gridWidths.size() < input.titles.size())
        gridWidths.append(kMinGridWidth);
    const int gridColumns = input.autoWidth ? 12 : int(input.titles.size());
    const QList<int> widths = ReportColumnWidths(gridWidths.mid(0, gridColumns), input.autoWidth,
                                                 input.addComments, def.paperSize.width());

    def.pageHeader.height = 20;
    def.pageHeader.stretch = true;
    def.masterData.height = 20;
    def.masterData.stretch = true;
    double x = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // The last width belongs to the comment column only when comments were added; otherwise
        // every column shows a grid cell.
        const bool commentColumn = input.addComments && i == widths.size() - 1;
        const QString header = commentColumn ? input.commentTitle : input.titles.value(i);
        const QString value = commentColumn ? QStringLiteral("[Ci]") : QStringLiteral("[%1]").arg(i);
        def.pageHeader.memos.append(cellMemo(x, widths.at(i), header, true));
        def.masterData.memos.append(cellMemo(x, widths.at(i), value, false));
        x += widths.at(i);
    }

    def.pageFooter.height = 20;
    ReportMemo pages;
    pages.bounds = QRectF(0, 0, def.paperSize.width(), 20);
    pages.text = QStringLiteral("[Page#] / [TotalPages#]");
    pages.font = ReportFont{QStringLiteral("Arial"), 8, false};
    pages.align = Qt::AlignLeft | Qt::AlignBottom;
    pages.alignToBandWidth = true;
    pages.alignToBandBottom = true;
    // The date copies the page-number memo's full-width bounds, font and bottom alignment, so the
    // two sit on one line at opposite edges.
    ReportMemo date = pages;
    date.text = ReportFooterDate(input.printed, input.languageIndex);
    date.align = Qt::AlignRight | Qt::AlignBottom;
    def.pageFooter.memos = {pages, date};

    def.recordCount = std::max(0, input.rowCount);
    const auto cell = input.cell;
    const auto comment = input.comment;
    // The callbacks are captured by value, so the definition does not depend on `input` staying
    // alive; a null callback yields empty text.
    def.value = [cell, comment](const QString& name, int k) -> QString {
        if (name == QLatin1String("Ci"))
            return comment ? comment(k) : QString();
        // "0".."11" as written (no sign, no leading zero), read without making a string per cell.
        const qsizetype n = name.size();
        const auto digit = [&](qsizetype i) { return name.at(i).unicode() - u'0'; };
        int column = -1;
        // "7" gives column 7 and "10" gives 10. "12", "05" and any other name give an empty
        // string.
        if (n == 1 && digit(0) >= 0 && digit(0) <= 9)
            column = digit(0);
        else if (n == 2 && digit(0) == 1 && digit(1) >= 0 && digit(1) <= 1)
            column = 10 + digit(1);
        if (column >= 0)
            return cell ? cell(column, k) : QString();
        return {};
    };
    def.summary = input.summary;
    return def;
}

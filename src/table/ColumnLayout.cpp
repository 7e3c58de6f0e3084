/*
 * Turns the grid's client width into the widths of the 12 columns, either from the fixed weights
 * or from shares in parts per 100000 kept in the settings, and turns widths back into shares for
 * saving. GridColumnWidths is the entry point: it takes the usable width and hands it to the
 * automatic path or the saved-share path. Both paths truncate each exact width and pass the
 * dropped fraction to the next column through carryWidth, so fractions are not lost column after
 * column.
 */
#include "table/ColumnLayout.h"

#include "settings/SettingsIni.h"
#include "table/GridRows.h"

#include <iterator>

namespace {
// Adds the fraction of `exact` to the carry and returns the width including any whole pixel
// the carry has gathered.
int carryWidth(double exact, double& carry) {
    // Example: exact 10.6 with carry 0.5 gives width 10 and carry 1.1, so whole is 1, the result
    // is 11 and 0.1 is carried on.
    int width = int(exact);
    carry += exact - width;
    const int whole = int(carry);
    if (whole != 0) {
        width += whole;
        carry -= whole;
    }
    return width;
}
} // namespace

int UsableGridWidth(int clientWidth, int columnCount) {
    return clientWidth - columnCount - 2;
}

int DefaultColumnShare(int columnCount) {
    // Twelve columns give int(8333.33 + 0.5) = 8333; zero columns give 0 instead of dividing by
    // zero.
    return columnCount > 0 ? int(100000.0 / columnCount + 0.5) : 0;
}

QList<int> AutoColumnWidths(int usable, const QList<int>& weights, int weightSum) {
    QList<int> widths;
    widths.reserve(weights.size());
    double carry = 0;
    // With usable 786 the first weight 12 gives 36.5, so width 36 and carry 0.5; the next weight
    // 24 gives 72.5, and its half brings the carry to 1.0, so that column gets 73.
    for (int w : weights)
        widths << carryWidth(double(usable) * w / weightSum + 0.5, carry);
    return widths;
}

QList<int> AutoColumnWidths(int usable) {
    return AutoColumnWidths(usable, QList<int>(std::begin(ColumnWeights), std::end(ColumnWeights)),
                            kColumnWeightSum);
}

QList<int> SavedColumnWidths(int usable, const QList<int>& shares) {
    QList<int> widths;
    widths.reserve(shares.size());
    double carry = 0;
    // No 0.5 is added here: usable 786 and share 8333 give 65.497, so width 65 and carry 0.497.
    for (int share : shares)
        widths << carryWidth(double(usable) * share / 100000.0, carry);
    return widths;
}

QList<int> ColumnSharesOf(const QList<int>& widths, int usable) {
    QList<int> shares;
    // A usable width of zero or less would divide by zero or give negative shares.
    if (usable <= 0)
        return shares;
    shares.reserve(widths.size());
    for (int w : widths)
        shares << int(double(w) / usable * 100000.0 + 0.5);
    return shares;
}

QString ColumnWidthKey(int column) {
    return QLatin1String(kColumnWidthKeyPrefix) + QString::number(column);
}

QList<int> ReadSavedColumnShares(const IniSettings& settings, int columnCount) {
    const QString section = QLatin1String(kColumnWidthSection);
    const int fallback = DefaultColumnShare(columnCount);
    QList<int> shares;
    shares.reserve(columnCount);
    for (int i = 0; i < columnCount; ++i)
        shares << settings.ReadInteger(section, ColumnWidthKey(i), fallback);
    return shares;
}

bool SaveColumnShares(IniSettings& settings, const QList<int>& shares) {
    const QString section = QLatin1String(kColumnWidthSection);
    for (int i = 0; i < shares.size(); ++i)
        if (!settings.WriteInteger(section, ColumnWidthKey(i), shares.at(i)))
            return false;
    return true;
}

QList<int> GridColumnWidths(int clientWidth, bool autoWidth, const IniSettings* settings) {
    constexpr int columnCount = int(std::size(ColumnWeights));
    const int usable = UsableGridWidth(clientWidth, columnCount);
    if (autoWidth)
        return AutoColumnWidths(usable);
    const QList<int> shares = settings ? ReadSavedColumnShares(*settings, columnCount)
                                       : QList<int>(columnCount, DefaultColumnShare(columnCount));
    return SavedColumnWidths(usable, shares);
}

QString SplitterHintText(int gridHeight, int memoHeight, const QString& decimalPoint) {
    const int total = gridHeight + memoHeight;
    // Grid 300 and memo 100 give 75.0; the zero test keeps a collapsed window from dividing by
    // zero.
    const double percent = total != 0 ? double(gridHeight) * 100.0 / total : 0.0;
    return FormatFixed(percent, 1, decimalPoint) + QLatin1Char('%');
}

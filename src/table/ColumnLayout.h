#pragma once
// Column widths of the results grid: automatic (by ColumnWeights) or saved shares of the usable
// width in parts per 100000. Pure functions; the window applies and stores the figures.
#include <QList>
#include <QString>

class IniSettings;

// Relative widths for automatic layout, in column order (sum 262); the report uses them too.
inline constexpr int ColumnWeights[12] = {12, 24, 18, 40, 15, 18, 15, 25, 15, 25, 25, 30};
inline constexpr int kColumnWeightSum = 262;

// Settings section and key prefix of the saved shares: FormMain / WidthStringGridOS_<column>.
inline constexpr const char* kColumnWidthSection = "FormMain";
inline constexpr const char* kColumnWidthKeyPrefix = "WidthStringGridOS_";

// The grid's client width minus the column count minus 2.
int UsableGridWidth(int clientWidth, int columnCount);
// Share used for a column without a saved value: int(100000 / columnCount + 0.5).
int DefaultColumnShare(int columnCount);

// Widths for automatic layout: usable * weight / 262 + 0.5 per column, truncated, with the
// fractions carried to the next column.
QList<int> AutoColumnWidths(int usable, const QList<int>& weights, int weightSum);
QList<int> AutoColumnWidths(int usable);
// Widths from saved shares (DefaultColumnShare where none is saved): usable * share / 100000,
// truncated, fractions carried.
QList<int> SavedColumnWidths(int usable, const QList<int>& shares);
// The shares to save for the given widths: int(width / usable * 100000 + 0.5). Empty when the
// usable width is not positive (nothing sensible to save).
QList<int> ColumnSharesOf(const QList<int>& widths, int usable);

// Hint of the splitter under the grid: gridHeight * 100 / (gridHeight + memoHeight) with one
// decimal, then "%". Both heights 0 (a collapsed window) give "0.0%".
QString SplitterHintText(int gridHeight, int memoHeight, const QString& decimalPoint);

// "WidthStringGridOS_" + column number.
QString ColumnWidthKey(int column);
// The saved shares of columnCount columns (DefaultColumnShare for an absent key).
QList<int> ReadSavedColumnShares(const IniSettings& settings, int columnCount);
// Writes the shares under FormMain / WidthStringGridOS_<i>. False at the first refused write.
bool SaveColumnShares(IniSettings& settings, const QList<int>& shares);
// The widths of the 12 grid columns for the grid's client width: automatic, or from the saved
// shares (the default shares when settings is null).
QList<int> GridColumnWidths(int clientWidth, bool autoWidth, const IniSettings* settings);

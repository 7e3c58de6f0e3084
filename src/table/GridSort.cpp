#include "table/GridSort.h"

#include "table/GridRows.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

SortRules SortRules::current() {
    SortRules rules;
    rules.decimalPoint = GridFormat::current().decimalPoint;
    rules.languageIndex = LanguageIndex;
    return rules;
}

namespace {

// How a column is compared.
enum class ColumnRule { Integer, Text, Real, Class, Slip, DateTime };

ColumnRule columnRule(int column) {
    switch (column) {
    case 0:
        return ColumnRule::Integer;
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
        return ColumnRule::Text;
    case 4:
    case 5:
        return ColumnRule::Real;
    case 6:
        return ColumnRule::Class;
    case 7:
        return ColumnRule::Slip;
    default:
        return ColumnRule::DateTime;
    }
}

template <typename T> int compareValues(const T& a, const T& b) {
    return a < b ? RowSmaller : (b < a ? RowGreater : RowsEqual);
}

// Ordinal comparison by UTF-16 code unit; a text that is a prefix of the other is the smaller.
int compareOrdinal(QStringView a, QStringView b) {
    const std::u16string_view x(a.utf16(), size_t(a.size()));
    const std::u16string_view y(b.utf16(), size_t(b.size()));
    const int c = x.compare(y);
    return c < 0 ? RowSmaller : (c > 0 ? RowGreater : RowsEqual);
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ');
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A whole number in the 32-bit range: leading blanks, an optional sign, decimal digits.
bool readInteger(QStringView text, double& value) {
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
        v = v * 10 + (text[i].unicode() - '0');
        if (v > 2147483648LL)
            return false;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    value = double(v);
    return true;
}

// A real number written with the regional decimal separator, after the text's first "." has been
// taken for that separator: blanks, sign, digits, separator, digits, exponent, blanks. At least
// one digit; a value beyond the range of a double is not a number.
bool readReal(QStringView text, QStringView decimalPoint, double& value) {
    QString replaced;
    if (const qsizetype dot = text.indexOf(QLatin1Char('.'));
        dot >= 0 && decimalPoint != QLatin1String(".")) {
        replaced = text.toString();
        replaced.replace(dot, 1, decimalPoint.toString());
        text = replaced;
    }
    std::string ascii;
    ascii.reserve(size_t(text.size()) + 2);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int digits = 0;
    for (; i < n && isDigit(text[i]); ++i, ++digits)
        ascii += char(text[i].unicode());
    if (!decimalPoint.isEmpty() && text.mid(i).startsWith(decimalPoint)) {
        i += decimalPoint.size();
        ascii += '.';
        for (; i < n && isDigit(text[i]); ++i, ++digits)
            ascii += char(text[i].unicode());
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            ascii += char(text[i++].unicode());
        int expDigits = 0;
        for (; i < n && isDigit(text[i]); ++i, ++expDigits)
            ascii += char(text[i].unicode());
        if (expDigits == 0)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return false;
    double v = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return false;
    value = v;
    return true;
}

// The number of a cell by its column's rule; false when the text holds none.
bool cellNumber(ColumnRule rule, const QString& text, const SortRules& rules, double& value) {
    switch (rule) {
    case ColumnRule::Integer:
        return readInteger(text, value);
    case ColumnRule::Class:
        return readReal(QStringView(text).mid(std::min<qsizetype>(2, text.size())), rules.decimalPoint,
                        value);
    case ColumnRule::Slip:
        if (text == QLatin1String("-")) {
            value = 0;
            return true;
        }
        return readReal(text, rules.decimalPoint, value);
    case ColumnRule::Real:
        return readReal(text, rules.decimalPoint, value);
    case ColumnRule::Text:
    case ColumnRule::DateTime:
        break;
    }
    return false;
}

// Two-digit year, month and day, then the time "hh:mm:ss". Taken from the row's record when it
// has one: the date text keeps the layout of the language the row was added in, which need not
// be the language of today. A row of texts only has its date cut out by the language's layout.
QString dateTimeKey(const ResultGrid& grid, int row, int languageIndex) {
    if (const ResultRecord* record = grid.RowRecord(row)) {
        const QString date = GridDateText(*record, 1); // 20yy.mm.dd
        return date.mid(2, 2) + date.mid(5, 2) + date.mid(8, 2) + GridTimeText(*record);
    }
    const QString date = grid.Cells(1, row);
    QString key;
    if (languageIndex == 0)
        key = date.mid(8, 2) + date.mid(3, 2) + date.mid(0, 2);
    else
        key = date.mid(2, 2) + date.mid(5, 2) + date.mid(8, 2);
    return key + grid.Cells(2, row);
}

// Calls the observer as a sort's outer loop runs from `first` to `last` - 1.
class ProgressTicker {
public:
    ProgressTicker(const SortProgress& observer, int first, int last)
        : observer_(observer), first_(first), span_(last - first) {}
    void outerStep(int i) {
        const int percent = int(qint64(i - first_) * 100 / span_);
        if (percent != shown_) {
            shown_ = percent;
            if (observer_.progress)
                observer_.progress(percent);
        }
        if (observer_.step)
            observer_.step();
    }

private:
    const SortProgress& observer_;
    int first_;
    int span_;
    int shown_ = 0;
};

// The range clamped to the permutation and to the grid's rows.
SortRange clampedRange(const ResultGrid& grid, const SortRequest& request) {
    const int rows = std::min(std::max(request.recordCount, 0), grid.RowCount() - 1);
    return {std::max(request.range.first, 0), std::min(request.range.last, rows - 1)};
}

QList<int> identity(int n) {
    QList<int> perm(std::max(n, 0));
    std::iota(perm.begin(), perm.end(), 0);
    return perm;
}

// Dense ranks of `values` under `less` (equal values share a rank).
template <typename T, typename Less> std::vector<int> denseRanks(const std::vector<T>& values, Less less) {
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return less(values[a], values[b]); });
    std::vector<int> ranks(values.size());
    int rank = 0;
    for (size_t j = 0; j < order.size(); ++j) {
        if (j > 0 && less(values[order[j - 1]], values[order[j]]))
            ++rank;
        ranks[order[j]] = rank;
    }
    return ranks;
}

bool ordinalLess(const QString& a, const QString& b) {
    return compareOrdinal(a, b) == RowSmaller;
}

// The exchange sort over positions 0..m-1 of `keys`, moving `index` along; exchanges when
// compare(keys[i], keys[k]) equals the order code.
template <typename Key, typename Compare>
void exchangeSort(std::vector<Key>& keys, std::vector<int>& index, int order, int first,
                  const SortProgress& observer, Compare compare) {
    const int m = int(keys.size());
    ProgressTicker ticker(observer, first, first + m - 1);
    for (int i = 0; i + 1 < m; ++i) {
        ticker.outerStep(first + i);
        Key current = keys[size_t(i)];
        int currentIndex = index[size_t(i)];
        for (int k = i + 1; k < m; ++k) {
            if (compare(current, keys[size_t(k)]) == order) {
                std::swap(current, keys[size_t(k)]);
                std::swap(currentIndex, index[size_t(k)]);
            }
        }
        keys[size_t(i)] = current;
        index[size_t(i)] = currentIndex;
    }
}

// The exchange sort when a single rank per row orders every pair. It exchanges in about every
// other comparison, so the inner loop is kept free of branches: each entry packs the rank (high
// half) with the row index (low half), and a step stores the larger of the current entry and the
// visited one there and keeps the smaller as current. Equal ranks are never exchanged.
template <bool Ascending>
void exchangeSortRanks(const std::vector<int>& ranks, std::vector<int>& index, int first,
                       const SortProgress& observer) {
    constexpr uint64_t kRankMask = ~uint64_t(0xFFFFFFFFu);
    constexpr uint64_t kRankOne = uint64_t(1) << 32;
    const int m = int(ranks.size());
    std::vector<uint64_t> entries(ranks.size());
    for (size_t j = 0; j < entries.size(); ++j)
        entries[j] = (uint64_t(uint32_t(ranks[j])) << 32) | uint32_t(index[j]);
    uint64_t* const e = entries.data();
    ProgressTicker ticker(observer, first, first + m - 1);
    for (int i = 0; i + 1 < m; ++i) {
        ticker.outerStep(first + i);
        uint64_t current = e[i];
        for (int k = i + 1; k < m; ++k) {
            const uint64_t visited = e[k];
            // Ascending: the visited rank is smaller; descending: it is greater.
            const bool exchange =
                Ascending ? visited < (current & kRankMask) : visited >= (current & kRankMask) + kRankOne;
            // Exchanged by masks: a branch here would be mispredicted half of the time.
            const uint64_t difference = (current ^ visited) & (uint64_t(0) - uint64_t(exchange));
            e[k] = visited ^ difference;
            current ^= difference;
        }
        e[i] = current;
    }
    for (size_t j = 0; j < entries.size(); ++j)
        index[j] = int(uint32_t(entries[j]));
}

// A row's key where a number may be missing: then the pair compares its texts' ranks.
struct MixedKey {
    double number;
    int textRank;
    bool valid;
};

} // namespace

int RowComparison(const ResultGrid& grid, int column, int rowA, int rowB, const SortRules& rules) {
    const ColumnRule rule =
        column >= 0 && column < grid.ColCount() ? columnRule(column) : ColumnRule::DateTime;
    if (rule == ColumnRule::DateTime) {
        const QString a = dateTimeKey(grid, rowA, rules.languageIndex);
        const QString b = dateTimeKey(grid, rowB, rules.languageIndex);
        const int byKey = compareOrdinal(a, b);
        if (byKey != RowsEqual)
            return byKey;
        double na = 0, nb = 0;
        if (readInteger(grid.Cells(0, rowA), na) && readInteger(grid.Cells(0, rowB), nb))
            return compareValues(na, nb);
        return RowsEqual; // the keys, compared as text, are equal
    }
    const QString a = grid.Cells(column, rowA);
    const QString b = grid.Cells(column, rowB);
    if (rule == ColumnRule::Text)
        return compareOrdinal(a, b);
    double na = 0, nb = 0;
    if (cellNumber(rule, a, rules, na) && cellNumber(rule, b, rules, nb))
        return compareValues(na, nb);
    return compareOrdinal(a, b);
}

int RowComparison(const ResultGrid& grid, int column, int rowA, int rowB) {
    return RowComparison(grid, column, rowA, rowB, SortRules::current());
}

void RowChange(ResultGrid& grid, int rowA, int rowB) {
    grid.SwapRows(rowA, rowB);
}

SortRange TableSortRange(int recordCount) {
    return {0, recordCount - 1};
}

SortRange BlockSortRange(const GridRect& selection) {
    return {selection.Top - 1, selection.Bottom - 1};
}

int SortColumnFromPress(int columnUnderPress, int columnCount) {
    return columnUnderPress >= 0 && columnUnderPress < columnCount ? columnUnderPress : columnCount + 1;
}

QList<int> SortGridRowsByText(ResultGrid& grid, const SortRequest& request, const SortRules& rules,
                              const SortProgress& observer) {
    QList<int> perm = identity(request.recordCount);
    const SortRange range = clampedRange(grid, request);
    if (range.first >= range.last)
        return perm;
    grid.BeginUpdate();
    ProgressTicker ticker(observer, range.first, range.last);
    for (int i = range.first; i < range.last; ++i) {
        ticker.outerStep(i);
        for (int k = i + 1; k <= range.last; ++k) {
            if (RowComparison(grid, request.column, i + 1, k + 1, rules) == request.order) {
                RowChange(grid, i + 1, k + 1);
                perm.swapItemsAt(i, k);
            }
        }
    }
    grid.EndUpdate();
    return perm;
}

QList<int> SortGridRows(ResultGrid& grid, const SortRequest& request, const SortRules& rules,
                        const SortProgress& observer) {
    QList<int> perm = identity(request.recordCount);
    const SortRange range = clampedRange(grid, request);
    if (range.first >= range.last)
        return perm;
    grid.BeginUpdate();

    const int m = range.last - range.first + 1;
    const auto count = static_cast<size_t>(m);
    const int column = request.column;
    const ColumnRule rule =
        column >= 0 && column < grid.ColCount() ? columnRule(column) : ColumnRule::DateTime;

    // The text each pair falls back to (the cell, or the date-time key) and the number of each row.
    std::vector<QString> texts(count);
    std::vector<double> numbers(count, 0.0);
    std::vector<char> valid(count, 1);
    for (int j = 0; j < m; ++j) {
        const int row = range.first + 1 + j;
        if (rule == ColumnRule::DateTime) {
            texts[size_t(j)] = dateTimeKey(grid, row, rules.languageIndex);
            valid[size_t(j)] = readInteger(grid.Cells(0, row), numbers[size_t(j)]);
        } else {
            texts[size_t(j)] = grid.Cells(column, row);
            if (rule != ColumnRule::Text)
                valid[size_t(j)] = cellNumber(rule, texts[size_t(j)], rules, numbers[size_t(j)]);
        }
    }
    const bool allValid = std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; });

    std::vector<int> index(count);
    std::iota(index.begin(), index.end(), 0);
    if (rule == ColumnRule::Text || allValid) {
        // Every pair compares by one total order: a single rank per row says it.
        std::vector<int> ranks;
        if (rule == ColumnRule::Text) {
            ranks = denseRanks(texts, ordinalLess);
        } else if (rule == ColumnRule::DateTime) {
            const std::vector<int> keyRanks = denseRanks(texts, ordinalLess);
            std::vector<std::pair<int, double>> pairs(count);
            for (size_t j = 0; j < pairs.size(); ++j)
                pairs[j] = {keyRanks[j], numbers[j]};
            ranks = denseRanks(pairs, [](const auto& a, const auto& b) { return a < b; });
        } else {
            ranks = denseRanks(numbers, [](double a, double b) { return a < b; });
        }
        if (request.order == SortAscending)
            exchangeSortRanks<true>(ranks, index, range.first, observer);
        else if (request.order == SortDescending)
            exchangeSortRanks<false>(ranks, index, range.first, observer);
        else // an order code no comparison gives: nothing is exchanged
            exchangeSort(ranks, index, request.order, range.first, observer,
                         [](int a, int b) { return compareValues(a, b); });
    } else {
        const std::vector<int> textRanks = denseRanks(texts, ordinalLess);
        std::vector<MixedKey> keys(count);
        for (size_t j = 0; j < keys.size(); ++j)
            keys[j] = {numbers[j], textRanks[j], valid[j] != 0};
        if (rule == ColumnRule::DateTime) {
            exchangeSort(keys, index, request.order, range.first, observer,
                         [](const MixedKey& a, const MixedKey& b) {
                             if (a.textRank != b.textRank)
                                 return compareValues(a.textRank, b.textRank);
                             return a.valid && b.valid ? compareValues(a.number, b.number) : int(RowsEqual);
                         });
        } else {
            exchangeSort(keys, index, request.order, range.first, observer,
                         [](const MixedKey& a, const MixedKey& b) {
                             return a.valid && b.valid ? compareValues(a.number, b.number)
                                                       : compareValues(a.textRank, b.textRank);
                         });
        }
    }

    QList<int> sourceRows(m);
    for (int j = 0; j < m; ++j) {
        sourceRows[j] = range.first + 1 + index[size_t(j)];
        perm[range.first + j] = range.first + index[size_t(j)];
    }
    grid.MoveRows(range.first + 1, sourceRows);
    grid.EndUpdate();
    return perm;
}

QList<int> GridArchivePlaces(const ResultGrid& grid) {
    QList<int> places;
    places.reserve(grid.RowCount() - 1);
    for (int row = 1; row < grid.RowCount(); ++row)
        places.append(grid.ArchiveIndex(row));
    return places;
}

QList<int> ArchiveSortOrder(const ResultGrid& grid, const QList<int>& places, int recordCount) {
    if (recordCount < 0 || places.size() != grid.RowCount() - 1)
        return {};
    QList<int> order = identity(recordCount);
    std::vector<char> placeTaken(size_t(recordCount), 0);
    std::vector<char> recordPlaced(size_t(recordCount), 0);
    for (qsizetype j = 0; j < places.size(); ++j) {
        const int place = places[j];
        const int record = grid.ArchiveIndex(int(j) + 1);
        if (place < 0 || place >= recordCount || record < 0 || record >= recordCount ||
            placeTaken[size_t(place)] || recordPlaced[size_t(record)])
            return {};
        placeTaken[size_t(place)] = 1;
        recordPlaced[size_t(record)] = 1;
        order[place] = record;
    }
    // The rows hold the same records as before, only in another order.
    for (size_t k = 0; k < recordPlaced.size(); ++k)
        if (recordPlaced[k] != placeTaken[k])
            return {};
    return order;
}

void SetGridArchivePlaces(ResultGrid& grid, const QList<int>& places) {
    for (qsizetype j = 0; j < places.size(); ++j)
        grid.SetArchiveIndex(int(j) + 1, places[j]);
}

QString SortRunningText(bool block) {
    return Msg(block ? MsgBlockSorting : MsgTableSorting);
}

QString SortProgressText(bool block, int percent) {
    return SortRunningText(block) + QString::number(percent) + QLatin1Char('%');
}

QString SortedStatusText(const ResultGrid& grid, int column, bool block) {
    if (column >= 0 && column < grid.ColCount())
        return Msg(block ? MsgBlockSortedBy : MsgTableSortedBy) + grid.Cells(column, 0) + QLatin1Char('"');
    return Msg(MsgSortedByDateTimeNumber);
}

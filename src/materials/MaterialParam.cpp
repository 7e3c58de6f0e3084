/*
 * Converts the eight-material block between its byte form and the window's table of texts, and
 * checks and stores its two checksums. fillFromBlock stores each cell's text together with the
 * exact bytes or float it came from. FormToMaterialParam later reuses those exact values for every
 * cell whose text is unchanged, parses the rest and recomputes both CRCs. UnreadableCoefficients
 * and UnreadableCoefficientsText let a caller refuse a table before any coefficient text would
 * silently become a default.
 */
#include "materials/MaterialParam.h"

#include "core/Messages.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Indexed by material 0..7; in each pair the first text is Russian and the second English.
const MsgPair kDefaultNames[kMaterialCount] = {
    {"Бетон тяжелый", "Hard concrete"}, {"Бетон легкий", "Light concrete"}, {"Без имени-1", "No Name-1"},
    {"Без имени-2", "No Name-2"},       {"Без имени-3", "No Name-3"},       {"Без имени-4", "No Name-4"},
    {"Без имени-5", "No Name-5"},       {"Без имени-6", "No Name-6"},
};
// A0, A1, A2 in that order, so the default curve A0 + t*(A1 + t*A2) returns t unchanged.
constexpr float kDefaultCoefficients[3] = {0.0f, 1.0f, 0.0f};

// MaterialDamageText picks one of these three texts according to which damage flags are set.
const MsgPair MsgDamagedNames{
    "Файл содержит неверные данные: не сходится контрольная сумма названий материалов.",
    "This file contains invalid data: the checksum of the material names does not "
    "match."};
const MsgPair MsgDamagedCoefficients{
    "Файл содержит неверные данные: не сходится контрольная сумма коэффициентов.",
    "This file contains invalid data: the checksum of the coefficients does not "
    "match."};
const MsgPair MsgDamagedBoth{
    "Файл содержит неверные данные: не сходятся контрольные суммы названий материалов и "
    "коэффициентов.",
    "This file contains invalid data: the checksums of the material names and of the "
    "coefficients do not match."};
// UnreadableCoefficientsText joins the head, one cell line per unreadable cell and the tail with
// newlines. In the cell line, %1 is the column label, %2 the material number and %3 the cell's
// text.
const MsgPair MsgUnreadableHead{"Эти значения не читаются как числа:",
                                "These values cannot be read as numbers:"};
const MsgPair MsgUnreadableCell{"%1 материала %2: \"%3\"", "%1 of material %2: \"%3\""};
const MsgPair MsgUnreadableTail{"Исправьте отмеченные ячейки: таблица не записана.",
                                "Correct the marked cells: the table was not written."};
} // namespace

// The two flags are independent. The names CRC covers 168 bytes (42 words) and the coefficients
// CRC covers 96 bytes (24 words), so damage in one part never marks the other.
MaterialParamDamage CheckMaterialParamCrcs(const MaterialParam& block) {
    MaterialParamDamage damage;
    damage.names = block.namesCrc != Crc32Words(block.names, int(sizeof(block.names) / 4));
    damage.coefficients =
        block.coefficientsCrc != Crc32Words(block.coefficients, int(sizeof(block.coefficients) / 4));
    return damage;
}

// The case with both flags set is tested first, because either single test would also match it; an
// undamaged block gives an empty string.
QString MaterialDamageText(const MaterialParamDamage& damage) {
    if (damage.names && damage.coefficients)
        return Msg(MsgDamagedBoth);
    if (damage.names)
        return Msg(MsgDamagedNames);
    if (damage.coefficients)
        return Msg(MsgDamagedCoefficients);
    return {};
}

// Must run after any change to names or coefficients, or CheckMaterialParamCrcs reports the block
// as damaged.
void MaterialParamUpdateCrcs(MaterialParam& block) {
    block.namesCrc = Crc32Words(block.names, int(sizeof(block.names) / 4));
    block.coefficientsCrc = Crc32Words(block.coefficients, int(sizeof(block.coefficients) / 4));
}

// Out-of-range columns are clamped: column 5 gives the A2 default 0, and -1 gives the A0 default
// 0.
float DefaultCoefficient(int column) {
    return kDefaultCoefficients[std::clamp(column, 0, 2)];
}

// The material index is clamped into 0..7, and any languageIndex other than 0 selects the English
// text.
QString DefaultMaterialName(int material, int languageIndex) {
    const MsgPair& pair = kDefaultNames[std::clamp(material, 0, kMaterialCount - 1)];
    return QString::fromUtf8(languageIndex == 0 ? pair.ru : pair.en);
}

MaterialParam DefaultMaterialParam(int languageIndex) {
    // Value-initialised, so every byte behind a name's length stays zero; WriteShortText keeps at
    // most 20 bytes of each name.
    MaterialParam block{};
    for (int k = 0; k < kMaterialCount; ++k) {
        WriteShortText(block.names[k], DefaultMaterialName(k, languageIndex), kMaterialNameCapacity);
        for (int c = 0; c < 3; ++c)
            block.coefficients[k][c] = kDefaultCoefficients[c];
    }
    MaterialParamUpdateCrcs(block);
    return block;
}

QString FormatCoefficient(float value, const QLocale& locale) {
    // QString::number always writes '.', so the locale's separator is swapped in afterwards; in a
    // locale using ',', 0.5 becomes "5,000e-01".
    QString text = QString::number(double(value), 'e', 3);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

std::optional<float> ParseCoefficient(const QString& text, const QLocale& locale) {
    QLocale strict = locale;
    // Group separators are refused, so text such as "1,000" in a locale that groups with ',' fails
    // instead of being read as a thousand.
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text.trimmed(), &ok);
    // Refuses unreadable text, NaN, infinities and magnitudes a float cannot hold, e.g. "1e39".
    if (!ok || !std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    // "1e-50" is nonzero as a double but becomes 0 as a float, so it is refused rather than
    // written as zero.
    if (value != 0 && float(value) == 0.0f)
        return std::nullopt; // would be stored as 0
    return float(value);
}

void MaterialTable::fillFromBlock(const MaterialParam& block, const QLocale& locale) {
    for (int k = 0; k < kMaterialCount; ++k) {
        // Row 0 is the header, so material k lives in row k + 1.
        const int row = k + 1;
        Exact& name = exact_[row][0];
        name.present = true;
        name.shown = ReadShortText(block.names[k], kMaterialNameCapacity);
        // The whole 21-byte slot is copied, bytes behind the length included, so an untouched name
        // writes back byte for byte.
        std::memcpy(name.name.data(), block.names[k], kMaterialNameSlot);
        cells_[row][0] = name.shown;
        for (int c = 0; c < 3; ++c) {
            Exact& e = exact_[row][c + 1];
            e.present = true;
            e.value = block.coefficients[k][c];
            // The shown text is remembered; exactCoefficient compares it with the current cell to
            // decide whether the stored float still applies.
            e.shown = FormatCoefficient(e.value, locale);
            cells_[row][c + 1] = e.shown;
        }
    }
}

void MaterialTable::fillDefaults(int languageIndex, const QLocale& locale) {
    for (int k = 0; k < kMaterialCount; ++k) {
        const int row = k + 1;
        cells_[row][0] = DefaultMaterialName(k, languageIndex);
        for (int c = 0; c < 3; ++c)
            cells_[row][c + 1] = FormatCoefficient(kDefaultCoefficients[c], locale);
        // Clearing Exact makes exactName and exactCoefficient return nothing, so
        // FormToMaterialParam parses these default texts.
        for (Exact& e : exact_[row])
            e = Exact{};
    }
}

const uint8_t* MaterialTable::exactName(int row) const {
    if (row < 1 || row >= kRows)
        return nullptr;
    const Exact& e = exact_[row][0];
    // The test is a plain text comparison, so a cell that is edited and then set back to the same
    // text counts as unchanged again.
    return e.present && e.shown == cells_[row][0] ? e.name.data() : nullptr;
}

std::optional<float> MaterialTable::exactCoefficient(int column, int row) const {
    if (row < 1 || row >= kRows || column < 1 || column >= kColumns)
        return std::nullopt;
    const Exact& e = exact_[row][column];
    if (!e.present || e.shown != cells_[row][column])
        return std::nullopt;
    return e.value;
}

std::optional<float> MaterialTable::coefficient(int column, int row, const QLocale& locale) const {
    if (row < 1 || row >= kRows || column < 1 || column >= kColumns)
        return std::nullopt;
    // The exact value wins, so a cell showing four significant digits still yields the full float
    // it was filled from; only changed cells are parsed.
    if (const std::optional<float> exact = exactCoefficient(column, row))
        return exact;
    return ParseCoefficient(cells_[row][column], locale);
}

std::vector<MaterialCell> UnreadableCoefficients(const MaterialTable& table, const QLocale& locale) {
    // Cells are collected row 1..8, with columns 1..3 inside each row; a fully readable table
    // gives an empty vector.
    std::vector<MaterialCell> cells;
    for (int row = 1; row < MaterialTable::kRows; ++row)
        for (int column = 1; column < MaterialTable::kColumns; ++column)
            if (!table.coefficient(column, row, locale))
                cells.push_back({column, row});
    return cells;
}

QString UnreadableCoefficientsText(const MaterialTable& table, const std::vector<MaterialCell>& cells) {
    QString text = Msg(MsgUnreadableHead);
    for (const MaterialCell& cell : cells)
        text += QLatin1Char('\n') + Msg(MsgUnreadableCell)
                                        .arg(QStringLiteral("A%1").arg(cell.column - 1),
                                             QString::number(cell.row), table.cell(cell.column, cell.row));
    return text + QLatin1Char('\n') + Msg(MsgUnreadableTail);
}

void FormToMaterialParam(const MaterialTable& table, MaterialParam& block, const QLocale& locale) {
    for (int k = 0; k < kMaterialCount; ++k) {
        const int row = k + 1;
        if (const uint8_t* exact = table.exactName(row))
            std::memcpy(block.names[k], exact, kMaterialNameSlot);
        else
            WriteShortText(block.names[k], table.cell(0, row), kMaterialNameCapacity);
        for (int c = 0; c < 3; ++c) {
            std::optional<float> value = table.exactCoefficient(c + 1, row);
            if (!value)
                value = ParseCoefficient(table.cell(c + 1, row), locale);
            // With the defaults 0, 1, 0, the text "abc" in an A1 cell is stored as 1.
            block.coefficients[k][c] = value.value_or(kDefaultCoefficients[c]);
        }
    }
    // The CRCs are recomputed last, so they cover the final names and coefficients.
    MaterialParamUpdateCrcs(block);
}

void MaterialParamToForm(const MaterialParam& block, MaterialTable& table, const QLocale& locale) {
    table.fillFromBlock(block, locale);
}

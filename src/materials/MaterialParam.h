#pragma once
// The instrument's table of eight materials: the 272-byte block exchanged with the instrument
// (commands 6 and 7) and stored in material files, its two checksums, the built-in defaults and
// the conversion to and from the window's 4 x 9 table of texts.
#include "device/DeviceCommands.h"
#include "model/ResultRecord.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr int kMaterialCount = 8;
inline constexpr int kMaterialNameSlot = 21; // length byte and 20 characters
inline constexpr int kMaterialNameCapacity = 20;

#pragma pack(push, 1)
struct MaterialParam {
    uint8_t names[kMaterialCount][kMaterialNameSlot]; // Windows-1251 short texts
    uint32_t namesCrc;                                // Crc32Words of the 42 name words
    float coefficients[kMaterialCount][3];            // A0, A1, A2 of each material
    uint32_t coefficientsCrc;                         // Crc32Words of the 24 coefficient words
};
#pragma pack(pop)

static_assert(sizeof(MaterialParam) == kMaterialParamSize);
static_assert(offsetof(MaterialParam, names) == 0);
static_assert(offsetof(MaterialParam, namesCrc) == 168);
static_assert(offsetof(MaterialParam, coefficients) == 172);
static_assert(offsetof(MaterialParam, coefficientsCrc) == 268);

// The block as the bytes the exchange thread reads into and sends from.
inline std::span<uint8_t, kMaterialParamSize> materialParamBytes(MaterialParam& block) {
    return std::span<uint8_t, kMaterialParamSize>(reinterpret_cast<uint8_t*>(&block), kMaterialParamSize);
}
inline std::span<const uint8_t, kMaterialParamSize> materialParamBytes(const MaterialParam& block) {
    return std::span<const uint8_t, kMaterialParamSize>(reinterpret_cast<const uint8_t*>(&block),
                                                        kMaterialParamSize);
}

// Stores both CRCs: over the names alone (offsets 0..167) and over the coefficients alone
// (offsets 172..267).
void MaterialParamUpdateCrcs(MaterialParam& block);

// Default coefficient of column 0..2 (A0 = 0, A1 = 1, A2 = 0).
float DefaultCoefficient(int column);
// Default name of material 0..7 in the language 0 (Russian) or 1 (English).
QString DefaultMaterialName(int material, int languageIndex);
// A block holding the defaults of one language, name bytes behind the lengths zero, CRCs stored.
MaterialParam DefaultMaterialParam(int languageIndex);

// Which of the block's two checksums do not match the bytes they cover.
struct MaterialParamDamage {
    bool names = false;        // offsets 0..167 against the CRC at 168
    bool coefficients = false; // offsets 172..267 against the CRC at 268
    bool any() const { return names || coefficients; }
};
MaterialParamDamage CheckMaterialParamCrcs(const MaterialParam& block);
// "This file contains invalid data: the checksum of ... does not match." naming the damaged part;
// empty for an undamaged block.
QString MaterialDamageText(const MaterialParamDamage& damage);

// "0.000e+00" with the locale's decimal separator: 1 gives 1.000e+00, 0.5 gives 5.000e-01.
QString FormatCoefficient(float value, const QLocale& locale = QLocale::system());
// A decimal number with the locale's decimal separator that a float can hold; nothing for any
// other text (letters, "nan", "inf", another decimal separator, values beyond the float range or
// so small that the float would be 0).
std::optional<float> ParseCoefficient(const QString& text, const QLocale& locale = QLocale::system());

// The window's table: row 0 the header, rows 1..8 materials 1..8; column 0 the name, columns 1..3
// A0, A1, A2 as text. Behind each cell filled from a block the table keeps that block's exact
// value, so that a cell the user did not change gives back the very bytes it was filled from
// (the text shows only four significant digits).
class MaterialTable {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 9;

    const QString& cell(int column, int row) const { return cells_[row][column]; }
    // The user's text (or any text put into the cell): the exact value behind it is forgotten
    // when the text differs from the one shown for it.
    void setCell(int column, int row, const QString& text) { cells_[row][column] = text; }

    // Rows 1..8 from a block (the header row is left alone).
    void fillFromBlock(const MaterialParam& block, const QLocale& locale = QLocale::system());
    // Rows 1..8 with the defaults of a language; no exact values behind them.
    void fillDefaults(int languageIndex, const QLocale& locale = QLocale::system());

    // The bytes of material `row` (1..8) behind its name cell while it shows the text it was
    // filled with; null once the text was changed.
    const uint8_t* exactName(int row) const;
    // The exact coefficient behind a cell (column 1..3) while it shows the text it was filled with.
    std::optional<float> exactCoefficient(int column, int row) const;
    // The value a coefficient cell (column 1..3, row 1..8) stands for: its exact value, or its text
    // read as a number; nothing when the text cannot be read.
    std::optional<float> coefficient(int column, int row, const QLocale& locale = QLocale::system()) const;

private:
    struct Exact {
        bool present = false;
        QString shown;                                 // the text the cell was filled with
        std::array<uint8_t, kMaterialNameSlot> name{}; // column 0
        float value = 0;                               // columns 1..3
    };
    QString cells_[kRows][kColumns];
    Exact exact_[kRows][kColumns];
};

// A cell of the table.
struct MaterialCell {
    int column = 0;
    int row = 0;
    bool operator==(const MaterialCell&) const = default;
};
// The coefficient cells whose text cannot be read as a number, row by row. A table with any of
// them must not be written anywhere: FormToMaterialParam would put the column's default in their
// place without a word.
std::vector<MaterialCell> UnreadableCoefficients(const MaterialTable& table,
                                                 const QLocale& locale = QLocale::system());
// The message that names those cells and their texts ("A1 of material 4: \"abc\"", one a line).
QString UnreadableCoefficientsText(const MaterialTable& table, const std::vector<MaterialCell>& cells);

// Fills the block from the table and stores both CRCs. Names: a cell still showing the name it was
// filled with keeps its slot's bytes; any other is written with at most 20 characters, the bytes
// behind its length keeping what they held. Coefficients: a cell still showing its value keeps the
// exact value; any other is parsed, and one that does not parse gives its column's default.
void FormToMaterialParam(const MaterialTable& table, MaterialParam& block,
                         const QLocale& locale = QLocale::system());
// Fills rows 1..8 of the table from the block.
void MaterialParamToForm(const MaterialParam& block, MaterialTable& table,
                         const QLocale& locale = QLocale::system());

// The material block: layout, checksums, defaults and the table of texts in both directions.
#include "materials/MaterialParam.h"
#include "core/Messages.h"
#include "materials/MaterialBytes.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Reference CRC: bit by bit over little-endian words, MSB first.
uint32_t referenceCrc(const uint8_t* data, int words) {
    uint32_t crc = 0xFFFFFFFFu;
    for (int w = 0; w < words; ++w) {
        const uint32_t word = uint32_t(data[4 * w]) | uint32_t(data[4 * w + 1]) << 8 |
                              uint32_t(data[4 * w + 2]) << 16 | uint32_t(data[4 * w + 3]) << 24;
        crc ^= word;
        for (int b = 0; b < 32; ++b)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A block that looks like one from the instrument: values the text cannot show exactly, junk
// behind the name lengths and a name length beyond the capacity.
MaterialParam instrumentBlock() {
    MaterialParam block{};
    for (int i = 0; i < 168; ++i)
        reinterpret_cast<uint8_t*>(&block)[i] = uint8_t(0xA0 + i % 50);
    for (int k = 0; k < kMaterialCount; ++k) {
        WriteShortText(block.names[k], QStringLiteral("Бетон %1").arg(k), kMaterialNameCapacity);
        block.coefficients[k][0] = -1.2345678f * float(k);
        block.coefficients[k][1] = 1.0f + 1e-6f * float(k);
        block.coefficients[k][2] = 3.14159265e-5f;
    }
    block.names[7][0] = 30; // not a valid length: shown empty, kept when untouched
    MaterialParamUpdateCrcs(block);
    return block;
}

TEST(MaterialParam, DefaultsAndTheirChecksums) {
    for (int lang : {0, 1}) {
        const MaterialParam block = DefaultMaterialParam(lang);
        EXPECT_EQ(block.namesCrc, referenceCrc(block.names[0], 42));
        EXPECT_EQ(block.coefficientsCrc,
                  referenceCrc(reinterpret_cast<const uint8_t*>(block.coefficients), 24));
        for (int k = 0; k < kMaterialCount; ++k) {
            EXPECT_EQ(ReadShortText(block.names[k], kMaterialNameCapacity), DefaultMaterialName(k, lang));
            EXPECT_EQ(block.coefficients[k][0], 0.0f);
            EXPECT_EQ(block.coefficients[k][1], 1.0f);
            EXPECT_EQ(block.coefficients[k][2], 0.0f);
        }
    }
    EXPECT_EQ(DefaultMaterialName(0, 0), QStringLiteral("Бетон тяжелый"));
    EXPECT_EQ(DefaultMaterialName(7, 1), QStringLiteral("No Name-6"));
    // The coefficient CRC depends on the coefficients only: the same in both languages.
    EXPECT_EQ(DefaultMaterialParam(0).coefficientsCrc, DefaultMaterialParam(1).coefficientsCrc);

    // One name changed: only the first CRC changes.
    MaterialTable table;
    table.fillDefaults(1);
    MaterialParam before{}, after{};
    FormToMaterialParam(table, before);
    EXPECT_EQ(bytesOf(before), bytesOf(DefaultMaterialParam(1)));
    table.setCell(0, 5, QStringLiteral("Brick"));
    after = before;
    FormToMaterialParam(table, after);
    EXPECT_NE(after.namesCrc, before.namesCrc);
    EXPECT_EQ(after.coefficientsCrc, before.coefficientsCrc);
    EXPECT_EQ(bytesOf(after).mid(172), bytesOf(before).mid(172));
}

TEST(MaterialParam, CoefficientTextFormat) {
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatCoefficient(1.0f, c), QStringLiteral("1.000e+00"));
    EXPECT_EQ(FormatCoefficient(0.5f, c), QStringLiteral("5.000e-01"));
    EXPECT_EQ(FormatCoefficient(-1234.56f, c), QStringLiteral("-1.235e+03"));
    EXPECT_EQ(FormatCoefficient(0.5f, german), QStringLiteral("5,000e-01"));
    EXPECT_EQ(ParseCoefficient(QStringLiteral("5,000e-01"), german), 0.5f);
    EXPECT_EQ(ParseCoefficient(QStringLiteral("2.5"), c), 2.5f);
}

// Cells the user typed: what parses is stored; anything else is named as unreadable (the window
// refuses to write such a table) and, should it be built all the same, gives the column's default.
TEST(MaterialParam, TypedCoefficientCells) {
    struct Case {
        const char* text;
        float a0, a1, a2; // expected when typed into all three cells
        bool negative; // the sign bit of A0 (a typed "-0" keeps it)
        bool readable;
    };
    const Case cases[] = {
        {"abc", 0, 1, 0, false, false},
        {"1e40", 0, 1, 0, false, false},
        {"1e400", 0, 1, 0, false, false}, // beyond a double too
        {"1e-50", 0, 1, 0, false, false}, // a float would hold 0
        {"nan", 0, 1, 0, false, false},
        {"inf", 0, 1, 0, false, false},
        {"", 0, 1, 0, false, false},
        {"1,5", 0, 1, 0, false, false}, // not the C locale's separator
        {"1.5.0", 0, 1, 0, false, false},
        {"0x10", 0, 1, 0, false, false},
        {"1 000", 0, 1, 0, false, false},
        {"-0", 0, 0, 0, true, true},
        {" 2.5e+01 ", 25, 25, 25, false, true},
        {"-5.000e-04", -5e-4f, -5e-4f, -5e-4f, true, true},
        {"3.4e38", 3.4e38f, 3.4e38f, 3.4e38f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MaterialTable table;
        MaterialParamToForm(instrumentBlock(), table, QLocale::c());
        EXPECT_TRUE(UnreadableCoefficients(table, QLocale::c()).empty());
        for (int col = 1; col <= 3; ++col)
            table.setCell(col, 4, QString::fromUtf8(c.text));
        const std::vector<MaterialCell> unreadable = UnreadableCoefficients(table, QLocale::c());
        EXPECT_EQ(unreadable, c.readable ? std::vector<MaterialCell>{}
                                         : (std::vector<MaterialCell>{{1, 4}, {2, 4}, {3, 4}}));
        MaterialParam block = instrumentBlock();
        FormToMaterialParam(table, block, QLocale::c());
        EXPECT_EQ(block.coefficients[3][0], c.a0);
        EXPECT_EQ(block.coefficients[3][1], c.a1);
        EXPECT_EQ(block.coefficients[3][2], c.a2);
        EXPECT_EQ(std::signbit(block.coefficients[3][0]), c.negative);
        // The other rows keep their exact values.
        EXPECT_EQ(block.coefficients[2][0], instrumentBlock().coefficients[2][0]);
    }
    // With a comma for decimal separator "1,5" is the number and "1.5" is not.
    const QLocale german(QLocale::German, QLocale::Germany);
    MaterialTable table;
    MaterialParamToForm(instrumentBlock(), table, german);
    table.setCell(1, 5, QStringLiteral("1,5"));
    table.setCell(3, 8, QStringLiteral("1.5"));
    EXPECT_EQ(UnreadableCoefficients(table, german), (std::vector<MaterialCell>{{3, 8}}));
}

// The refusal names each value that cannot be read, with its column and material.
TEST(MaterialParam, UnreadableCellsAreNamed) {
    LanguageIndex = 1;
    MaterialTable table;
    MaterialParamToForm(instrumentBlock(), table, QLocale::c());
    table.setCell(2, 4, QStringLiteral("abc"));
    table.setCell(1, 6, QStringLiteral("%1 1,5"));
    const std::vector<MaterialCell> cells = UnreadableCoefficients(table, QLocale::c());
    EXPECT_EQ(
        UnreadableCoefficientsText(table, cells),
        QStringLiteral("These values cannot be read as numbers:\nA1 of material 4: \"abc\"\n"
                       "A0 of material 6: \"%1 1,5\"\nCorrect the marked cells: the table was not written."));
}

// Both checksums are checked, each over its own part.
TEST(MaterialParam, DamageIsFoundInEachPart) {
    LanguageIndex = 1;
    const MaterialParam good = instrumentBlock();
    EXPECT_FALSE(CheckMaterialParamCrcs(good).any());
    EXPECT_TRUE(MaterialDamageText(CheckMaterialParamCrcs(good)).isEmpty());
    const struct {
        int offset;
        bool names, coefficients;
        const char* text;
    } cases[] = {
        {0, true, false,
         "This file contains invalid data: the checksum of the material names does not match."},
        {167, true, false,
         "This file contains invalid data: the checksum of the material names does not match."},
        {168, true, false,
         "This file contains invalid data: the checksum of the material names does not match."},
        {172, false, true,
         "This file contains invalid data: the checksum of the coefficients does not match."},
        {271, false, true,
         "This file contains invalid data: the checksum of the coefficients does not match."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        MaterialParam block = good;
        reinterpret_cast<uint8_t*>(&block)[c.offset] ^= 0x01;
        const MaterialParamDamage damage = CheckMaterialParamCrcs(block);
        EXPECT_EQ(damage.names, c.names);
        EXPECT_EQ(damage.coefficients, c.coefficients);
        EXPECT_EQ(MaterialDamageText(damage), QString::fromUtf8(c.text));
    }
    MaterialParam both = good;
    both.names[2][3] ^= 0x40;
    both.coefficients[5][1] = 2.0f;
    EXPECT_EQ(
        MaterialDamageText(CheckMaterialParamCrcs(both)),
        QStringLiteral("This file contains invalid data: the checksums of the material names and of the "
                       "coefficients do not match."));
}

// A block read and written back untouched keeps all 272 bytes, although the cells show only four
// significant digits and the name slots hold bytes behind their lengths.
TEST(MaterialParam, UntouchedTableGivesTheSameBytes) {
    const MaterialParam original = instrumentBlock();
    MaterialTable table;
    MaterialParamToForm(original, table, QLocale::c());
    EXPECT_EQ(table.cell(1, 2), QStringLiteral("-1.235e+00"));
    EXPECT_EQ(table.cell(0, 8), QString()); // length 30: not a valid name
    MaterialParam block{};
    FormToMaterialParam(table, block, QLocale::c());
    EXPECT_EQ(bytesOf(block), bytesOf(original));

    // Typing the shown text again is no change either; typing another value is.
    table.setCell(1, 2, QStringLiteral("-1.2"));
    table.setCell(1, 2, QStringLiteral("-1.235e+00"));
    table.setCell(2, 3, QStringLiteral("2"));
    FormToMaterialParam(table, block, QLocale::c());
    EXPECT_EQ(block.coefficients[1][0], original.coefficients[1][0]);
    EXPECT_EQ(block.coefficients[2][1], 2.0f);
}

TEST(MaterialParam, NamesAreCutTo20AndKeepTheBytesBehindTheirLength) {
    const MaterialParam original = instrumentBlock();
    MaterialTable table;
    MaterialParamToForm(original, table, QLocale::c());
    const QString twenty = QStringLiteral("Абвгдежзийклмнопрсту");
    table.setCell(0, 3, twenty + QStringLiteral("фхцчш")); // 25 characters
    table.setCell(0, 4, twenty);
    table.setCell(0, 5, QStringLiteral("ab"));
    MaterialParam block = original;
    FormToMaterialParam(table, block, QLocale::c());
    EXPECT_EQ(ReadShortText(block.names[2], kMaterialNameCapacity), twenty);
    EXPECT_EQ(ReadShortText(block.names[3], kMaterialNameCapacity), twenty);
    EXPECT_EQ(ReadShortText(block.names[4], kMaterialNameCapacity), QStringLiteral("ab"));
    EXPECT_EQ(0, std::memcmp(block.names[4] + 3, original.names[4] + 3, kMaterialNameSlot - 3));

    MaterialTable shown;
    MaterialParamToForm(block, shown, QLocale::c());
    EXPECT_EQ(shown.cell(0, 4), twenty);
}

} // namespace

// The material block: layout, checksums, defaults and the table of texts in both directions.
#include "materials/MaterialParam.h"
#include "materials/MaterialBytes.h"
#include "core/Messages.h"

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

// Cells the user typed: what parses is stored, anything else gives the column's default.
TEST(MaterialParam, TypedCoefficientCells) {
    struct Case {
        const char* text;
        float a0, a1, a2; // expected when typed into all three cells
        bool negativeZero;
    };
    const Case cases[] = {
        {"abc", 0, 1, 0, false},          {"1e40", 0, 1, 0, false}, {"nan", 0, 1, 0, false},
        {"inf", 0, 1, 0, false},          {"", 0, 1, 0, false},     {"-0", 0, 0, 0, true},
        {" 2.5e+01 ", 25, 25, 25, false}, {"1,5", 0, 1, 0, false}, // not the C locale's separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MaterialTable table;
        MaterialParamToForm(instrumentBlock(), table, QLocale::c());
        for (int col = 1; col <= 3; ++col)
            table.setCell(col, 4, QString::fromUtf8(c.text));
        MaterialParam block = instrumentBlock();
        FormToMaterialParam(table, block, QLocale::c());
        EXPECT_EQ(block.coefficients[3][0], c.a0);
        EXPECT_EQ(block.coefficients[3][1], c.a1);
        EXPECT_EQ(block.coefficients[3][2], c.a2);
        EXPECT_EQ(std::signbit(block.coefficients[3][0]), c.negativeZero);
        // The other rows keep their exact values.
        EXPECT_EQ(block.coefficients[2][0], instrumentBlock().coefficients[2][0]);
    }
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

/*
 * Tests the measurement model: the word-wise CRC that seals each 56-byte result record, the
 * length-prefixed short-text fields, and the path from a record's force, slip, condition bits and
 * curve coefficients to a strength, a kgf/cm² figure and a concrete class. Records come from
 * makeRecord, which fills a base case and seals it. A test that edits a field afterwards must call
 * RecordUpdateCrc again before checking validity. Many checks compare floats exactly, because the
 * model must round to single precision at fixed steps.
 */
#include "model/GaugeModel.h"
#include "model/ResultRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// Number 1 is a valid result number, and the curve a0=0, a1=1, a2=0 makes Strength equal the
// corrected load alone. The CRC is computed last so it covers every field set above.
ResultRecord makeRecord(uint8_t conditions, float force, float slip = 0.0f) {
    ResultRecord r{};
    r.number = 1;
    r.conditions = conditions;
    r.a0 = 0.0f;
    r.a1 = 1.0f;
    r.a2 = 0.0f;
    r.force = force;
    r.slip = slip;
    RecordUpdateCrc(r);
    return r;
}
} // namespace

TEST(Crc32Words, KnownVectorsAndSelfCheck) {
    const uint32_t zero = 0;
    // The same word given as bytes, least significant first, checks that Crc32Words takes each
    // group of four bytes as a little-endian word.
    EXPECT_EQ(Crc32Words(&zero, 1, 0xFFFFFFFFu), 0xC704DD7Bu);
    const unsigned char word[4] = {0x78, 0x56, 0x34, 0x12}; // 0x12345678 little-endian
    EXPECT_EQ(Crc32Words(word, 1, 0xFFFFFFFFu), 0xDF8A8A2Bu);

    unsigned char words[56] = {};
    // Thirteen zero words are the 52 bytes in front of the last word of a 56-byte buffer; this
    // call uses the function's default initial value.
    EXPECT_EQ(Crc32Words(words, 13), 0xF20F2BCCu);
    words[52] = 0xCC, words[53] = 0x2B, words[54] = 0x0F, words[55] = 0xF2;
    // The CRC just computed is written little-endian into bytes 52..55. Running over all 14 words
    // must then leave a zero remainder.
    EXPECT_EQ(Crc32Words(words, 14), 0u);
}

// The name and the reserved byte are changed after makeRecord, so the record is sealed again
// before the validity assertion; without that it would already fail.
TEST(ResultRecord, AnySingleBitFlipBreaksTheCheck) {
    ResultRecord r = makeRecord(0x3F, 12.5f, 1.5f);
    WriteShortText(r.materialName, QStringLiteral("Бетон"), 20);
    r.reserved[0] = 0x5A;
    RecordUpdateCrc(r);
    ASSERT_TRUE(RecordIsValid(r));
    // Each of the 448 bits is flipped in turn, including the text, the reserved byte and the
    // stored CRC itself. Every single flip must be caught both by the bare CRC check and by
    // RecordIsValid.
    for (int bit = 0; bit < 56 * 8; ++bit) {
        ResultRecord damaged = r;
        reinterpret_cast<unsigned char*>(&damaged)[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_FALSE(RecordCrcIsIntact(damaged)) << "bit " << bit;
        EXPECT_FALSE(RecordIsValid(damaged)) << "bit " << bit;
    }
}

TEST(ResultRecord, NumbersZeroAndFFFFAreNotResults) {
    struct Case {
        uint16_t number;
        bool valid;
    };
    // Every other byte is filled with 0xA5, so the outcome depends on the number alone. With an
    // intact CRC, 0 and 0xFFFF are still refused, while their neighbours 1 and 0xFFFE are
    // accepted.
    for (const Case c : {Case{0, false}, Case{0xFFFF, false}, Case{1, true}, Case{0xFFFE, true}}) {
        ResultRecord r{};
        std::memset(&r, 0xA5, sizeof r); // arbitrary other fields
        r.number = c.number;
        RecordUpdateCrc(r);
        EXPECT_TRUE(RecordCrcIsIntact(r));
        EXPECT_EQ(RecordIsValid(r), c.valid) << c.number;
    }
}

TEST(ShortText, LengthByteEdgeCases) {
    struct Case {
        uint8_t length;
        const char* expected; // UTF-8
    };
    // 20 Windows-1251 characters, then a byte that must never be read.
    uint8_t field[22];
    const QByteArray chars = QByteArray("\xC0\xC1\xC2") + QByteArray(17, 'x');
    std::memcpy(field + 1, chars.constData(), 20);
    field[21] = 'Z';
    // Lengths 0..20 read that many bytes after the length byte, converted to a QString. Any length
    // above the capacity of 20 (21, 127, 128, 255) yields an empty string, not a clipped one. The
    // 'Z' placed after the field would show up if the reader went one byte too far.
    for (const Case c : {Case{0, ""}, Case{1, "А"}, Case{3, "АБВ"}, Case{20, "АБВxxxxxxxxxxxxxxxxx"},
                         Case{21, ""}, Case{127, ""}, Case{128, ""}, Case{255, ""}}) {
        field[0] = c.length;
        EXPECT_EQ(ReadShortText(field, 20), QString::fromUtf8(c.expected)) << int(c.length);
    }
}

// WriteShortText stores the length and then the encoded characters. Bytes after the text keep
// their old 0xEE, so the field is not padded. A longer text is cut to 20 characters and the length
// byte says 20.
TEST(ShortText, WriteTruncatesAndKeepsTheRest) {
    uint8_t field[21];
    std::memset(field, 0xEE, sizeof field);
    WriteShortText(field, QStringLiteral("Щебень"), 20);
    EXPECT_EQ(field[0], 6);
    EXPECT_EQ(field[1], 0xD9); // Щ
    EXPECT_EQ(field[7], 0xEE); // untouched behind the text
    EXPECT_EQ(ReadShortText(field, 20), QStringLiteral("Щебень"));

    WriteShortText(field, QString(25, QLatin1Char('y')), 20);
    EXPECT_EQ(field[0], 20);
    EXPECT_EQ(ReadShortText(field, 20), QString(20, QLatin1Char('y')));
}

TEST(GaugeModel, TransitionAndAggregateTables) {
    struct Row {
        bool anchor48, heat, over50;
        float g0, g1, g23;
    };
    const Row rows[] = {
        {true, false, false, 0.9f, 1.0f, 1.0f},  {true, false, true, 1.35f, 1.5f, 1.0f},
        {true, true, false, 1.1f, 1.0f, 1.0f},   {true, true, true, 1.65f, 1.5f, 1.0f},
        {false, false, false, 1.7f, 1.9f, 2.0f}, {false, false, true, 2.55f, 2.85f, 2.0f},
        {false, true, false, 2.0f, 2.2f, 2.0f},  {false, true, true, 3.0f, 3.3f, 2.0f},
    };
    // For each of the eight anchor/heat/over-50 combinations, groups 2 and 3 share one factor that
    // depends only on the anchor: 1.0 for 48 mm, 2.0 for 35 mm. In groups 0 and 1 the over-50 bit
    // multiplies the factor by 1.5, for example 35 mm with heat in group 0 goes from 2.0 to 3.0.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.anchor48 << r.heat << r.over50);
        EXPECT_EQ(TransitionFactor(r.anchor48, r.heat, r.over50, 0), r.g0);
        EXPECT_EQ(TransitionFactor(r.anchor48, r.heat, r.over50, 1), r.g1);
        EXPECT_EQ(TransitionFactor(r.anchor48, r.heat, r.over50, 2), r.g23);
        EXPECT_EQ(TransitionFactor(r.anchor48, r.heat, r.over50, 3), r.g23);
    }
    // The coarse-aggregate factor 1.1 applies only to groups 0 and 1; groups 2 and 3, or a cleared
    // bit, give 1.0.
    EXPECT_EQ(AggregateFactor(true, 0), 1.1f);
    EXPECT_EQ(AggregateFactor(true, 1), 1.1f);
    EXPECT_EQ(AggregateFactor(true, 2), 1.0f);
    EXPECT_EQ(AggregateFactor(true, 3), 1.0f);
    EXPECT_EQ(AggregateFactor(false, 0), 1.0f);
}

TEST(GaugeModel, SlipFactor) {
    EXPECT_EQ(SlipFactor(35, 0.0f), 1.0f);
    EXPECT_EQ(SlipFactor(48, -2.0f), 1.0f);
    // SlipFactor is (d/(d−s))² with d the anchor depth in mm. The quotient is rounded to float,
    // squared in double, then rounded again: for 35 mm and 3.5 mm, 35/31.5 ≈ 1.1111 and its square
    // ≈ 1.2346. Zero and negative slip (here −2) give 1.0, and slip equal to the depth gives NaN.
    const float q = float(35.0 / 31.5);
    EXPECT_EQ(SlipFactor(35, 3.5f), float(double(q) * q));
    EXPECT_NEAR(SlipFactor(35, 3.5f), 1.2346f, 1e-4);
    EXPECT_TRUE(std::isnan(SlipFactor(35, 35.0f)));
    EXPECT_TRUE(std::isnan(SlipFactor(48, 48.0f)));
}

TEST(GaugeModel, StrengthRoundsToSinglePrecisionLikeTheInstrument) {
    // 48 mm, normal hardening, <=50, group 0: t = 0.9 * 20 = 18 exactly.
    const ResultRecord plain = makeRecord(RecordBits::Anchor24x48, 20.0f);
    EXPECT_EQ(Strength(plain), 18.0f);
    // 18 × 10.19716… = 183.549, which prints as "183.5" with one decimal.
    EXPECT_EQ(QString::number(StrengthToKgfPerCm2(Strength(plain)), 'f', 1), QStringLiteral("183.5"));
    EXPECT_EQ(ConcreteClass(Strength(plain)), QStringLiteral("B 12.5"));

    const ResultRecord coarse = makeRecord(RecordBits::Anchor24x48 | RecordBits::AggregateOver50, 20.0f);
    // The coarse aggregate adds 1.1, so 0.9 × 1.1 × 20 = 19.8. The expected value is that result
    // rounded to float and widened to double, so a strength kept in double would fail here.
    EXPECT_EQ(double(Strength(coarse)), 19.799999237060546875); // single precision 19.7999992

    // 35 mm, group 2: factor 2 whatever the other bits; aggregate ignored.
    const uint8_t group2 = 2 << RecordBits::MaterialGroupShift;
    EXPECT_EQ(Strength(makeRecord(group2 | RecordBits::HeatTreatment | RecordBits::StrengthOver50 |
                                      RecordBits::AggregateOver50,
                                  10.0f)),
              20.0f);

    // Nested curve: 1 + t * (2 + t * 0.5) with t = 0.9 * 10 = 9 -> 59.5.
    ResultRecord curve = makeRecord(RecordBits::Anchor24x48, 10.0f);
    curve.a0 = 1.0f, curve.a1 = 2.0f, curve.a2 = 0.5f;
    EXPECT_EQ(Strength(curve), 59.5f);

    // Condition bits 0 and force 0 give strength 0, which is below the lowest class threshold.
    ResultRecord zero = makeRecord(0, 0.0f);
    EXPECT_EQ(Strength(zero), 0.0f);
    EXPECT_EQ(ConcreteClass(Strength(zero)), QStringLiteral("B ???"));
}

TEST(GaugeModel, StrengthAgreesBitForBitWhereEveryRoundingStepCounts) {
    // Reference values worked out independently (double arithmetic, rounded to single precision after
    // d / (d - s), after its square, after the corrected load and after the curve). Leaving out any one
    // of these roundings changes the result, so each case pins all four.
    struct Case {
        uint8_t conditions;
        float force, slip, a0, a1, a2;
        uint32_t bits;
    };
    const Case cases[] = {
        // 35 mm, normal hardening, <=50, group 0: factor 1.7
        {0, 41.459f, 1.6f, 0.25f, 1.121f, 0.0176f, 0x43406EA0u}, // 192.43212890625
        // 48 mm, heat treatment, >50, group 0, coarse aggregate: 1.65 x 1.1
        {RecordBits::Anchor24x48 | RecordBits::HeatTreatment | RecordBits::StrengthOver50 |
             RecordBits::AggregateOver50,
         5.721f, 5.2f, -2.83f, 0.919f, 0.0167f, 0x4140543Eu}, // 12.020566940307617
    };
    // Each case overwrites the coefficients after makeRecord without sealing the record again;
    // only Strength is checked here, not validity.
    for (const Case& c : cases) {
        ResultRecord r = makeRecord(c.conditions, c.force, c.slip);
        r.a0 = c.a0, r.a1 = c.a1, r.a2 = c.a2;
        const float strength = Strength(r);
        uint32_t bits;
        // Comparing the raw bit pattern pins the exact float, so a one-ulp difference fails and is
        // reported together with the value.
        std::memcpy(&bits, &strength, sizeof bits);
        EXPECT_EQ(bits, c.bits) << strength;
    }
}

// A slip equal to the anchor depth (35 or 48 mm) makes SlipFactor NaN. That NaN flows through
// Strength and leaves the class unknown.
TEST(GaugeModel, SlipEqualToDepthGivesNoStrength) {
    const ResultRecord r35 = makeRecord(0, 20.0f, 35.0f);
    const ResultRecord r48 = makeRecord(RecordBits::Anchor24x48, 20.0f, 48.0f);
    EXPECT_TRUE(std::isnan(Strength(r35)));
    EXPECT_TRUE(std::isnan(Strength(r48)));
    EXPECT_EQ(ConcreteClass(Strength(r35)), QStringLiteral("B ???"));
    // Just below the depth the figures stay finite.
    EXPECT_TRUE(std::isfinite(Strength(makeRecord(0, 20.0f, 34.9f))));
}

TEST(GaugeModel, ClassBoundaries) {
    struct Case {
        float a;
        const char* label;
    };
    for (const Case c : {Case{32.74f, "B 2.5"}, Case{32.73f, "B ???"}, Case{45.84f, "B 3.5"},
                         Case{261.94f, "B 20"}, Case{261.93f, "B 15"} /* 261.92999 */, Case{982.26f, "B 75"},
                         Case{5000.0f, "B 75"}, Case{-1.0f, "B ???"}, Case{NAN, "B ???"}})
        EXPECT_EQ(ConcreteClassOfKgfPerCm2(c.a), QString::fromLatin1(c.label)) << c.a;

    // Through the MPa conversion: the smallest R whose converted value reaches 32.74.
    float r = 3.2f;
    // Steps up one float at a time from 3.2 until the product with 10.197162129779283, rounded to
    // float, reaches 32.74. The class must change exactly at that step, so ConcreteClass must
    // convert and round the same way.
    while (float(double(r) * 10.197162129779283) < 32.74f)
        r = std::nextafter(r, 10.0f);
    EXPECT_EQ(ConcreteClass(r), QStringLiteral("B 2.5"));
    EXPECT_EQ(ConcreteClass(std::nextafter(r, 0.0f)), QStringLiteral("B ???"));
    EXPECT_NEAR(r, 3.2106, 1e-3);

    // Strengths whose converted value lies on the other side of a threshold before the rounding to
    // single precision than after it: the class follows the rounded value.
    const struct {
        float r;
        const char* label;
    } rounded[] = {{77.06163787841797f, "B 55"},   // 785.8100154 -> 785.8099976 < 785.81
                   {70.6392593383789f, "B 55"},    // 720.3199802 -> 720.3200073 >= 720.32
                   {51.37409973144531f, "B 35"},   // 523.8700242 -> 523.8699951 < 523.87
                   {12.843769073486328f, "B 10"}}; // 130.9699956 -> 130.9700012 >= 130.97
    for (const auto& c : rounded)
        EXPECT_EQ(ConcreteClass(c.r), QString::fromLatin1(c.label)) << c.r;
}

// 10 N becomes 1019.72, so ForceToKgf multiplies by 101.972. StrengthToKgfPerCm2 multiplies by
// 10.19716212978; EXPECT_DOUBLE_EQ allows a few ulps.
TEST(GaugeModel, UnitConversions) {
    EXPECT_DOUBLE_EQ(ForceToKgf(10.0f), 1019.72);
    EXPECT_DOUBLE_EQ(StrengthToKgfPerCm2(10.0f), 101.9716212978);
}

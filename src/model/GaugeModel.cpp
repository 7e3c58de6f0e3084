/*
 * Computes a result's compressive strength and concrete class from its stored record. Strength
 * multiplies the recorded force by slip, transition and aggregate factors taken from the
 * conditions byte, rounds that product to float and evaluates the record's calibration curve on
 * it. ConcreteClass converts the strength to kgf/cm2 and picks the class from descending
 * thresholds. Each step widens to long double and rounds back to float at fixed points, so moving
 * a cast can change the displayed figures.
 */
#include "model/GaugeModel.h"

#include <cmath>
#include <limits>

// Intermediate arithmetic uses long double (x87 extended on x86), the precision the
// instrument's reference computation was done in; results round to float where it does.

int EmbedmentDepth(const ResultRecord& record) {
    return (record.conditions & RecordBits::Anchor24x48) ? 48 : 35;
}

int MaterialGroup(const ResultRecord& record) {
    // Bits 4 and 5, so the result is always 0..3.
    return (record.conditions >> RecordBits::MaterialGroupShift) & 3;
}

float SlipFactor(int depthMm, float slipMm) {
    // The negated comparison also gives factor 1 for a NaN slip, along with zero and negative
    // ones.
    if (!(slipMm > 0.0f))
        return 1.0f;
    const float d = float(depthMm);
    const long double denominator = (long double)d - (long double)slipMm;
    if (denominator == 0.0L)
        return std::numeric_limits<float>::quiet_NaN();
    // q is rounded to float before squaring: depth 35 and slip 5 give q = 35/30 ≈ 1.1667 and a
    // factor of about 1.361.
    const float q = float((long double)d / denominator);
    return float((long double)q * (long double)q);
}

float TransitionFactor(bool anchor48, bool heatTreated, bool strengthOver50, int materialGroup) {
    // Groups 2 and 3 ignore heat treatment and strength: the factor is 1 for the 48 mm anchor and
    // 2 for 35 mm.
    if (materialGroup >= 2)
        return anchor48 ? 1.0f : 2.0f;
    // [anchor 48][heat treated][strength over 50][group 0/1]
    static constexpr float kTable[2][2][2][2] = {
        {{{1.7f, 1.9f}, {2.55f, 2.85f}}, {{2.0f, 2.2f}, {3.0f, 3.3f}}}, // 35 mm
        {{{0.9f, 1.0f}, {1.35f, 1.5f}}, {{1.1f, 1.0f}, {1.65f, 1.5f}}}, // 48 mm
    };
    // Example: 35 mm, heat treated, over 50 and group 1 give 3.3.
    return kTable[anchor48][heatTreated][strengthOver50][materialGroup < 0 ? 0 : materialGroup];
}

float AggregateFactor(bool aggregateOver50, int materialGroup) {
    return (aggregateOver50 && materialGroup < 2) ? 1.1f : 1.0f;
}

long double CalibrationCurve(float a0, float a1, float a2, float t) {
    const long double lt = t;
    return (long double)a0 + lt * ((long double)a1 + lt * (long double)a2);
}

float Strength(const ResultRecord& record) {
    const uint8_t c = record.conditions;
    const int group = MaterialGroup(record);
    const float ks = SlipFactor(EmbedmentDepth(record), record.slip);
    const float kc = TransitionFactor(c & RecordBits::Anchor24x48, c & RecordBits::HeatTreatment,
                                      c & RecordBits::StrengthOver50, group);
    const float ka = AggregateFactor(c & RecordBits::AggregateOver50, group);
    // With the curve 0, 1, 0, a 35 mm anchor, no slip, group 0, no flag bits and a force of 10 kN,
    // t = 1.7 * 10 = 17, so R = 17.
    const float t = float((long double)ks * kc * ka * (long double)record.force);
    const float r = float(CalibrationCurve(record.a0, record.a1, record.a2, t));
    // An overflow to infinity ends as NaN too, so NaN is the one value callers must check.
    if (!std::isfinite(r))
        return std::numeric_limits<float>::quiet_NaN();
    return r;
}

QString ConcreteClassOfKgfPerCm2(float a) {
    struct ClassRow {
        double threshold;
        const char* label;
    };
    static constexpr ClassRow kClasses[] = {
        {982.26, "B 75"},   {916.78, "B 70"}, {851.3, "B 65"},    {785.81, "B 60"}, {720.32, "B 55"},
        {654.84, "B 50"},   {589.35, "B 45"}, {523.87, "B 40"},   {458.39, "B 35"}, {392.9, "B 30"},
        {360.18, "B 27.5"}, {327.42, "B 25"}, {294.68, "B 22.5"}, {261.93, "B 20"}, {196.45, "B 15"},
        {163.71, "B 12.5"}, {130.97, "B 10"}, {98.23, "B 7.5"},   {65.48, "B 5"},   {45.84, "B 3.5"},
        {32.74, "B 2.5"},
    };
    // The thresholds descend, so the first one not above a wins: a = 400 gives "B 30".
    for (const ClassRow& row : kClasses)
        if (row.threshold <= double(a)) // false for NaN
            return QString::fromLatin1(row.label);
    return QStringLiteral("B ???");
}

QString ConcreteClass(float strengthMpa) {
    // The value is rounded to float before the decision; 40 MPa gives about 407.9, so the class is
    // "B 30".
    const float a = float((long double)strengthMpa * (long double)10.197162129779283);
    return ConcreteClassOfKgfPerCm2(a);
}

double ForceToKgf(float forceKn) {
    return double((long double)forceKn * (long double)101.972);
}

double StrengthToKgfPerCm2(float strengthMpa) {
    return double((long double)strengthMpa * (long double)10.19716212978);
}

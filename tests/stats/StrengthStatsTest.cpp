/*
 * Checks the strength statistics against figures worked out by hand. Per group it checks the
 * count, the undefined count, mean, standard deviation, coefficient of variation, extremes, B95
 * and the class label. It also covers class lookup, grouping by material, unit scaling, taking
 * samples from result records and histogram binning. Table-driven cases feed ComputeGroupStats,
 * ClassReachedAt, ComputeStrengthStats, SamplesOfRecords and BuildHistogram. The helpers in the
 * anonymous namespace compare each optional figure, and NaN in a table means that no value is
 * expected.
 */
#include "stats/StrengthStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Float NaN and infinity serve as strengths that the statistics must count as undefined rather
// than include.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Builds one sample per value, all under the same material name, so a case can list bare
// strengths; an empty list gives an empty input.
QList<StrengthSample> samples(std::initializer_list<float> values,
                              const QString& material = QStringLiteral("M")) {
    QList<StrengthSample> out;
    for (float v : values)
        out << StrengthSample{material, v};
    return out;
}

// Expected figures; NAN where the table shows "-".
struct Case {
    const char* name;
    QList<StrengthSample> input;
    // Expected count of defined strengths, then the count of NaN or infinite ones.
    int n, undefined;
    // cv is a percentage (sd / mean * 100, as the five-results case shows) and b95 is in the unit
    // of the strengths.
    double mean, sd, cv, min, max, b95;
    const char* className; // nullptr: "-"
};

// Compares one optional figure: an expected NaN demands an empty optional, otherwise a value
// within a relative tolerance.
void expectFigure(const std::optional<double>& actual, double expected, const char* what) {
    if (std::isnan(expected)) {
        EXPECT_FALSE(actual.has_value()) << what << " = " << actual.value_or(0);
    } else {
        // ASSERT returns only from this helper when the value is missing, so expectCase still
        // checks the remaining figures.
        ASSERT_TRUE(actual.has_value()) << what;
        // The tolerance is 1e-9 of the expected magnitude but never below 1e-9 absolute, so an
        // expected 0 or 0.5 gets 1e-9 and an expected 24 gets 2.4e-8.
        EXPECT_NEAR(*actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
    }
}

void expectCase(const StrengthGroupStats& s, const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.n, c.n);
    EXPECT_EQ(s.undefined, c.undefined);
    expectFigure(s.mean, c.mean, "mean");
    expectFigure(s.sd, c.sd, "sd");
    expectFigure(s.cv, c.cv, "cv");
    expectFigure(s.min, c.min, "min");
    expectFigure(s.max, c.max, "max");
    expectFigure(s.b95, c.b95, "b95");
    // A null className means the group must carry no label at all, and the cases use that exactly
    // when b95 is absent; the fallback text only makes a missing label readable in the failure
    // message.
    if (c.className)
        EXPECT_EQ(s.className.value_or(QStringLiteral("<none>")), QString::fromLatin1(c.className));
    else
        EXPECT_FALSE(s.className.has_value());
}

} // namespace

// Figures worked out by hand from the formulas of the page.
TEST(StrengthStats, HandComputedCases) {
    const double sqrt10 = std::sqrt(10.0), sqrt2 = std::sqrt(2.0);
    const Case cases[] = {
        // Rm 24, Sm sqrt(40 / 4), Vm Sm / 24, B95 = 24 - 1.64 Sm = 18.81 -> B 15
        {"five results", samples({20, 22, 24, 26, 28}), 5, 0, 24, sqrt10, sqrt10 / 24 * 100, 20, 28,
         24 - 1.64 * sqrt10, "B 15"},
        {"one result", samples({30}), 1, 0, 30, NAN, NAN, 30, 30, NAN, nullptr},
        // Sm = 0 exactly, B95 = Rm, and 25.0 reaches the class B 25 itself
        {"all equal", samples({25, 25, 25}), 3, 0, 25, 0, 0, 25, 25, 25, "B 25"},
        {"mean zero", samples({-1, 1}), 2, 0, 0, sqrt2, NAN, -1, 1, NAN, nullptr},
        {"mean negative", samples({-3, -1}), 2, 0, -2, sqrt2, NAN, -3, -1, NAN, nullptr},
        // NaN and infinite strengths are not defined; 11 - 1.64 sqrt(2) = 8.68 -> B 7.5
        {"undefined strengths", samples({NaN, 10, Inf, 12, -Inf}), 2, 3, 11, sqrt2, sqrt2 / 11 * 100, 10, 12,
         11 - 1.64 * sqrt2, "B 7.5"},
        {"none defined", samples({NaN, NaN}), 0, 2, NAN, NAN, NAN, NAN, NAN, NAN, nullptr},
        {"no results", {}, 0, 0, NAN, NAN, NAN, NAN, NAN, NAN, nullptr},
        // Vm over 61 %: B95 below zero is still a figure, but no class is reached
        {"wide scatter", samples({1, 9}), 2, 0, 5, 4 * sqrt2, 4 * sqrt2 / 5 * 100, 1, 9, 5 - 1.64 * 4 * sqrt2,
         "B ???"},
    };
    // Every case runs in MPa, so the expected figures are the raw strengths.
    for (const Case& c : cases)
        expectCase(ComputeGroupStats(c.input, StrengthUnit::Mpa), c);
}

TEST(StrengthStats, ClassIsTheHighestNumberNotAboveB95) {
    const struct {
        double b95;
        const char* label;
    } cases[] = {{2.4999, "B ???"}, {2.5, "B 2.5"}, {19.99, "B 15"}, {20.0, "B 20"},
                 {74.9, "B 70"},    {75.0, "B 75"}, {500.0, "B 75"}, {NAN, "B ???"}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassReachedAt(c.b95), QString::fromLatin1(c.label)) << c.b95;
}

// Six samples go into the all-results line followed by one line per exact material name; case
// matters, so "m300" and "M300" stay apart, and the empty name is a group of its own.
TEST(StrengthStats, GroupsByExactMaterialNameAfterTheLineOfAll) {
    const QString long20 = QStringLiteral("Бетон М300 на щебне1"); // 20 characters
    // Guards the premise of the long-name group: the name must really be 20 characters, and the
    // test then expects it unshortened as a group key.
    ASSERT_EQ(long20.size(), 20);
    QList<StrengthSample> input = {{"m300", 10},  {long20, 30}, {"M300", 20},
                                   {"M300", NaN}, {"m300", 14}, {"", 40}};
    const QList<StrengthGroupStats> stats = ComputeStrengthStats(input, StrengthUnit::Mpa);
    ASSERT_EQ(stats.size(), 5);
    EXPECT_TRUE(stats[0].allResults);
    // The all line holds five defined strengths besides the NaN: mean (10 + 30 + 20 + 14 + 40) / 5
    // = 22.8.
    EXPECT_EQ(stats[0].n, 5);
    EXPECT_EQ(stats[0].undefined, 1);
    EXPECT_DOUBLE_EQ(*stats[0].mean, 22.8);

    const struct {
        QString material;
        int n, undefined;
        double mean;
    } groups[] = {{"", 1, 0, 40}, {"M300", 1, 1, 20}, {"m300", 2, 0, 12}, {long20, 1, 0, 30}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(groups[i].material.toStdString());
        EXPECT_FALSE(stats[i + 1].allResults);
        EXPECT_EQ(stats[i + 1].material, groups[i].material);
        EXPECT_EQ(stats[i + 1].n, groups[i].n);
        EXPECT_EQ(stats[i + 1].undefined, groups[i].undefined);
        EXPECT_DOUBLE_EQ(*stats[i + 1].mean, groups[i].mean);
    }
}

// kgf/cm² multiplies every strength-valued figure by about 10.197, the MPa to kgf/cm² factor. cv,
// being a ratio, stays unchanged. The class must not follow the scaled B95: 18.81 MPa gives B 15,
// while the scaled 191.8 would sit past B 75.
TEST(StrengthStats, KgfPerCm2ScalesTheStrengthsButNotVmOrTheClass) {
    const auto input = samples({20, 22, 24, 26, 28});
    const StrengthGroupStats mpa = ComputeGroupStats(input, StrengthUnit::Mpa);
    const StrengthGroupStats kgf = ComputeGroupStats(input, StrengthUnit::KgfPerCm2);
    const double k = 10.19716212978;
    EXPECT_DOUBLE_EQ(*kgf.mean, 24 * k);
    EXPECT_DOUBLE_EQ(*kgf.sd, *mpa.sd * k);
    EXPECT_DOUBLE_EQ(*kgf.min, 20 * k);
    EXPECT_DOUBLE_EQ(*kgf.max, 28 * k);
    EXPECT_DOUBLE_EQ(*kgf.b95, *mpa.b95 * k);
    EXPECT_DOUBLE_EQ(*kgf.cv, *mpa.cv);
    EXPECT_EQ(kgf.className, mpa.className);
}

// Builds result records as the grid expects them and checks that SamplesOfRecords yields one
// sample per valid record, in record order, with the material name and the force as strength.
TEST(StrengthStats, SamplesOfRecordsFollowTheGridRows) {
    // Material group 2 with the 48 mm anchor and the default curve: R equals the force.
    auto record = [](float force, const char* name) {
        ResultRecord r{};
        r.number = 1;
        r.conditions = RecordBits::Anchor24x48 | (2 << RecordBits::MaterialGroupShift);
        r.a1 = 1.0f;
        r.force = force;
        WriteShortText(r.materialName, QString::fromUtf8(name), kRecordNameCapacity);
        // The checksum is taken over the finished fields, so a field changed after this call
        // leaves the record out of step with it.
        RecordUpdateCrc(r);
        return r;
    };
    QList<ResultRecord> records = {record(21.5f, "A"), record(30.0f, "B"), record(18.0f, "A")};
    records[1].force = 99.0f; // damaged: not a grid row
    const QList<StrengthSample> s = SamplesOfRecords(records);
    // Only the two records still matching their checksum remain, in input order, with the altered
    // one skipped.
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].material, QStringLiteral("A"));
    EXPECT_EQ(s[0].strengthMpa, 21.5f);
    EXPECT_EQ(s[1].strengthMpa, 18.0f);
}

// The bin width comes from the interquartile range (2·IQR / cbrt(n)), and the cases bound the bin
// count between 5 and 30.
TEST(StrengthStats, HistogramBins) {
    const struct {
        const char* name;
        QList<double> values;
        double low, width;
        QList<int> counts;
    } cases[] = {
        // IQR 4.5, FD width 9 / cbrt(10) = 4.18: 3 bins, raised to 5; the maximum is in the last bin
        {"ten steps", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0, 1.8, {2, 2, 2, 2, 2}},
        {"one value", {7, 7, 7}, 6.5, 0.2, {0, 0, 3, 0, 0}},
        {"no value", {}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // When every value is equal, the bins cover a range of 1 centred on the value: five bins
        // of 0.2 from 6.5, and 7 lands in the third, from 6.9 to 7.1.
        const StrengthHistogram h = BuildHistogram(c.values);
        EXPECT_DOUBLE_EQ(h.low, c.low);
        EXPECT_DOUBLE_EQ(h.width, c.width);
        EXPECT_EQ(h.counts, c.counts);
    }
    // Quartiles equal (IQR 0) but a spread: the upper limit of 30 bins, every value counted.
    const StrengthHistogram spike = BuildHistogram({1, 1, 1, 1, 1, 1, 1, 1, 2, 100});
    // With 30 bins over 1..100 each is 3.3 wide, so the eight 1s and the 2 share the first bin,
    // and 100 sits alone in the last.
    EXPECT_EQ(spike.counts.size(), 30);
    EXPECT_EQ(spike.counts.first(), 9);
    EXPECT_EQ(spike.counts.last(), 1);
    // Many values: the rule itself, n = 1000 uniform -> IQR 499.5, width 99.9, 10 bins.
    QList<double> uniform;
    for (int i = 0; i < 1000; ++i)
        uniform << i;
    EXPECT_EQ(BuildHistogram(uniform).counts.size(), 10);
}

#pragma once
// Statistics of the strength of a set of results: how many, the mean, the scatter and the class
// that the concrete reaches with 95 % confidence, for all results and for each material name.
//
//   n   results with a finite strength (the others are counted as "not defined")
//   Rm  = sum(Ri) / n
//   Sm  = sqrt(sum((Ri - Rm)^2) / (n - 1))         n >= 2
//   Vm  = Sm / Rm * 100 %                           Rm > 0
//   B95 = Rm * (1 - 1.64 * Vm / 100)                where Vm is defined
//   class: the highest class "B 2.5" .. "B 75" whose number (MPa) does not exceed B95 in MPa;
//          "B ???" when B95 lies below 2.5 MPa
//
// Ri is the strength of a result in MPa as the grid computes it (single precision); the sums
// are in double precision. Figures in kgf/cm2 are the MPa figures times 10.19716212978, the
// factor of the grid; Vm and the class do not depend on the unit.
#include "model/ResultRecord.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <span>

// One result as the statistics see it.
struct StrengthSample {
    QString material;
    float strengthMpa = 0.0f; // NaN or infinite: no strength
};
// Moved by copying its bytes when a list of a million samples grows.
Q_DECLARE_TYPEINFO(StrengthSample, Q_RELOCATABLE_TYPE);

enum class StrengthUnit { Mpa, KgfPerCm2 };

// Unit factor from MPa to the given unit.
double StrengthUnitFactor(StrengthUnit unit);

struct StrengthGroupStats {
    bool allResults = false; // the line of all results; else the line of `material`
    QString material;
    int n = 0;
    int undefined = 0;
    // Empty where the table shows "-".
    std::optional<double> mean, sd, cv, min, max, b95;
    std::optional<QString> className;
};

// "B 2.5" .. "B 75" with their numbers in MPa, from the lowest up.
struct ConcreteClassStep {
    double mpa;
    const char* label;
};
std::span<const ConcreteClassStep> ConcreteClassSteps();
// The highest class whose number does not exceed b95Mpa; "B ???" below the lowest (or NaN).
QString ClassReachedAt(double b95Mpa);

// Statistics of one set of results (material left empty, allResults false), in `unit`.
StrengthGroupStats ComputeGroupStats(std::span<const StrengthSample> samples, StrengthUnit unit);

// The line of all results first, then one line per material name in ascending order of the
// names (compared case-sensitively, so "M300" and "m300" are two groups). With no sample at all
// there is only the line of all results (n = 0).
QList<StrengthGroupStats> ComputeStrengthStats(std::span<const StrengthSample> samples, StrengthUnit unit);

// The same statistics built from samples handed over one at a time, in order, without keeping
// a list of them (a million samples take 8 MB here).
class StrengthStatsBuilder {
public:
    StrengthStatsBuilder();
    ~StrengthStatsBuilder();
    StrengthStatsBuilder(const StrengthStatsBuilder&) = delete;
    StrengthStatsBuilder& operator=(const StrengthStatsBuilder&) = delete;

    void reserve(size_t samples);
    void add(const QString& material, float strengthMpa);
    QList<StrengthGroupStats> result(StrengthUnit unit) const;

private:
    struct Groups;
    std::unique_ptr<Groups> d;
};

// The sample of a result record: its material name and Strength().
StrengthSample SampleOfRecord(const ResultRecord& record);

// The samples of the records as the grid shows them: records whose CRC is not intact are left
// out, so entry k stands for grid row k + 1.
QList<StrengthSample> SamplesOfRecords(std::span<const ResultRecord> records);

// The samples of every intact record of an archive file (the grid's rows in order). False when
// the file cannot be opened.
bool ReadArchiveSamples(const QString& archivePath, QList<StrengthSample>& samples);

// Histogram of strength in the unit of the values. The number of bins follows the
// Freedman-Diaconis rule, width 2 * IQR / cbrt(n), limited to 5..30 bins over [min, max]
// (quartiles by linear interpolation between order statistics); with one distinct value the
// 5 bins span value - 0.5 .. value + 0.5.
struct StrengthHistogram {
    double low = 0.0;
    double width = 0.0;
    QList<int> counts; // empty when there is no value
};
StrengthHistogram BuildHistogram(QList<double> values);

// Finite strengths of the samples in `unit`, in sample order.
QList<double> DefinedValues(std::span<const StrengthSample> samples, StrengthUnit unit);

// The strength-by-result plot: the defined strengths of each material (in the order of the
// material lines of ComputeStrengthStats) as points (grid row, strength in `unit`); sample k
// stands for grid row firstRow + k.
struct StrengthPoint {
    int row = 0;
    double value = 0.0;
};
struct MaterialPoints {
    QString material;
    QList<StrengthPoint> points;
};
QList<MaterialPoints> PointsByMaterial(std::span<const StrengthSample> samples, int firstRow,
                                       StrengthUnit unit);

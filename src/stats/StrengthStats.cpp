/*
 * Computes strength statistics for all results and for each material in two passes: the first
 * gathers counts, sums, minimum and maximum, and the second sums squared deviations from the mean,
 * which is only known after the first. ComputeStrengthStats, ComputeGroupStats and
 * StrengthStatsBuilder all feed the same Accumulator. The builder keeps a group index and a float
 * per sample so that result() can run the second pass on copies. Strengths stay in MPa throughout,
 * and the unit factor is applied only when figures leave an Accumulator. Archive records become
 * samples, and defined values feed a histogram and per-material point series.
 */
#include "stats/StrengthStats.h"

#include "model/GaugeModel.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {
// The steps must stay in ascending order of mpa, because ClassReachedAt scans from the top and
// returns the first step that does not exceed B95.
constexpr auto Steps = std::to_array<ConcreteClassStep>({
    {2.5, "B 2.5"}, {3.5, "B 3.5"}, {5.0, "B 5"},     {7.5, "B 7.5"}, {10.0, "B 10"},   {12.5, "B 12.5"},
    {15.0, "B 15"}, {20.0, "B 20"}, {22.5, "B 22.5"}, {25.0, "B 25"}, {27.5, "B 27.5"}, {30.0, "B 30"},
    {35.0, "B 35"}, {40.0, "B 40"}, {45.0, "B 45"},   {50.0, "B 50"}, {55.0, "B 55"},   {60.0, "B 60"},
    {65.0, "B 65"}, {70.0, "B 70"}, {75.0, "B 75"},
});

// The grid's display factor from MPa to kgf/cm2.
constexpr double KgfPerCm2PerMpa = 10.19716212978;
// One-sided 95 % quantile of the normal distribution, as the class rules round it.
constexpr double Confidence95 = 1.64;
} // namespace

double StrengthUnitFactor(StrengthUnit unit) {
    return unit == StrengthUnit::Mpa ? 1.0 : KgfPerCm2PerMpa;
}

std::span<const ConcreteClassStep> ConcreteClassSteps() {
    return Steps;
}

QString ClassReachedAt(double b95Mpa) {
    for (auto it = Steps.rbegin(); it != Steps.rend(); ++it)
        if (it->mpa <= b95Mpa)
            return QString::fromLatin1(it->label);
    return QStringLiteral("B ???");
}

namespace {
// Running sums of one group: the first pass counts and sums, the second the squared deviations
// from the mean (exact zero for equal values, no cancellation).
struct Accumulator {
    int n = 0;
    int undefined = 0;
    double sum = 0.0;
    // lo and hi mean something only once n > 0; the first finite value sets both.
    double lo = 0.0;
    double hi = 0.0;
    double squares = 0.0;

    void add(float strength) {
        if (!std::isfinite(strength)) {
            ++undefined;
            return;
        }
        const double r = strength;
        if (n == 0 || r < lo)
            lo = r;
        if (n == 0 || r > hi)
            hi = r;
        sum += r;
        ++n;
    }
    // addSquare calls this only for a finite strength, so that accumulator already has n >= 1.
    double mean() const { return sum / n; }
    void addSquare(float strength) {
        if (!std::isfinite(strength))
            return;
        // The mean uses the full sum, so every add for this accumulator must come before any
        // addSquare.
        const double d = double(strength) - mean();
        squares += d * d;
    }

    StrengthGroupStats figures(StrengthUnit unit) const {
        StrengthGroupStats s;
        s.n = n;
        s.undefined = undefined;
        if (n == 0)
            return s;
        const double m = mean();
        const double k = StrengthUnitFactor(unit);
        s.mean = m * k;
        s.min = lo * k;
        s.max = hi * k;
        if (n < 2)
            return s;
        const double sd = std::sqrt(squares / (n - 1));
        s.sd = sd * k;
        // A zero or negative mean leaves Vm, B95 and the class empty, while mean, min, max and sd
        // stay filled.
        if (!(m > 0.0))
            return s; // no meaningful coefficient of variation
        // For m = 30 MPa and sd = 3 MPa, Vm = 10 % and B95 = 30 * (1 - 0.164) = 25.08. The class
        // is taken from B95 in MPa, before the unit factor is applied, which gives "B 25".
        const double cv = sd / m * 100.0;
        const double b95 = m * (1.0 - Confidence95 * cv / 100.0);
        if (!std::isfinite(cv) || !std::isfinite(b95))
            return s;
        s.cv = cv;
        s.b95 = b95 * k;
        s.className = ClassReachedAt(b95);
        return s;
    }
};
} // namespace

StrengthGroupStats ComputeGroupStats(std::span<const StrengthSample> samples, StrengthUnit unit) {
    Accumulator acc;
    for (const StrengthSample& sample : samples)
        acc.add(sample.strengthMpa);
    // The second pass runs only when there are two or more finite values, since sd is needed only
    // from n = 2 on.
    if (acc.n >= 2)
        for (const StrengthSample& sample : samples)
            acc.addSquare(sample.strengthMpa);
    return acc.figures(unit);
}

// groups and names share one index, groupOfName maps a name to that index, and last caches the
// index of the most recent material.
struct StrengthStatsBuilder::Groups {
    Accumulator all;
    QList<Accumulator> groups;
    QList<QString> names;
    QHash<QString, int> groupOfName;
    int last = -1;
    // Kept for the second pass: a group index and a strength per sample, 8 bytes each.
    std::vector<int> groupOf;
    std::vector<float> strength;
};

StrengthStatsBuilder::StrengthStatsBuilder() : d(std::make_unique<Groups>()) {}
StrengthStatsBuilder::~StrengthStatsBuilder() = default;

void StrengthStatsBuilder::reserve(size_t samples) {
    d->groupOf.reserve(samples);
    d->strength.reserve(samples);
}

void StrengthStatsBuilder::add(const QString& material, float strengthMpa) {
    // Results of one material usually stand together: the last name found is tried first.
    if (d->last < 0 || d->names[d->last] != material) {
        auto it = d->groupOfName.constFind(material);
        if (it == d->groupOfName.cend()) {
            // A new group's index is the current count, so indexes follow the order in which names
            // first appear; result() sorts them later.
            it = d->groupOfName.insert(material, int(d->groups.size()));
            d->groups.append(Accumulator{});
            d->names.append(material);
        }
        d->last = *it;
    }
    d->groupOf.push_back(d->last);
    d->strength.push_back(strengthMpa);
    d->all.add(strengthMpa);
    d->groups[d->last].add(strengthMpa);
}

QList<StrengthGroupStats> StrengthStatsBuilder::result(StrengthUnit unit) const {
    // Working on copies keeps the builder unchanged, so result() can be called again, in either
    // unit, without the squares being counted twice.
    Accumulator all = d->all;
    QList<Accumulator> groups = d->groups;
    for (size_t i = 0; i < d->strength.size(); ++i) {
        all.addSquare(d->strength[i]);
        groups[d->groupOf[i]].addSquare(d->strength[i]);
    }
    QList<StrengthGroupStats> out;
    out << all.figures(unit);
    // The line of all results always comes first, even when n is 0.
    out.first().allResults = true;
    // Material lines in ascending order of the names' UTF-16 code units (case-sensitive).
    QList<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return d->names[a] < d->names[b]; });
    for (int g : order) {
        out << groups[g].figures(unit);
        out.last().material = d->names[g];
    }
    return out;
}

QList<StrengthGroupStats> ComputeStrengthStats(std::span<const StrengthSample> samples, StrengthUnit unit) {
    StrengthStatsBuilder builder;
    builder.reserve(samples.size());
    for (const StrengthSample& sample : samples)
        builder.add(sample.material, sample.strengthMpa);
    return builder.result(unit);
}

StrengthSample SampleOfRecord(const ResultRecord& record) {
    return {ReadShortText(record.materialName, kRecordNameCapacity), Strength(record)};
}

QList<StrengthSample> SamplesOfRecords(std::span<const ResultRecord> records) {
    QList<StrengthSample> out;
    out.reserve(qsizetype(records.size()));
    for (const ResultRecord& record : records)
        if (RecordCrcIsIntact(record))
            out << SampleOfRecord(record);
    return out;
}

bool ReadArchiveSamples(const QString& archivePath, QList<StrengthSample>& samples) {
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Bytes short of a whole record at the end of the file are ignored: a file holding two and a
    // half records' worth of bytes gives two records.
    const qsizetype count = bytes.size() / kResultRecordSize;
    QList<ResultRecord> records(count);
    std::memcpy(records.data(), bytes.constData(), size_t(count) * kResultRecordSize);
    samples = SamplesOfRecords(records);
    return true;
}

QList<double> DefinedValues(std::span<const StrengthSample> samples, StrengthUnit unit) {
    const double k = StrengthUnitFactor(unit);
    QList<double> out;
    out.reserve(qsizetype(samples.size()));
    for (const StrengthSample& sample : samples)
        if (std::isfinite(sample.strengthMpa))
            out << double(sample.strengthMpa) * k;
    return out;
}

namespace {
// Quantile p of sorted values, linear between order statistics.
double quantile(const QList<double>& sorted, double p) {
    // For sorted {1, 2, 3, 4} and p = 0.25, pos = 0.75, i = 0, f = 0.75, and the result is 1.75.
    // The guard is reached only at p = 1 or with a single value.
    const double pos = p * double(sorted.size() - 1);
    const auto i = qsizetype(std::floor(pos));
    const double f = pos - double(i);
    if (i + 1 >= sorted.size())
        return sorted.last();
    return sorted[i] + f * (sorted[i + 1] - sorted[i]);
}
} // namespace

StrengthHistogram BuildHistogram(QList<double> values) {
    StrengthHistogram h;
    if (values.isEmpty())
        return h;
    std::sort(values.begin(), values.end());
    const double lo = values.first(), hi = values.last();
    // Five bins remain only when all the values are equal.
    int bins = 5;
    if (hi > lo) {
        const double iqr = quantile(values, 0.75) - quantile(values, 0.25);
        const double fd = 2.0 * iqr / std::cbrt(double(values.size()));
        // For 8 values over 20..36 with an IQR of 4, fd = 8 / 2 = 4 and 16 / 4 = 4 bins, raised to
        // the minimum of 5. A zero IQR with a non-zero range gives fd = 0 and so 30 bins.
        bins = fd > 0.0 ? int(std::clamp(std::ceil((hi - lo) / fd), 5.0, 30.0)) : 30;
        h.low = lo;
        h.width = (hi - lo) / bins;
    } else {
        // With one distinct value there are 5 bins of width 0.2, centred on that value.
        h.low = lo - 0.5;
        h.width = 1.0 / bins;
    }
    h.counts = QList<int>(bins, 0);
    for (double v : values) {
        const int i = int(std::floor((v - h.low) / h.width));
        // The maximum lands at index bins, as (hi - lo) / width = bins, and the clamp puts it into
        // the last bin; it also catches rounding just outside the range.
        ++h.counts[std::clamp(i, 0, bins - 1)];
    }
    return h;
}

QList<MaterialPoints> PointsByMaterial(std::span<const StrengthSample> samples, int firstRow,
                                       StrengthUnit unit) {
    const double k = StrengthUnitFactor(unit);
    QHash<QString, qsizetype> indexOf;
    QList<MaterialPoints> out;
    for (size_t i = 0; i < samples.size(); ++i) {
        const StrengthSample& s = samples[i];
        auto it = indexOf.constFind(s.material);
        if (it == indexOf.cend()) {
            it = indexOf.insert(s.material, out.size());
            out.append(MaterialPoints{s.material, {}});
        }
        if (std::isfinite(s.strengthMpa))
            out[*it].points.append({firstRow + int(i), double(s.strengthMpa) * k});
    }
    std::sort(out.begin(), out.end(),
              [](const MaterialPoints& a, const MaterialPoints& b) { return a.material < b.material; });
    return out;
}

/*
 * Makes deterministic result records, archives and whole project files for the benchmarks.
 * SyntheticRecord derives every field of one record from its index and the seed through a small
 * generator seeded for that record alone, so any record can be rebuilt by itself and in any order.
 * SyntheticArchive joins the raw records, and SyntheticProject puts a header and a comment block
 * in front of them, with the block's byte length stored in the header. The comment keys are taken
 * from records rebuilt from the same index, so they match the archive's records.
 * WriteSyntheticProject saves that whole byte array through QSaveFile.
 */
#include "SyntheticProject.h"

#include "project/CommentStore.h"
#include "project/ProjectHeader.h"
#include "project/ResultArchive.h"

#include <QFile>
#include <QSaveFile>

#include <array>

namespace {
// A small deterministic generator (the same numbers on every machine and library).
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        // Drops the eight lowest bits of the state, which repeat with the shortest periods in a
        // power-of-two linear congruential generator.
        return state >> 8;
    }
    // Uniform in [0, n).
    int below(int n) { return int(next() % uint32_t(n)); }
    // Roughly normal around `mean` with spread `sd` (sum of four uniforms).
    float normal(float mean, float sd) {
        float sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += float(next() & 0xFFFF) / 65535.0f;
        // Four uniforms in [0, 1] sum to a mean of 2 with a standard deviation of about 0.577;
        // multiplying by 1.73 brings that to about 1, so the result stays within roughly ±3.46 sd
        // of `mean`.
        return mean + (sum - 2.0f) * sd * 1.73f;
    }
};

const std::array<const char16_t*, 8> kMaterials = {
    u"Бетон тяжёлый", u"Бетон В25 фундамент", u"Плита перекрытия",
    u"Колонна К-1",   u"Heavy concrete",      u"Precast beam B40",
    u"Стена",         u"Монолит 12345678901"};

constexpr int kSeriesLength = 1000; // one read of the instrument
} // namespace

ResultRecord SyntheticRecord(int index, uint32_t seed) {
    const int series = index / kSeriesLength;
    const int inSeries = index % kSeriesLength;
    // Mixes the seed and the index into one starting state, and one step is taken before any value
    // is used.
    Lcg rng{seed * 2654435761u + uint32_t(index) * 40503u + 17u};
    rng.next();
    ResultRecord r{};
    r.number = uint16_t(inSeries + 1);
    // Each series is read on its own day; the results of a series one to two minutes apart.
    const int day = series % 336;
    r.year = uint8_t(20 + (series / 336) % 80);
    r.month = uint8_t(1 + day / 28);
    r.day = uint8_t(1 + day % 28);
    // Starts at 08:00, then adds 90 s per result plus 0–29 s: result 100 falls between 10:30:00
    // and 10:30:29.
    const int seconds = 8 * 3600 + inSeries * 90 + rng.below(30);
    r.hour = uint8_t((seconds / 3600) % 24);
    r.minute = uint8_t((seconds / 60) % 60);
    r.second = uint8_t(seconds % 60);
    // The material changes every 125 results and shifts by one with each series, so each full
    // series of 1000 goes through all eight materials.
    const int material = (series + inSeries / 125) % int(kMaterials.size());
    WriteShortText(r.materialName, QString::fromUtf16(kMaterials[size_t(material)]), kRecordNameCapacity);
    // The order of the generator calls here and below fixes which values each field gets; changing
    // it changes the bytes of every record.
    r.conditions = uint8_t((material & 1 ? RecordBits::Anchor24x48 : 0) |
                           (rng.below(4) == 0 ? RecordBits::HeatTreatment : 0) |
                           (rng.below(10) == 0 ? RecordBits::StrengthOver50 : 0) |
                           ((material % 4) << RecordBits::MaterialGroupShift));
    r.a0 = 0.5f + 0.25f * float(material);
    r.a1 = 0.9f + 0.05f * float(material % 3);
    r.a2 = 0.001f * float(material % 2);
    // Force is centred at 18 + 2.5 per material with a spread of 3, clamped at no less than 1.0.
    r.force = std::max(1.0f, rng.normal(18.0f + 2.5f * float(material), 3.0f));
    r.slip = rng.below(3) == 0 ? 0.0f : float(rng.below(500)) * 0.01f;
    RecordUpdateCrc(r);
    return r;
}

QByteArray SyntheticArchive(int count, uint32_t seed) {
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * kResultRecordSize);
    for (int i = 0; i < count; ++i) {
        const ResultRecord r = SyntheticRecord(i, seed);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return bytes;
}

QByteArray SyntheticProject(const SyntheticOptions& options) {
    CommentFile comments;
    if (options.commentEvery > 0) {
        comments.setProjectComment(QStringLiteral("Synthetic project of %1 results\r\nseed %2")
                                       .arg(options.count)
                                       .arg(options.seed));
        // Comments go on indices 0, n, 2n…: with count 1000 and commentEvery 100, ten comments
        // labelled "Test 1", "Test 101" … "Test 901".
        for (int i = 0; i < options.count; i += options.commentEvery)
            comments.setResultComment(ResultKey(SyntheticRecord(i, options.seed)),
                                      QStringLiteral("Test %1: no visible defects").arg(i + 1));
    }
    const QByteArray commentBytes = comments.toBytes();
    TProjectHeader header = NewProjectHeader();
    header.recordCount = uint32_t(options.count);
    header.commentLength = uint32_t(commentBytes.size());
    // The layout is header, then the comment block whose length the header records, then the
    // archive.
    return ProjectHeaderBytes(header) + commentBytes + SyntheticArchive(options.count, options.seed);
}

QString WriteSyntheticProject(const QString& path, const SyntheticOptions& options) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces `path` only when commit succeeds; on
    // either failure the error text is returned.
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(SyntheticProject(options));
    if (!file.commit())
        return file.errorString();
    return {};
}

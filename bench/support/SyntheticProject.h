#pragma once
// Large test projects for the benchmarks and for anyone who wants to reproduce their figures:
// valid results as a laboratory collects them — series of up to 1000 results read on different
// days, eight materials (Cyrillic and Latin names, one of the full 20 characters), both anchors,
// all material groups, forces spread over the instrument's range, slips recorded or not — and
// optionally a comment on every n-th result and a project comment. The same count and seed
// always give the same bytes.
#include "model/ResultRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct SyntheticOptions {
    int count = 10000;
    uint32_t seed = 1;
    int commentEvery = 0; // 0: no result comments
};

// Result `index` (0-based) of a synthetic project.
ResultRecord SyntheticRecord(int index, uint32_t seed = 1);
// The archive bytes of `count` results.
QByteArray SyntheticArchive(int count, uint32_t seed = 1);
// A complete project file (header, comment block, archive).
QByteArray SyntheticProject(const SyntheticOptions& options);
// Writes SyntheticProject(options) to `path`; the error text when it could not, else empty.
QString WriteSyntheticProject(const QString& path, const SyntheticOptions& options);

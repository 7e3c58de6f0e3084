#pragma once
// Strength and concrete class of one test result. Pure functions; the rounding to single
// precision happens exactly where the instrument rounds, so both show the same figures.
#include "model/ResultRecord.h"

#include <QString>

// Embedment depth of the record's anchor in mm: 48 for the 24x48 anchor, 35 for 16x35.
int EmbedmentDepth(const ResultRecord& record);
// The two-bit material group (0..3) of the test-conditions byte.
int MaterialGroup(const ResultRecord& record);

// (h / (h - s))^2 for a recorded slip s > 0, else exactly 1. A slip equal to the depth
// has no factor: the result is NaN.
float SlipFactor(int depthMm, float slipMm);
float TransitionFactor(bool anchor48, bool heatTreated, bool strengthOver50, int materialGroup);
float AggregateFactor(bool aggregateOver50, int materialGroup);
// A0 + t * (A1 + t * A2), evaluated in extended precision in this nested order.
long double CalibrationCurve(float a0, float a1, float a2, float t);

// Compressive strength R in MPa. NaN when no finite strength exists (a slip equal to the
// embedment depth, or figures that overflow); the grid then shows "-" for strength and class.
float Strength(const ResultRecord& record);
// Class label "B 2.5" .. "B 75", or "B ???" below the lowest class or for NaN.
QString ConcreteClass(float strengthMpa);
// The class decision on a value already converted to kgf/cm2 (and rounded to single).
QString ConcreteClassOfKgfPerCm2(float a);

double ForceToKgf(float forceKn);
double StrengthToKgfPerCm2(float strengthMpa);

// π, spelled once for the whole program. Two values are in use, each for its
// own reason.
#pragma once

// The double nearest π: arcs, their areas and moments, and the angles the
// area table prints.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// The same in extended precision, for the area table's segment rows.
constexpr long double kPiExtended = 3.14159265358979323846264338L;

// π cut after 14 decimals, as the angle functions of the measurement (vector
// directions, turning a point) take it: the straight-run test and the
// rotations compare directions computed with it, so it must stay as it is.
// Doubling and dividing by 180 keep it exactly what it was written as.
constexpr double kPiTruncated = 3.14159265358979;
constexpr double kFullTurnTruncated = 2 * kPiTruncated;
constexpr double kDegToRadTruncated = kPiTruncated / 180;

// The drawing scale of a run, and every tolerance the measurement derives
// from it, each in one place with its reason.
//
// The host's coordinates are millimetres of the real building at the scale
// of the current layer group (s = 100 at 1:100), so that a tolerance meant
// on paper is TOL·s in coordinates, and an area tolerance TOL·s².
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "measure/arc.h"
#include "measure/geometry.h"

// Points coincide when both coordinate differences, divided by s, are at
// most TOL (Coincide); TOL·s is that distance.
inline double CoincidenceTolerance(double s) { return TOL * s; }

// A triangle of an ear whose doubled area is this small has no orientation
// to speak of: it may be cut whichever way the ring turns.
inline double FlatEarArea2(double s) { return 2 * TOL * s * s; }

// A figure of no more area than this has none.
inline double NoArea(double s) { return TOL * s * s; }

// How far out nearly all of a drawing's pieces reach, by their sizes (the
// sum of an end's coordinate magnitudes): 16 times what all but 1% of them
// reach; no limit for fewer than 100 pieces. One far or corrupt piece
// beyond it must not set the tolerance or the cells of all the others.
inline double OrdinaryReach(std::vector<double> sizes) {
    if (sizes.size() < 100) return HUGE_VAL;
    const auto at = sizes.end() - 1 - std::ptrdiff_t(sizes.size() / 100);
    std::nth_element(sizes.begin(), at, sizes.end());
    return 16 * *at;
}

// How far apart an arc's end and the point it joins may lie: the host prints
// its numbers to about 15 significant digits, so an end computed from the
// centre, the radius and the angles can be off by a few units in the 14th
// digit of the largest of them. 4e-13 of their sum is five times that; never
// less than the coincidence distance of points.
// `size`: the sum of the magnitudes of the numbers an end is computed from
// (an arc's centre coordinates and radius; a point's coordinates).
inline double JoinTolerance(double size, double s) {
    return std::max(CoincidenceTolerance(s), 4e-13 * size);
}
inline double JoinTolerance(const EllipticArc& arc, double s) {
    return JoinTolerance(
        std::fabs(arc.cx) + std::fabs(arc.cy) + std::max(std::fabs(arc.a), std::fabs(arc.b)), s);
}

// The margin of the cheap filter ahead of the edge tests (SegmentsApart): it
// covers the tolerances (TOL along an edge, TOL·s across it) and the
// rounding of a point computed from two nearly parallel lines, where
// coordinates reach `extent`.
inline double SegmentFilterMargin(double extent, double s) {
    return 4 * TOL * (1 + s) + 1e-6 * (1 + extent);
}

// What a run measures at: the scale by its uses.
struct DrawingScale {
    double ratio = 1;       // s: coordinate differences are compared after dividing by it
    double coincide = TOL;  // TOL·s: points this close on both axes are one point
    double paper = 1;       // drawing units per millimetre on paper (texts, the filling's fineness)
    // An arc's ends join within this (JoinTolerance).
    double Join(const EllipticArc& arc) const { return JoinTolerance(arc, ratio); }
};

// A scale that is not a positive finite number counts as 1.
inline DrawingScale MakeDrawingScale(double s) {
    if (!(std::isfinite(s) && s > 0)) s = 1;
    return {s, CoincidenceTolerance(s), s};
}

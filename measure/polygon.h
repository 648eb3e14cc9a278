// Turning a raw point list into a clean closed vertex ring, and the
// self-intersection test. Points coincide when both coordinate differences,
// divided by the drawing scale s, are at most TOL.
#pragma once

#include <span>
#include <vector>

#include "measure/fields.h"

bool Coincide(const T1paField& p, const T1paField& q, double s);

// P lies on the segment A-B, for a segment of direction theta (degrees) whose
// end B, turned about A by -theta, has x coordinate bx: across the segment
// within TOL relative to the scale, along it within the absolute TOL.
bool PointOnSegment(const T1paField& a, double bx, double theta, const T1paField& p, double s);

// Drops repeated points and points on straight runs, and closes the ring by
// repeating its first vertex: the ring's x and y, closing entry included.
std::vector<T1paField> PreparePolygon(std::span<const T1paField> src, double s);

// What is known of a ring: nothing; that two non-adjacent edges cross, touch
// or overlap; that none do (simple); or that, besides, every vertex keeps
// clear of the edges it does not end by more than the tolerances and rounding
// reach (clear), which lets the triangulation skip that check.
enum class Shape { kUnknown, kCrossing, kSimple, kClear };

// kCrossing, kSimple or kClear for a closed ring. A ring of a few edges is
// judged by testing every pair (never kClear); a larger one that keeps clear
// by a sweep in O(k log k); one that comes near itself by testing the edges
// that come near each other: O(k log k) for ordinary rings, the same verdict
// as testing every pair.
Shape ShapeOf(std::span<const T1paField> ring, double s);
// True when no two non-adjacent edges of the ring cross, touch or overlap.
inline bool IsSimplePolygon(std::span<const T1paField> ring, double s) {
    return ShapeOf(ring, s) >= Shape::kSimple;
}

// A cheap, conservative filter for the edge tests: two segments whose bounding
// boxes keep more than `margin` apart can neither meet nor lie on each other.
// The margin for these points is SegmentFilterMargin of their largest coordinate.
double SegmentFilterMargin(std::span<const T1paField> points, double s);
bool SegmentsApart(const T1paField& a, const T1paField& b, const T1paField& c, const T1paField& d,
                   double margin);

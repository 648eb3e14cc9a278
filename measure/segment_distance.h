// How far a point lies from a segment.
#pragma once

#include <algorithm>
#include <cmath>

#include "measure/fields.h"

// The vector from the point of the segment a-b nearest to q, to q. Taken
// from q − a, so that far-off coordinates cancel first; a segment without
// length is its point a.
struct Offset {
    double x, y;
};
inline Offset SegmentOffset(const T1paField& q, const T1paField& a, const T1paField& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, px = q.x - a.x, py = q.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = std::clamp(len2 > 0 ? (px * dx + py * dy) / len2 : 0.0, 0.0, 1.0);
    return {px - t * dx, py - t * dy};
}

inline double PointSegmentDistance(const T1paField& q, const T1paField& a, const T1paField& b) {
    const Offset e = SegmentOffset(q, a, b);
    return std::hypot(e.x, e.y);
}

// q lies within d of the segment a-b, or within the rounding of that test.
inline bool NearSegment(const T1paField& q, const T1paField& a, const T1paField& b, double d) {
    const Offset e = SegmentOffset(q, a, b);
    return e.x * e.x + e.y * e.y <= d * d * (1 + 1e-9);
}

// Doubled signed areas and first moments of rings and triangles.
//
// Every term is taken from coordinate differences about a local origin (a
// vertex of the figure), never from the raw coordinates: far from the origin
// (survey coordinates of 1e7 mm) the raw cross products cancel and would
// lose 1e-4 of a small triangle's area. Counter-clockwise is positive.
#pragma once

#include <span>

#include "measure/fields.h"

// Doubled signed area of the triangle o-a-b.
inline double Cross2(double ox, double oy, double ax, double ay, double bx, double by) {
    return (ax - ox) * (by - oy) - (bx - ox) * (ay - oy);
}
inline double Cross2(const T1paField& o, const T1paField& a, const T1paField& b) {
    return Cross2(o.x, o.y, a.x, a.y, b.x, b.y);
}

// Doubled signed area of a closed ring (its last entry repeats the first),
// about its first vertex.
inline double RingArea2(std::span<const T1paField> ring) {
    double sum = 0;
    for (size_t k = 1; k + 1 < ring.size(); ++k) sum += Cross2(ring[0], ring[k], ring[k + 1]);
    return sum;
}

// An area and its first moments about an origin (mx = ∫x, my = ∫y, both
// relative to it), signed as the area is.
struct Moments {
    double area = 0, mx = 0, my = 0;
};

// The ring's (closed, its last entry repeating the first) about o.
inline Moments RingMoments(std::span<const T1paField> ring, const T1paField& o) {
    Moments m;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const double x0 = ring[i].x - o.x, y0 = ring[i].y - o.y;
        const double x1 = ring[i + 1].x - o.x, y1 = ring[i + 1].y - o.y;
        const double c = x0 * y1 - x1 * y0;
        m.area += c / 2;
        m.mx += (x0 + x1) * c / 6;
        m.my += (y0 + y1) * c / 6;
    }
    return m;
}

// Cutting a figure into rectangles first, as floor-area drawings list it: the
// part whose edges run along the figure's axes into the fewest rectangles,
// each oblique edge's corner into a right triangle, and a figure with no such
// part into triangles.
//
// The axes are those of the longest straight edge. The fewest rectangles of
// an orthogonal ring without holes are r − m + 1 for r reflex corners and m
// the largest set of chords between reflex corners along the axes that
// neither cross nor share an end (bipartite matching, Hopcroft–Karp, and
// König's theorem), each remaining reflex corner then cut once.
//
// Among divisions into the fewest rectangles, the one whose smallest side is
// the largest is taken (then the shortest cuts in all, then the first
// found), over every largest set of chords and every way of cutting the
// remaining corners while there are at most kTieSearch of them to try; a
// larger figure takes the matching's chords and each remaining corner's
// shorter cut, in ring order.
#pragma once

#include <span>
#include <vector>

#include "measure/fields.h"
#include "measure/scale.h"

struct AxisRectangle {
    T1paField corners[4];  // counter-clockwise in the drawing
    double width = 0;      // along the axis, mm
    double depth = 0;      // across it, mm
    T1paField Centre() const {
        T1paField c;
        c.x = (corners[0].x + corners[2].x) / 2, c.y = (corners[0].y + corners[2].y) / 2;
        return c;
    }
};

// A triangle of the division, counter-clockwise. A right triangle cut from an
// oblique edge has its legs along the axes: `width` and `depth` are theirs
// (else both 0).
struct DivisionTriangle {
    T3pField t;
    bool right = false;
    double width = 0, depth = 0;
};

struct RectangleDivision {
    std::vector<AxisRectangle> rectangles;
    std::vector<DivisionTriangle> triangles;
    // The dividing lines: inside the ring, each drawn once, none on the outline.
    std::vector<T2pField> cuts;
    // The axis's direction in the drawing: a unit vector.
    double axisX = 1, axisY = 0;
    bool complete = true;  // false: the triangles could not cover the ring
};

// How many divisions the tie rule compares at most.
constexpr int kTieSearch = 4096;

// `ring`: closed (its last point repeats the first), prepared, simple, either
// direction. `curved[i]`: edge i is an arc's chord, which never sets the axes.
// `axes`: the axis of the figure this ring belongs to (a hole's, its outer
// ring's), kept when one of the ring's straight edges runs along it or
// across it; else the ring's own. `largeHeights`: a ring with no part along
// its axes takes the triangles whose smallest height is the largest
// (LargestHeightTriangulation) instead of the ear rule's.
struct Axes {
    double x = 1, y = 0;  // a unit vector
};
RectangleDivision DivideIntoRectangles(std::span<const T1paField> ring,
                                       std::span<const char> curved, const DrawingScale& scale,
                                       const Axes* axes = nullptr, bool largeHeights = false);

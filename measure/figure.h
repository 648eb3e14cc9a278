// Measuring one closed figure: its boundary prepared and tested, the chord
// polygon divided into triangles, the segments of its arcs added or taken
// away, its area and centroid. Nothing is drawn here: the result says what
// there is to draw.
#pragma once

#include <vector>

#include "measure/arc.h"
#include "measure/fields.h"
#include "measure/triangulate.h"

// A closed boundary. Edge i runs from points[i] to points[i + 1], the last
// point back to the first; a list whose last point already coincides with its
// first ends there. An arc bends the edge it names and runs from the edge's
// first point to its second (its ends lie on them within the joining
// tolerance). Straight boundaries have no arcs.
struct BoundaryArc {
    int edge = 0;
    EllipticArc arc;
};
struct Boundary {
    std::vector<T1paField> points;
    std::vector<BoundaryArc> arcs;  // ascending by edge
};

// How far apart the ends of an arc, and the point they join, may lie: the
// host prints its numbers to about 15 significant digits, so an end computed
// from the centre, the radius and the angles can be off by a few units in the
// 14th digit of the largest of them. 4e-13 of their sum is five times that;
// never less than the coincidence distance of points (TOL·s).
double ArcJoinTolerance(const EllipticArc& arc, double s);

enum class MeasureFault {
    kNone,
    kTooFewPoints,      // no area
    kSelfIntersecting,  // the boundary crosses or touches itself
    kTooLarge,          // a coordinate, the area or the centroid is not a finite number
};

// The segment between an arc (or a piece of one) and its chord.
struct ArcSegment {
    EllipticArc arc;     // in the boundary's direction
    T1paField from, to;  // the chord
    double area2 =
        0;  // doubled area: positive where it adds to the figure, negative where it is cut away
    T1paField centroid;
    // False when the chord has no length, or runs along a straight edge of the
    // boundary or an earlier chord (a half disc's diameter, a lens): it is
    // drawn already.
    bool chordShown = true;
};

struct Measurement {
    MeasureFault fault = MeasureFault::kNone;
    // The chord polygon, prepared and closed (the straight figure itself when
    // there are no arcs); empty when it has fewer than three corners.
    std::vector<T1paField> ring;
    Triangulation triangulation;       // of the ring
    std::vector<T1paField> centroids;  // of the triangles
    std::vector<ArcSegment> segments;  // in the boundary's order
    double area = 0, cx = 0, cy = 0;
    // A figure with holes: the rings, each prepared and closed, the outer one
    // first (counter-clockwise), then the holes (clockwise); the ring above is
    // them all joined into one by the bridges, which are dividing lines too.
    std::vector<std::vector<T1paField>> rings;
    std::vector<T2pField> bridges;
    // The boundary with every arc divided where its segment had to be, the
    // outer ring and then the holes: what FillTriangles starts from.
    std::vector<Boundary> divided;
};

// `s` is the drawing scale: points coincide when both coordinate differences
// divided by s are at most TOL.
Measurement MeasureFigure(const Boundary& boundary, double s);

// Several figures measured together. A figure inside another is a hole in it,
// one inside a hole an island that counts again (even-odd); each outer figure
// with its holes is one region, in the order of the figures. Figures that
// cross, touch or share an edge cannot be told apart: kSelfIntersecting. One
// figure alone is measured exactly as MeasureFigure measures it.
struct Regions {
    MeasureFault fault = MeasureFault::kNone;
    std::vector<Measurement> regions;
};
Regions MeasureFigures(const std::vector<Boundary>& figures, double s);

// Joins the holes (closed rings, clockwise) to the outer ring (closed,
// counter-clockwise) into one closed ring: each hole, from the one that
// reaches farthest to the right, by a bridge from its rightmost vertex to a
// vertex of the ring so far that it sees. The bridges are listed from the
// outer vertex to the hole's.
std::vector<T1paField> BridgeHoles(const std::vector<T1paField>& outer,
                                   std::vector<std::vector<T1paField>> holes,
                                   std::vector<T2pField>* bridges = nullptr);

// Triangles that cover the figure exactly, for filling it: the ring's
// triangles and, for each segment that adds, a fan whose outer edges stay
// within `deviation` of the arc. Where a segment is cut away, the ring would
// cover it: the polygon is then divided again with those arcs flattened.
std::vector<T3pField> FillTriangles(const Measurement& m, double s, double deviation);

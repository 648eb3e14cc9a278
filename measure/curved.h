// Curved rings, inside the measurement: a boundary as a ring of edges
// (straight or arcs), its arcs divided until each segment holds nothing but
// itself, and the segments that the arcs add or cut away.
#pragma once

#include <span>
#include <vector>

#include "measure/curves.h"
#include "measure/figure.h"

// An edge of a ring, from its point to the next edge's point.
struct Edge {
    T1paField from;
    bool curved = false;
    EllipticArc arc;
};
using Rings = std::vector<std::vector<Edge>>;

// The boundary as a ring of edges: the closing point, when the list has one,
// and straight edges without length left out; ends within `tol` are one.
std::vector<Edge> Edges(const Boundary& b, double s, double tol);
Curve EdgeCurve(std::span<const Edge> edges, size_t i);
// The ring of edges as a boundary, closed.
Boundary ToBoundary(std::span<const Edge> edges);
// Doubled signed area of a ring of edges: its chords' and its segments'.
double EdgeRingArea2(std::span<const Edge> edges);
// The same ring run the other way.
std::vector<Edge> ReversedRing(const std::vector<Edge>& edges);
// The ring's corners, prepared and closed.
std::vector<T1paField> PreparedRing(const std::vector<Edge>& edges, double s);
// The centroid of each triangle.
std::vector<T1paField> TriangleCentroids(const std::vector<T3pField>& tris);

// The arcs of the ring that cut into the figure (their segments taken away:
// to the right of a ring that runs in direction `sign`, +1 counter-clockwise)
// and that one of the lines meets, ascending; none that keeps within tol of
// its chord.
std::vector<size_t> CrossedInwardArcs(std::span<const Edge> edges, std::span<const T2pField> lines,
                                      double sign, double tol);
// Divides the listed arcs at their middle.
std::vector<Edge> Divide(const std::vector<Edge>& edges, const std::vector<size_t>& which);
// Divides every ring's arcs whose segment holds a piece of another edge or
// chord, or whose chord meets one, until none is left: false when that does
// not come to an end (the figure touches itself). The rings of a figure with
// holes are looked at together.
bool DivideUntilClean(Rings& rings, double tol);
// The segments of a ring's arcs, signed by the ring's direction, their
// moments about o added to `total`.
void AddSegments(const std::vector<Edge>& ring, const T1paField& o, Moments& total,
                 std::vector<ArcSegment>& segments);
// A chord that runs along a straight edge or an earlier chord is drawn
// already; one without length is not a line at all.
void MarkDrawnChords(std::vector<ArcSegment>& segments, const std::vector<Edge>& edges, double tol);

// A figure measured but for its area and centroid, which its moments about
// `origin` still hold (Conclude in figure.cpp turns them into both).
struct Measured {
    Measurement m;
    Moments total;
    T1paField origin;
    // The rings with every arc divided where its segment had to be, the outer
    // ring and then the holes: what the filling starts from.
    std::vector<Boundary> divided;
};
Measured Failed(MeasureFault f);

// A figure with arcs, measured by itself.
Measured MeasureCurved(const Boundary& b, double s);

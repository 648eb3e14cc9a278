// Measuring one closed figure: its boundary prepared and tested, the chord
// polygon divided into triangles, the segments of its arcs added or taken
// away, its area and centroid. Nothing is drawn here: the result says what
// there is to draw.
#pragma once

#include <vector>

#include "measure/arc.h"
#include "measure/fields.h"
#include "measure/scale.h"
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

// An outer boundary and the holes in it, which keep apart from it and from
// each other: one area to measure.
struct Region {
    Boundary outer;
    std::vector<Boundary> holes;
};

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

// What there is to draw of a measured region, whichever way it was measured.
struct Measurement {
    MeasureFault fault = MeasureFault::kNone;
    // The rings, each prepared and closed: the outer ring first, then the
    // holes; a figure with arcs gives its chord polygon. With holes the outer
    // ring runs counter-clockwise and the holes clockwise; a figure by itself
    // runs as it was given. None when the chord polygon has fewer than three
    // corners (a circle).
    std::vector<std::vector<T1paField>> rings;
    // With holes: every ring joined into one by the bridges, which are
    // dividing lines too (from the outer ring's vertex to the hole's).
    std::vector<T1paField> bridged;
    std::vector<T2pField> bridges;
    Triangulation triangulation;       // of Ring()
    std::vector<T1paField> centroids;  // of the triangles
    std::vector<ArcSegment> segments;  // in the boundary's order, the outer ring's first
    // Triangles that cover the region exactly, when they were asked for: the
    // ring's and, for each segment that adds, a fan whose outer edges stay
    // within kFillDeviation on paper of the arc.
    std::vector<T3pField> fill;
    double area = 0, cx = 0, cy = 0;

    bool HasHoles() const { return rings.size() > 1; }
    // The ring that was divided into triangles: the bridged one, or the
    // outer ring alone (none for a circle).
    const std::vector<T1paField>& Ring() const {
        static const std::vector<T1paField> none;
        return !bridged.empty() ? bridged : rings.empty() ? none : rings[0];
    }
};

// How far the filling's outer edges may stray from an arc: 0.05 mm on paper.
constexpr double kFillDeviation = 0.05;

// One closed figure. `fill`: compute the filling triangles too.
Measurement MeasureFigure(const Boundary& boundary, const DrawingScale& scale, bool fill = false);

// A region. Without holes it is measured exactly as MeasureFigure measures its
// outer boundary; with holes, the ends of its edges join within `join`.
Measurement MeasureRegion(const Region& region, const DrawingScale& scale, double join,
                          bool fill = false);

// Divides the region's ring again into the triangles whose smallest height
// is the largest (LargestHeightTriangulation) where it can: the dividing
// lines, the triangles' centroids and the filling's part that was theirs
// follow; the area and the centroid stay, exact either way. A ring beyond the
// programme's limit keeps its triangles.
void DivideForLargeHeights(Measurement& m, const DrawingScale& scale);

// Several figures measured together. A figure inside another is a hole in it,
// one inside a hole an island that counts again (even-odd); each outer figure
// with its holes is one region, in the order of the figures. Figures that
// cross, touch or share an edge cannot be told apart: kSelfIntersecting. One
// figure alone is measured exactly as MeasureFigure measures it.
struct Regions {
    MeasureFault fault = MeasureFault::kNone;
    std::vector<Measurement> regions;
};
Regions MeasureFigures(const std::vector<Boundary>& figures, const DrawingScale& scale,
                       bool fill = false);

// Joins the holes (closed rings, clockwise) to the outer ring (closed,
// counter-clockwise) into one closed ring: each hole, from the one that
// reaches farthest to the right, by a bridge from its rightmost vertex to a
// vertex of the ring so far that it sees. The bridges are listed from the
// outer vertex to the hole's.
std::vector<T1paField> BridgeHoles(const std::vector<T1paField>& outer,
                                   std::vector<std::vector<T1paField>> holes,
                                   std::vector<T2pField>* bridges = nullptr);

// Measuring figures: the straight ones here, the curved ones and those with
// holes in their own files; the moments of every path become the area and
// the centroid here, and the filling is made here.
#include "measure/figure.h"

#include <algorithm>
#include <cmath>

#include "measure/area.h"
#include "measure/curved.h"
#include "measure/curves.h"
#include "measure/heights.h"
#include "measure/holes.h"
#include "measure/polygon.h"

namespace {

bool Finite(const T1paField& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A figure of straight edges only, measured from its triangles.
Measurement MeasureStraight(const Boundary& b, double s) {
    Measurement m;
    std::vector<T1paField> ring = PreparePolygon(b.points, s);
    if (ring.size() <= 3) {
        m.fault = MeasureFault::kTooFewPoints;
        return m;
    }
    // Coordinates that overflowed on the way to the drawing scale, or whose
    // area or centroid would, must never reach the host as numbers.
    for (const auto& p : ring)
        if (!Finite(p)) {
            m.fault = MeasureFault::kTooLarge;
            return m;
        }
    const Shape shape = ShapeOf(ring, s);
    if (shape == Shape::kCrossing) {
        m.fault = MeasureFault::kSelfIntersecting;
        return m;
    }
    m.triangulation = Triangulate(ring, s, shape);
    const auto& t = m.triangulation;
    const AreaCentroid ac = PolygonCentroid(t.triangles, t.rest);
    m.area = ac.area, m.cx = ac.cx, m.cy = ac.cy;
    if (!std::isfinite(m.area) || !std::isfinite(m.cx) || !std::isfinite(m.cy))
        m.fault = MeasureFault::kTooLarge;
    m.centroids = TriangleCentroids(t.triangles);
    m.rings.push_back(std::move(ring));
    return m;
}

// The area and the centroid from a curved figure's or a region's moments:
// nothing that is not a finite number, and no figure without area. The
// segments take the sign of the figure's own direction.
Measurement Conclude(Measured r, double s) {
    if (r.m.fault != MeasureFault::kNone) return std::move(r.m);
    const double area = r.total.area, mx = r.total.mx, my = r.total.my;
    if (!std::isfinite(area) || !std::isfinite(mx) || !std::isfinite(my))
        return Failed(MeasureFault::kTooLarge).m;
    if (std::fabs(area) <= NoArea(s)) return Failed(MeasureFault::kTooFewPoints).m;
    Measurement& m = r.m;
    const double sign = area > 0 ? 1 : -1;
    for (auto& seg : m.segments) seg.area2 *= sign;
    m.area = std::fabs(area);
    m.cx = r.origin.x + mx / area;
    m.cy = r.origin.y + my / area;
    if (!std::isfinite(m.cx) || !std::isfinite(m.cy)) return Failed(MeasureFault::kTooLarge).m;
    return std::move(m);
}

// Triangles that cover the figure exactly: the ring's triangles and, for
// each segment that adds, a fan whose outer edges stay within `deviation` of
// the arc. Where a segment is cut away, the ring would cover it: the polygon
// is then divided again with those arcs flattened.
std::vector<T3pField> FillTriangles(const Measurement& m, const std::vector<Boundary>& divided,
                                    double s, double deviation) {
    if (m.segments.empty()) return m.triangulation.triangles;
    // Which arcs cut inwards, ring by ring, in the order of the segments.
    std::vector<std::vector<bool>> inward;
    bool anyInward = false;
    size_t seg = 0;
    for (const Boundary& b : divided) {
        inward.emplace_back(b.points.size(), false);
        for (const auto& a : b.arcs)
            if (seg < m.segments.size() && m.segments[seg++].area2 < 0)
                inward.back()[size_t(a.edge)] = anyInward = true;
    }

    std::vector<T3pField> out = m.triangulation.triangles;
    if (anyInward) {
        // The rings with the arcs that cut inwards flattened: each runs inside
        // its segment, which holds nothing else, so they stay simple.
        std::vector<std::vector<T1paField>> rings;
        for (size_t r = 0; r < divided.size(); ++r) {
            const Boundary& b = divided[r];
            std::vector<T1paField> outline;
            size_t arc = 0;
            for (size_t i = 0; i + 1 < b.points.size(); ++i) {
                while (arc < b.arcs.size() && size_t(b.arcs[arc].edge) < i) ++arc;
                outline.push_back(b.points[i]);
                if (inward[r][i] && arc < b.arcs.size() && size_t(b.arcs[arc].edge) == i) {
                    const auto pts = FlattenArc(b.arcs[arc].arc, deviation);
                    outline.insert(outline.end(), pts.begin() + 1, pts.end() - 1);
                }
            }
            if (!outline.empty()) outline.push_back(outline.front());
            rings.push_back(PreparePolygon(outline, s));
        }
        out.clear();
        if (rings[0].size() >= 4) {
            const std::vector<std::vector<T1paField>> holes(rings.begin() + 1, rings.end());
            const std::vector<T1paField> ring =
                holes.empty() ? rings[0] : BridgeHoles(rings[0], holes);
            const Shape shape = holes.empty() ? ShapeOf(ring, s) : Shape::kUnknown;
            out = Triangulate(ring, s, shape).triangles;
        }
    }
    for (const auto& segment : m.segments) {
        if (segment.area2 <= 0) continue;
        const auto pts = FlattenArc(segment.arc, deviation);
        for (size_t k = 1; k + 1 < pts.size(); ++k) {
            const T3pField t{pts[0].x, pts[0].y, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y};
            if (TriangleArea(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3) > 0) out.push_back(t);
        }
    }
    return out;
}

// The measurement with its filling, when asked for, from the rings it was made of.
Measurement Filled(Measurement m, const std::vector<Boundary>& divided, const DrawingScale& scale,
                   bool fill) {
    if (fill && m.fault == MeasureFault::kNone)
        m.fill = FillTriangles(m, divided, scale.ratio, kFillDeviation * scale.paper);
    return m;
}

// The widest distance at which the figures' ends join.
double FiguresJoin(const std::vector<Boundary>& figures, const DrawingScale& scale) {
    double tol = scale.coincide;
    for (const auto& f : figures)
        for (const auto& a : f.arcs) tol = std::max(tol, scale.Join(a.arc));
    return tol;
}

}  // namespace

Measurement MeasureFigure(const Boundary& boundary, const DrawingScale& scale, bool fill) {
    const double s = scale.ratio;
    // A straight figure's filling is its triangles: no rings to divide again.
    if (boundary.arcs.empty()) return Filled(MeasureStraight(boundary, s), {}, scale, fill);
    Measured r = MeasureCurved(boundary, s);
    std::vector<Boundary> divided = std::move(r.divided);
    Measurement m = Conclude(std::move(r), s);
    // A whole circle or ellipse: its centroid is its centre, exactly.
    if (m.fault == MeasureFault::kNone && boundary.arcs.size() == 1 &&
        WholeEllipse(boundary.arcs[0].arc))
        m.cx = boundary.arcs[0].arc.cx, m.cy = boundary.arcs[0].arc.cy;
    return Filled(std::move(m), divided, scale, fill);
}

Measurement MeasureRegion(const Region& region, const DrawingScale& scale, double join, bool fill) {
    if (region.holes.empty()) return MeasureFigure(region.outer, scale, fill);
    const double s = scale.ratio;
    Rings rings = {Edges(region.outer, s, join)};
    for (const Boundary& h : region.holes) rings.push_back(Edges(h, s, join));
    Measured r = MeasureWithHoles(std::move(rings), s, join);
    std::vector<Boundary> divided = std::move(r.divided);
    return Filled(Conclude(std::move(r), s), divided, scale, fill);
}

Regions MeasureFigures(const std::vector<Boundary>& figures, const DrawingScale& scale, bool fill) {
    Regions out;
    if (figures.size() == 1) {
        out.regions.push_back(MeasureFigure(figures[0], scale, fill));
        out.fault = out.regions[0].fault;
        return out;
    }
    // Each figure must be measurable by itself.
    std::vector<Measurement> alone;
    for (const auto& f : figures) {
        alone.push_back(MeasureFigure(f, scale, fill));
        if (alone.back().fault != MeasureFault::kNone) {
            out.fault = alone.back().fault;
            return out;
        }
    }
    const double tol = FiguresJoin(figures, scale);
    Rings rings;
    for (const auto& f : figures) rings.push_back(Edges(f, scale.ratio, tol));
    if (!FiguresApart(rings, tol)) {
        out.fault = MeasureFault::kSelfIntersecting;
        return out;
    }
    for (const Nest& nest : NestFigures(rings, tol)) {
        if (nest.holes.empty()) {
            out.regions.push_back(std::move(alone[nest.outer]));
            continue;
        }
        Region region{figures[nest.outer], {}};
        for (size_t h : nest.holes) region.holes.push_back(figures[h]);
        out.regions.push_back(MeasureRegion(region, scale, tol, fill));
        if (out.regions.back().fault != MeasureFault::kNone) {
            out.fault = out.regions.back().fault;
            out.regions.clear();
            return out;
        }
    }
    return out;
}

void DivideForLargeHeights(Measurement& m, const DrawingScale& scale) {
    if (m.fault != MeasureFault::kNone || m.Ring().size() < 4) return;
    // No diagonal over a segment that an arc cuts away.
    const double tol = CoincidenceTolerance(scale.ratio);
    std::vector<LineArcTest> cutAway;
    for (const ArcSegment& seg : m.segments)
        if (seg.area2 < 0)
            cutAway.emplace_back(seg.arc, seg.from, seg.to, std::max(tol, scale.Join(seg.arc)));
    DiagonalTest excluded;
    if (!cutAway.empty())
        excluded = [&](const T1paField& p, const T1paField& q) {
            return std::any_of(cutAway.begin(), cutAway.end(),
                               [&](const LineArcTest& t) { return t.Meets(p, q); });
        };
    std::optional<Triangulation> t = LargestHeightTriangulation(m.Ring(), scale.ratio, excluded);
    if (!t) return;
    // The filling begins with the ring's triangles unless arcs cut into the
    // figure (then it is a division of its own).
    const auto& old = m.triangulation.triangles;
    const bool follows = m.fill.size() >= old.size() &&
                         std::equal(old.begin(), old.end(), m.fill.begin(),
                                    [](const T3pField& a, const T3pField& b) {
                                        return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 &&
                                               a.y2 == b.y2 && a.x3 == b.x3 && a.y3 == b.y3;
                                    });
    if (follows) {
        m.fill.erase(m.fill.begin(), m.fill.begin() + std::ptrdiff_t(old.size()));
        m.fill.insert(m.fill.begin(), t->triangles.begin(), t->triangles.end());
    }
    m.triangulation = std::move(*t);
    m.centroids = TriangleCentroids(m.triangulation.triangles);
}

#include "measure/figure.h"

#include <algorithm>
#include <cmath>

#include "measure/area.h"
#include "measure/curves.h"
#include "measure/geometry.h"
#include "measure/polygon.h"

double ArcJoinTolerance(const EllipticArc& arc, double s) {
    const double size =
        std::fabs(arc.cx) + std::fabs(arc.cy) + std::max(std::fabs(arc.a), std::fabs(arc.b));
    return std::max(TOL * s, 4e-13 * size);
}

namespace {

bool Finite(const T1paField& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Finite(const EllipticArc& a) {
    return std::isfinite(a.cx) && std::isfinite(a.cy) && std::isfinite(a.a) && std::isfinite(a.b) &&
           std::isfinite(a.rot) && std::isfinite(a.t0) && std::isfinite(a.dt);
}

std::vector<T1paField> TriangleCentroids(const std::vector<T3pField>& tris) {
    std::vector<T1paField> out(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        double area;
        TriangleCentroid(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, out[i].x, out[i].y, area);
    }
    return out;
}

// A figure of straight edges only, measured from its triangles.
Measurement MeasureStraight(const Boundary& b, double s) {
    Measurement m;
    std::vector<T1paField> ring(b.points.size() + 10);
    const int k = PreparePolygon(int(b.points.size()), b.points, ring, s);
    ring.resize(size_t(k));
    if (k <= 3) {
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
    if (!IsSimplePolygon(k, ring, s)) {
        m.fault = MeasureFault::kSelfIntersecting;
        return m;
    }
    m.triangulation = Triangulate(ring, s, true);
    const auto& t = m.triangulation;
    PolygonCentroid(int(t.triangles.size()), t.triangles, m.area, m.cx, m.cy,
                    t.Complete() ? nullptr : &t.rest);
    if (!std::isfinite(m.area) || !std::isfinite(m.cx) || !std::isfinite(m.cy))
        m.fault = MeasureFault::kTooLarge;
    m.centroids = TriangleCentroids(t.triangles);
    m.ring = std::move(ring);
    m.divided = b;
    return m;
}

// ---- Curved figures ------------------------------------------------------------------

// An edge of the boundary, from its point to the next edge's point.
struct Edge {
    T1paField from;
    bool curved = false;
    EllipticArc arc;
};

// The boundary as a ring of edges: the closing point, when the list has one,
// and straight edges without length left out.
std::vector<Edge> Edges(const Boundary& b, double s, double tol) {
    size_t n = b.points.size();
    if (n >= 2) {
        const T1paField &first = b.points.front(), &last = b.points.back();
        if (std::fabs(first.x - last.x) <= tol && std::fabs(first.y - last.y) <= tol) --n;
    }
    std::vector<const EllipticArc*> bend(n, nullptr);
    for (const auto& a : b.arcs)
        if (a.edge >= 0 && size_t(a.edge) < n) bend[size_t(a.edge)] = &a.arc;
    std::vector<Edge> edges;
    for (size_t i = 0; i < n; ++i) {
        Edge e;
        e.from = b.points[i];
        if (bend[i]) {
            e.curved = true;
            e.arc = *bend[i];
        } else if (Coincide(e.from, b.points[(i + 1) % n], s) && n > 1) {
            continue;
        }
        edges.push_back(e);
    }
    return edges;
}

Curve EdgeCurve(const std::vector<Edge>& edges, size_t i) {
    const Edge& e = edges[i];
    const T1paField& to = edges[(i + 1) % edges.size()].from;
    return e.curved ? ArcCurve(e.arc, e.from, to) : StraightCurve(e.from, to);
}

// Boxes filed in a uniform grid, for finding those that may overlap a box.
// A box wider than 16 cells either way is kept aside and always returned.
class BoxIndex {
public:
    BoxIndex(const std::vector<Box>& boxes, double margin) : boxes_(boxes), margin_(margin) {
        Box all{1e300, 1e300, -1e300, -1e300};
        for (const Box& b : boxes)
            all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1),
                   std::max(all.y1, b.y1)};
        const double side = std::max(all.x1 - all.x0, all.y1 - all.y0);
        const double cells = std::ceil(std::sqrt(double(boxes.size())));
        n_ = std::isfinite(side) && side > 0 ? int(std::clamp(cells, 1.0, 1024.0)) : 1;
        x0_ = all.x0, y0_ = all.y0;
        cell_ = n_ > 1 ? side / n_ : 1;
        cells_.resize(size_t(n_) * size_t(n_));
        for (size_t id = 0; id < boxes.size(); ++id) {
            int cx0, cy0, cx1, cy1;
            Range(boxes[id], cx0, cy0, cx1, cy1);
            if (cx1 - cx0 > 16 || cy1 - cy0 > 16) {
                large_.push_back(int(id));
                continue;
            }
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) cells_[Cell(cx, cy)].push_back(int(id));
        }
        seen_.assign(boxes.size(), 0);
    }

    template <class F>
    void Query(const Box& b, F&& f) {
        ++stamp_;
        auto visit = [&](int id) {
            if (seen_[size_t(id)] == stamp_) return;
            seen_[size_t(id)] = stamp_;
            const Box& o = boxes_[size_t(id)];
            if (o.x0 > b.x1 + margin_ || b.x0 > o.x1 + margin_ || o.y0 > b.y1 + margin_ ||
                b.y0 > o.y1 + margin_)
                return;
            f(id);
        };
        for (int id : large_) visit(id);
        int cx0, cy0, cx1, cy1;
        Range(b, cx0, cy0, cx1, cy1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                for (int id : cells_[Cell(cx, cy)]) visit(id);
    }

private:
    int Clamp(double v) const {
        const double c = std::floor(v / cell_);
        return std::isfinite(c) ? int(std::clamp(c, 0.0, double(n_ - 1))) : 0;
    }
    void Range(const Box& b, int& cx0, int& cy0, int& cx1, int& cy1) const {
        cx0 = Clamp(b.x0 - margin_ - x0_), cx1 = Clamp(b.x1 + margin_ - x0_);
        cy0 = Clamp(b.y0 - margin_ - y0_), cy1 = Clamp(b.y1 + margin_ - y0_);
    }
    size_t Cell(int cx, int cy) const { return size_t(cy) * size_t(n_) + size_t(cx); }

    const std::vector<Box>& boxes_;
    double margin_, x0_ = 0, y0_ = 0, cell_ = 1;
    int n_ = 1;
    std::vector<std::vector<int>> cells_;
    std::vector<int> large_;
    std::vector<unsigned> seen_;
    unsigned stamp_ = 0;
};

// The points where edges i and j of the ring meet: none, one, or both ends
// of a ring of two.
int SharedPoints(const std::vector<Edge>& edges, size_t i, size_t j, T1paField shared[2]) {
    const size_t n = edges.size();
    int count = 0;
    if ((i + 1) % n == j) shared[count++] = edges[j].from;  // i runs into j
    if ((j + 1) % n == i) shared[count++] = edges[i].from;  // j runs into i
    return count;
}

// No arc crosses or touches another edge (straight edges among themselves
// are the chord polygon's business).
bool ArcsApart(const std::vector<Edge>& edges, double tol) {
    const size_t n = edges.size();
    std::vector<Curve> curves(n);
    std::vector<Box> boxes(n);
    for (size_t i = 0; i < n; ++i) {
        curves[i] = EdgeCurve(edges, i);
        boxes[i] = CurveBox(curves[i]);
    }
    BoxIndex index(boxes, tol);
    for (size_t i = 0; i < n; ++i) {
        if (!edges[i].curved) continue;
        bool meet = false;
        index.Query(boxes[i], [&](int id) {
            const size_t j = size_t(id);
            if (meet || j == i || (edges[j].curved && j < i)) return;
            T1paField shared[2];
            const int count = SharedPoints(edges, i, j, shared);
            meet = count ? CurvesMeetApart(curves[i], curves[j], shared, count, tol)
                         : CurvesMeet(curves[i], curves[j], tol);
        });
        if (meet) return false;
    }
    return true;
}

// Arcs whose segment holds a piece of another edge or chord, or whose chord
// meets one: the chord polygon and the segments would then not add up to the
// figure piece by piece.
std::vector<size_t> UncleanArcs(const std::vector<Edge>& edges, double tol) {
    const size_t n = edges.size();
    // Elements 0..n-1 are the edges, n + i the chord of arc i.
    std::vector<Curve> curves(n);
    std::vector<size_t> owner(n);
    for (size_t i = 0; i < n; ++i) curves[i] = EdgeCurve(edges, i), owner[i] = i;
    for (size_t i = 0; i < n; ++i)
        if (edges[i].curved) {
            curves.push_back(StraightCurve(curves[i].a, curves[i].b));
            owner.push_back(i);
        }
    std::vector<Box> boxes(curves.size());
    for (size_t k = 0; k < curves.size(); ++k) boxes[k] = CurveBox(curves[k]);
    BoxIndex index(boxes, tol);

    std::vector<size_t> unclean;
    for (size_t i = 0; i < n; ++i) {
        if (!edges[i].curved || WholeEllipse(edges[i].arc)) continue;
        const Curve& arc = curves[i];
        const Curve chord = StraightCurve(arc.a, arc.b);
        bool bad = false;
        index.Query(boxes[i], [&](int id) {
            const size_t k = size_t(id), j = owner[k];
            if (bad || j == i) return;
            const Curve& c = curves[k];
            T1paField shared[2];
            const int count = SharedPoints(edges, i, j, shared);
            bad = count ? CurvesMeetApart(chord, c, shared, count, tol) : CurvesMeet(chord, c, tol);
            T1paField mid;
            if (c.curved) {
                mid = ArcPoint(c.arc, c.arc.t0 + c.arc.dt / 2);
            } else {
                mid.x = (c.a.x + c.b.x) / 2, mid.y = (c.a.y + c.b.y) / 2;
            }
            for (const T1paField* p : {&c.a, &c.b, static_cast<const T1paField*>(&mid)})
                bad = bad || InsideSegment(arc.arc, arc.a, arc.b, *p, tol);
        });
        if (bad) unclean.push_back(i);
    }
    return unclean;
}

// Divides the listed arcs at their middle.
std::vector<Edge> Divide(const std::vector<Edge>& edges, const std::vector<size_t>& which) {
    std::vector<Edge> out;
    out.reserve(edges.size() + which.size());
    size_t w = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        if (w < which.size() && which[w] == i) {
            ++w;
            Edge first = edges[i], second = edges[i];
            first.arc = SubArc(edges[i].arc, 0, 0.5);
            second.arc = SubArc(edges[i].arc, 0.5, 1);
            second.from = ArcStart(second.arc);
            out.push_back(first);
            out.push_back(second);
        } else {
            out.push_back(edges[i]);
        }
    }
    return out;
}

Boundary ToBoundary(const std::vector<Edge>& edges) {
    Boundary b;
    for (size_t i = 0; i < edges.size(); ++i) {
        b.points.push_back(edges[i].from);
        if (edges[i].curved) b.arcs.push_back({int(i), edges[i].arc});
    }
    if (!edges.empty()) b.points.push_back(edges[0].from);
    return b;
}

// A chord that runs along a straight edge or an earlier chord is drawn
// already; one without length is not a line at all.
void MarkDrawnChords(std::vector<ArcSegment>& segments, const std::vector<Edge>& edges,
                     double tol) {
    std::vector<Curve> lines;
    for (size_t i = 0; i < edges.size(); ++i)
        if (!edges[i].curved) lines.push_back(EdgeCurve(edges, i));
    const size_t straight = lines.size();
    for (const auto& seg : segments) lines.push_back(StraightCurve(seg.from, seg.to));
    std::vector<Box> boxes(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) boxes[k] = CurveBox(lines[k]);
    BoxIndex index(boxes, tol);
    for (size_t i = 0; i < segments.size(); ++i) {
        ArcSegment& seg = segments[i];
        T1paField mid;
        mid.x = (seg.from.x + seg.to.x) / 2, mid.y = (seg.from.y + seg.to.y) / 2;
        if (std::hypot(seg.to.x - seg.from.x, seg.to.y - seg.from.y) <= tol) {
            seg.chordShown = false;
            continue;
        }
        const Curve point = StraightCurve(mid, mid);
        index.Query(CurveBox(point), [&](int id) {
            const size_t k = size_t(id);
            if (k < straight + i && seg.chordShown && CurvesMeet(point, lines[k], tol))
                seg.chordShown = false;
        });
    }
}

Measurement Fault(MeasureFault f) {
    Measurement m;
    m.fault = f;
    return m;
}

Measurement MeasureCurved(const Boundary& b, double s) {
    // Coordinates whose products (areas, moments) would overflow cannot be
    // measured: said at once, before any work on them.
    double tol = TOL * s, extent = 0;
    for (const auto& a : b.arcs) {
        if (!Finite(a.arc)) return Fault(MeasureFault::kTooLarge);
        tol = std::max(tol, ArcJoinTolerance(a.arc, s));
        extent = std::max(extent, std::fabs(a.arc.cx) + std::fabs(a.arc.cy) +
                                      std::max(std::fabs(a.arc.a), std::fabs(a.arc.b)));
    }
    for (const auto& p : b.points) {
        if (!Finite(p)) return Fault(MeasureFault::kTooLarge);
        extent = std::max(extent, std::fabs(p.x) + std::fabs(p.y));
    }
    if (!std::isfinite(16 * extent * extent)) return Fault(MeasureFault::kTooLarge);

    std::vector<Edge> edges = Edges(b, s, tol);
    // A whole ellipse is a figure by itself; joined to anything it touches itself.
    for (const Edge& e : edges)
        if (e.curved && WholeEllipse(e.arc) && edges.size() > 1)
            return Fault(MeasureFault::kSelfIntersecting);
    if (!ArcsApart(edges, tol)) return Fault(MeasureFault::kSelfIntersecting);
    // Each division halves the unclean arcs; twenty rounds reach a millionth
    // of an arc, and a few hundred pieces an arc are plenty for any figure
    // that can be divided. What is still unclean then has edges that leave a
    // point together, tangent and curving the same way: the figure touches
    // itself.
    const size_t most = edges.size() + 256 * b.arcs.size();
    for (int round = 0;; ++round) {
        const std::vector<size_t> unclean = UncleanArcs(edges, tol);
        if (unclean.empty()) break;
        if (round == 20 || edges.size() + unclean.size() > most)
            return Fault(MeasureFault::kSelfIntersecting);
        edges = Divide(edges, unclean);
    }

    Measurement m;
    m.divided = ToBoundary(edges);
    std::vector<T1paField> ring(m.divided.points.size() + 10);
    const int k = PreparePolygon(int(m.divided.points.size()), m.divided.points, ring, s);
    ring.resize(size_t(k));
    if (k >= 4) {
        if (!IsSimplePolygon(k, ring, s)) return Fault(MeasureFault::kSelfIntersecting);
        m.triangulation = Triangulate(ring, s, true);
        m.centroids = TriangleCentroids(m.triangulation.triangles);
        m.ring = std::move(ring);
    }

    // The chord polygon's moments and the segments', about a point of the
    // figure so that far-off coordinates lose nothing.
    const T1paField o = edges[0].from;
    double area = 0, mx = 0, my = 0;
    for (size_t i = 0; i + 1 < m.ring.size(); ++i) {
        const double x0 = m.ring[i].x - o.x, y0 = m.ring[i].y - o.y;
        const double x1 = m.ring[i + 1].x - o.x, y1 = m.ring[i + 1].y - o.y;
        const double c = x0 * y1 - x1 * y0;
        area += c / 2;
        mx += (x0 + x1) * c / 6;
        my += (y0 + y1) * c / 6;
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        if (!edges[i].curved) continue;
        const Moments sm = SegmentMoments(edges[i].arc, o.x, o.y);
        area += sm.area, mx += sm.mx, my += sm.my;
        ArcSegment seg;
        seg.arc = edges[i].arc;
        seg.from = edges[i].from;
        seg.to = edges[(i + 1) % edges.size()].from;
        seg.area2 = SegmentArea2(seg.arc);
        seg.centroid = SegmentCentroid(seg.arc);
        m.segments.push_back(seg);
    }
    if (!std::isfinite(area) || !std::isfinite(mx) || !std::isfinite(my))
        return Fault(MeasureFault::kTooLarge);
    if (std::fabs(area) <= TOL * s * s) return Fault(MeasureFault::kTooFewPoints);
    const double sign = area > 0 ? 1 : -1;
    for (auto& seg : m.segments) seg.area2 *= sign;
    MarkDrawnChords(m.segments, edges, tol);
    m.area = std::fabs(area);
    m.cx = o.x + mx / area;
    m.cy = o.y + my / area;
    if (!std::isfinite(m.cx) || !std::isfinite(m.cy)) return Fault(MeasureFault::kTooLarge);
    return m;
}

}  // namespace

Measurement MeasureFigure(const Boundary& boundary, double s) {
    return boundary.arcs.empty() ? MeasureStraight(boundary, s) : MeasureCurved(boundary, s);
}

std::vector<T3pField> FillTriangles(const Measurement& m, double s, double deviation) {
    if (m.segments.empty()) return m.triangulation.triangles;
    const Boundary& b = m.divided;
    std::vector<bool> inward(b.points.size(), false);
    bool anyInward = false;
    for (size_t k = 0; k < b.arcs.size() && k < m.segments.size(); ++k)
        if (m.segments[k].area2 < 0) inward[size_t(b.arcs[k].edge)] = anyInward = true;

    std::vector<T3pField> out = m.triangulation.triangles;
    if (anyInward) {
        // The outline with the arcs that cut inwards flattened: it runs inside
        // their segments, which hold nothing else, so it stays simple.
        std::vector<T1paField> outline;
        size_t arc = 0;
        for (size_t i = 0; i + 1 < b.points.size(); ++i) {
            while (arc < b.arcs.size() && size_t(b.arcs[arc].edge) < i) ++arc;
            outline.push_back(b.points[i]);
            if (inward[i] && arc < b.arcs.size() && size_t(b.arcs[arc].edge) == i) {
                const auto pts = FlattenArc(b.arcs[arc].arc, deviation);
                outline.insert(outline.end(), pts.begin() + 1, pts.end() - 1);
            }
        }
        if (!outline.empty()) outline.push_back(outline.front());
        std::vector<T1paField> ring(outline.size() + 10);
        const int k = PreparePolygon(int(outline.size()), outline, ring, s);
        ring.resize(size_t(k));
        out.clear();
        if (k >= 4) out = Triangulate(ring, s, IsSimplePolygon(k, ring, s)).triangles;
    }
    for (const auto& seg : m.segments) {
        if (seg.area2 <= 0) continue;
        const auto pts = FlattenArc(seg.arc, deviation);
        for (size_t k = 1; k + 1 < pts.size(); ++k) {
            const T3pField t{pts[0].x, pts[0].y, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y};
            if (TriangleArea(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3) > 0) out.push_back(t);
        }
    }
    return out;
}

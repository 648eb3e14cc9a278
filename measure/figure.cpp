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
    const Shape shape = ShapeOf(k, ring, s);
    if (shape == Shape::kCrossing) {
        m.fault = MeasureFault::kSelfIntersecting;
        return m;
    }
    m.triangulation = Triangulate(ring, s, shape);
    const auto& t = m.triangulation;
    PolygonCentroid(int(t.triangles.size()), t.triangles, m.area, m.cx, m.cy,
                    t.Complete() ? nullptr : &t.rest);
    if (!std::isfinite(m.area) || !std::isfinite(m.cx) || !std::isfinite(m.cy))
        m.fault = MeasureFault::kTooLarge;
    m.centroids = TriangleCentroids(t.triangles);
    m.ring = std::move(ring);
    m.divided = {b};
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
// figure piece by piece. The rings of a figure with holes are looked at
// together; edges meet at shared points only within their own ring. For each
// ring, the unclean arcs' indices.
using Rings = std::vector<std::vector<Edge>>;
std::vector<Edge> Divide(const std::vector<Edge>& edges, const std::vector<size_t>& which);

std::vector<std::vector<size_t>> UncleanArcs(const Rings& rings, double tol) {
    // Every edge, then the chord of every arc, with the ring and edge it belongs to.
    struct Element {
        Curve curve;
        size_t ring, edge;
    };
    std::vector<Element> elements;
    for (size_t r = 0; r < rings.size(); ++r)
        for (size_t i = 0; i < rings[r].size(); ++i)
            elements.push_back({EdgeCurve(rings[r], i), r, i});
    const size_t edgeCount = elements.size();
    for (size_t k = 0; k < edgeCount; ++k)
        if (elements[k].curve.curved)
            elements.push_back({StraightCurve(elements[k].curve.a, elements[k].curve.b),
                                elements[k].ring, elements[k].edge});
    std::vector<Box> boxes(elements.size());
    for (size_t k = 0; k < elements.size(); ++k) boxes[k] = CurveBox(elements[k].curve);
    BoxIndex index(boxes, tol);

    std::vector<std::vector<size_t>> unclean(rings.size());
    for (size_t e = 0; e < edgeCount; ++e) {
        const Element& own = elements[e];
        const Curve& arc = own.curve;
        if (!arc.curved || WholeEllipse(arc.arc)) continue;
        const Curve chord = StraightCurve(arc.a, arc.b);
        bool bad = false;
        index.Query(boxes[e], [&](int id) {
            const Element& other = elements[size_t(id)];
            if (bad || (other.ring == own.ring && other.edge == own.edge)) return;
            const Curve& c = other.curve;
            T1paField shared[2];
            const int count = other.ring == own.ring
                                  ? SharedPoints(rings[own.ring], own.edge, other.edge, shared)
                                  : 0;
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
        if (bad) unclean[own.ring].push_back(own.edge);
    }
    return unclean;
}

// Divides every ring's unclean arcs until none is left: false when that does
// not come to an end. Each division halves the unclean arcs; twenty rounds
// reach a millionth of an arc, and a few hundred pieces an arc are plenty for
// any figure that can be divided. What is still unclean then has edges that
// leave a point together, tangent and curving the same way: the figure
// touches itself.
bool DivideUntilClean(Rings& rings, double tol) {
    size_t most = 0;
    for (const auto& r : rings)
        for (const auto& e : r) most += e.curved ? 257 : 1;
    for (int round = 0;; ++round) {
        const auto unclean = UncleanArcs(rings, tol);
        size_t total = 0, count = 0;
        for (size_t r = 0; r < rings.size(); ++r) total += rings[r].size() + unclean[r].size();
        for (const auto& u : unclean) count += u.size();
        if (count == 0) return true;
        if (round == 20 || total > most) return false;
        for (size_t r = 0; r < rings.size(); ++r)
            if (!unclean[r].empty()) rings[r] = Divide(rings[r], unclean[r]);
    }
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

// Doubled signed area and first moments of a closed ring about o.
Moments RingMoments(const std::vector<T1paField>& ring, const T1paField& o) {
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

// The segments of a ring's arcs, signed by the ring's direction, their
// moments about o added to `total`.
void AddSegments(const std::vector<Edge>& ring, const T1paField& o, Moments& total,
                 std::vector<ArcSegment>& segments) {
    for (size_t i = 0; i < ring.size(); ++i) {
        if (!ring[i].curved) continue;
        const Moments sm = SegmentMoments(ring[i].arc, o.x, o.y);
        total.area += sm.area, total.mx += sm.mx, total.my += sm.my;
        ArcSegment seg;
        seg.arc = ring[i].arc;
        seg.from = ring[i].from;
        seg.to = ring[(i + 1) % ring.size()].from;
        seg.area2 = SegmentArea2(seg.arc);
        seg.centroid = SegmentCentroid(seg.arc);
        segments.push_back(seg);
    }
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
    Rings rings = {std::move(edges)};
    if (!DivideUntilClean(rings, tol)) return Fault(MeasureFault::kSelfIntersecting);
    edges = std::move(rings[0]);

    Measurement m;
    m.divided = {ToBoundary(edges)};
    const Boundary& divided = m.divided[0];
    std::vector<T1paField> ring(divided.points.size() + 10);
    const int k = PreparePolygon(int(divided.points.size()), divided.points, ring, s);
    ring.resize(size_t(k));
    if (k >= 4) {
        const Shape shape = ShapeOf(k, ring, s);
        if (shape == Shape::kCrossing) return Fault(MeasureFault::kSelfIntersecting);
        m.triangulation = Triangulate(ring, s, shape);
        m.centroids = TriangleCentroids(m.triangulation.triangles);
        m.ring = std::move(ring);
    }

    // The chord polygon's moments and the segments', about a point of the
    // figure so that far-off coordinates lose nothing.
    const T1paField o = edges[0].from;
    Moments total = RingMoments(m.ring, o);
    AddSegments(edges, o, total, m.segments);
    const double area = total.area, mx = total.mx, my = total.my;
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

// ---- Figures with holes ----------------------------------------------------------

// Doubled signed area of a ring of edges: its chords' and its segments'.
double SignedArea2(const std::vector<Edge>& edges) {
    const T1paField o = edges[0].from;
    double sum = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const T1paField& a = edges[i].from;
        const T1paField& b = edges[(i + 1) % edges.size()].from;
        sum += (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
        if (edges[i].curved) sum += SegmentArea2(edges[i].arc);
    }
    return sum;
}

// The same ring run the other way.
std::vector<Edge> ReversedRing(const std::vector<Edge>& edges) {
    const size_t n = edges.size();
    std::vector<Edge> out(n);
    for (size_t k = 0; k < n; ++k) {
        const Edge& e = edges[n - 1 - k];  // from v(n-1-k) to v(n-k), now run backwards
        out[k].from = edges[(n - k) % n].from;
        out[k].curved = e.curved;
        if (e.curved) out[k].arc = Reversed(e.arc);
    }
    return out;
}

// The ring's corners, prepared and closed.
std::vector<T1paField> PreparedRing(const std::vector<Edge>& edges, double s) {
    std::vector<T1paField> pts;
    for (const Edge& e : edges) pts.push_back(e.from);
    pts.push_back(edges[0].from);
    std::vector<T1paField> ring(pts.size() + 10);
    ring.resize(size_t(PreparePolygon(int(pts.size()), pts, ring, s)));
    return ring;
}

// An outer ring (edges[0]) and its holes, already checked one by one and
// against each other.
Measurement MeasureWithHoles(Rings rings, double s, double tol) {
    // The outer ring counter-clockwise, the holes clockwise.
    for (size_t r = 0; r < rings.size(); ++r)
        if ((SignedArea2(rings[r]) < 0) == (r == 0)) rings[r] = ReversedRing(rings[r]);
    // Each ring needs three corners to be joined to the others: a circle or a
    // lens is divided until it has them.
    for (auto& ring : rings)
        for (int round = 0; round < 3 && PreparedRing(ring, s).size() < 4; ++round) {
            std::vector<size_t> arcs;
            for (size_t i = 0; i < ring.size(); ++i)
                if (ring[i].curved) arcs.push_back(i);
            ring = Divide(ring, arcs);
        }
    if (!DivideUntilClean(rings, tol)) return Fault(MeasureFault::kSelfIntersecting);

    Measurement m;
    std::vector<std::vector<T1paField>> holes;
    for (size_t r = 0; r < rings.size(); ++r) {
        std::vector<T1paField> ring = PreparedRing(rings[r], s);
        if (ring.size() < 4 || !IsSimplePolygon(int(ring.size()), ring, s))
            return Fault(MeasureFault::kSelfIntersecting);
        m.rings.push_back(ring);
        if (r > 0) holes.push_back(std::move(ring));
        m.divided.push_back(ToBoundary(rings[r]));
    }
    m.ring = BridgeHoles(m.rings[0], holes, &m.bridges);
    m.triangulation = Triangulate(m.ring, s);
    m.centroids = TriangleCentroids(m.triangulation.triangles);

    const T1paField o = m.rings[0][0];
    Moments total;
    for (const auto& ring : m.rings) {
        const Moments rm = RingMoments(ring, o);
        total.area += rm.area, total.mx += rm.mx, total.my += rm.my;
    }
    std::vector<Edge> all;
    for (const auto& ring : rings) {
        AddSegments(ring, o, total, m.segments);  // the rings' directions give the signs
        all.insert(all.end(), ring.begin(), ring.end());
    }
    const double area = total.area, mx = total.mx, my = total.my;
    if (!std::isfinite(area) || !std::isfinite(mx) || !std::isfinite(my))
        return Fault(MeasureFault::kTooLarge);
    if (area <= TOL * s * s) return Fault(MeasureFault::kTooFewPoints);
    MarkDrawnChords(m.segments, all, tol);
    m.area = area;
    m.cx = o.x + mx / area;
    m.cy = o.y + my / area;
    if (!std::isfinite(m.cx) || !std::isfinite(m.cy)) return Fault(MeasureFault::kTooLarge);
    return m;
}

// ---- Several figures ---------------------------------------------------------------

// No edge of one figure meets an edge of another.
bool FiguresApart(const Rings& figures, double tol) {
    struct Element {
        Curve curve;
        size_t figure;
    };
    std::vector<Element> elements;
    for (size_t f = 0; f < figures.size(); ++f)
        for (size_t i = 0; i < figures[f].size(); ++i)
            elements.push_back({EdgeCurve(figures[f], i), f});
    std::vector<Box> boxes(elements.size());
    for (size_t k = 0; k < elements.size(); ++k) boxes[k] = CurveBox(elements[k].curve);
    BoxIndex index(boxes, tol);
    for (size_t k = 0; k < elements.size(); ++k) {
        bool meet = false;
        index.Query(boxes[k], [&](int id) {
            const size_t j = size_t(id);
            if (meet || j <= k || elements[j].figure == elements[k].figure) return;
            meet = CurvesMeet(elements[k].curve, elements[j].curve, tol);
        });
        if (meet) return false;
    }
    return true;
}

// Crossings of the ray from p to the right with the figure's true boundary.
// No vertex of the figure may lie on the ray's line (the caller picks p so);
// then a crossing at a tangent counts twice or not at all, and the parity
// says whether p lies inside.
int RayCrossings(const std::vector<Edge>& edges, const T1paField& p) {
    int crossings = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        const T1paField& a = edges[i].from;
        const T1paField& b = edges[(i + 1) % edges.size()].from;
        if (!edges[i].curved) {
            if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x)
                ++crossings;
            continue;
        }
        // y(t) = cy + R·cos(t − φ) along the arc: its roots at the ray's height.
        const EllipticArc& e = edges[i].arc;
        const double sr = std::sin(e.rot), cr = std::cos(e.rot);
        const double ya = sr * e.a, yb = cr * e.b;  // y(t) − cy = ya·cos t + yb·sin t
        const double R = std::hypot(ya, yb), phi = std::atan2(yb, ya);
        if (!(R > 0)) continue;
        const double c = (p.y - e.cy) / R;
        if (!(std::fabs(c) <= 1)) continue;
        const double delta = std::acos(c);
        const double lo = std::min(e.t0, e.t0 + e.dt), hi = std::max(e.t0, e.t0 + e.dt);
        for (double root : {phi + delta, phi - delta}) {
            // Every turn of the root within the arc's span.
            double t = root + kTwoPi * std::ceil((lo - root) / kTwoPi);
            for (; t < hi; t += kTwoPi)
                if (t > lo && ArcPoint(e, t).x > p.x) ++crossings;
            if (delta == 0) break;  // a tangent: one root, counted once at most
        }
    }
    return crossings;
}

// A point of figure b's boundary that lies off the height of every vertex of
// figure a, by more than `apart`: the ray from it crosses a's boundary cleanly.
T1paField TestPoint(const std::vector<Edge>& b, const std::vector<Edge>& a, double apart) {
    T1paField best = b[0].from;
    double bestGap = -1;
    for (int k = 1; k < 16; ++k) {
        const Edge& e = b[size_t(k) % b.size()];
        const double u = double(k) / 17;
        T1paField p;
        if (e.curved) {
            p = ArcPoint(e.arc, e.arc.t0 + e.arc.dt * u);
        } else {
            const T1paField& q = b[(size_t(k) + 1) % b.size()].from;
            p.x = e.from.x + (q.x - e.from.x) * u, p.y = e.from.y + (q.y - e.from.y) * u;
        }
        double gap = HUGE_VAL;
        for (const Edge& v : a) gap = std::min(gap, std::fabs(v.from.y - p.y));
        if (gap > apart) return p;
        if (gap > bestGap) best = p, bestGap = gap;
    }
    return best;
}

}  // namespace

std::vector<T1paField> BridgeHoles(const std::vector<T1paField>& outer,
                                   std::vector<std::vector<T1paField>> holes,
                                   std::vector<T2pField>* bridges) {
    auto cross = [](const T1paField& a, const T1paField& b, const T1paField& c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    auto rightmost = [](const std::vector<T1paField>& h) {
        size_t best = 0;
        for (size_t i = 1; i + 1 < h.size(); ++i)
            if (h[i].x > h[best].x || (h[i].x == h[best].x && h[i].y < h[best].y)) best = i;
        return best;
    };
    std::sort(holes.begin(), holes.end(),
              [&](const auto& a, const auto& b) { return a[rightmost(a)].x > b[rightmost(b)].x; });
    std::vector<T1paField> ring(outer.begin(), outer.end() - 1);  // open
    for (const auto& hole : holes) {
        const size_t mi = rightmost(hole);
        const T1paField M = hole[mi];
        const size_t n = ring.size();
        // The nearest edge the ray from M to the right crosses, and its end
        // farther right.
        double qx = HUGE_VAL;
        size_t best = n;
        for (size_t i = 0; i < n; ++i) {
            const T1paField &p = ring[i], &q = ring[(i + 1) % n];
            const double dp = p.y - M.y, dq = q.y - M.y;
            if (p.y == q.y || (dp > 0 && dq > 0) || (dp < 0 && dq < 0)) continue;
            const double x = p.x + (M.y - p.y) * (q.x - p.x) / (q.y - p.y);
            if (x >= M.x && x < qx) qx = x, best = p.x > q.x ? i : (i + 1) % n;
        }
        if (best == n) continue;  // cannot happen for a hole inside the ring
        // A vertex inside the triangle of M, the crossing and that end may
        // hide it: then the one seen at the smallest angle from the ray.
        const T1paField X{qx, M.y, 0, 0, 0}, end = ring[best];
        double tanMin = HUGE_VAL;
        for (size_t i = 0; i < n; ++i) {
            const T1paField& p = ring[i];
            if (p.x <= M.x || p.x > end.x) continue;
            const double d1 = cross(M, X, p), d2 = cross(X, end, p), d3 = cross(end, M, p);
            const bool inside = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
            if (!inside) continue;
            // Only where the bridge leaves p into the ring's inside.
            const T1paField &prev = ring[(i + n - 1) % n], &next = ring[(i + 1) % n];
            const bool convex = cross(prev, p, next) >= 0;
            const bool locallyInside = convex ? cross(p, next, M) >= 0 && cross(p, M, prev) >= 0
                                              : cross(p, prev, M) < 0 || cross(p, M, next) < 0;
            const double tan = std::fabs(M.y - p.y) / (p.x - M.x);
            if (locallyInside && (tan < tanMin || (tan == tanMin && p.x < ring[best].x)))
                best = i, tanMin = tan;
        }
        // The ring: ... best, M, the hole round to M, M, best, ...
        std::vector<T1paField> joined(ring.begin(), ring.begin() + long(best) + 1);
        for (size_t k = 0; k + 1 < hole.size(); ++k)
            joined.push_back(hole[(mi + k) % (hole.size() - 1)]);
        joined.push_back(M);
        joined.push_back(ring[best]);
        joined.insert(joined.end(), ring.begin() + long(best) + 1, ring.end());
        if (bridges) bridges->push_back(T2pField{ring[best].x, ring[best].y, M.x, M.y, 0});
        ring = std::move(joined);
    }
    ring.push_back(ring[0]);
    return ring;
}

Regions MeasureFigures(const std::vector<Boundary>& figures, double s) {
    Regions out;
    if (figures.size() == 1) {
        out.regions.push_back(MeasureFigure(figures[0], s));
        out.fault = out.regions[0].fault;
        return out;
    }
    // Each figure must be measurable by itself.
    std::vector<Measurement> alone;
    for (const auto& f : figures) {
        alone.push_back(MeasureFigure(f, s));
        if (alone.back().fault != MeasureFault::kNone) {
            out.fault = alone.back().fault;
            return out;
        }
    }
    double tol = TOL * s;
    for (const auto& f : figures)
        for (const auto& a : f.arcs) tol = std::max(tol, ArcJoinTolerance(a.arc, s));
    Rings rings;
    for (const auto& f : figures) rings.push_back(Edges(f, s, tol));
    if (!FiguresApart(rings, tol)) {
        out.fault = MeasureFault::kSelfIntersecting;
        return out;
    }

    // Nesting: the figures whose box holds a point of figure b are the
    // candidates; b lies inside those its ray crosses an odd number of times.
    const size_t n = rings.size();
    std::vector<Box> boxes(n);
    for (size_t f = 0; f < n; ++f) {
        boxes[f] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (size_t i = 0; i < rings[f].size(); ++i) {
            const Box b = CurveBox(EdgeCurve(rings[f], i));
            boxes[f] = {std::min(boxes[f].x0, b.x0), std::min(boxes[f].y0, b.y0),
                        std::max(boxes[f].x1, b.x1), std::max(boxes[f].y1, b.y1)};
        }
    }
    BoxIndex index(boxes, 0);
    std::vector<std::vector<size_t>> containers(n);
    for (size_t b = 0; b < n; ++b) {
        const T1paField probe = TestPoint(rings[b], rings[b], 0);
        index.Query(Box{probe.x, probe.y, probe.x, probe.y}, [&](int id) {
            const size_t a = size_t(id);
            if (a == b) return;
            const T1paField p = TestPoint(rings[b], rings[a], 4 * tol);
            if (RayCrossings(rings[a], p) % 2 == 1) containers[b].push_back(a);
        });
    }
    // Even depth: an outer figure; odd: a hole in the innermost one around it.
    std::vector<std::vector<size_t>> holes(n);
    for (size_t b = 0; b < n; ++b) {
        if (containers[b].size() % 2 == 0) continue;
        for (size_t a : containers[b])
            if (containers[a].size() + 1 == containers[b].size()) holes[a].push_back(b);
    }
    for (size_t f = 0; f < n; ++f) {
        if (containers[f].size() % 2 == 1) continue;
        if (holes[f].empty()) {
            out.regions.push_back(std::move(alone[f]));
            continue;
        }
        Rings region = {rings[f]};
        for (size_t h : holes[f]) region.push_back(rings[h]);
        out.regions.push_back(MeasureWithHoles(std::move(region), s, tol));
        if (out.regions.back().fault != MeasureFault::kNone) {
            out.fault = out.regions.back().fault;
            out.regions.clear();
            return out;
        }
    }
    return out;
}

Measurement MeasureFigure(const Boundary& boundary, double s) {
    return boundary.arcs.empty() ? MeasureStraight(boundary, s) : MeasureCurved(boundary, s);
}

std::vector<T3pField> FillTriangles(const Measurement& m, double s, double deviation) {
    if (m.segments.empty()) return m.triangulation.triangles;
    // Which arcs cut inwards, ring by ring, in the order of the segments.
    std::vector<std::vector<bool>> inward;
    bool anyInward = false;
    size_t seg = 0;
    for (const Boundary& b : m.divided) {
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
        for (size_t r = 0; r < m.divided.size(); ++r) {
            const Boundary& b = m.divided[r];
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
            std::vector<T1paField> ring(outline.size() + 10);
            ring.resize(size_t(PreparePolygon(int(outline.size()), outline, ring, s)));
            rings.push_back(std::move(ring));
        }
        out.clear();
        if (rings[0].size() >= 4) {
            const std::vector<std::vector<T1paField>> holes(rings.begin() + 1, rings.end());
            const std::vector<T1paField> ring =
                holes.empty() ? rings[0] : BridgeHoles(rings[0], holes);
            const Shape shape =
                holes.empty() ? ShapeOf(int(ring.size()), ring, s) : Shape::kUnknown;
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

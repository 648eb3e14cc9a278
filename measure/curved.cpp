#include "measure/curved.h"

#include <algorithm>
#include <cmath>

#include "measure/area.h"
#include "measure/box_index.h"
#include "measure/geometry.h"
#include "measure/moments.h"
#include "measure/polygon.h"
#include "measure/scale.h"
#include "measure/segment_grid.h"
#include "measure/triangulate.h"

Measured Failed(MeasureFault f) {
    Measured r;
    r.m.fault = f;
    return r;
}

namespace {

bool Finite(const T1paField& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool Finite(const EllipticArc& a) {
    return std::isfinite(a.cx) && std::isfinite(a.cy) && std::isfinite(a.a) && std::isfinite(a.b) &&
           std::isfinite(a.rot) && std::isfinite(a.t0) && std::isfinite(a.dt);
}

}  // namespace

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

Curve EdgeCurve(std::span<const Edge> edges, size_t i) {
    const Edge& e = edges[i];
    const T1paField& to = edges[(i + 1) % edges.size()].from;
    return e.curved ? ArcCurve(e.arc, e.from, to) : StraightCurve(e.from, to);
}

namespace {

// The points where edges i and j of the ring meet: none, one, or both ends
// of a ring of two.
int SharedPoints(const std::vector<Edge>& edges, size_t i, size_t j, T1paField shared[2]) {
    const size_t n = edges.size();
    int count = 0;
    if ((i + 1) % n == j) shared[count++] = edges[j].from;  // i runs into j
    if ((j + 1) % n == i) shared[count++] = edges[i].from;  // j runs into i
    return count;
}

// No arc crosses or touches another edge of the ring (straight edges among
// themselves are the chord polygon's business).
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

}  // namespace

// Each division halves the unclean arcs; twenty rounds reach a millionth of
// an arc, and a few hundred pieces an arc are plenty for any figure that can
// be divided. What is still unclean then has edges that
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

Boundary ToBoundary(std::span<const Edge> edges) {
    Boundary b;
    b.points.reserve(edges.size() + 1);
    for (size_t i = 0; i < edges.size(); ++i) {
        b.points.push_back(edges[i].from);
        if (edges[i].curved) b.arcs.push_back({int(i), edges[i].arc});
    }
    if (!edges.empty()) b.points.push_back(edges[0].from);
    return b;
}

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

double EdgeRingArea2(std::span<const Edge> edges) {
    const T1paField o = edges[0].from;
    double sum = 0;
    for (size_t i = 0; i < edges.size(); ++i) {
        sum += Cross2(o, edges[i].from, edges[(i + 1) % edges.size()].from);
        if (edges[i].curved) sum += SegmentArea2(edges[i].arc);
    }
    return sum;
}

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

std::vector<T1paField> PreparedRing(const std::vector<Edge>& edges, double s) {
    std::vector<T1paField> pts;
    pts.reserve(edges.size() + 1);
    for (const Edge& e : edges) pts.push_back(e.from);
    pts.push_back(edges[0].from);
    return PreparePolygon(pts, s);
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

std::vector<size_t> CrossedInwardArcs(std::span<const Edge> edges, std::span<const T2pField> lines,
                                      double sign, double tol) {
    // The inward arcs filed by their chords, widened by the farthest any of
    // them strays from its chord: a line that meets an arc comes that near
    // its chord, so it finds the arc along its own way through the grid. An
    // arc that keeps within tol of its chord is left out: every line that
    // comes within tol of the chord meets it, and so would meet its halves,
    // which would be halved again and again (a tiny hole far out).
    std::vector<size_t> inward;
    std::vector<T1paField> ends;
    double reach = tol;
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (!e.curved || WholeEllipse(e.arc) || SegmentArea2(e.arc) * sign >= 0) continue;
        const double sag = Sag(e.arc);
        if (sag <= tol) continue;
        inward.push_back(i);
        ends.push_back(e.from);
        reach = std::max(reach, (std::fabs(e.arc.dt) <= kPi
                                     ? sag
                                     : 2 * std::max(std::fabs(e.arc.a), std::fabs(e.arc.b))) +
                                    tol);
    }
    if (inward.empty() || lines.empty()) return {};
    const size_t arcEnds = ends.size();
    for (const T2pField& l : lines) {
        T1paField p, q;
        p.x = l.x1, p.y = l.y1, q.x = l.x2, q.y = l.y2;
        ends.push_back(p), ends.push_back(q);
    }
    SegmentGrid grid(ends, reach);
    auto to = [&](size_t i) -> const T1paField& { return edges[(i + 1) % edges.size()].from; };
    std::vector<LineArcTest> tests;
    tests.reserve(inward.size());
    for (size_t k = 0; k < inward.size(); ++k) {
        const Edge& e = edges[inward[k]];
        grid.Insert(int(k), e.from, to(inward[k]));
        tests.emplace_back(e.arc, e.from, to(inward[k]), tol);
    }
    std::vector<char> met(inward.size());
    for (size_t e = arcEnds; e + 1 < ends.size(); e += 2) {
        const T1paField &p = ends[e], &q = ends[e + 1];
        grid.Query(p, q, [&](int k) {
            if (!met[size_t(k)] && tests[size_t(k)].Meets(p, q)) met[size_t(k)] = 1;
        });
    }
    std::vector<size_t> out;
    for (size_t k = 0; k < inward.size(); ++k)
        if (met[k]) out.push_back(inward[k]);
    return out;
}

Measured MeasureCurved(const Boundary& b, double s) {
    // Coordinates whose products (areas, moments) would overflow cannot be
    // measured: said at once, before any work on them.
    double tol = CoincidenceTolerance(s), extent = 0;
    for (const auto& a : b.arcs) {
        if (!Finite(a.arc)) return Failed(MeasureFault::kTooLarge);
        tol = std::max(tol, JoinTolerance(a.arc, s));
        extent = std::max(extent, std::fabs(a.arc.cx) + std::fabs(a.arc.cy) +
                                      std::max(std::fabs(a.arc.a), std::fabs(a.arc.b)));
    }
    for (const auto& p : b.points) {
        if (!Finite(p)) return Failed(MeasureFault::kTooLarge);
        extent = std::max(extent, std::fabs(p.x) + std::fabs(p.y));
    }
    if (!std::isfinite(16 * extent * extent)) return Failed(MeasureFault::kTooLarge);

    std::vector<Edge> edges = Edges(b, s, tol);
    // A whole ellipse is a figure by itself; joined to anything it touches itself.
    for (const Edge& e : edges)
        if (e.curved && WholeEllipse(e.arc) && edges.size() > 1)
            return Failed(MeasureFault::kSelfIntersecting);
    if (!ArcsApart(edges, tol)) return Failed(MeasureFault::kSelfIntersecting);
    Rings rings = {std::move(edges)};
    if (!DivideUntilClean(rings, tol)) return Failed(MeasureFault::kSelfIntersecting);
    edges = std::move(rings[0]);

    Measured r;
    Measurement& m = r.m;
    std::vector<T1paField> ring;
    // No dividing line may run over ground that is not the figure's: an arc
    // that cuts in and that a line crosses is halved, and the chord polygon
    // divided again, until none does.
    for (int round = 0;; ++round) {
        r.divided = {ToBoundary(edges)};
        ring = PreparePolygon(r.divided[0].points, s);
        if (ring.size() < 4) break;
        const Shape shape = ShapeOf(ring, s);
        if (shape == Shape::kCrossing) return Failed(MeasureFault::kSelfIntersecting);
        m.triangulation = Triangulate(ring, s, shape);
        const std::vector<size_t> crossed =
            CrossedInwardArcs(edges, m.triangulation.lines, RingArea2(ring) > 0 ? 1 : -1, tol);
        if (crossed.empty() || round == 12) break;
        edges = Divide(edges, crossed);
    }
    if (ring.size() >= 4) {
        m.centroids = TriangleCentroids(m.triangulation.triangles);
        m.rings.push_back(std::move(ring));
    }

    // The chord polygon's moments and the segments', about a point of the
    // figure so that far-off coordinates lose nothing.
    r.origin = edges[0].from;
    r.total = RingMoments(m.Ring(), r.origin);
    AddSegments(edges, r.origin, r.total, m.segments);
    MarkDrawnChords(m.segments, edges, tol);
    return r;
}

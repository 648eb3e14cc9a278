#include "measure/holes.h"

#include <algorithm>
#include <cmath>

#include "measure/box_index.h"
#include "measure/geometry.h"
#include "measure/moments.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"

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
int RayCrossings(std::span<const Edge> edges, const T1paField& p) {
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
T1paField TestPoint(std::span<const Edge> b, std::span<const Edge> a, double apart) {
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

Measured MeasureWithHoles(Rings rings, double s, double tol) {
    // The outer ring counter-clockwise, the holes clockwise.
    for (size_t r = 0; r < rings.size(); ++r)
        if ((EdgeRingArea2(rings[r]) < 0) == (r == 0)) rings[r] = ReversedRing(rings[r]);
    // Each ring needs three corners to be joined to the others: a circle or a
    // lens is divided until it has them.
    for (auto& ring : rings)
        for (int round = 0; round < 3 && PreparedRing(ring, s).size() < 4; ++round) {
            std::vector<size_t> arcs;
            for (size_t i = 0; i < ring.size(); ++i)
                if (ring[i].curved) arcs.push_back(i);
            ring = Divide(ring, arcs);
        }
    if (!DivideUntilClean(rings, tol)) return Failed(MeasureFault::kSelfIntersecting);

    Measured r;
    Measurement& m = r.m;
    // As for a figure alone: an arc that cuts in (its segment to the right,
    // every ring now running with the figure on its left) and that a
    // dividing line or a bridge meets is halved, and all divided again.
    for (int round = 0;; ++round) {
        m = Measurement{};
        r.divided.clear();
        std::vector<std::vector<T1paField>> holes;
        for (size_t k = 0; k < rings.size(); ++k) {
            std::vector<T1paField> ring = PreparedRing(rings[k], s);
            if (ring.size() < 4 || !IsSimplePolygon(ring, s))
                return Failed(MeasureFault::kSelfIntersecting);
            m.rings.push_back(ring);
            if (k > 0) holes.push_back(std::move(ring));
            r.divided.push_back(ToBoundary(rings[k]));
        }
        m.bridged = BridgeHoles(m.rings[0], holes, &m.bridges);
        m.triangulation = Triangulate(m.bridged, s);
        if (round == 12) break;
        std::vector<T2pField> lines = m.triangulation.lines;
        lines.insert(lines.end(), m.bridges.begin(), m.bridges.end());
        bool divided = false;
        for (auto& ring : rings) {
            const std::vector<size_t> crossed = CrossedInwardArcs(ring, lines, 1, tol);
            if (!crossed.empty()) ring = Divide(ring, crossed), divided = true;
        }
        if (!divided) break;
    }
    m.centroids = TriangleCentroids(m.triangulation.triangles);

    r.origin = m.rings[0][0];
    for (const auto& ring : m.rings) {
        const Moments rm = RingMoments(ring, r.origin);
        r.total.area += rm.area, r.total.mx += rm.mx, r.total.my += rm.my;
    }
    std::vector<Edge> all;
    for (const auto& ring : rings) {
        AddSegments(ring, r.origin, r.total, m.segments);  // the rings' directions give the signs
        all.insert(all.end(), ring.begin(), ring.end());
    }
    MarkDrawnChords(m.segments, all, tol);
    return r;
}

std::vector<Nest> NestFigures(const Rings& rings, double tol) {
    // The figures whose box holds a point of figure b are the candidates; b
    // lies inside those its ray crosses an odd number of times.
    const size_t n = rings.size();
    std::vector<Box> boxes(n);
    for (size_t f = 0; f < n; ++f) {
        boxes[f] = kEmptyBox;
        for (size_t i = 0; i < rings[f].size(); ++i)
            boxes[f] = Grown(boxes[f], CurveBox(EdgeCurve(rings[f], i)));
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
    std::vector<Nest> nests;
    for (size_t f = 0; f < n; ++f)
        if (containers[f].size() % 2 == 0) nests.push_back({f, std::move(holes[f])});
    return nests;
}

// The measurement's stages as they were before chaining, the simplicity test
// and the triangulation were made near-linear: straightforward loops, the one
// reference the fast paths must agree with exactly (tests/measure_fast_test.cpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/ear_rule.h"
#include "measure/geometry.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"

namespace reference {

// Every pass scans the lines in index order for the first free one that
// touches the chain's end; at most as many passes as lines.
inline bool ChainLines(const TJGdata& jg, double s, std::vector<T1paField>& chain) {
    const int n = jg.EntLineN;
    chain.clear();
    if (n == 0) return false;

    // Each line brought to the drawing scale by its own group's scale.
    struct Seg {
        T1paField a, b;
    };
    std::vector<Seg> segs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto& l = jg.EntLine[size_t(i)];
        double f = s / LayerGroupScale(jg, l.att.LGrp);
        segs[size_t(i)].a.x = l.x1 * f, segs[size_t(i)].a.y = l.y1 * f;
        segs[size_t(i)].b.x = l.x2 * f, segs[size_t(i)].b.y = l.y2 * f;
    }

    // Extend the chain's end with the first free line that touches it, until
    // it returns to its start. The first line fixes the start and direction.
    std::vector<bool> free(size_t(n), true);
    chain = {segs[0].a, segs[0].b};
    free[0] = false;
    for (int pass = 0; pass < n; ++pass) {
        for (int i = 0; i < n; ++i) {
            if (!free[size_t(i)]) continue;
            const T1paField last = chain.back();
            const Seg& g = segs[size_t(i)];
            if (Coincide(last, g.a, s)) {
                chain.push_back(g.b);
            } else if (Coincide(last, g.b, s)) {
                chain.push_back(g.a);
            } else {
                continue;
            }
            free[size_t(i)] = false;
            if (Coincide(chain.back(), chain[0], s)) return true;
            break;
        }
    }
    return false;
}

// A ring vertex lies on edge A-B: across the edge relative to the scale,
// along it with the absolute TOL.
inline bool OnEdge(const T1paField& a, double bx, double theta, const T1paField& p, double s) {
    double px, py;
    RotatePoint(p.x, p.y, a.x, a.y, -theta, px, py);
    return std::fabs(py - a.y) / s <= TOL && a.x - TOL <= px && px <= bx + TOL;
}

// Every pair of non-adjacent edges, skipping pairs whose boxes lie apart.
inline bool IsSimplePolygon(int k, const std::vector<T1paField>& ring, double s) {
    k = std::min(k, int(ring.size()));
    const double margin = SegmentFilterMargin(std::span(ring).first(size_t(k)), s);
    for (int i = 0; i <= k - 3; ++i) {
        const T1paField& a = ring[size_t(i)];
        const T1paField& b = ring[size_t(i + 1)];
        for (int j = i + 2; j <= k - 2; ++j) {
            if (i == 0 && j == k - 2) continue;  // first and last edge share the closing vertex
            const T1paField& c = ring[size_t(j)];
            const T1paField& d = ring[size_t(j + 1)];
            if (SegmentsApart(a, b, c, d, margin)) continue;
            double X, Y;
            int r = SegmentIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, X, Y);
            if (r == 1) return false;
            if (r == 0) {
                double theta = VectorAngleDeg(b.x - a.x, b.y - a.y), bx, by;
                RotatePoint(b.x, b.y, a.x, a.y, -theta, bx, by);
                if (OnEdge(a, bx, theta, c, s) || OnEdge(a, bx, theta, d, s)) return false;
            }
        }
    }
    return true;
}

// The shoelace sums over absolute coordinates, as plain as they come.
inline double PlainRingArea(const std::vector<T1paField>& r) {
    double sum = 0;
    for (size_t k = 1; k < r.size(); ++k) sum += r[k].x * r[k - 1].y - r[k - 1].x * r[k].y;
    return std::fabs(sum) * 0.5;
}
inline double PlainTriangleArea(const T1paField& a, const T1paField& b, const T1paField& c) {
    return std::fabs((b.x * a.y - a.x * b.y) + (c.x * b.y - b.x * c.y) + (a.x * c.y - c.x * a.y)) *
           0.5;
}

// How a vertex's triangle is judged to lie inside: by the robust test the
// production code uses, or literally, comparing the triangle's area plus the
// rest's with the whole ring's as plain sums (which rounding defeats on
// millimetre coordinates).
enum class EarTest { kRobust, kPlainSums };

// Every pass scans every vertex for the smallest valid angle. Each vertex
// keeps its conflicting-edge count and triangle between passes, and every
// count is updated after a cut: O(m) a pass (O(m²) with the plain sums).
class QuadraticEarCutter {
public:
    QuadraticEarCutter(const std::vector<T1paField>& ring, int k, double s, EarTest test)
        : s_(s), test_(test) {
        n_ = std::max(k - 1, 0);
        pts_.assign(ring.begin(), ring.begin() + n_);
        prev_.resize(size_t(n_));
        next_.resize(size_t(n_));
        for (int v = 0; v < n_; ++v) {
            prev_[size_t(v)] = (v + n_ - 1) % n_;
            next_[size_t(v)] = (v + 1) % n_;
        }
        margin_ = SegmentFilterMargin(pts_, s);
        alive_ = n_;
        angle_.resize(size_t(n_));
        angleOk_.resize(size_t(n_));
        area2_.resize(size_t(n_));
        blocks_.assign(size_t(n_), 0);
        if (n_ > 3)
            for (int v = 0; v < n_; ++v) RateVertex(v);
    }

    // The pass loop: cut ears until three vertices remain or a pass finds none.
    Triangulation TriangulateRing() {
        Triangulation t;
        while (alive_ > 3) {
            if (!CutEar(t)) {
                t.rest = WorkingRing();
                return t;
            }
        }
        if (alive_ == 3) {
            int a = first_, b = next_[size_t(a)], c = next_[size_t(b)];
            t.triangles.push_back(T3pField{X(a), Y(a), X(b), Y(b), X(c), Y(c)});
        }
        return t;
    }

private:
    double X(int v) const { return pts_[size_t(v)].x; }
    double Y(int v) const { return pts_[size_t(v)].y; }
    const T1paField& P(int v) const { return pts_[size_t(v)]; }

    bool Blocks(int e0, int e1, int v) const {
        const T1paField& p = P(prev_[size_t(v)]);
        const T1paField& q = P(next_[size_t(v)]);
        if (SegmentsApart(P(e0), P(e1), p, q, margin_)) return false;
        return EdgeBlocksDiagonal(P(e0), P(e1), p, q, s_);
    }

    // Angle, triangle and conflicting edges of v with its current neighbours.
    void RateVertex(int v) {
        const T1paField& p = P(prev_[size_t(v)]);
        const T1paField& n = P(next_[size_t(v)]);
        const T1paField& c = P(v);
        angleOk_[size_t(v)] =
            AngleBetweenDeg(p.x - c.x, p.y - c.y, n.x - c.x, n.y - c.y, angle_[size_t(v)]);
        area2_[size_t(v)] = EarArea2(p, c, n);
        int count = 0, e = first_;
        do {
            count += Blocks(e, next_[size_t(e)], v);
            e = next_[size_t(e)];
        } while (e != first_);
        blocks_[size_t(v)] = count;
    }

    // The triangle of v lies inside the ring of doubled signed area S.
    bool Inside(int v, double S, double total) const {
        if (test_ == EarTest::kRobust) return EarAreaTest(area2_[size_t(v)], S, s_);
        std::vector<T1paField> without;
        for (int u = first_;;) {
            if (u != v) without.push_back(P(u));
            u = next_[size_t(u)];
            if (u == first_) break;
        }
        without.push_back(without[0]);
        const double tri = PlainTriangleArea(P(prev_[size_t(v)]), P(v), P(next_[size_t(v)]));
        return !(std::fabs(tri + PlainRingArea(without) - total) / s_ / s_ > TOL);
    }

    // One pass: rate every vertex, cut the valid ear with the smallest angle.
    bool CutEar(Triangulation& t) {
        const double S = RingArea2();
        const double total = test_ == EarTest::kPlainSums ? PlainRingArea(WorkingRing()) : 0;
        int best = -1;
        double minimum = 360;
        int v = first_;
        do {
            double a = angleOk_[size_t(v)] && blocks_[size_t(v)] == 0 && Inside(v, S, total)
                           ? std::fabs(angle_[size_t(v)])
                           : 0;
            if (a > TOL && minimum > a) best = v, minimum = a;
            v = next_[size_t(v)];
        } while (v != first_);
        if (best < 0) return false;

        const int b = best, p = prev_[size_t(b)], n = next_[size_t(b)];
        t.lines.push_back(T2pField{X(p), Y(p), X(n), Y(n), 0});
        t.triangles.push_back(T3pField{X(p), Y(p), X(b), Y(b), X(n), Y(n)});

        // Edges p-b and b-n give way to p-n: update every other dividing line.
        for (v = next_[size_t(n)]; v != p; v = next_[size_t(v)])
            blocks_[size_t(v)] += Blocks(p, n, v) - Blocks(p, b, v) - Blocks(b, n, v);
        next_[size_t(p)] = n;
        prev_[size_t(n)] = p;
        if (first_ == b) first_ = n;  // the lowest index left: the ring's start
        --alive_;
        if (alive_ > 3) {
            RateVertex(p);
            RateVertex(n);
        }
        return true;
    }

    // Doubled signed area of the remaining ring, from its first vertex.
    double RingArea2() const {
        double ox = X(first_), oy = Y(first_), sum = 0;
        for (int a = next_[size_t(first_)]; next_[size_t(a)] != first_; a = next_[size_t(a)]) {
            int b = next_[size_t(a)];
            sum += (X(a) - ox) * (Y(b) - oy) - (X(b) - ox) * (Y(a) - oy);
        }
        return sum;
    }

    std::vector<T1paField> WorkingRing() const {
        std::vector<T1paField> w;
        int v = first_;
        do {
            w.push_back(P(v));
            v = next_[size_t(v)];
        } while (v != first_);
        w.push_back(w[0]);
        return w;
    }

    double s_;
    EarTest test_;
    int n_ = 0, alive_ = 0, first_ = 0;
    double margin_ = 0;
    std::vector<T1paField> pts_;
    std::vector<int> prev_, next_;
    std::vector<double> angle_, area2_;
    std::vector<char> angleOk_;
    std::vector<int> blocks_;  // edges of the ring that conflict with v's dividing line
};

inline Triangulation Triangulate(const std::vector<T1paField>& ring, double s,
                                 EarTest test = EarTest::kRobust) {
    QuadraticEarCutter cutter(ring, int(ring.size()), s, test);
    return cutter.TriangulateRing();
}

}  // namespace reference

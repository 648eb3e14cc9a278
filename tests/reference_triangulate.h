/*
 * Cuts a closed ring of points into triangles, one ear at a time, and collects the cut lines and
 * triangles. While more than three points remain, a pass rebuilds the ring from the points still
 * marked, rates its corners afresh and cuts the one with the smallest usable angle. It stops early
 * when no corner qualifies and hands back the ring left over. The plain area sums serve only the
 * literal ear test.
 */
namespace reference {
// The shoelace sums over absolute coordinates, as plain as they come.
inline double PlainRingArea(const std::vector<T1paField>& r) {
    // The ring must repeat its first point at the end, since no term closes it here. The unit
    // square (0,0), (1,0), (1,1), (0,1), (0,0) sums to -2 and gives 1, whichever way it winds.
    double sum = 0;
    for (size_t k = 1; k < r.size(); ++k) sum += r[k].x * r[k - 1].y - r[k - 1].x * r[k].y;
    return std::fabs(sum) * 0.5;
}
inline double PlainTriangleArea(const T1paField& a, const T1paField& b, const T1paField& c) {
    return std::fabs((b.x * a.y - a.x * b.y) + (c.x * b.y - b.x * c.y) + (a.x * c.y - c.x * a.y)) *
           0.5;
}
}  // namespace reference

// A plain pass-by-pass ear cutter that rates every vertex in every pass,
// kept as the reference the production triangulation must agree with.
#pragma once

#include <cmath>
#include <vector>

#include "measure/area.h"
#include "measure/geometry.h"
#include "measure/triangulate.h"

struct ReferenceResult {
    std::vector<T2pField> lines;
    std::vector<T3pField> triangles;
    // Empty after a full division; otherwise the closed ring that could not be cut further, with
    // the earlier cuts still in lines and triangles.
    std::vector<T1paField> rest;
};

// literalEarTest: compare the triangle's area plus the remaining ring's area
// with the whole ring's area, as plain sums; otherwise the robust EarAreaTest.
inline ReferenceResult ReferenceTriangulate(std::vector<T1paField> master, double s,
                                            bool literalEarTest) {
    ReferenceResult r;
    for (auto& e : master) e.mode = 1;
    std::vector<T1paField> w;
    for (;;) {
        w.clear();
        for (size_t k = 0; k + 1 < master.size(); ++k)
            if (master[k].mode == 1) {
                T1paField e = master[k];
                // In master, mode tells whether a point remains (1) or is cut (0); in w it holds
                // the index into master, so the cut below finds its point.
                e.mode = int(k);
                w.push_back(e);
            }
        w.push_back(w[0]);
        const int m = int(w.size());
        // The closing copy counts, so 4 entries are a triangle. A square starts with 5 and ends
        // with one line and two triangles.
        if (m <= 4) break;
        double total = reference::PlainRingArea(w), S = SignedArea2(w, m);
        for (int i = 0; i <= m - 2; ++i) {
            const T1paField& p = w[size_t(i == 0 ? m - 2 : i - 1)];
            const T1paField& n = w[size_t(i + 1)];
            T1paField& v = w[size_t(i)];
            if (!AngleBetweenDeg(p.x - v.x, p.y - v.y, n.x - v.x, n.y - v.y, v.a)) {
                v.a = 0;
                continue;
            }
            if (DiagonalBlocked(w, m, p, n, s)) {
                v.a = 0;
                continue;
            }
            bool ear;
            if (literalEarTest) {
                std::vector<T1paField> without;
                for (int j = 0; j <= m - 2; ++j)
                    if (j != i) without.push_back(w[size_t(j)]);
                without.push_back(without[0]);
                double tri = reference::PlainTriangleArea(p, v, n);
                double rest = reference::PlainRingArea(without);
                // At a reflex corner the remaining ring grows by tri, so the sum exceeds total by
                // twice tri. An area scales with s squared, hence two divisions.
                ear = !(std::fabs(tri + rest - total) / s / s > TOL);
            } else {
                ear = EarAreaTest(EarArea2(p, v, n), S, s);
            }
            if (!ear) v.a = 0;
        }
        int best = -1;
        double minimum = 360;
        for (int i = 0; i <= m - 2; ++i) {
            double a = std::fabs(w[size_t(i)].a);
            // Rejected corners hold 0 and drop out here; on a tie the lowest index wins.
            if (a > TOL && minimum > a) best = i, minimum = a;
        }
        if (best < 0) {
            r.rest = w;
            return r;
        }
        const T1paField& p = w[size_t(best == 0 ? m - 2 : best - 1)];
        const T1paField& b = w[size_t(best)];
        const T1paField& n = w[size_t(best + 1)];
        master[size_t(b.mode)].mode = 0;
        if (b.mode == 0) master.back().mode = 0;
        r.lines.push_back(T2pField{p.x, p.y, n.x, n.y, 0});
        r.triangles.push_back(T3pField{p.x, p.y, b.x, b.y, n.x, n.y});
    }
    if (w.size() == 4)
        r.triangles.push_back(T3pField{w[0].x, w[0].y, w[1].x, w[1].y, w[2].x, w[2].y});
    return r;
}

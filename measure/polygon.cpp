#include "measure/polygon.h"

#include <algorithm>
#include <cmath>

#include "measure/geometry.h"
#include "measure/segment_grid.h"

namespace {

double Dir(const T1paField& from, const T1paField& to) {
    return VectorAngleDeg(to.x - from.x, to.y - from.y);
}

// Going straight on or turning straight back.
bool CollinearTurn(double aOld, double aNew) {
    double d = NormalizeDeg(aNew - aOld);
    return std::fabs(d) <= TOL || std::fabs(d - 360) <= TOL || std::fabs(d - 180) <= TOL;
}

}  // namespace

bool PointOnSegment(const T1paField& a, double bx, double theta, const T1paField& p, double s) {
    double px, py;
    RotatePoint(p.x, p.y, a.x, a.y, -theta, px, py);
    return std::fabs(py - a.y) / s <= TOL && a.x - TOL <= px && px <= bx + TOL;
}

bool Coincide(const T1paField& p, const T1paField& q, double s) {
    return std::fabs(p.x - q.x) / s <= TOL && std::fabs(p.y - q.y) / s <= TOL;
}

int PreparePolygon(int n, const std::vector<T1paField>& src, std::vector<T1paField>& dst,
                   double s) {
    n = std::min(n, int(src.size()));
    if (n <= 0) return 0;
    if (dst.size() < size_t(n) + 1) dst.resize(size_t(n) + 1);
    auto put = [&](int k, const T1paField& p) {
        dst[size_t(k)].x = p.x;
        dst[size_t(k)].y = p.y;
    };
    put(0, src[0]);
    int k = 1;
    T1paField prev = src[0];
    double dir = 0;
    for (int i = 1; i < n; ++i) {
        T1paField cur = src[size_t(i)];
        if (Coincide(cur, prev, s)) continue;
        if (k == 1) {
            dir = Dir(prev, cur);
            put(1, cur);
            k = 2;
        } else {
            if (CollinearTurn(dir, Dir(prev, cur))) {
                put(k - 1, cur);  // the straight run now ends here
                if (Coincide(cur, dst[size_t(k - 2)], s)) {
                    --k;  // it ran straight back onto the vertex before
                    if (k > 1) cur = dst[size_t(k - 1)], prev = dst[size_t(k - 2)];
                }
            } else {
                put(k, cur);
                ++k;
            }
            dir = Dir(prev, cur);
        }
        prev = cur;
    }
    if (k > 1 && !Coincide(dst[size_t(k - 1)], dst[0], s)) {
        put(k, dst[0]);
        ++k;
    }
    // The last vertex before the closing one may lie on a straight run.
    if (k > 2 && CollinearTurn(Dir(dst[size_t(k - 1)], dst[size_t(k - 2)]),
                               Dir(dst[size_t(k - 2)], dst[size_t(k - 3)]))) {
        put(k - 2, dst[size_t(k - 1)]);
        --k;
    }
    // So may the first one; the ring then starts at its former last vertex.
    for (int pass = 0; pass < 2 && k > 1; ++pass) {
        if (!CollinearTurn(Dir(dst[0], dst[1]), Dir(dst[size_t(k - 1)], dst[size_t(k - 2)]))) break;
        --k;
        put(0, dst[size_t(k - 1)]);
    }
    return k;
}

double SegmentFilterMargin(const std::vector<T1paField>& ring, int k, double s) {
    double extent = 0;
    for (int i = 0; i < k && i < int(ring.size()); ++i)
        extent = std::max({extent, std::fabs(ring[size_t(i)].x), std::fabs(ring[size_t(i)].y)});
    return 4 * TOL * (1 + s) + 1e-6 * (1 + extent);
}

bool SegmentsApart(const T1paField& a, const T1paField& b, const T1paField& c, const T1paField& d,
                   double margin) {
    return std::min(a.x, b.x) > std::max(c.x, d.x) + margin ||
           std::min(c.x, d.x) > std::max(a.x, b.x) + margin ||
           std::min(a.y, b.y) > std::max(c.y, d.y) + margin ||
           std::min(c.y, d.y) > std::max(a.y, b.y) + margin;
}

bool EdgesConflict(const T1paField& a, const T1paField& b, const T1paField& c, const T1paField& d,
                   double s, double margin) {
    if (SegmentsApart(a, b, c, d, margin)) return false;
    double X, Y;
    int r = SegmentIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, X, Y);
    if (r == 1) return true;
    if (r == 0) {
        double theta = Dir(a, b), bx, by;
        RotatePoint(b.x, b.y, a.x, a.y, -theta, bx, by);
        return PointOnSegment(a, bx, theta, c, s) || PointOnSegment(a, bx, theta, d, s);
    }
    return false;
}

bool IsSimplePolygon(int k, const std::vector<T1paField>& ring, double s) {
    k = std::min(k, int(ring.size()));
    if (k < 5) return true;  // a triangle has no pair of edges to test
    const double margin = SegmentFilterMargin(ring, k, s);
    // Only edges that share a cell of the grid can come near each other.
    SegmentGrid grid(ring, k - 1, margin);
    for (int j = 0; j + 1 < k; ++j) grid.Insert(j, ring[size_t(j)], ring[size_t(j + 1)]);
    for (int i = 0; i <= k - 3; ++i) {
        const T1paField& a = ring[size_t(i)];
        const T1paField& b = ring[size_t(i + 1)];
        bool conflict = false;
        grid.Query(a, b, [&](int j) {
            if (conflict || j < i + 2 || j > k - 2) return;
            if (i == 0 && j == k - 2) return;  // first and last edge share the closing vertex
            conflict = EdgesConflict(a, b, ring[size_t(j)], ring[size_t(j + 1)], s, margin);
        });
        if (conflict) return false;
    }
    return true;
}

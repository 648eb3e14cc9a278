#include "measure/triangulate.h"

#include <algorithm>
#include <cmath>

#include "measure/geometry.h"
#include "measure/polygon.h"

bool EdgeBlocksDiagonal(const T1paField& e0, const T1paField& e1, const T1paField& P,
                        const T1paField& Q, double s) {
    double X, Y;
    int r = SegmentIntersect(P.x, P.y, Q.x, Q.y, e0.x, e0.y, e1.x, e1.y, X, Y);
    if (r == 2) return false;
    if (r == 1) {
        T1paField x;
        x.x = X, x.y = Y;
        if (Coincide(x, P, s) || Coincide(x, Q, s)) return false;
        // Every edge that ends at P or Q meets the line there; the computed
        // point is unreliable far from the origin.
        return !(Coincide(e0, P, s) || Coincide(e0, Q, s) || Coincide(e1, P, s) ||
                 Coincide(e1, Q, s));
    }
    int pairs = Coincide(e0, P, s) + Coincide(e0, Q, s) + Coincide(e1, P, s) + Coincide(e1, Q, s);
    if (pairs == 1) return false;  // an edge that continues the line from one end
    double theta = VectorAngleDeg(Q.x - P.x, Q.y - P.y);
    double qx, qy;
    RotatePoint(Q.x, Q.y, P.x, P.y, -theta, qx, qy);
    for (const T1paField* e : {&e0, &e1}) {
        double ex, ey;
        RotatePoint(e->x, e->y, P.x, P.y, -theta, ex, ey);
        if (std::fabs(ey - P.y) / s <= TOL && P.x - TOL <= ex && ex <= qx + TOL) return true;
    }
    return false;
}

bool DiagonalBlocked(const std::vector<T1paField>& ring, int m, const T1paField& P,
                     const T1paField& Q, double s) {
    for (int j = 0; j + 1 < m; ++j)
        if (EdgeBlocksDiagonal(ring[size_t(j)], ring[size_t(j + 1)], P, Q, s)) return true;
    return false;
}

double SignedArea2(const std::vector<T1paField>& ring, int m) {
    double ox = ring[0].x, oy = ring[0].y, sum = 0;
    for (int k = 1; k + 1 < m; ++k) {
        const auto& a = ring[size_t(k)];
        const auto& b = ring[size_t(k + 1)];
        sum += (a.x - ox) * (b.y - oy) - (b.x - ox) * (a.y - oy);
    }
    return sum;
}

bool EarAreaTest(const T1paField& prev, const T1paField& v, const T1paField& next, double S,
                 double s) {
    // Same orientation as SignedArea2: (v, next, prev) taken from v.
    double t = (next.x - v.x) * (prev.y - v.y) - (prev.x - v.x) * (next.y - v.y);
    double tol = TOL * s * s;
    bool inside = (t > 0 && S > 0) || (t < 0 && S < 0) || std::fabs(t) <= tol;
    return inside && std::fabs(t) <= std::fabs(S) + tol;
}

namespace {


// One pass over the working ring: rate every vertex, cut the best ear.
void CutEar(std::vector<T1paField>& w, std::vector<T1paField>& master, double s,
            std::vector<T2pField>& lines, int& lineCount, std::vector<T3pField>& triangles,
            int& triangleCount) {
    const int m = int(w.size());
    const double S = SignedArea2(w, m);
    for (int i = 0; i <= m - 2; ++i) {
        const T1paField& p = w[size_t(i == 0 ? m - 2 : i - 1)];
        const T1paField& n = w[size_t(i + 1)];
        T1paField& v = w[size_t(i)];
        if (!AngleBetweenDeg(p.x - v.x, p.y - v.y, n.x - v.x, n.y - v.y, v.a)) {
            v.a = 0;
            continue;
        }
        if (DiagonalBlocked(w, m, p, n, s) || !EarAreaTest(p, v, n, S, s)) v.a = 0;
    }
    int best = -1;
    double minimum = 360;
    for (int i = 0; i <= m - 2; ++i) {
        double a = std::fabs(w[size_t(i)].a);
        if (a <= TOL) continue;
        if (minimum > a) best = i, minimum = a;
    }
    if (best < 0) return;
    const T1paField& p = w[size_t(best == 0 ? m - 2 : best - 1)];
    const T1paField& b = w[size_t(best)];
    const T1paField& n = w[size_t(best + 1)];
    master[size_t(b.mode)].mode = 0;
    if (b.mode == 0) master.back().mode = 0;
    if (lines.size() <= size_t(lineCount)) lines.resize(size_t(lineCount) + 1);
    lines[size_t(lineCount++)] = T2pField{p.x, p.y, n.x, n.y, 0};
    if (triangles.size() <= size_t(triangleCount)) triangles.resize(size_t(triangleCount) + 1);
    triangles[size_t(triangleCount++)] = T3pField{p.x, p.y, b.x, b.y, n.x, n.y};
}

void RebuildWorkingRing(const std::vector<T1paField>& master, std::vector<T1paField>& w) {
    w.clear();
    for (size_t k = 0; k + 1 < master.size(); ++k) {
        if (master[k].mode != 1) continue;
        T1paField e;
        e.x = master[k].x, e.y = master[k].y, e.mode = int(k);
        w.push_back(e);
    }
    if (!w.empty()) w.push_back(w[0]);
}

void TriangulateRing(std::vector<T1paField>& master, double s, std::vector<T2pField>& lines,
                     int& lineCount, std::vector<T3pField>& triangles, int& triangleCount,
                     std::vector<T1paField>* rest) {
    for (auto& e : master) e.mode = 1;
    lineCount = triangleCount = 0;
    int c = int(master.size()) + 1, stalls = 0;
    std::vector<T1paField> w;
    while (c > 4) {
        int before = c;
        RebuildWorkingRing(master, w);
        c = int(w.size());
        if (c <= 4) break;
        CutEar(w, master, s, lines, lineCount, triangles, triangleCount);
        if (c == before) ++stalls;
        if (stalls >= 5) break;
    }
    if (rest) rest->clear();
    if (c == 4 && w.size() == 4) {
        if (triangles.size() <= size_t(triangleCount)) triangles.resize(size_t(triangleCount) + 1);
        triangles[size_t(triangleCount++)] = T3pField{w[0].x, w[0].y, w[1].x, w[1].y, w[2].x, w[2].y};
    } else if (rest && c > 4) {
        *rest = w;
    }
}

}  // namespace

void Triangulate(int k, std::vector<T1paField> ring, double s, std::vector<T2pField>& lines,
                 int& lineCount, std::vector<T3pField>& triangles, int& triangleCount,
                 std::vector<T1paField>* rest) {
    ring.resize(size_t(std::clamp(k, 0, int(ring.size()))));
    TriangulateRing(ring, s, lines, lineCount, triangles, triangleCount, rest);
}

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

double EarArea2(const T1paField& prev, const T1paField& v, const T1paField& next) {
    return (next.x - v.x) * (prev.y - v.y) - (prev.x - v.x) * (next.y - v.y);
}

bool EarAreaTest(double t, double S, double s) {
    // The triangle lies on the ring's side (or has no area to speak of), and
    // it is no larger than the whole ring: an ear's triangle lies inside.
    bool inside = (t > 0 && S > 0) || (t < 0 && S < 0) || std::fabs(t) <= 2 * TOL * s * s;
    return inside && std::fabs(t) <= std::fabs(S);
}

namespace {

class EarCutter {
public:
    EarCutter(const std::vector<T1paField>& ring, int k, double s) : s_(s) {
        n_ = std::max(k - 1, 0);
        pts_.assign(ring.begin(), ring.begin() + n_);
        prev_.resize(size_t(n_));
        next_.resize(size_t(n_));
        for (int v = 0; v < n_; ++v) {
            prev_[size_t(v)] = (v + n_ - 1) % n_;
            next_[size_t(v)] = (v + 1) % n_;
        }
        margin_ = SegmentFilterMargin(pts_, n_, s);
        alive_ = n_;
        angle_.resize(size_t(n_));
        angleOk_.resize(size_t(n_));
        area2_.resize(size_t(n_));
        blocks_.assign(size_t(n_), 0);
        if (n_ > 3)
            for (int v = 0; v < n_; ++v) RateVertex(v);
    }

    // The pass loop: cut ears until three vertices remain or a pass finds none.
    void TriangulateRing(std::vector<T2pField>& lines, int& lineCount,
                         std::vector<T3pField>& triangles, int& triangleCount,
                         std::vector<T1paField>* rest) {
        lineCount = triangleCount = 0;
        if (rest) rest->clear();
        while (alive_ > 3) {
            if (!CutEar(lines, lineCount, triangles, triangleCount)) {
                if (rest) *rest = WorkingRing();
                return;
            }
        }
        if (alive_ == 3) {
            int a = first_, b = next_[size_t(a)], c = next_[size_t(b)];
            Append(triangles, triangleCount, T3pField{X(a), Y(a), X(b), Y(b), X(c), Y(c)});
        }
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

    // One pass: rate every vertex, cut the valid ear with the smallest angle.
    bool CutEar(std::vector<T2pField>& lines, int& lineCount, std::vector<T3pField>& triangles,
                int& triangleCount) {
        const double S = RingArea2();
        int best = -1;
        double minimum = 360;
        int v = first_;
        do {
            double a = angleOk_[size_t(v)] && blocks_[size_t(v)] == 0 &&
                               EarAreaTest(area2_[size_t(v)], S, s_)
                           ? std::fabs(angle_[size_t(v)])
                           : 0;
            if (a > TOL && minimum > a) best = v, minimum = a;
            v = next_[size_t(v)];
        } while (v != first_);
        if (best < 0) return false;

        const int b = best, p = prev_[size_t(b)], n = next_[size_t(b)];
        Append(lines, lineCount, T2pField{X(p), Y(p), X(n), Y(n), 0});
        Append(triangles, triangleCount, T3pField{X(p), Y(p), X(b), Y(b), X(n), Y(n)});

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

    template <class T>
    static void Append(std::vector<T>& list, int& count, const T& item) {
        if (list.size() <= size_t(count)) list.resize(size_t(count) + 1);
        list[size_t(count++)] = item;
    }

    double s_;
    int n_ = 0, alive_ = 0, first_ = 0;
    double margin_ = 0;
    std::vector<T1paField> pts_;
    std::vector<int> prev_, next_;
    std::vector<double> angle_, area2_;
    std::vector<char> angleOk_;
    std::vector<int> blocks_;  // edges of the ring that conflict with v's dividing line
};

}  // namespace

void Triangulate(int k, std::vector<T1paField> ring, double s, std::vector<T2pField>& lines,
                 int& lineCount, std::vector<T3pField>& triangles, int& triangleCount,
                 std::vector<T1paField>* rest) {
    k = std::clamp(k, 0, int(ring.size()));
    EarCutter cutter(ring, k, s);
    cutter.TriangulateRing(lines, lineCount, triangles, triangleCount, rest);
}

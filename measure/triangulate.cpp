#include "measure/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "measure/geometry.h"
#include "measure/polygon.h"
#include "measure/segment_grid.h"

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

// Error bound of a doubled ring area summed as RingArea2 sums it, for a ring
// of m vertices whose coordinate differences stay within w and h: each of
// the m - 2 terms is two products of differences, and the summation adds a
// rounding per term (Higham's γ bound, doubled for safety).
double AreaSumError(int m, double w, double h) {
    const double u = 0x1p-53, k = m + 4;
    const double gamma = k * u / (1 - k * u);
    // Products in the subnormal range lose their relative accuracy: areas that
    // small are always summed.
    return 2 * gamma * 2 * std::max(m - 2, 0) * w * h + 1e-290;
}

class EarCutter {
public:
    EarCutter(const std::vector<T1paField>& ring, int k, double s)
        : s_(s),
          n_(std::max(k - 1, 0)),
          pts_(ring.begin(), ring.begin() + n_),
          margin_(SegmentFilterMargin(pts_, n_, s)),
          edges_(pts_, n_, margin_),
          diagonals_(pts_, n_, margin_) {
        prev_.resize(size_t(n_));
        next_.resize(size_t(n_));
        for (int v = 0; v < n_; ++v) {
            prev_[size_t(v)] = (v + n_ - 1) % n_;
            next_[size_t(v)] = (v + 1) % n_;
        }
        alive_ = n_;
        angle_.resize(size_t(n_));
        angleOk_.resize(size_t(n_));
        area2_.resize(size_t(n_));
        blocks_.assign(size_t(n_), 0);
        member_.assign(size_t(n_), kNone);
        if (n_ <= 3) return;
        double x0 = X(0), x1 = X(0), y0 = Y(0), y1 = Y(0);
        for (int v = 0; v < n_; ++v) {
            x0 = std::min(x0, X(v)), x1 = std::max(x1, X(v));
            y0 = std::min(y0, Y(v)), y1 = std::max(y1, Y(v));
            edges_.Insert(v, P(v), P(next_[size_t(v)]));
            diagonals_.Insert(v, P(prev_[size_t(v)]), P(next_[size_t(v)]));
        }
        w_ = x1 - x0, h_ = y1 - y0;
        for (int v = 0; v < n_; ++v) RateVertex(v);
        area_ = RingArea2();
        areaError_ = AreaSumError(alive_, w_, h_);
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
    // The candidate sets: valid ears but for the area test, by the sign of
    // their triangle (the test needs the ring's sign), keyed on (angle, index)
    // so that the first one is the ear a full scan would choose.
    enum Class { kNone = -1, kNegative = 0, kPositive = 1, kFlat = 2 };
    using Key = std::pair<double, int>;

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
    // Edges that share no cell of the grid with v's dividing line cannot
    // conflict with it.
    void RateVertex(int v) {
        const T1paField& p = P(prev_[size_t(v)]);
        const T1paField& n = P(next_[size_t(v)]);
        const T1paField& c = P(v);
        angleOk_[size_t(v)] =
            AngleBetweenDeg(p.x - c.x, p.y - c.y, n.x - c.x, n.y - c.y, angle_[size_t(v)]);
        area2_[size_t(v)] = EarArea2(p, c, n);
        int count = 0;
        edges_.Query(p, n, [&](int e) { count += Blocks(e, next_[size_t(e)], v); });
        blocks_[size_t(v)] = count;
        UpdateMembership(v);
    }

    // The rating without the area test, as a full scan computes it.
    Class ClassOf(int v) const {
        if (!angleOk_[size_t(v)] || blocks_[size_t(v)] != 0) return kNone;
        const double a = std::fabs(angle_[size_t(v)]);
        if (!(a > TOL && a < 360)) return kNone;
        const double t = area2_[size_t(v)];
        if (std::fabs(t) <= 2 * TOL * s_ * s_) return kFlat;
        if (t > 0) return kPositive;
        if (t < 0) return kNegative;
        return kNone;
    }

    void UpdateMembership(int v) {
        Class c = ClassOf(v);
        Class& was = member_[size_t(v)];
        const Key key(std::fabs(angle_[size_t(v)]), v);
        if (was == c && (c == kNone || key == keys_[size_t(v)])) return;
        if (was != kNone) candidates_[was].erase(keys_[size_t(v)]);
        was = c;
        if (c != kNone) candidates_[c].insert(key), keys_[size_t(v)] = key;
    }

    void Leave(int v) {
        if (member_[size_t(v)] != kNone) candidates_[member_[size_t(v)]].erase(keys_[size_t(v)]);
        member_[size_t(v)] = kNone;
    }

    // The ear a full scan chooses: the smallest (angle, index) among the
    // candidates whose triangle passes the area test against the ring's area
    // S, as RingArea2 sums it. S itself is summed only when the area kept
    // from cut to cut cannot decide the test within its error bound.
    int ChooseEar() {
        double S = 0;
        bool summed = false;
        const double bound = AreaSumError(alive_, w_, h_) + areaError_;
        auto sum = [&] {
            if (!summed) S = RingArea2(), summed = true;
        };
        int sign;
        if (std::fabs(area_) > bound) {
            sign = area_ > 0 ? 1 : -1;
        } else {
            sum();
            sign = S > 0 ? 1 : S < 0 ? -1 : 0;
        }
        const std::set<Key>* a = &candidates_[kFlat];
        const std::set<Key>* b = sign > 0 ? &candidates_[kPositive]
                                 : sign < 0 ? &candidates_[kNegative]
                                            : nullptr;
        auto ia = a->begin();
        std::set<Key>::const_iterator ib;
        if (b) ib = b->begin();
        for (;;) {
            const bool hasA = ia != a->end(), hasB = b && ib != b->end();
            if (!hasA && !hasB) return -1;
            const bool takeA = hasA && (!hasB || *ia < *ib);
            const int v = takeA ? (ia++)->second : (ib++)->second;
            const double t = std::fabs(area2_[size_t(v)]);
            bool fits;
            if (summed) {
                fits = t <= std::fabs(S);
            } else if (t <= std::fabs(area_) - bound) {
                fits = true;
            } else if (t > std::fabs(area_) + bound) {
                fits = false;
            } else {
                sum();
                fits = t <= std::fabs(S);
            }
            if (fits) return v;
        }
    }

    // One pass: cut the valid ear with the smallest angle.
    bool CutEar(std::vector<T2pField>& lines, int& lineCount, std::vector<T3pField>& triangles,
                int& triangleCount) {
        const int b = ChooseEar();
        if (b < 0) return false;
        const int p = prev_[size_t(b)], n = next_[size_t(b)];
        Append(lines, lineCount, T2pField{X(p), Y(p), X(n), Y(n), 0});
        Append(triangles, triangleCount, T3pField{X(p), Y(p), X(b), Y(b), X(n), Y(n)});

        // Edges p-b and b-n give way to p-n: every other dividing line near
        // one of the three updates its count.
        ++stamp_;
        auto touch = [&](int v) {
            if (v == p || v == b || v == n || touched_[size_t(v)] == stamp_) return;
            touched_[size_t(v)] = stamp_;
            const int delta = Blocks(p, n, v) - Blocks(p, b, v) - Blocks(b, n, v);
            if (delta == 0) return;
            blocks_[size_t(v)] += delta;
            UpdateMembership(v);
        };
        if (touched_.empty()) touched_.assign(size_t(n_), 0);
        diagonals_.Query(P(p), P(b), touch);
        diagonals_.Query(P(b), P(n), touch);
        diagonals_.Query(P(p), P(n), touch);

        edges_.Remove(p, P(p), P(b));
        edges_.Remove(b, P(b), P(n));
        edges_.Insert(p, P(p), P(n));
        diagonals_.Remove(b, P(p), P(n));
        diagonals_.Remove(p, P(prev_[size_t(p)]), P(b));
        diagonals_.Remove(n, P(b), P(next_[size_t(n)]));
        Leave(b);
        next_[size_t(p)] = n;
        prev_[size_t(n)] = p;
        if (first_ == b) first_ = n;  // the lowest index left: the ring's start
        --alive_;
        diagonals_.Insert(p, P(prev_[size_t(p)]), P(n));
        diagonals_.Insert(n, P(p), P(next_[size_t(n)]));

        // The area kept: the triangle's exact area leaves the ring's exact
        // area; the bound grows by the triangle's rounding and the subtraction's.
        const double t = area2_[size_t(b)];
        area_ -= t;
        areaError_ += 8 * 0x1p-53 * 2 * w_ * h_ + 0x1p-53 * std::fabs(area_);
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
    std::vector<T1paField> pts_;
    double margin_ = 0;
    SegmentGrid edges_;      // edge v -> next(v), filed under v
    SegmentGrid diagonals_;  // v's dividing line prev(v) -> next(v), filed under v
    std::vector<int> prev_, next_;
    std::vector<double> angle_, area2_;
    std::vector<char> angleOk_;
    std::vector<int> blocks_;  // edges of the ring that conflict with v's dividing line
    std::vector<Class> member_;
    std::vector<Key> keys_ = std::vector<Key>(size_t(n_));
    std::set<Key> candidates_[3];
    std::vector<uint32_t> touched_;
    uint32_t stamp_ = 0;
    double w_ = 0, h_ = 0;                // the points' extent
    double area_ = 0, areaError_ = 0;     // the ring's doubled area, kept; its error bound
};

}  // namespace

void Triangulate(int k, std::vector<T1paField> ring, double s, std::vector<T2pField>& lines,
                 int& lineCount, std::vector<T3pField>& triangles, int& triangleCount,
                 std::vector<T1paField>* rest) {
    k = std::clamp(k, 0, int(ring.size()));
    EarCutter cutter(ring, k, s);
    cutter.TriangulateRing(lines, lineCount, triangles, triangleCount, rest);
}

#include "measure/polygon.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "measure/geometry.h"
#include "measure/scale.h"
#include "measure/segment_distance.h"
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

// Sign of the turn a -> b -> c: 1 to the left, -1 to the right, 0 when
// rounding may hide it (Shewchuk's first error bound for the determinant).
int Turn(const T1paField& a, const T1paField& b, const T1paField& c) {
    const double l = (b.x - a.x) * (c.y - a.y), r = (b.y - a.y) * (c.x - a.x);
    const double det = l - r, bound = (3 + 16 * 0x1p-53) * 0x1p-53 * (std::fabs(l) + std::fabs(r));
    return det > bound ? 1 : det < -bound ? -1 : 0;
}

bool SweepBefore(const T1paField& p, const T1paField& q) {
    return p.x < q.x || (p.x == q.x && p.y < q.y);
}

// Whether two edges of a ring cross, by a sweep over its vertices in (x, y)
// order that keeps the edges the sweep line meets, bottom to top, and tests
// every pair that becomes adjacent there (Shamos and Hoey): the pair of the
// leftmost crossing is adjacent just before it. The ring must keep every
// vertex clear of the edges that do not end at it, so that edges meet only
// where they cross. Only turns of a point about an edge are computed: a turn
// that rounding hides leaves the answer open.
class CrossingSweep {
public:
    // The ring's m vertices, without the closing entry.
    explicit CrossingSweep(std::span<const T1paField> ring)
        : ring_(ring), m_(int(ring.size())), edges_(Below{this}) {}

    // True when no two edges cross; false when two may.
    bool NoCrossing() {
        try {
            return Sweep();
        } catch (const Undecided&) {  // the set is left as it was before the insertion
            return false;
        }
    }

private:
    struct Undecided {};
    struct Below {
        const CrossingSweep* sweep;
        bool operator()(int a, int b) const { return sweep->EdgeBelow(a, b); }
    };
    using Edges = std::set<int, Below>;

    bool Sweep() {
        std::vector<int> order(size_t(m_), 0);
        for (int v = 0; v < m_; ++v) order[size_t(v)] = v;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return SweepBefore(P(a), P(b)); });
        at_.resize(size_t(m_));
        for (int v : order) {
            const int in = (v + m_ - 1) % m_, out = v;  // the edges in -> v and v -> next
            for (int e : {in, out})
                if (End(e) == v && !Remove(e)) return false;
            for (int e : {in, out})
                if (Start(e) == v && !Add(e)) return false;
        }
        return true;
    }

    const T1paField& P(int v) const { return ring_[size_t(v)]; }
    int Next(int e) const { return (e + 1) % m_; }
    // An edge's ends in sweep order.
    int Start(int e) const { return SweepBefore(P(Next(e)), P(e)) ? Next(e) : e; }
    int End(int e) const { return Start(e) == e ? Next(e) : e; }

    // Edge a lies below edge b where the sweep line meets both: decided by
    // the later start's turn about the other edge. A turn that rounding hides
    // ends the sweep: the order would not be one.
    bool EdgeBelow(int a, int b) const {
        if (a == b) return false;
        const int a0 = Start(a), b0 = Start(b);
        int t;
        if (a0 == b0) {
            t = Turn(P(a0), P(End(a)), P(End(b)));
        } else if (SweepBefore(P(b0), P(a0))) {
            t = -Turn(P(b0), P(End(b)), P(a0));
        } else {
            t = Turn(P(a0), P(End(a)), P(b0));
        }
        if (t == 0) throw Undecided{};
        return t > 0;
    }

    // Edges a and b surely do not cross (neighbours in the ring meet only at
    // their common vertex).
    bool Clear(int a, int b) const {
        if (Next(a) == b || Next(b) == a) return true;
        const T1paField &a0 = P(a), &a1 = P(Next(a)), &b0 = P(b), &b1 = P(Next(b));
        const int t1 = Turn(a0, a1, b0), t2 = Turn(a0, a1, b1);
        const int t3 = Turn(b0, b1, a0), t4 = Turn(b0, b1, a1);
        if (t1 && t2 && t3 && t4) return t1 == t2 || t3 == t4;
        return SegmentsApart(a0, a1, b0, b1, 0);
    }

    bool Add(int e) {
        const auto [it, added] = edges_.insert(e);
        if (!added) return false;
        at_[size_t(e)] = it;
        if (it != edges_.begin() && !Clear(*std::prev(it), e)) return false;
        return std::next(it) == edges_.end() || Clear(e, *std::next(it));
    }

    bool Remove(int e) {
        const auto it = at_[size_t(e)];
        const auto after = edges_.erase(it);
        if (after == edges_.begin() || after == edges_.end()) return true;
        return Clear(*std::prev(after), *after);
    }

    std::span<const T1paField> ring_;
    int m_;
    Edges edges_;
    std::vector<Edges::iterator> at_;
};

// True only when no two edges of the closed ring (k entries) that do not
// share a vertex come within `near` of each other: every vertex keeps
// farther than that from the edges that do not end at it, and no two edges
// cross. Two edges that do not meet come nearest at an end of one of them.
bool ClearlySimple(std::span<const T1paField> ring, double near) {
    const int m = int(ring.size()) - 1;
    if (ring[size_t(m)].x != ring[0].x || ring[size_t(m)].y != ring[0].y) return false;
    for (int v = 0; v < m; ++v) {
        const T1paField& q = ring[size_t(v)];
        // Far inside the range where squares and turns stay finite.
        if (!(std::fabs(q.x) < 1e100 && std::fabs(q.y) < 1e100)) return false;
    }
    if (!(near < 1e100)) return false;
    // The vertices filed with half the distance around them, an edge looked
    // up with at least as much: a vertex within `near` shares a cell with it.
    SegmentGrid vertices(ring.first(size_t(m)), near / 2);
    for (int v = 0; v < m; ++v) vertices.InsertPoint(v, ring[size_t(v)]);
    for (int e = 0; e < m; ++e) {
        const T1paField &a = ring[size_t(e)], &b = ring[size_t(e + 1)];
        bool clear = true;
        vertices.Query(a, b, [&](int v) {
            if (clear && v != e && v != (e + 1) % m)
                clear = !NearSegment(ring[size_t(v)], a, b, near);
        });
        if (!clear) return false;
    }
    return CrossingSweep(ring.first(size_t(m))).NoCrossing();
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

std::vector<T1paField> PreparePolygon(std::span<const T1paField> src, double s) {
    const int n = int(src.size());
    if (n <= 0) return {};
    // The ring never holds more than the points and the closing entry.
    std::vector<T1paField> dst(size_t(n) + 1);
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
    dst.resize(size_t(k));
    return dst;
}

double SegmentFilterMargin(std::span<const T1paField> points, double s) {
    double extent = 0;
    for (const T1paField& p : points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    return SegmentFilterMargin(extent, s);
}

bool SegmentsApart(const T1paField& a, const T1paField& b, const T1paField& c, const T1paField& d,
                   double margin) {
    return std::min(a.x, b.x) > std::max(c.x, d.x) + margin ||
           std::min(c.x, d.x) > std::max(a.x, b.x) + margin ||
           std::min(a.y, b.y) > std::max(c.y, d.y) + margin ||
           std::min(c.y, d.y) > std::max(a.y, b.y) + margin;
}

namespace {

// Edges A-B and C-D cross, touch, or one has an end point on the other
// (parallel edges); `margin` as SegmentFilterMargin gives it.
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

}  // namespace

// Up to this many edges, testing every pair costs less than the indexes.
constexpr int kFewEdges = 12;

Shape ShapeOf(std::span<const T1paField> ring, double s) {
    const int k = int(ring.size());
    if (k < 5) return Shape::kSimple;  // a triangle has no pair of edges to test
    const double margin = SegmentFilterMargin(ring, s);
    // A ring of a few edges, the common room: every pair, with no index to build.
    if (k <= kFewEdges + 1) {
        for (int i = 0; i <= k - 3; ++i)
            for (int j = i + 2; j <= k - 2; ++j) {
                if (i == 0 && j == k - 2) continue;  // first and last edge share the closing vertex
                if (EdgesConflict(ring[size_t(i)], ring[size_t(i + 1)], ring[size_t(j)],
                                  ring[size_t(j + 1)], s, margin))
                    return Shape::kCrossing;
            }
        return Shape::kSimple;
    }
    // Edges the tests below find in conflict come within the margin of each
    // other, or within the reach of rounding on an intersection point (see
    // SegmentGrid); a ring whose edges all keep well beyond that is simple.
    // Where a vertex comes that near, the pairs are tested one by one.
    double extent = 0, reach = margin;
    for (int j = 0; j < k; ++j)
        extent = std::max({extent, std::fabs(ring[size_t(j)].x), std::fabs(ring[size_t(j)].y)});
    for (int j = 0; j + 1 < k; ++j)
        reach =
            std::max(reach, IntersectionReach(ring[size_t(j + 1)].x - ring[size_t(j)].x,
                                              ring[size_t(j + 1)].y - ring[size_t(j)].y, extent));
    if (ClearlySimple(ring, 4 * reach)) return Shape::kClear;
    // Only edges that share a cell of the grid can come near each other.
    SegmentGrid grid(ring.first(size_t(k - 1)), margin);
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
        if (conflict) return Shape::kCrossing;
    }
    return Shape::kSimple;
}

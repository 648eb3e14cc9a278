#include "measure/triangulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <utility>

#include "measure/ear_rule.h"
#include "measure/geometry.h"
#include "measure/polygon.h"
#include "measure/segment_distance.h"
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
    return PointOnSegment(P, qx, theta, e0, s) || PointOnSegment(P, qx, theta, e1, s);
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

// Whether an edge conflicts with a dividing line, as EdgeBlocksDiagonal
// decides it, with the cheap answers first: edges whose boxes keep apart, or
// that keep to one side of the line, never do.
struct DividingLineTest {
    double s, margin, extent;

    bool operator()(const T1paField& e0, const T1paField& e1, const T1paField& p,
                    const T1paField& q) const {
        if (SegmentsApart(e0, e1, p, q, margin)) return false;
        if (OneSide(e0, e1, p, q)) return false;
        // An edge that ends at p or q meets the line there, unless the two
        // are parallel: EdgeBlocksDiagonal lets it pass.
        const bool touches =
            Coincide(e0, p, s) || Coincide(e0, q, s) || Coincide(e1, p, s) || Coincide(e1, q, s);
        if (touches && !LinesParallel(p.x, p.y, q.x, q.y, e0.x, e0.y, e1.x, e1.y)) return false;
        return EdgeBlocksDiagonal(e0, e1, p, q, s);
    }

    // The edge a-b keeps to one side of the line p-q, farther from it than
    // rounding can move the point where two lines meet (see SegmentGrid): it
    // can neither cross the line p-q nor lie on it. Segments within TOL of
    // vertical are left to the full test, which takes a short one for the
    // vertical line through it.
    bool OneSide(const T1paField& a, const T1paField& b, const T1paField& p,
                 const T1paField& q) const {
        const double dx = q.x - p.x, dy = q.y - p.y;
        if (!(std::fabs(dx) > TOL && std::fabs(b.x - a.x) > TOL)) return false;
        const double ca = dx * (a.y - p.y) - dy * (a.x - p.x);
        const double cb = dx * (b.y - p.y) - dy * (b.x - p.x);
        const double reach = std::max({margin, IntersectionReach(dx, dy, extent),
                                       IntersectionReach(b.x - a.x, b.y - a.y, extent)});
        const double clear = 4 * reach * std::sqrt(dx * dx + dy * dy);
        return (ca > clear && cb > clear) || (ca < -clear && cb < -clear);
    }
};

// The triangle a-b-c widened by d (a segment, when c is b): which points and
// which boxes lie in it, or near enough. Points: a superset of those within d,
// rounding included. Boxes: false only for a box surely farther than d.
class NearTriangle {
public:
    NearTriangle(const T1paField& a, const T1paField& b, const T1paField& c, double d)
        : corner_{&a, &b, &c}, d_(d) {
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        flat_ = !(area != 0 && std::isfinite(area));
        sign_ = area > 0 ? 1 : -1;
        for (int i = 0; i < 3; ++i) {
            const T1paField &u = *corner_[i], &w = *corner_[(i + 1) % 3];
            length_[i] = std::sqrt((w.x - u.x) * (w.x - u.x) + (w.y - u.y) * (w.y - u.y));
            nx_[i] = -sign_ * (w.y - u.y), ny_[i] = sign_ * (w.x - u.x);
        }
        x0_ = std::min({a.x, b.x, c.x}) - 2 * d, x1_ = std::max({a.x, b.x, c.x}) + 2 * d;
        y0_ = std::min({a.y, b.y, c.y}) - 2 * d, y1_ = std::max({a.y, b.y, c.y}) + 2 * d;
    }

    bool operator()(double x, double y) const {
        // A triangle with area: its sides moved out by d bound a superset.
        if (!flat_) {
            for (int i = 0; i < 3; ++i)
                if (Side(i, x, y) < -Reach(i, x, y)) return false;
            return true;
        }
        T1paField q;
        q.x = x, q.y = y;
        for (int i = 0; i < 3; ++i)
            if (NearSegment(q, *corner_[i], *corner_[(i + 1) % 3], d_)) return true;
        return false;
    }

    bool MayHoldBox(double bx0, double by0, double bx1, double by1) const {
        return !(bx0 > x1_ || bx1 < x0_ || by0 > y1_ || by1 < y0_);
    }

    bool MayHold(double bx0, double by0, double bx1, double by1) const {
        if (!MayHoldBox(bx0, by0, bx1, by1)) return false;
        if (flat_) return MayHoldFlat(bx0, by0, bx1, by1);
        // The box lies beyond a side's widened line when its corner deepest
        // inside does, the largest reach of its corners allowed.
        const double cx = (bx0 + bx1) / 2, cy = (by0 + by1) / 2;
        const double hw = (bx1 - bx0) / 2, hh = (by1 - by0) / 2;
        for (int i = 0; i < 3; ++i) {
            const T1paField& u = *corner_[i];
            const double deepest =
                Side(i, cx, cy) + std::fabs(nx_[i]) * hw + std::fabs(ny_[i]) * hh;
            const double far = std::max(std::fabs(bx0 - u.x), std::fabs(bx1 - u.x)) +
                               std::max(std::fabs(by0 - u.y), std::fabs(by1 - u.y));
            if (deepest < -(d_ * length_[i] + 1e-12 * length_[i] * (far + d_))) return false;
        }
        return true;
    }

private:
    bool MayHoldFlat(double bx0, double by0, double bx1, double by1) const {
        const double xs[2] = {bx0, bx1}, ys[2] = {by0, by1};
        for (int i = 0; i < 3; ++i) {
            // All four corners beyond one side's widened line (for a segment,
            // beyond its line on either side).
            if (length_[i] == 0) continue;
            bool allOut = true, allIn = true;
            for (double x : xs)
                for (double y : ys) {
                    const double side = Side(i, x, y), reach = Reach(i, x, y);
                    allOut = allOut && side < -reach;
                    allIn = allIn && side > reach;
                }
            if (allOut || allIn) return false;
        }
        return true;
    }

    // The signed distance of (x, y) from side i, times the side's length,
    // positive inwards; for a flat triangle the sign is arbitrary.
    double Side(int i, double x, double y) const {
        const T1paField& u = *corner_[i];
        return ny_[i] * (y - u.y) + nx_[i] * (x - u.x);
    }
    double Reach(int i, double x, double y) const {
        const T1paField& u = *corner_[i];
        return d_ * length_[i] +
               1e-12 * length_[i] * (std::fabs(x - u.x) + std::fabs(y - u.y) + d_);
    }

    const T1paField* corner_[3];
    double d_, length_[3] = {0, 0, 0};
    double nx_[3] = {0, 0, 0}, ny_[3] = {0, 0, 0};  // side i's inward normal, its length long
    double sign_ = 1, x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool flat_ = false;
};

// A static kd-tree of the ring's points, for the points near a triangle or a
// segment: it skips empty space, so a large triangle over a thin outline
// costs what the outline costs, and points never crowd a node.
class PointTree {
public:
    PointTree(const std::vector<T1paField>& pts, int n) : pts_(pts) {
        ids_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) ids_[size_t(i)] = i;
        if (n > 0) Build(0, n);
        // The points again in the leaves' order: a leaf reads one run of memory.
        at_.reserve(size_t(n));
        for (int id : ids_) at_.push_back({pts_[size_t(id)].x, pts_[size_t(id)].y});
    }

    // Every point in a leaf that the triangle (widened) may reach and that
    // lies near it, until visit(index) answers true.
    template <class F>
    void ForEachNear(const NearTriangle& tri, F&& visit) const {
        if (nodes_.empty()) return;
        int stack[130];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[size_t(stack[--top])];
            if (!tri.MayHold(node.x0, node.y0, node.x1, node.y1)) continue;
            if (node.left < 0) {
                for (int i = node.lo; i < node.hi; ++i)
                    if (tri(at_[size_t(i)].x, at_[size_t(i)].y) && visit(ids_[size_t(i)])) return;
            } else {
                stack[top++] = node.left;
                stack[top++] = node.right;
            }
        }
    }

private:
    struct Node {
        double x0, y0, x1, y1;
        int lo, hi, left, right;  // left < 0: a leaf
    };

    int Build(int lo, int hi) {
        const int at = int(nodes_.size());
        double x0 = pts_[size_t(ids_[size_t(lo)])].x, x1 = x0;
        double y0 = pts_[size_t(ids_[size_t(lo)])].y, y1 = y0;
        for (int i = lo; i < hi; ++i) {
            const T1paField& p = pts_[size_t(ids_[size_t(i)])];
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        nodes_.push_back({x0, y0, x1, y1, lo, hi, -1, -1});
        if (hi - lo <= 8) return at;
        const int mid = (lo + hi) / 2;
        const bool alongX = x1 - x0 >= y1 - y0;
        std::nth_element(ids_.begin() + lo, ids_.begin() + mid, ids_.begin() + hi,
                         [&](int a, int b) {
                             return alongX ? pts_[size_t(a)].x < pts_[size_t(b)].x
                                           : pts_[size_t(a)].y < pts_[size_t(b)].y;
                         });
        const int left = Build(lo, mid);
        const int right = Build(mid, hi);
        nodes_[size_t(at)].left = left;
        nodes_[size_t(at)].right = right;
        return at;
    }

    const std::vector<T1paField>& pts_;
    std::vector<int> ids_;
    struct XY {
        double x, y;
    };
    std::vector<XY> at_;  // pts_[ids_[i]]
    std::vector<Node> nodes_;
};

// The ring of the vertices left, as both cutters keep it: from `first`, the
// vertex after v is next[v], its point pts[v].
struct LiveRing {
    const T1paField* pts;
    const int* next;
    int first;

    // Doubled signed area, from the first vertex.
    double Area2() const {
        const T1paField& o = pts[first];
        double sum = 0;
        for (int a = next[first]; next[a] != first; a = next[a])
            sum += Cross2(o, pts[a], pts[next[a]]);
        return sum;
    }
    // The ring, closed by its first vertex again.
    std::vector<T1paField> Closed() const {
        std::vector<T1paField> w;
        int v = first;
        do {
            w.push_back(pts[v]);
            v = next[v];
        } while (v != first);
        w.push_back(w[0]);
        return w;
    }
    // The triangle of the last three vertices.
    T3pField Triangle() const {
        const T1paField &a = pts[first], &b = pts[next[first]], &c = pts[next[next[first]]];
        return T3pField{a.x, a.y, b.x, b.y, c.x, c.y};
    }
};

// The pass loop of both cutters: cut ears until three vertices remain or a
// pass finds none (what is left is then `rest`).
template <class Cutter>
Triangulation CutEars(Cutter& cutter) {
    Triangulation t;
    t.lines.reserve(size_t(std::max(cutter.Alive() - 3, 0)));
    t.triangles.reserve(size_t(std::max(cutter.Alive() - 2, 0)));
    while (cutter.Alive() > 3) {
        if (!cutter.CutEar(t)) {
            t.rest = cutter.Ring().Closed();
            return t;
        }
    }
    if (cutter.Alive() == 3) t.triangles.push_back(cutter.Ring().Triangle());
    return t;
}

// Cutting ears. Each vertex keeps its angle, its triangle and whether an
// edge conflicts with its dividing line; the valid ears (but for the area
// test) wait in ordered sets. A cut changes three edges and two dividing
// lines, so only what lies near them is rated again.
//
// Which edges can conflict with a dividing line comes from one of two
// indexes. Points mode, for a ring that is simple and keeps every vertex
// clear of the edges it does not end: an edge that conflicts with the
// dividing line p-n of v enters the ear's triangle p-v-n through it (it
// cannot cross the two edges at v), so one of its ends lies in the triangle
// or within rounding of it. So only the points near a triangle are looked
// up, and only for a vertex that comes first in line (most change before);
// a blocked vertex keeps the first conflicting edge found as its witness and
// is rated again when that edge goes, and an unblocked one registers with the
// points near its triangle, through which a new edge can reach it. The
// argument needs the intersection test to be right both ways, which rounding
// spoils for steep lines: a ring with a steep edge is not taken. Grid mode,
// for any ring: edges and dividing lines are filed in grids of segments, and
// each vertex keeps its count of conflicting edges. A ring that loses the
// points mode's conditions on the way (a steep dividing line, or a cut's new
// edge that is steep or passes close to a vertex) goes on in grid mode.
class EarCutter {
public:
    EarCutter(const std::vector<T1paField>& ring, int k, double s, Shape shape)
        : s_(s),
          n_(std::max(k - 1, 0)),
          pts_(ring.begin(), ring.begin() + n_),
          margin_(SegmentFilterMargin(pts_, s)) {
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
        keys_.resize(size_t(n_));
        entry_.assign(size_t(n_), 0);
        touched_.assign(size_t(n_), 0);
        marked_.assign(size_t(n_), 0);
        if (n_ <= 3) return;
        double x0 = X(0), x1 = X(0), y0 = Y(0), y1 = Y(0);
        for (int v = 0; v < n_; ++v) {
            x0 = std::min(x0, X(v)), x1 = std::max(x1, X(v));
            y0 = std::min(y0, Y(v)), y1 = std::max(y1, Y(v));
            extent_ = std::max({extent_, std::fabs(X(v)), std::fabs(Y(v))});
        }
        w_ = x1 - x0, h_ = y1 - y0;
        conflict_ = {s_, margin_, extent_};
        area_ = RingArea2();
        areaError_ = AreaSumError(alive_, w_, h_);
        if (shape >= Shape::kSimple && StartPointsMode(shape == Shape::kClear)) {
            // A simple ring keeps the orientation it starts with: a vertex
            // that turns the other way cannot be an ear.
            if (std::fabs(area_) > 2 * areaError_) orientation_ = area_ > 0 ? 1 : -1;
            for (int v = 0; v < n_; ++v) RateVertex(v);
        } else {
            StartGridMode();
        }
    }

    int Alive() const { return alive_; }
    LiveRing Ring() const { return {pts_.data(), next_.data(), first_}; }

    // One pass: cut the valid ear with the smallest angle.
    bool CutEar(Triangulation& t) {
        const int b = ChooseEar();
        if (b < 0) return false;
        const int p = prev_[size_t(b)], n = next_[size_t(b)];
        // A new edge that is steep or passes close to a vertex ends points mode.
        if (pointsMode_ && (Steep(p, n) || !NewEdgeClear(p, b, n))) StartGridMode();
        t.lines.push_back(T2pField{X(p), Y(p), X(n), Y(n), 0});
        t.triangles.push_back(T3pField{X(p), Y(p), X(b), Y(b), X(n), Y(n)});
        if (pointsMode_) {
            CutByPoints(p, b, n);
        } else {
            CutByGrid(p, b, n);
        }
        // The area kept: the triangle's exact area leaves the ring's exact
        // area; the bound grows by the triangle's rounding and the subtraction's.
        area_ -= area2_[size_t(b)];
        areaError_ += 8 * 0x1p-53 * 2 * w_ * h_ + 0x1p-53 * std::fabs(area_);
        if (alive_ > 3) {
            RateVertex(p);
            RateVertex(n);
        }
        return true;
    }

private:
    // The candidate sets: valid ears but for the area test, by the sign of
    // their triangle (the test needs the ring's sign), keyed on (angle, index)
    // so that the first one is the ear a full scan would choose.
    enum Class { kDead = -2, kNone = -1, kNegative = 0, kPositive = 1, kFlat = 2 };
    using Key = std::pair<double, int>;
    // Sets kept as heaps with stale entries left in place: cheaper than trees.
    struct Entry {
        Key key;
        uint32_t stamp;
        bool operator>(const Entry& o) const { return key > o.key; }
    };
    using Heap = std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>>;

    double X(int v) const { return pts_[size_t(v)].x; }
    double Y(int v) const { return pts_[size_t(v)].y; }
    const T1paField& P(int v) const { return pts_[size_t(v)]; }
    bool Alive(int v) const { return member_[size_t(v)] != kDead; }

    bool Blocks(int e0, int e1, int v) const {
        return conflict_(P(e0), P(e1), P(prev_[size_t(v)]), P(next_[size_t(v)]));
    }

    // An edge a-b whose meeting points with other lines rounding may move
    // more than the margin (see SegmentGrid), or that has no direction.
    bool Steep(int a, int b) const {
        const double dx = X(b) - X(a), dy = Y(b) - Y(a);
        return Directionless(dx, dy) || IntersectionReach(dx, dy, extent_) > margin_;
    }

    // ---- Points mode ----

    // The ring qualifies when no edge is steep (rounding may then hide a
    // crossing from the simplicity test, too) and no vertex lies within three
    // margins of an edge it does not end.
    bool StartPointsMode(bool knownClear) {
        tree_.emplace(pts_, n_);
        for (int e = 0; e < n_; ++e) {
            const int f = next_[size_t(e)];
            if (Steep(e, f)) return false;
            // ShapeOf found every vertex farther than four margins away.
            if (knownClear) continue;
            bool clear = true;
            tree_->ForEachNear(NearTriangle(P(e), P(f), P(f), 3 * margin_), [&](int q) {
                clear = q == e || q == f || !NearSegment(P(q), P(e), P(f), 3 * margin_);
                return !clear;
            });
            if (!clear) return false;
        }
        witness_.assign(size_t(n_), -1);
        witnessEnd_.assign(size_t(n_), -1);
        looked_.assign(size_t(n_), 0);
        witnessed_.resize(size_t(n_));
        near_.resize(size_t(n_));
        watchers_.resize(size_t(n_));
        version_.assign(size_t(n_), 0);
        pointsMode_ = true;
        return true;
    }

    // 1 when an edge conflicts with v's dividing line (the first one found
    // becomes v's witness), else 0; an unblocked v keeps the points near its
    // triangle and registers with them.
    int RateByPoints(int v) {
        const uint32_t version = version_[size_t(v)];
        auto& near = near_[size_t(v)];
        // A steep dividing line spoils the intersection test as a steep edge
        // does: an edge far from the triangle may be taken to cross it. v
        // counts as blocked, and ChooseEar goes on in grid mode at once.
        if (Steep(prev_[size_t(v)], next_[size_t(v)])) {
            steepDividingLine_ = true;
            return 1;
        }
        const T1paField &a = P(prev_[size_t(v)]), &c = P(next_[size_t(v)]);
        const NearTriangle tri(a, P(v), c, 3 * margin_);
        ++stamp_;
        auto conflicts = [&](int e) {
            if (touched_[size_t(e)] == stamp_) return false;
            touched_[size_t(e)] = stamp_;
            if (!Blocks(e, next_[size_t(e)], v)) return false;
            witness_[size_t(v)] = e;
            witnessEnd_[size_t(v)] = next_[size_t(e)];
            witnessed_[size_t(e)].push_back(v);
            return true;
        };
        bool blocked = false;
        tree_->ForEachNear(tri, [&](int q) {
            if (!Alive(q)) return false;
            near.push_back(q);
            blocked = conflicts(prev_[size_t(q)]) || conflicts(q);
            return blocked;
        });
        if (blocked) return 1;
        for (int q : near) watchers_[size_t(q)].push_back({v, version});
        return 0;
    }

    // After cutting b, the new edge p-n must keep clear of every vertex but
    // its ends. The points that could come near it lie near b's triangle,
    // whose side it was (b was unblocked, so it kept them).
    bool NewEdgeClear(int p, int b, int n) const {
        for (int q : near_[size_t(b)])
            if (q != p && q != b && q != n && Alive(q) &&
                NearSegment(P(q), P(p), P(n), 3 * margin_))
                return false;
        return true;
    }

    // A mark per vertex for one cut's lists.
    bool Mark(int v) {
        if (marked_[size_t(v)] == cut_) return false;
        marked_[size_t(v)] = cut_;
        return true;
    }

    void CutByPoints(int p, int b, int n) {
        ++cut_;
        Mark(p), Mark(b), Mark(n);
        // Vertices whose witness goes with edge p-b or b-n: rated again.
        rerate_.clear();
        for (auto [e, end] : {std::pair{p, b}, std::pair{b, n}}) {
            for (int v : witnessed_[size_t(e)])
                if (Alive(v) && witness_[size_t(v)] == e && witnessEnd_[size_t(v)] == end &&
                    Mark(v))
                    rerate_.push_back(v);
            witnessed_[size_t(e)].clear();
        }
        // Unblocked vertices the new edge p-n may block: those registered with p or n.
        // A registration whose vertex was rated again, died or became
        // blocked (it is unblocked only by a new rating) goes for good.
        adding_.clear();
        for (int q : {p, n}) {
            auto& watchers = watchers_[size_t(q)];
            size_t kept = 0;
            for (const auto& w : watchers) {
                const int v = w.first;
                if (version_[size_t(v)] != w.second || !Alive(v) || blocks_[size_t(v)] != 0)
                    continue;
                watchers[kept++] = w;
                if (Mark(v)) adding_.push_back(v);
            }
            watchers.resize(kept);
        }
        Unlink(b);
        for (int v : adding_) {
            if (!Blocks(p, n, v)) continue;
            blocks_[size_t(v)] = 1;
            witness_[size_t(v)] = p;
            witnessEnd_[size_t(v)] = n;
            witnessed_[size_t(p)].push_back(v);
            UpdateMembership(v);
        }
        for (int v : rerate_) RateVertex(v);
    }

    // ---- Grid mode ----

    void StartGridMode() {
        pointsMode_ = false;
        edges_.emplace(pts_, margin_);
        diagonals_.emplace(pts_, margin_);
        int v = first_;
        do {
            edges_->Insert(v, P(v), P(next_[size_t(v)]));
            diagonals_->Insert(v, P(prev_[size_t(v)]), P(next_[size_t(v)]));
            v = next_[size_t(v)];
        } while (v != first_);
        v = first_;
        do {
            RateVertex(v);
            v = next_[size_t(v)];
        } while (v != first_);
    }

    int CountByGrid(int v) {
        int count = 0;
        edges_->Query(P(prev_[size_t(v)]), P(next_[size_t(v)]),
                      [&](int e) { count += Blocks(e, next_[size_t(e)], v); });
        return count;
    }

    // Edges p-b and b-n give way to p-n: the counts of the dividing lines
    // they may conflict with change.
    void CutByGrid(int p, int b, int n) {
        ++stamp_;
        auto touch = [&](int v) {
            if (v == p || v == b || v == n || touched_[size_t(v)] == stamp_) return;
            touched_[size_t(v)] = stamp_;
            const int delta = Blocks(p, n, v) - Blocks(p, b, v) - Blocks(b, n, v);
            if (delta == 0) return;
            blocks_[size_t(v)] += delta;
            UpdateMembership(v);
        };
        diagonals_->Query(P(p), P(b), touch);
        diagonals_->Query(P(b), P(n), touch);
        diagonals_->Query(P(p), P(n), touch);
        edges_->Remove(p, P(p), P(b));
        edges_->Remove(b, P(b), P(n));
        edges_->Insert(p, P(p), P(n));
        diagonals_->Remove(b, P(p), P(n));
        diagonals_->Remove(p, P(prev_[size_t(p)]), P(b));
        diagonals_->Remove(n, P(b), P(next_[size_t(n)]));
        Unlink(b);
        diagonals_->Insert(p, P(prev_[size_t(p)]), P(n));
        diagonals_->Insert(n, P(p), P(next_[size_t(n)]));
    }

    // ---- Both ----

    // Angle, triangle and conflicting edges of v with its current neighbours.
    void RateVertex(int v) {
        const T1paField& p = P(prev_[size_t(v)]);
        const T1paField& n = P(next_[size_t(v)]);
        const T1paField& c = P(v);
        angleOk_[size_t(v)] =
            AngleBetweenDeg(p.x - c.x, p.y - c.y, n.x - c.x, n.y - c.y, angle_[size_t(v)]);
        area2_[size_t(v)] = EarArea2(p, c, n);
        if (pointsMode_) {
            // Its old witness and registrations lapse. Blocked without a
            // witness until its neighbours change when it cannot be an ear;
            // else a candidate whose conflicting edges are looked up when it
            // comes first (ChooseEar): most vertices change again before.
            ++version_[size_t(v)];
            witness_[size_t(v)] = -1;
            near_[size_t(v)].clear();
            const bool never = NeverAnEar(v);
            blocks_[size_t(v)] = never ? 1 : 0;
            looked_[size_t(v)] = never;
        } else {
            blocks_[size_t(v)] = CountByGrid(v);
        }
        UpdateMembership(v);
    }

    // Whatever edges conflict with it, v is no candidate: its angle fails,
    // or its triangle has area and turns against the ring.
    bool NeverAnEar(int v) const {
        const double a = std::fabs(angle_[size_t(v)]), t = area2_[size_t(v)];
        if (!angleOk_[size_t(v)] || !(a > TOL && a < 360)) return true;
        return orientation_ != 0 && !EarFlat(t, s_) && (t > 0) != (orientation_ > 0);
    }

    // The rating without the area test, as a full scan computes it.
    Class ClassOf(int v) const {
        if (!angleOk_[size_t(v)] || blocks_[size_t(v)] != 0) return kNone;
        const double a = std::fabs(angle_[size_t(v)]);
        if (!(a > TOL && a < 360)) return kNone;
        const double t = area2_[size_t(v)];
        if (EarFlat(t, s_)) return kFlat;
        if (t > 0) return kPositive;
        if (t < 0) return kNegative;
        return kNone;
    }

    void UpdateMembership(int v) {
        const Class c = ClassOf(v);
        Class& was = member_[size_t(v)];
        const Key key(std::fabs(angle_[size_t(v)]), v);
        if (was == c && (c == kNone || key == keys_[size_t(v)])) return;
        was = c;
        keys_[size_t(v)] = key;
        ++entry_[size_t(v)];  // older heap entries of v are stale
        if (c >= 0) candidates_[c].push({key, entry_[size_t(v)]});
    }

    // A heap entry is current when v is still in that set with that key.
    bool Current(const Entry& e, Class c) const {
        const int v = e.key.second;
        return member_[size_t(v)] == c && entry_[size_t(v)] == e.stamp;
    }

    // Takes b out of the ring.
    void Unlink(int b) {
        member_[size_t(b)] = kDead;
        const int p = prev_[size_t(b)], n = next_[size_t(b)];
        next_[size_t(p)] = n;
        prev_[size_t(n)] = p;
        if (first_ == b) first_ = n;  // the lowest index left: the ring's start
        --alive_;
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
        // Rounding turned the ring's sign: every vertex is rated in full.
        if (pointsMode_ && orientation_ != 0 && sign != orientation_) StartGridMode();
        Heap* a = &candidates_[kFlat];
        Heap* b = sign > 0 ? &candidates_[kPositive] : sign < 0 ? &candidates_[kNegative] : nullptr;
        auto clean = [&](Heap* h, Class c) {
            while (h && !h->empty() && !Current(h->top(), c)) h->pop();
        };
        int chosen = -1;
        setAside_.clear();
        for (;;) {
            clean(a, kFlat);
            clean(b, sign > 0 ? kPositive : kNegative);
            const bool hasA = !a->empty(), hasB = b && !b->empty();
            if (!hasA && !hasB) break;
            Heap* from = hasA && (!hasB || a->top().key < b->top().key) ? a : b;
            const Entry e = from->top();
            from->pop();
            const int v = e.key.second;
            if (pointsMode_ && !looked_[size_t(v)]) {
                // First in line: its conflicting edges decide whether it stays.
                looked_[size_t(v)] = 1;
                blocks_[size_t(v)] = RateByPoints(v);
                UpdateMembership(v);
                if (steepDividingLine_) {
                    for (const auto& [aside, heap] : setAside_) heap->push(aside);
                    StartGridMode();
                    return ChooseEar();
                }
                if (Current(e, from == a ? kFlat : sign > 0 ? kPositive : kNegative)) from->push(e);
                continue;
            }
            setAside_.push_back({e, from});
            const double t = std::fabs(area2_[size_t(v)]);
            bool fits;
            if (summed) {
                fits = EarFitsRing(area2_[size_t(v)], S);
            } else if (t <= std::fabs(area_) - bound) {
                fits = true;
            } else if (t > std::fabs(area_) + bound) {
                fits = false;
            } else {
                sum();
                fits = EarFitsRing(area2_[size_t(v)], S);
            }
            if (fits) {
                chosen = v;
                break;
            }
        }
        for (const auto& [e, heap] : setAside_) heap->push(e);  // still candidates
        return chosen;
    }

    // Doubled signed area of the remaining ring, from its first vertex.
    double RingArea2() const { return Ring().Area2(); }

    double s_;
    int n_ = 0, alive_ = 0, first_ = 0;
    std::vector<T1paField> pts_;
    double margin_ = 0, extent_ = 0;
    DividingLineTest conflict_{};
    std::vector<int> prev_, next_;
    std::vector<double> angle_, area2_;
    std::vector<char> angleOk_;
    // Grid mode: edges of the ring that conflict with v's dividing line.
    // Points mode: 1 when one does.
    std::vector<int> blocks_;
    std::vector<Class> member_;
    std::vector<Key> keys_;
    std::vector<uint32_t> entry_;  // the stamp of v's current heap entry
    Heap candidates_[3];
    std::vector<std::pair<Entry, Heap*>> setAside_;
    std::vector<uint32_t> touched_, marked_;
    uint32_t stamp_ = 0, cut_ = 0;
    double w_ = 0, h_ = 0;             // the points' extent
    double area_ = 0, areaError_ = 0;  // the ring's doubled area, kept; its error bound

    bool pointsMode_ = false;
    int orientation_ = 0;             // points mode: the ring's sign, when its area leaves no doubt
    bool steepDividingLine_ = false;  // points mode met one: grid mode from now on
    std::optional<PointTree> tree_;
    std::vector<int> witness_, witnessEnd_;  // the edge (start, end) found to block v
    std::vector<std::vector<int>>
        witnessed_;                       // by an edge's start: whom it blocks (checked on use)
    std::vector<std::vector<int>> near_;  // unblocked v: the points near its triangle
    std::vector<std::vector<std::pair<int, uint32_t>>> watchers_;  // (v, version) near each point
    std::vector<uint32_t> version_;  // v's ratings: older entries are stale
    std::vector<char> looked_;       // v's conflicting edges were looked up since its rating
    std::vector<int> rerate_, adding_;
    std::optional<SegmentGrid> edges_;      // grid mode: edge v -> next(v), filed under v
    std::optional<SegmentGrid> diagonals_;  // grid mode: v's dividing line, filed under v
};

// A ring of a few vertices, the common room: the full scan itself, on the
// stack. Each pass cuts the valid ear of smallest (angle, index), judged
// against the ring's area summed anew, as EarCutter's sets choose it; each
// vertex keeps its count of conflicting edges from pass to pass.
class SmallEarCutter {
public:
    static constexpr int kMost = 12;  // vertices; beyond that EarCutter's indexes pay

    SmallEarCutter(const std::vector<T1paField>& ring, int k, double s)
        : s_(s), n_(std::clamp(k - 1, 0, kMost)) {
        double extent = 0;
        for (int v = 0; v < n_; ++v) {
            pts_[size_t(v)] = ring[size_t(v)];
            prev_[size_t(v)] = (v + n_ - 1) % n_;
            next_[size_t(v)] = (v + 1) % n_;
            extent = std::max({extent, std::fabs(X(v)), std::fabs(Y(v))});
        }
        alive_ = n_;
        if (n_ <= 3) return;
        conflict_ = {s, SegmentFilterMargin(std::span(pts_).first(size_t(n_)), s), extent};
        for (int v = 0; v < n_; ++v) RateVertex(v);
    }

    int Alive() const { return alive_; }
    LiveRing Ring() const { return {pts_.data(), next_.data(), first_}; }

    bool CutEar(Triangulation& t) {
        const double S = Ring().Area2();
        int b = -1;
        double minimum = 360;
        int v = first_;
        do {
            const double a = std::fabs(angle_[size_t(v)]);
            if (angleOk_[size_t(v)] && blocks_[size_t(v)] == 0 && a > TOL && a < minimum &&
                EarAreaTest(area2_[size_t(v)], S, s_))
                b = v, minimum = a;
            v = next_[size_t(v)];
        } while (v != first_);
        if (b < 0) return false;

        const int p = prev_[size_t(b)], n = next_[size_t(b)];
        t.lines.push_back(T2pField{X(p), Y(p), X(n), Y(n), 0});
        t.triangles.push_back(T3pField{X(p), Y(p), X(b), Y(b), X(n), Y(n)});
        // Edges p-b and b-n give way to p-n: the other counts change by that.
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

private:
    double X(int v) const { return pts_[size_t(v)].x; }
    double Y(int v) const { return pts_[size_t(v)].y; }
    const T1paField& P(int v) const { return pts_[size_t(v)]; }

    bool Blocks(int e0, int e1, int v) const {
        return conflict_(P(e0), P(e1), P(prev_[size_t(v)]), P(next_[size_t(v)]));
    }

    void RateVertex(int v) {
        const T1paField &p = P(prev_[size_t(v)]), &n = P(next_[size_t(v)]), &c = P(v);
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

    double s_;
    int n_ = 0, alive_ = 0, first_ = 0;
    DividingLineTest conflict_{};
    std::array<T1paField, kMost> pts_{};
    std::array<int, kMost> prev_{}, next_{}, blocks_{};
    std::array<double, kMost> angle_{}, area2_{};
    std::array<bool, kMost> angleOk_{};
};

}  // namespace

Triangulation Triangulate(const std::vector<T1paField>& ring, double s, Shape shape) {
    if (int(ring.size()) - 1 <= SmallEarCutter::kMost) {
        SmallEarCutter cutter(ring, int(ring.size()), s);
        return CutEars(cutter);
    }
    EarCutter cutter(ring, int(ring.size()), s, shape);
    return CutEars(cutter);
}

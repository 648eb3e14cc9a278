#include "measure/arrangement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <span>
#include <unordered_map>

#include "measure/box_index.h"
#include "measure/chain_heads.h"
#include "measure/curved.h"
#include "measure/holes.h"
#include "measure/moments.h"
#include "measure/orient.h"
#include "measure/scale.h"
#include "measure/segment_distance.h"
#include "measure/segment_grid.h"
#include "util/parallel.h"

namespace {

// ---- Points within the join tolerance are one ----------------------------------------

// The points so far, filed in square cells a few tolerances wide: a point
// within `join` of another lies in its cell or one of the eight around it (far
// out, where neighbouring numbers lie farther apart than a cell, such points
// are equal). The cells come from the tolerance alone: one far point must not
// put every other into one cell.
class Points {
public:
    // Cells sixteen times the join wide: a point's square reaches past its
    // cell's side on a quarter of the points only.
    explicit Points(double join) : join_(join), inverse_(1 / std::max(16 * join, 1e-300)) {}

    void Reserve(size_t points) {
        points_.reserve(points), next_.reserve(points);
        cells_.Reserve(points);
    }

    // The nearest point within `join` on both axes (the first one on a tie),
    // or p as a new one.
    int FindOrAdd(const T1paField& p) {
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        int best = -1;
        double bestDistance = HUGE_VAL;
        // Only the cells that the square within `join` of p reaches (one, or
        // two or four at a cell's side), twice as wide for the rounding of
        // p ± join: of the nine around, no others.
        const int64_t x0 = std::max(cx - 1, Cell(p.x - 2 * join_));
        const int64_t x1 = std::min(cx + 1, Cell(p.x + 2 * join_));
        const int64_t y0 = std::max(cy - 1, Cell(p.y - 2 * join_));
        const int64_t y1 = std::min(cy + 1, Cell(p.y + 2 * join_));
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int id = cells_.Head(Key(x, y)); id >= 0; id = next_[size_t(id)]) {
                    const T1paField& q = points_[size_t(id)];
                    const double d = std::max(std::fabs(q.x - p.x), std::fabs(q.y - p.y));
                    if (d <= join_ && (d < bestDistance || (d == bestDistance && id < best)))
                        best = id, bestDistance = d;
                }
        if (best >= 0) return best;
        const int id = int(points_.size());
        const uint64_t key = Key(cx, cy);
        points_.push_back(p);
        next_.push_back(cells_.Head(key));
        cells_.Set(key, id);
        return id;
    }
    const T1paField& operator[](int id) const { return points_[size_t(id)]; }
    size_t size() const { return points_.size(); }

private:
    int64_t Cell(double v) const {
        const double c = std::floor(v * inverse_);
        return std::isfinite(c) ? int64_t(std::clamp(c, -0x1p60, 0x1p60)) : 0;
    }
    static uint64_t Key(int64_t x, int64_t y) {
        return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ (uint64_t(y) + 0x632BE59BD9B4E019ull);
    }

    double join_, inverse_;  // 1 / a cell's side
    std::vector<T1paField> points_;
    // Cells whose keys collide share a chain: the distance test sorts them out.
    ChainHeads cells_;
    std::vector<int> next_;  // the point filed before this one in its cell
};

// ---- Pieces and where they are split ----------------------------------------------

struct Split {
    double u;  // along the piece: 0 its start, 1 its end
    int point;
};

struct Piece {
    Curve c;
    Box box;                 // CurveBox(c)
    bool whole = false;      // a whole circle or ellipse
    double length = 0;       // of an arc: its span times its larger radius
    int from = -1, to = -1;  // the points of its ends (one for a whole curve)
};

T1paField At(const Piece& p, double u) {
    if (p.c.curved) return ArcPoint(p.c.arc, p.c.arc.t0 + p.c.arc.dt * u);
    T1paField q;
    q.x = p.c.a.x + (p.c.b.x - p.c.a.x) * u;
    q.y = p.c.a.y + (p.c.b.y - p.c.a.y) * u;
    return q;
}

// The arc's own frame, where it is the unit circle: p's coordinates there.
T1paField Unit(const EllipticArc& arc, const T1paField& p) {
    const double c = std::cos(arc.rot), s = std::sin(arc.rot);
    const double x = p.x - arc.cx, y = p.y - arc.cy;
    T1paField q;
    q.x = (c * x + s * y) / arc.a;
    q.y = (-s * x + c * y) / arc.b;
    return q;
}

// The fraction of the arc's span at parameter t (any turn of it), the one
// nearest to [0, 1].
double Fraction(const EllipticArc& arc, double t) {
    double d = std::fmod(t - arc.t0, kTwoPi);
    if (arc.dt < 0) d = -d;
    if (d < 0) d += kTwoPi;
    const double span = std::fabs(arc.dt);
    // Past the end by more than the way back to the start is before the start.
    if (d > span && d - span > kTwoPi - d) d -= kTwoPi;
    return span > 0 ? d / span : 0;
}

// The point of the arc nearest p: its fraction; false when it lies off the
// arc (beyond an end by more than `join`) or farther than `join`.
bool NearestOnArc(const Piece& piece, const T1paField& p, double join, double& u) {
    const EllipticArc& arc = piece.c.arc;
    const T1paField q = Unit(arc, p);
    double t = std::atan2(q.y, q.x);
    if (std::fabs(arc.a) != std::fabs(arc.b)) {
        // An ellipse: Newton's steps on (P(t) − p)·P'(t) = 0 from the circle's angle.
        for (int k = 0; k < 8; ++k) {
            const double c = std::cos(arc.rot), s = std::sin(arc.rot);
            const double ux = arc.a * std::cos(t), uy = arc.b * std::sin(t);
            const double dx = -arc.a * std::sin(t), dy = arc.b * std::cos(t);
            const double px = arc.cx + c * ux - s * uy - p.x, py = arc.cy + s * ux + c * uy - p.y;
            const double tx = c * dx - s * dy, ty = s * dx + c * dy;
            const double f = px * tx + py * ty;
            const double df = tx * tx + ty * ty - (px * (c * ux - s * uy) + py * (s * ux + c * uy));
            if (!(std::fabs(df) > 0)) break;
            t -= f / df;
        }
    }
    u = Fraction(arc, t);
    const double slack = piece.length > 0 ? join / piece.length : 0;
    if (u < -slack || u > 1 + slack) return false;
    u = std::clamp(u, 0.0, 1.0);
    const T1paField on = At(piece, u);
    return std::max(std::fabs(on.x - p.x), std::fabs(on.y - p.y)) <= join;
}

// Work on many points, faces or regions is done in runs of this many, side
// by side (each writes its own results).
constexpr size_t kRun = 128;
size_t Runs(size_t n) { return (n + kRun - 1) / kRun; }

class Arranger {
public:
    Arranger(const std::vector<Curve>& curves, double join) : join_(join), points_(join) {
        points_.Reserve(2 * curves.size());  // their ends, and as many meeting points again
        pieces_.resize(curves.size());
        for (size_t k = 0; k < curves.size(); ++k) {
            const Curve& c = curves[k];
            Piece& p = pieces_[k];
            p.c = c;
            p.box = CurveBox(c);
            p.whole = c.curved && WholeEllipse(c.arc);
            if (c.curved)
                p.length = std::fabs(c.arc.dt) * std::max(std::fabs(c.arc.a), std::fabs(c.arc.b));
        }
    }

    Enclosed Run() {
        Enclosed out;
        out.bounds.assign(pieces_.size(), false);
        // The ends first, so that they are the points meeting points snap to.
        filed_.reserve(4 * pieces_.size());
        for (int k = 0; k < int(pieces_.size()); ++k) {
            Piece& p = pieces_[size_t(k)];
            p.from = points_.FindOrAdd(p.c.a);
            p.to = p.whole ? p.from : points_.FindOrAdd(p.c.b);
            filed_.push_back({0, p.from, k});
            filed_.push_back({1, p.to, k});
            if (p.whole) filed_.push_back({0.5, points_.FindOrAdd(At(p, 0.5)), k});
        }
        if (!MeetStraightPieces() || !MeetArcs() || !ShareSplitsOnOneCurve()) {
            out.fault = MeasureFault::kTooLarge;
            return out;
        }
        BuildEdges();
        DropDangling();
        // An edge with one face on both sides (a line between two rooms
        // drawn apart) bounds nothing either; without it, the faces again.
        do {
            SortAroundPoints();
            WalkFaces();
        } while (DropBridges());
        for (const auto& e : edges_)
            if (e.alive) out.bounds[size_t(e.piece)] = true;
        for (const auto& [piece, e] : aliases_)
            if (edges_[size_t(e)].alive) out.bounds[size_t(piece)] = true;
        Regions(out);
        return out;
    }

private:
    struct EdgeRec {
        int from, to, piece;
        double u0, u1;
        bool alive = true;
    };
    // A face: its half-edges, halves_ from begin to end.
    struct Face {
        int begin = 0, end = 0;
        double area2 = 0;
        Box box = kEmptyBox;
        int component = -1;
    };

    // The larger sum of an end's coordinate magnitudes.
    static double Size(const Curve& c) {
        return std::max(std::fabs(c.a.x) + std::fabs(c.a.y), std::fabs(c.b.x) + std::fabs(c.b.y));
    }

    bool AddSplit(int piece, double u, int point) {
        filed_.push_back({u, point, piece});
        return ++meetings_ <= kMostMeetingPoints;
    }

    // Whether p lies beyond twice the tolerance of the piece's box: farther
    // from it than the tolerance, however the distance rounds.
    bool FarFrom(const T1paField& p, const Piece& q) const {
        return p.x < q.box.x0 - 2 * join_ || p.x > q.box.x1 + 2 * join_ ||
               p.y < q.box.y0 - 2 * join_ || p.y > q.box.y1 + 2 * join_;
    }
    bool Apart(const Piece& p, const Piece& q) const {
        return p.box.x1 + 2 * join_ < q.box.x0 || q.box.x1 + 2 * join_ < p.box.x0 ||
               p.box.y1 + 2 * join_ < q.box.y0 || q.box.y1 + 2 * join_ < p.box.y0;
    }

    // A split that two pieces make where they meet: piece j at u by the end
    // `point` of the other; or, point < 0, their crossing, splitting i at t
    // and j at u.
    struct Met {
        int i, j, point;
        double t, u;
    };

    // Where the end p lies on piece j (u along it), if within the tolerance.
    bool EndLiesOn(const T1paField& p, int j, double& u) const {
        const Piece& q = pieces_[size_t(j)];
        if (FarFrom(p, q)) return false;
        if (q.c.curved) return NearestOnArc(q, p, join_, u);
        if (PointSegmentDistance(p, q.c.a, q.c.b) > join_) return false;
        const double dx = q.c.b.x - q.c.a.x, dy = q.c.b.y - q.c.a.y, len2 = dx * dx + dy * dy;
        u = std::clamp(len2 > 0 ? ((p.x - q.c.a.x) * dx + (p.y - q.c.a.y) * dy) / len2 : 0, 0.0,
                       1.0);
        return true;
    }

    // The ends of each of the two on the other, in turn.
    void EndsOnEachOther(int i, int j, std::vector<Met>& out) const {
        const Piece &p = pieces_[size_t(i)], &q = pieces_[size_t(j)];
        auto end = [&](const T1paField& e, int point, int on) {
            double u;
            if (EndLiesOn(e, on, u)) out.push_back({-1, on, point, 0, u});
        };
        end(p.c.a, p.from, j);
        if (!p.whole) end(p.c.b, p.to, j);
        end(q.c.a, q.from, i);
        if (!q.whole) end(q.c.b, q.to, i);
    }

    // What two straight pieces make: the ends of each on the other, then
    // their crossing inside both.
    void StraightMeetings(int i, int j, std::vector<Met>& out) const {
        if (Apart(pieces_[size_t(i)], pieces_[size_t(j)])) return;
        EndsOnEachOther(i, j, out);
        const Curve &p = pieces_[size_t(i)].c, &q = pieces_[size_t(j)].c;
        // Each one's ends strictly on both sides of the other.
        if (Orient(q.a, q.b, p.a) * Orient(q.a, q.b, p.b) >= 0) return;
        if (Orient(p.a, p.b, q.a) * Orient(p.a, p.b, q.b) >= 0) return;
        const double c1 = Cross2(q.a, q.b, p.a), c2 = Cross2(q.a, q.b, p.b);
        const double d1 = Cross2(p.a, p.b, q.a), d2 = Cross2(p.a, p.b, q.b);
        out.push_back(
            {i, j, -1, std::clamp(c1 / (c1 - c2), 0.0, 1.0), std::clamp(d1 / (d1 - d2), 0.0, 1.0)});
    }

    // Files the splits; false when there are too many.
    bool File(std::span<const Met> found) {
        for (const Met& m : found) {
            if (m.point >= 0) {
                if (!AddSplit(m.j, m.u, m.point)) return false;
                continue;
            }
            const int point = points_.FindOrAdd(At(pieces_[size_t(m.i)], m.t));
            if (!AddSplit(m.i, m.t, point) || !AddSplit(m.j, m.u, point)) return false;
        }
        return true;
    }

    bool EndsOnEachOther(int i, int j) {
        found_.clear();
        EndsOnEachOther(i, j, found_);
        return File(found_);
    }

    bool MeetStraight(int i, int j) {
        found_.clear();
        StraightMeetings(i, j, found_);
        return File(found_);
    }

    // Straight pieces that share a cell of a grid of segments, each pair once.
    // A piece reaching far beyond nearly all others (a corrupt far end)
    // would widen every cell by its rounding: it meets every piece directly
    // instead, after the grid.
    bool MeetStraightPieces() {
        std::vector<T1paField> ends;
        std::vector<int> straight, distant;
        std::vector<double> sizes;
        for (const Piece& p : pieces_)
            if (!p.c.curved) sizes.push_back(Size(p.c));
        const double limit = OrdinaryReach(std::move(sizes));
        std::vector<int> all;
        for (int i = 0; i < int(pieces_.size()); ++i) {
            const Curve& c = pieces_[size_t(i)].c;
            if (c.curved) continue;
            all.push_back(i);
            if (Size(c) > limit) {
                distant.push_back(i);
                continue;
            }
            straight.push_back(i);
            ends.push_back(c.a);
            ends.push_back(c.b);
        }
        if (straight.empty()) return MeetDistant(distant, all, limit);
        SegmentGrid grid(ends, 2 * join_);
        grid.InsertAll(ends);  // straight piece k from ends[2k] to ends[2k + 1]
        // What each pair makes is found side by side, runs of pieces at a
        // time, and filed in turn: the splits and points one loop would make.
        // So many that filing them would fail: no need to find the rest.
        const size_t n = straight.size();
        std::vector<std::vector<Met>> found(Runs(n));
        for (auto& run : found) run.reserve(4 * kRun);  // this thread's memory, not a new one's
        std::atomic<size_t> count{0};
        ParallelForRuns(n, kRun, [&](size_t run, size_t begin, size_t end) {
            SegmentGrid::Visits visits;
            for (size_t k = begin; k < end; ++k) {
                if (count > kMostMeetingPoints) return;
                const size_t before = found[run].size();
                const Curve& c = pieces_[size_t(straight[k])].c;
                grid.Query(c.a, c.b, visits, [&](int other) {
                    if (size_t(other) > k)
                        StraightMeetings(straight[k], straight[size_t(other)], found[run]);
                });
                count += found[run].size() - before;
            }
        });
        if (count > kMostMeetingPoints) return false;
        for (const auto& run : found)
            if (!File(run)) return false;
        return MeetDistant(distant, all, limit);
    }

    // Each distant piece with every other straight one, each pair once.
    bool MeetDistant(const std::vector<int>& distant, const std::vector<int>& all, double limit) {
        for (int i : distant)
            for (int j : all)
                if (j != i && (!(Size(pieces_[size_t(j)].c) > limit) || j > i) &&
                    !MeetStraight(std::min(i, j), std::max(i, j)))
                    return false;
        return true;
    }

    // A straight piece and an arc: the line's meeting points with the
    // ellipse, in the arc's own frame where it is the unit circle (a line
    // stays a line there); a line that only touches it within the tolerance
    // meets it at the nearest point.
    bool MeetLineArc(int line, int arc) {
        const Piece &l = pieces_[size_t(line)], &a = pieces_[size_t(arc)];
        const T1paField p0 = Unit(a.c.arc, l.c.a), p1 = Unit(a.c.arc, l.c.b);
        const double dx = p1.x - p0.x, dy = p1.y - p0.y;
        const double A = dx * dx + dy * dy, B = p0.x * dx + p0.y * dy,
                     C = p0.x * p0.x + p0.y * p0.y - 1;
        if (!(A > 0)) return true;
        const double small = std::min(std::fabs(a.c.arc.a), std::fabs(a.c.arc.b));
        double roots[2];
        int n = 0;
        const double disc = B * B - A * C;
        if (disc > 0) {
            const double r = std::sqrt(disc);
            // The root that does not cancel first, the other from their product.
            const double q = B > 0 ? -(B + r) : -(B - r);
            roots[n++] = q / A;
            if (q != 0) roots[n++] = C / q;
        } else {
            const double t = -B / A;  // nearest to the centre
            const double x = p0.x + t * dx, y = p0.y + t * dy;
            if ((std::hypot(x, y) - 1) * small <= join_) roots[n++] = t;  // it touches, all but
        }
        for (int k = 0; k < n; ++k) {
            const double t = roots[k];
            if (!(t > 0 && t < 1)) continue;  // the ends are the end tests' business
            const T1paField local{p0.x + t * dx, p0.y + t * dy, 0, 0, 0};
            const double u = Fraction(a.c.arc, std::atan2(local.y, local.x));
            if (!(u > 0 && u < 1)) continue;
            const int point = points_.FindOrAdd(At(l, t));
            if (!AddSplit(line, t, point) || !AddSplit(arc, u, point)) return false;
        }
        return true;
    }

    static bool Circular(const EllipticArc& a) { return std::fabs(a.a) == std::fabs(a.b); }

    // Two circular arcs: their circles' meeting points, from the centres'
    // distance; circles that touch within the tolerance meet once.
    bool MeetCircles(int i, int j) {
        const Piece &p = pieces_[size_t(i)], &q = pieces_[size_t(j)];
        const EllipticArc &e = p.c.arc, &f = q.c.arc;
        const double r1 = std::fabs(e.a), r2 = std::fabs(f.a);
        const double dx = f.cx - e.cx, dy = f.cy - e.cy, d = std::hypot(dx, dy);
        if (!(d > join_) || d > r1 + r2 + join_ || d < std::fabs(r1 - r2) - join_) return true;
        const double along = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
        const double h2 = r1 * r1 - along * along, h = h2 > 0 ? std::sqrt(h2) : 0;
        const double ux = dx / d, uy = dy / d;
        for (double side : {1.0, -1.0}) {
            T1paField x;
            x.x = e.cx + along * ux - side * h * uy;
            x.y = e.cy + along * uy + side * h * ux;
            const T1paField a = Unit(e, x), b = Unit(f, x);
            const double s = Fraction(e, std::atan2(a.y, a.x)),
                         t = Fraction(f, std::atan2(b.y, b.x));
            if (s > 0 && s < 1 && t > 0 && t < 1) {
                const int point = points_.FindOrAdd(x);
                if (!AddSplit(i, s, point) || !AddSplit(j, t, point)) return false;
            }
            if (h == 0) break;  // touching: one point
        }
        return true;
    }

    // Two arcs: circles by their formula; else where chords of each come
    // near, Newton's steps on P(s) = Q(t) from there.
    bool MeetArcs(int i, int j) {
        const Piece &p = pieces_[size_t(i)], &q = pieces_[size_t(j)];
        const EllipticArc &e = p.c.arc, &f = q.c.arc;
        if (SameCurve(e, f)) return true;  // ShareSplitsOnOneCurve joins them
        if (Circular(e) && Circular(f)) return MeetCircles(i, j);
        auto chords = [](const EllipticArc& a) {
            return std::max(4, int(std::ceil(std::fabs(a.dt) / (kTwoPi / 64))));
        };
        const int m = chords(e), n = chords(f);
        std::vector<std::pair<double, double>> found;
        for (int a = 0; a < m; ++a) {
            const double s0 = double(a) / m, s1 = double(a + 1) / m;
            const T1paField pa = At(p, s0), pb = At(p, s1);
            for (int b = 0; b < n; ++b) {
                const double t0 = double(b) / n, t1 = double(b + 1) / n;
                const T1paField qa = At(q, t0), qb = At(q, t1);
                // Chords within their sags of each other may hide a meeting point.
                const double slack =
                    std::max(Sag(SubArc(e, s0, s1)), Sag(SubArc(f, t0, t1))) * 2 + join_;
                if (SegmentsApart(pa, pb, qa, qb, slack)) continue;
                double s = (s0 + s1) / 2, t = (t0 + t1) / 2;
                bool converged = false;
                for (int step = 0; step < 40 && !converged; ++step) {
                    const T1paField P = At(p, s), Q = At(q, t);
                    const double ps = e.dt, qt = f.dt;
                    const double es = e.t0 + e.dt * s, ft = f.t0 + f.dt * t;
                    const double cr = std::cos(e.rot), sr = std::sin(e.rot);
                    const double cf = std::cos(f.rot), sf = std::sin(f.rot);
                    const double dpx = ps * (cr * -e.a * std::sin(es) - sr * e.b * std::cos(es));
                    const double dpy = ps * (sr * -e.a * std::sin(es) + cr * e.b * std::cos(es));
                    const double dqx = qt * (cf * -f.a * std::sin(ft) - sf * f.b * std::cos(ft));
                    const double dqy = qt * (sf * -f.a * std::sin(ft) + cf * f.b * std::cos(ft));
                    const double rx = P.x - Q.x, ry = P.y - Q.y;
                    const double det = dpx * -dqy - -dqx * dpy;
                    if (!(std::fabs(det) > 0)) break;
                    const double ds = (rx * -dqy - -dqx * ry) / det,
                                 dt = (dpx * ry - dpy * rx) / det;
                    s -= ds, t -= dt;
                    converged = std::fabs(ds) < 1e-13 && std::fabs(dt) < 1e-13;
                }
                if (!(s > 0 && s < 1 && t > 0 && t < 1)) continue;
                const T1paField P = At(p, s), Q = At(q, t);
                if (std::max(std::fabs(P.x - Q.x), std::fabs(P.y - Q.y)) > join_) continue;
                bool known = false;
                for (const auto& [fs, ft] : found)
                    known = known || (std::fabs(fs - s) < 1e-9 && std::fabs(ft - t) < 1e-9);
                if (known) continue;
                found.push_back({s, t});
                const int point = points_.FindOrAdd(P);
                if (!AddSplit(i, s, point) || !AddSplit(j, t, point)) return false;
            }
        }
        return true;
    }

    // Every arc with every piece whose box comes near its own.
    bool MeetArcs() {
        if (std::none_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.c.curved; }))
            return true;
        std::vector<Box> boxes(pieces_.size());
        for (size_t k = 0; k < pieces_.size(); ++k) boxes[k] = pieces_[k].box;
        BoxIndex index(boxes, 2 * join_);
        for (int k = 0; k < int(pieces_.size()); ++k) {
            if (!pieces_[size_t(k)].c.curved) continue;
            bool ok = true;
            index.Query(boxes[size_t(k)], [&](int j) {
                if (!ok || j == k) return;
                const bool curved = pieces_[size_t(j)].c.curved;
                if (curved && j < k) return;  // each pair of arcs once
                ok = EndsOnEachOther(k, j) && (curved ? MeetArcs(k, j) : MeetLineArc(j, k));
            });
            if (!ok) return false;
        }
        return true;
    }

    // Arcs of one circle or ellipse, within the tolerance.
    bool SameCurve(const EllipticArc& e, const EllipticArc& f) const {
        auto near = [&](double a, double b) { return std::fabs(a - b) <= join_; };
        if (!near(e.cx, f.cx) || !near(e.cy, f.cy)) return false;
        if (near(std::fabs(e.a), std::fabs(e.b)) && near(std::fabs(f.a), std::fabs(f.b)))
            return near(std::fabs(e.a), std::fabs(f.a));  // circles: any turn of the axes
        return near(std::fabs(e.a), std::fabs(f.a)) && near(std::fabs(e.b), std::fabs(f.b)) &&
               std::fabs(std::remainder(e.rot - f.rot, kTwoPi / 2)) < 1e-12;
    }

    // Arcs of one circle (or ellipse) that overlap meet all along: each one's
    // split points within the other's span split it too, so that their edges
    // come out the same and become one.
    bool ShareSplitsOnOneCurve() {
        std::vector<int> arcs, arcOf(pieces_.size(), -1);
        for (int k = 0; k < int(pieces_.size()); ++k)
            if (pieces_[size_t(k)].c.curved) arcOf[size_t(k)] = int(arcs.size()), arcs.push_back(k);
        if (arcs.empty()) return true;
        // Each arc's splits so far, in the order they were filed.
        std::vector<std::vector<Split>> splits(arcs.size());
        for (const FiledSplit& f : filed_)
            if (arcOf[size_t(f.piece)] >= 0)
                splits[size_t(arcOf[size_t(f.piece)])].push_back({f.u, f.point});
        for (size_t i = 0; i < arcs.size(); ++i)
            for (size_t j = 0; j < arcs.size(); ++j) {
                if (i == j) continue;
                const Piece &p = pieces_[size_t(arcs[i])], &q = pieces_[size_t(arcs[j])];
                if (!SameCurve(p.c.arc, q.c.arc)) continue;
                for (const Split& sp : splits[j]) {  // only splits[i] grows here
                    double u;
                    if (!NearestOnArc(p, points_[sp.point], join_, u)) continue;
                    splits[i].push_back({u, sp.point});
                    if (!AddSplit(arcs[i], u, sp.point)) return false;
                }
            }
        return true;
    }

    // ---- Edges -----------------------------------------------------------------------

    // Each piece cut at its splits; overlapping and repeated edges kept once.
    void BuildEdges() {
        // The splits by piece, each piece's in the order they were filed.
        std::vector<size_t> start(pieces_.size() + 1, 0);
        for (const FiledSplit& f : filed_) ++start[size_t(f.piece) + 1];
        for (size_t i = 0; i < pieces_.size(); ++i) start[i + 1] += start[i];
        std::vector<Split> all(filed_.size());
        {
            std::vector<size_t> fill(start.begin(), start.end() - 1);
            for (const FiledSplit& f : filed_) all[fill[size_t(f.piece)]++] = {f.u, f.point};
        }
        auto splitsOf = [&](size_t i) {
            return std::span<Split>(all.data() + start[i], start[i + 1] - start[i]);
        };
        // Each piece's splits in order along it, side by side.
        ParallelForRuns(pieces_.size(), kRun, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) SortSplits(splitsOf(i));
        });
        const size_t most = all.size() - pieces_.size();  // edges, at most
        edges_.reserve(most), sameBefore_.reserve(most);
        between_.Reserve(most);
        for (int i = 0; i < int(pieces_.size()); ++i) {
            const auto splits = splitsOf(size_t(i));
            for (size_t k = 0; k + 1 < splits.size(); ++k) {
                const Split &a = splits[k], &b = splits[k + 1];
                if (a.point == b.point) continue;
                AddEdge(i, a, b);
            }
        }
    }

    // Stable: splits at one place keep the order they were found in. A few
    // by insertion, which needs no buffer.
    static void SortSplits(std::span<Split> splits) {
        auto before = [](const Split& x, const Split& y) { return x.u < y.u; };
        if (splits.size() <= 32) {
            for (size_t k = 1; k < splits.size(); ++k)
                for (size_t m = k; m > 0 && before(splits[m], splits[m - 1]); --m)
                    std::swap(splits[m], splits[m - 1]);
        } else {
            std::stable_sort(splits.begin(), splits.end(), before);
        }
    }

    // An edge between the same two points as an earlier one, and near it at
    // its middle, is that edge again: the first such edge stands for it. So
    // is one whose middle is no number (coordinates near the largest): such
    // edges cannot be told apart, and each kept would lengthen the chain
    // every later one walks.
    void AddEdge(int piece, const Split& a, const Split& b) {
        const Piece& p = pieces_[size_t(piece)];
        const int lo = std::min(a.point, b.point), hi = std::max(a.point, b.point);
        const uint64_t key = uint64_t(uint32_t(lo)) << 32 | uint32_t(hi);
        const T1paField mid = At(p, (a.u + b.u) / 2);
        int same = -1;
        for (int e = between_.Head(key); e >= 0; e = sameBefore_[size_t(e)]) {
            const EdgeRec& o = edges_[size_t(e)];
            const T1paField om = At(pieces_[size_t(o.piece)], (o.u0 + o.u1) / 2);
            const double dx = std::fabs(om.x - mid.x), dy = std::fabs(om.y - mid.y);
            if (!(dx > 4 * join_) && !(dy > 4 * join_)) same = e;
        }
        if (same >= 0) {
            aliases_.push_back({piece, same});  // it bounds what `same` bounds
            return;
        }
        sameBefore_.push_back(between_.Head(key));
        between_.Set(key, int(edges_.size()));
        edges_.push_back({a.point, b.point, piece, a.u, b.u});
    }

    // Pieces that bound nothing: ends that no other edge meets, again and again.
    void DropDangling() {
        degree_.assign(points_.size(), 0);
        for (const EdgeRec& r : edges_)
            if (r.alive) ++degree_[size_t(r.from)], ++degree_[size_t(r.to)];
        // The live edges at each point, in the order of the edges.
        std::vector<int> start(points_.size() + 1, 0), at;
        for (size_t v = 0; v < points_.size(); ++v) start[v + 1] = start[v] + degree_[v];
        at.resize(size_t(start.back()));
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int e = 0; e < int(edges_.size()); ++e) {
            const EdgeRec& r = edges_[size_t(e)];
            if (!r.alive) continue;
            at[size_t(fill[size_t(r.from)]++)] = e;
            at[size_t(fill[size_t(r.to)]++)] = e;
        }
        std::vector<int> loose;
        for (int v = 0; v < int(points_.size()); ++v)
            if (degree_[size_t(v)] == 1) loose.push_back(v);
        while (!loose.empty()) {
            const int v = loose.back();
            loose.pop_back();
            for (int k = start[size_t(v)]; k < start[size_t(v) + 1]; ++k) {
                EdgeRec& r = edges_[size_t(at[size_t(k)])];
                if (!r.alive) continue;
                r.alive = false;
                const int w = r.from == v ? r.to : r.from;
                --degree_[size_t(v)];
                if (--degree_[size_t(w)] == 1) loose.push_back(w);
            }
        }
    }

    // ---- Around each point ----------------------------------------------------------

    // Half-edge h runs along edge h / 2, forwards when h is even.
    int Origin(int h) const {
        const EdgeRec& e = edges_[size_t(h / 2)];
        return h % 2 ? e.to : e.from;
    }
    int Target(int h) const { return Origin(h ^ 1); }
    const Piece& PieceOf(int h) const { return pieces_[size_t(edges_[size_t(h / 2)].piece)]; }

    // The arc of a curved half-edge, run from its origin.
    EllipticArc ArcOf(int h) const {
        const EdgeRec& e = edges_[size_t(h / 2)];
        const EllipticArc sub = SubArc(PieceOf(h).c.arc, e.u0, e.u1);
        return h % 2 ? Reversed(sub) : sub;
    }

    // Where the half-edge leaves its origin, and how it bends: the unit
    // tangent and the signed curvature (positive turning left).
    void Leaving(int h, double& tx, double& ty, double& curvature) const {
        if (!PieceOf(h).c.curved) {
            const T1paField &a = points_[Origin(h)], &b = points_[Target(h)];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            tx = (b.x - a.x) / len, ty = (b.y - a.y) / len, curvature = 0;
            return;
        }
        const EllipticArc arc = ArcOf(h);
        const double t = arc.t0, c = std::cos(arc.rot), s = std::sin(arc.rot);
        const double sign = arc.dt > 0 ? 1 : -1;
        const double dx = -arc.a * std::sin(t) * sign, dy = arc.b * std::cos(t) * sign;
        const double ddx = -arc.a * std::cos(t), ddy = -arc.b * std::sin(t);
        const double wx = c * dx - s * dy, wy = s * dx + c * dy;
        const double vx = c * ddx - s * ddy, vy = s * ddx + c * ddy;
        const double speed = std::hypot(wx, wy);
        tx = wx / speed, ty = wy / speed;
        curvature = (wx * vy - wy * vx) / (speed * speed * speed);
    }

    // Whether half-edge g comes before h counter-clockwise from the +x
    // direction, both leaving one point: by the half turn each leaves in,
    // then straight ones by the exact turn of their other ends, arcs by their
    // tangent, then by their curvature.
    bool Before(int g, int h) const {
        const auto [gx, gy, gk] = leaving_[size_t(g)];
        const auto [hx, hy, hk] = leaving_[size_t(h)];
        // Which half turn from +x each leaves in; a tangent within rounding of
        // +x counts as +x: the order starts there. Every pair takes its halves
        // from this one rule, straight or not, or the order would be none
        // where a straight half-edge runs within rounding of +x beside an arc.
        auto half = [](double x, double y) {
            return y > 1e-12 || (std::fabs(y) <= 1e-12 && x > 0) ? 0 : 1;
        };
        const int hg = half(gx, gy), hh = half(hx, hy);
        if (!PieceOf(g).c.curved && !PieceOf(h).c.curved) {
            // Within a half (less than a half turn), by the exact turn of the other ends.
            if (hg != hh) return hg < hh;
            const int o = Orient(points_[Origin(g)], points_[Target(g)], points_[Target(h)]);
            if (o != 0) return o > 0;
            return g < h;
        }
        const double cross = gx * hy - gy * hx, dot = gx * hx + gy * hy;
        if (std::fabs(cross) <= 1e-12 && dot > 0) {  // one tangent: the one bending right first
            if (gk != hk) return gk < hk;
            return g < h;
        }
        if (hg != hh) return hg < hh;
        return cross > 0;
    }

    void SortAroundPoints() {
        // The half-edges leaving each point, in the order of the edges.
        aroundStart_.assign(points_.size() + 1, 0);
        for (const EdgeRec& e : edges_)
            if (e.alive) ++aroundStart_[size_t(e.from) + 1], ++aroundStart_[size_t(e.to) + 1];
        for (size_t v = 0; v < points_.size(); ++v) aroundStart_[v + 1] += aroundStart_[v];
        around_.resize(size_t(aroundStart_.back()));
        std::vector<int> fill(aroundStart_.begin(), aroundStart_.end() - 1);
        for (int e = 0; e < int(edges_.size()); ++e) {
            if (!edges_[size_t(e)].alive) continue;
            around_[size_t(fill[size_t(edges_[size_t(e)].from)]++)] = 2 * e;
            around_[size_t(fill[size_t(edges_[size_t(e)].to)]++)] = 2 * e + 1;
        }
        position_.assign(2 * edges_.size(), -1);
        leaving_.resize(2 * edges_.size());
        // Each point's list on its own: runs of points side by side.
        ParallelForRuns(points_.size(), kRun, [&](size_t, size_t begin, size_t end) {
            std::vector<std::pair<double, int>> keyed;
            for (size_t v = begin; v < end; ++v) {
                const std::span<int> list(around_.data() + aroundStart_[v],
                                          size_t(aroundStart_[v + 1] - aroundStart_[v]));
                // A coarse order by angle first, then the exact tests among
                // neighbours: an insertion sort, which never leaves the list.
                keyed.clear();
                for (int h : list) {
                    Tangent& t = leaving_[size_t(h)];
                    Leaving(h, t.x, t.y, t.k);
                    const double x = t.x, y = t.y;
                    double a = std::fabs(y) <= 1e-12 && x > 0 ? 0 : std::atan2(y, x);
                    if (a < 0) a += kTwoPi;
                    keyed.push_back({a, h});
                }
                std::sort(keyed.begin(), keyed.end());
                for (size_t k = 0; k < keyed.size(); ++k) list[k] = keyed[k].second;
                for (size_t k = 1; k < list.size(); ++k)
                    for (size_t m = k; m > 0 && Before(list[m], list[m - 1]); --m)
                        std::swap(list[m], list[m - 1]);
                for (size_t k = 0; k < list.size(); ++k) position_[size_t(list[k])] = int(k);
            }
        });
    }

    // The half-edge after h around the face on h's left.
    int Next(int h) const {
        const int twin = h ^ 1;
        const int o = Origin(twin), first = aroundStart_[size_t(o)];
        const int n = aroundStart_[size_t(o) + 1] - first;
        const int k = position_[size_t(twin)];
        return around_[size_t(first + (k == 0 ? n - 1 : k - 1))];
    }

    // ---- Faces --------------------------------------------------------------------------

    bool DropBridges() {
        std::vector<int> faceOf(2 * edges_.size(), -1);
        for (int f = 0; f < int(faces_.size()); ++f)
            for (int h : Halves(faces_[size_t(f)])) faceOf[size_t(h)] = f;
        bool any = false;
        for (int e = 0; e < int(edges_.size()); ++e)
            if (edges_[size_t(e)].alive && faceOf[size_t(2 * e)] == faceOf[size_t(2 * e + 1)]) {
                edges_[size_t(e)].alive = false;
                any = true;
            }
        if (any) DropDangling();
        return any;
    }

    std::span<const int> Halves(const Face& f) const {
        return {halves_.data() + f.begin, size_t(f.end - f.begin)};
    }
    // The face's ring of edges, built into `ring` (its storage reused).
    std::span<const Edge> Ring(const Face& f, std::vector<Edge>& ring) const {
        ring.clear();
        for (int g : Halves(f)) {
            Edge e;
            e.from = points_[Origin(g)];
            e.curved = PieceOf(g).c.curved;
            if (e.curved) e.arc = ArcOf(g);
            ring.push_back(e);
        }
        return ring;
    }

    // The face's doubled signed area and its box, as EdgeRingArea2 and
    // CurveBox give them for its ring, without building the ring.
    void Measure(Face& f) const {
        const std::span<const int> halves = Halves(f);
        const T1paField& o = points_[Origin(halves[0])];
        double sum = 0;
        for (size_t i = 0; i < halves.size(); ++i) {
            const int g = halves[i];
            const T1paField &p = points_[Origin(g)], &q = points_[Target(g)];
            sum += Cross2(o, p, q);
            if (PieceOf(g).c.curved) {
                const EllipticArc arc = ArcOf(g);
                sum += SegmentArea2(arc);
                f.box = Grown(f.box, CurveBox(ArcCurve(arc, p, q)));
            } else {
                f.box = Grown(f.box, CurveBox(StraightCurve(p, q)));
            }
        }
        f.area2 = sum;
    }

    void WalkFaces() {
        faces_.clear();
        halves_.clear();
        std::vector<char> seen(2 * edges_.size(), 0);
        for (int h = 0; h < int(2 * edges_.size()); ++h) {
            if (!edges_[size_t(h / 2)].alive || seen[size_t(h)]) continue;
            Face f;
            f.begin = int(halves_.size());
            for (int g = h; !seen[size_t(g)]; g = Next(g)) {
                seen[size_t(g)] = 1;
                halves_.push_back(g);
            }
            f.end = int(halves_.size());
            faces_.push_back(f);
        }
        ParallelForRuns(faces_.size(), kRun, [&](size_t, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k) Measure(faces_[k]);
        });
        // The faces of each connected group of edges.
        std::vector<int> parent(points_.size());
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int v) {
            while (parent[size_t(v)] != v)
                v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
            return v;
        };
        for (const auto& e : edges_)
            if (e.alive) parent[size_t(find(e.from))] = find(e.to);
        for (auto& f : faces_) f.component = find(Origin(halves_[size_t(f.begin)]));
    }

    void Regions(Enclosed& out) {
        aliasesOf_.assign(edges_.size(), {});
        for (const auto& [piece, e] : aliases_) aliasesOf_[size_t(e)].push_back(piece);
        // Each group's outline: the face around it, of negative area.
        std::unordered_map<int, int> outline;
        for (int k = 0; k < int(faces_.size()); ++k) {
            const Face& f = faces_[size_t(k)];
            if (f.area2 >= 0) continue;
            auto [it, added] = outline.try_emplace(f.component, k);
            if (!added && f.area2 < faces_[size_t(it->second)].area2) it->second = k;
        }
        std::vector<int> bounded;
        std::vector<Box> boxes;
        for (int k = 0; k < int(faces_.size()); ++k)
            if (faces_[size_t(k)].area2 > 0)
                bounded.push_back(k), boxes.push_back(faces_[size_t(k)].box);
        // A group inside a face of another is a hole in the innermost such face.
        std::vector<std::vector<int>> holes(faces_.size());
        std::vector<std::pair<int, int>> groups(outline.begin(), outline.end());
        std::sort(groups.begin(), groups.end());
        std::vector<Edge> outer, ring;
        // One group alone has no faces of another to lie in.
        if (groups.size() > 1) {
            BoxIndex index(boxes, 0);
            for (const auto& group : groups) {
                const int component = group.first, k = group.second;
                const Face& o = faces_[size_t(k)];
                int inner = -1;
                Ring(o, outer);
                index.Query(o.box, [&](int id) {
                    const int f = bounded[size_t(id)];
                    const Face& face = faces_[size_t(f)];
                    if (face.component == component) return;
                    Ring(face, ring);
                    const T1paField p = TestPoint(outer, ring, 4 * join_);
                    if (RayCrossings(ring, p) % 2 == 0) return;
                    if (inner < 0 || face.area2 < faces_[size_t(inner)].area2) inner = f;
                });
                if (inner >= 0) holes[size_t(inner)].push_back(k);
            }
        }
        std::vector<Region> regions(bounded.size());
        std::vector<std::vector<int>> pieces(bounded.size());
        std::vector<Box> order(bounded.size());
        // Each region on its own: runs of them side by side.
        ParallelForRuns(bounded.size(), kRun, [&](size_t, size_t begin, size_t end) {
            std::vector<Edge> buffer;
            for (size_t i = begin; i < end; ++i) {
                const int f = bounded[i];
                Region& r = regions[i];
                r.outer = ToBoundary(Ring(faces_[size_t(f)], buffer));
                std::vector<int>& on = pieces[i];
                on.reserve(Halves(faces_[size_t(f)]).size());
                auto add = [&](int h) {
                    on.push_back(edges_[size_t(h / 2)].piece);
                    for (int p : aliasesOf_[size_t(h / 2)]) on.push_back(p);
                };
                for (int h : Halves(faces_[size_t(f)])) add(h);
                for (int k : holes[size_t(f)]) {
                    r.holes.push_back(ToBoundary(Ring(faces_[size_t(k)], buffer)));
                    for (int h : Halves(faces_[size_t(k)])) add(h);
                }
                std::sort(on.begin(), on.end());
                on.erase(std::unique(on.begin(), on.end()), on.end());
                order[i] = faces_[size_t(f)].box;
            }
        });
        std::vector<size_t> idx(regions.size());
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
            if (order[a].y1 != order[b].y1) return order[a].y1 > order[b].y1;
            if (order[a].x0 != order[b].x0) return order[a].x0 < order[b].x0;
            return order[a].y0 < order[b].y0;
        });
        out.regions.reserve(idx.size()), out.pieces.reserve(idx.size());
        for (size_t i : idx) {
            out.regions.push_back(std::move(regions[i]));
            out.pieces.push_back(std::move(pieces[i]));
        }
    }

    double join_;
    Points points_;
    std::vector<Piece> pieces_;
    // Where the pieces are split, in the order found: each piece's ends first.
    struct FiledSplit {
        double u;
        int point, piece;
    };
    std::vector<FiledSplit> filed_;
    size_t meetings_ = 0;
    std::vector<Met> found_;  // what one pair makes, before it is filed
    std::vector<EdgeRec> edges_;
    ChainHeads between_;           // by the two points' key: the latest edge between them
    std::vector<int> sameBefore_;  // by edge: the one before it between the same points
    std::vector<std::pair<int, int>>
        aliases_;                              // (piece, edge): a piece's part that repeats an edge
    std::vector<std::vector<int>> aliasesOf_;  // by edge: the pieces that repeat it
    std::vector<int> degree_;
    std::vector<int> aroundStart_, around_;  // by point: the half-edges leaving it, in order
    std::vector<int> position_;              // by half-edge: its place around its origin
    struct Tangent {
        double x, y, k;
    };
    std::vector<Tangent> leaving_;  // by half-edge: Leaving's answer, while sorting
    std::vector<Face> faces_;
    std::vector<int> halves_;
};

}  // namespace

Enclosed EnclosedAreas(const std::vector<Curve>& pieces, double join) {
    return Arranger(pieces, join).Run();
}

/*
 * Decides whether two curves come near each other or cross by splitting each into pieces of at
 * most a quarter turn and halving arc pieces until their chords can stand in for them. Each piece
 * carries a bound on how far it strays from its chord, and pairs whose chords are too far apart
 * for that bound are dropped early. One recursion settles nearness and a second settles crossings
 * away from shared ends, both under a step budget counted by the calling query. The test of a line
 * against an arc first tries cheap box, band and angle checks, and falls back on the recursion
 * when those do not decide.
 */
#include "measure/curves.h"

#include <algorithm>
#include <cmath>

#include "measure/segment_distance.h"

namespace {

constexpr double kQuarterTurn = kTwoPi / 4;
// Halvings along one branch, counted for both pieces together; past it the chords decide even if a
// piece is still not flat.
constexpr int kMaxDepth = 64;
// Pairs of pieces looked at for one pair of curves. Only curves that run
// within a few tolerances of each other over a long way need more; they
// count as meeting.
constexpr int kMaxSteps = 1 << 18;

// A straight piece, or a piece of an arc no longer than a quarter turn that
// lies within `sag` of its chord a-b.
struct Piece {
    T1paField a, b;
    // Stays 0 for a straight piece, so the sums of sags below need no case for lines.
    double sag = 0;
    bool curved = false;
    EllipticArc arc;
};

Piece StraightPiece(const T1paField& a, const T1paField& b) {
    Piece p;
    p.a = a, p.b = b;
    return p;
}

// The ends are passed in rather than computed from the arc, so that neighbouring pieces share
// exactly the same point.
Piece ArcPiece(const EllipticArc& arc, const T1paField& a, const T1paField& b) {
    Piece p;
    p.a = a, p.b = b;
    p.curved = true;
    p.arc = arc;
    p.sag = Sag(arc);
    return p;
}

// The curve's pieces; the curve's own ends stay exactly as given.
template <class F>
void ForEachPiece(const Curve& c, F&& f) {
    if (!c.curved) return f(StraightPiece(c.a, c.b));
    const double n = std::ceil(std::fabs(c.arc.dt) / kQuarterTurn);
    // A span of 3π/2 gives three pieces, and a span of zero still gives one. The finite check
    // comes first because converting NaN or infinity to int is undefined.
    const int count = std::isfinite(n) ? std::clamp(int(n), 1, 4) : 1;
    T1paField from = c.a;
    for (int k = 0; k < count; ++k) {
        const EllipticArc sub = SubArc(c.arc, double(k) / count, double(k + 1) / count);
        const T1paField to = k + 1 == count ? c.b : ArcEnd(sub);
        f(ArcPiece(sub, from, to));
        from = to;
    }
}

// Needs a curved piece. Both callers pick one that is not a Leaf, and a straight piece always is.
void Halve(const Piece& p, Piece& first, Piece& second) {
    const T1paField mid = ArcPoint(p.arc, p.arc.t0 + p.arc.dt / 2);
    first = ArcPiece(SubArc(p.arc, 0, 0.5), p.a, mid);
    second = ArcPiece(SubArc(p.arc, 0.5, 1), mid, p.b);
}

double Distance(const T1paField& p, const T1paField& q) { return std::hypot(p.x - q.x, p.y - q.y); }

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// The segments a-b and c-d cross where each one's ends lie strictly on both
// sides of the other; the point is written to x.
bool ProperCrossing(const T1paField& a, const T1paField& b, const T1paField& c, const T1paField& d,
                    T1paField& x) {
    const double d1 = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
    const double d2 = Cross(b.x - a.x, b.y - a.y, d.x - a.x, d.y - a.y);
    const double d3 = Cross(d.x - c.x, d.y - c.y, a.x - c.x, a.y - c.y);
    const double d4 = Cross(d.x - c.x, d.y - c.y, b.x - c.x, b.y - c.y);
    // Written as a negation so that a zero (an end on the other line) and NaN both count as no
    // crossing.
    if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
    if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
    // d3 and d4 have opposite signs here, so the divisor is not zero and u lies between 0 and 1:
    // d3 = 3 and d4 = -1 give u = 0.75, three quarters of the way from a to b.
    const double u = d3 / (d3 - d4);
    x.x = a.x + u * (b.x - a.x);
    x.y = a.y + u * (b.y - a.y);
    return true;
}

// Segments that do not cross are closest at an end of one of them, so four point distances
// suffice. Overlapping collinear segments, which are no proper crossing, get their 0 this way too.
double SegmentDistance(const T1paField& a, const T1paField& b, const T1paField& c,
                       const T1paField& d) {
    T1paField x;
    if (ProperCrossing(a, b, c, d, x)) return 0;
    return std::min(std::min(PointSegmentDistance(a, c, d), PointSegmentDistance(b, c, d)),
                    std::min(PointSegmentDistance(c, a, b), PointSegmentDistance(d, a, b)));
}

// With a quarter of the tolerance each, two leaves stray from their chords by at most tol/2
// together, which bounds the error of judging by chords.
bool Leaf(const Piece& p, double tol) { return !p.curved || p.sag <= tol / 4; }

bool PiecesNear(const Piece& p, const Piece& q, double tol, int depth, int& steps) {
    if (++steps > kMaxSteps) return true;
    const double d = SegmentDistance(p.a, p.b, q.a, q.b);
    // The curves lie within their sags of the chords, so a wider gap rules out nearness: with sags
    // 0.3 and 0.1 and tol 0.05, chords more than 0.45 apart are dropped. A NaN distance is dropped
    // as well.
    if (!(d <= p.sag + q.sag + tol)) return false;
    if ((Leaf(p, tol) && Leaf(q, tol)) || depth > kMaxDepth) return d <= tol;
    // The piece with the larger sag is halved, as it loosens the bound most; a leaf is left whole.
    const bool splitP = !Leaf(p, tol) && (Leaf(q, tol) || p.sag >= q.sag);
    Piece h1, h2;
    Halve(splitP ? p : q, h1, h2);
    const Piece& other = splitP ? q : p;
    return PiecesNear(h1, other, tol, depth + 1, steps) ||
           PiecesNear(h2, other, tol, depth + 1, steps);
}

struct Joint {
    // Borrowed from the caller, so the array must outlive the Joint.
    const T1paField* shared;
    int count;
    double reach, tol;
    bool Near(const T1paField& x) const {
        for (int k = 0; k < count; ++k)
            if (Distance(x, shared[k]) <= reach) return true;
        return false;
    }
    // The whole piece lies within reach of one shared point: a disc that holds both ends holds the
    // chord, and adding the sag covers the arc.
    bool Within(const Piece& p) const {
        for (int k = 0; k < count; ++k)
            if (std::max(Distance(p.a, shared[k]), Distance(p.b, shared[k])) + p.sag <= reach)
                return true;
        return false;
    }
};

bool PiecesCross(const Piece& p, const Piece& q, const Joint& j, int depth, int& steps) {
    if (++steps > kMaxSteps) return true;
    const double d = SegmentDistance(p.a, p.b, q.a, q.b);
    if (!(d <= p.sag + q.sag + j.tol)) return false;
    // Without this, pieces beside a joint, which are close by nature, would be halved down to
    // leaves for nothing.
    if (j.Within(p) && j.Within(q)) return false;  // the joint itself
    if ((Leaf(p, j.tol) && Leaf(q, j.tol)) || depth > kMaxDepth) {
        T1paField x;
        // Near is still needed, since a piece may lie only partly within reach and cross inside
        // it.
        return ProperCrossing(p.a, p.b, q.a, q.b, x) && !j.Near(x);
    }
    const bool splitP = !Leaf(p, j.tol) && (Leaf(q, j.tol) || p.sag >= q.sag);
    Piece h1, h2;
    Halve(splitP ? p : q, h1, h2);
    const Piece& other = splitP ? q : p;
    return PiecesCross(h1, other, j, depth + 1, steps) ||
           PiecesCross(h2, other, j, depth + 1, steps);
}

// The point becomes a straight piece of zero length, so the same recursion serves; `near ||` skips
// the remaining pieces once one is close.
bool PointNear(const T1paField& x, const Curve& c, double tol) {
    bool near = false;
    int steps = 0;
    ForEachPiece(c, [&](const Piece& p) {
        near = near || PiecesNear(StraightPiece(x, x), p, tol, 0, steps);
    });
    return near;
}

double Size(const Curve& c) {
    const Box b = CurveBox(c);
    return std::hypot(b.x1 - b.x0, b.y1 - b.y0);
}

}  // namespace

Curve StraightCurve(const T1paField& a, const T1paField& b) {
    Curve c;
    c.a = a, c.b = b;
    return c;
}

Curve ArcCurve(const EllipticArc& arc, const T1paField& a, const T1paField& b) {
    Curve c;
    c.a = a, c.b = b;
    c.curved = true;
    c.arc = arc;
    return c;
}

// Each piece's ends are widened by its sag in all four directions, so the box may be larger than
// the arc: a piece from (1, 0) to (0, 1) with sag 0.3 spans x from -0.3 to 1.3. A straight curve
// gets its exact box.
Box CurveBox(const Curve& c) {
    Box box{c.a.x, c.a.y, c.a.x, c.a.y};
    ForEachPiece(c, [&](const Piece& p) {
        for (const T1paField* q : {&p.a, &p.b}) {
            box.x0 = std::min(box.x0, q->x - p.sag), box.x1 = std::max(box.x1, q->x + p.sag);
            box.y0 = std::min(box.y0, q->y - p.sag), box.y1 = std::max(box.y1, q->y + p.sag);
        }
    });
    return box;
}

bool CurvesMeet(const Curve& p, const Curve& q, double tol) {
    bool meet = false;
    // One budget for all pairs of pieces; running out of it answers true.
    int steps = 0;
    ForEachPiece(p, [&](const Piece& a) {
        ForEachPiece(q, [&](const Piece& b) { meet = meet || PiecesNear(a, b, tol, 0, steps); });
    });
    return meet;
}

bool CurvesMeetApart(const Curve& p, const Curve& q, const T1paField* shared, int sharedCount,
                     double tol) {
    auto isShared = [&](const T1paField& x) {
        for (int k = 0; k < sharedCount; ++k)
            if (Distance(x, shared[k]) <= tol) return true;
        return false;
    };
    // Ends are tested first because PiecesCross counts strict crossings only and would miss an end
    // that merely touches the other curve.
    for (const T1paField* end : {&p.a, &p.b})
        if (!isShared(*end) && PointNear(*end, q, tol)) return true;
    for (const T1paField* end : {&q.a, &q.b})
        if (!isShared(*end) && PointNear(*end, p, tol)) return true;

    // Within `reach` of a joint, curves of radius R that leave it together
    // part by at most reach²/(8R) ≤ tol.
    double radius = 0;
    if (p.curved) radius = std::max(radius, LargestRadius(p.arc));
    if (q.curved) radius = std::max(radius, LargestRadius(q.arc));
    // With tol 0.01 and radius 50 the reach is √4 = 2. Two straight lines have radius 0 and get
    // 4·tol.
    double reach = std::max(4 * tol, std::sqrt(8 * tol * radius));
    // The cap keeps short curves from disappearing entirely within reach of their joint, where no
    // crossing counts.
    reach = std::min(reach, std::min(Size(p), Size(q)) / 4);
    const Joint joint{shared, sharedCount, reach, tol};
    bool cross = false;
    int steps = 0;
    ForEachPiece(p, [&](const Piece& a) {
        ForEachPiece(q,
                     [&](const Piece& b) { cross = cross || PiecesCross(a, b, joint, 0, steps); });
    });
    return cross;
}

bool InsideSegment(const EllipticArc& arc, const T1paField& a, const T1paField& b,
                   const T1paField& p, double tol) {
    // On the arc's side of the chord (a whole ellipse has none) ...
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!WholeEllipse(arc) && len > 0) {
        const T1paField mid = ArcPoint(arc, arc.t0 + arc.dt / 2);
        // The arc's middle tells which side it bulges to, so the result does not depend on the
        // direction of a-b.
        const double side = Cross(dx, dy, mid.x - a.x, mid.y - a.y) >= 0 ? 1 : -1;
        if (side * Cross(dx, dy, p.x - a.x, p.y - a.y) / len <= tol) return false;
    }
    // ... and inside the ellipse: in the arc's own frame, where it is the unit
    // circle, a point at radius r lies at least (1 − r)·min(a, |b|) inside.
    const double c = std::cos(arc.rot), s = std::sin(arc.rot);
    const double ux = p.x - arc.cx, uy = p.y - arc.cy;
    // Turned back by the ellipse's rotation and scaled by its axes. With axes 4 and 2, a point at
    // r = 0.9 is at least 0.1·2 = 0.2 inside.
    const double qx = (c * ux + s * uy) / arc.a, qy = (-s * ux + c * uy) / arc.b;
    const double r = std::hypot(qx, qy);
    return r < 1 && (1 - r) * std::min(std::fabs(arc.a), std::fabs(arc.b)) > tol;
}

// box_ is computed from curve_, so curve_ must stay declared before it in the class.
LineArcTest::LineArcTest(const EllipticArc& arc, const T1paField& a, const T1paField& b, double tol)
    : curve_(ArcCurve(arc, a, b)), box_(CurveBox(curve_)), tol_(tol) {
    length_ = std::hypot(b.x - a.x, b.y - a.y);
    // Also false for a chord without length, which keeps Meets from dividing by zero; the fields
    // set below are read only when this is true.
    halfTurn_ = std::fabs(arc.dt) <= kPi && length_ > 0;
    if (!halfTurn_) return;
    side_ = Cross2(a, b, ArcPoint(arc, arc.t0 + arc.dt / 2)) >= 0 ? 1 : -1;
    sag_ = Sag(arc);
    const double c = std::cos(arc.rot), s = std::sin(arc.rot), way = arc.dt > 0 ? 1 : -1;
    auto tangent = [&](double t, double w) {
        const double du = -arc.a * std::sin(t), dv = arc.b * std::cos(t);
        T1paField d;
        d.x = w * (c * du - s * dv), d.y = w * (s * du + c * dv);
        return d;
    };
    tangentA_ = tangent(arc.t0, way), tangentB_ = tangent(arc.t0 + arc.dt, -way);
}

bool LineArcTest::Meets(const T1paField& p, const T1paField& q) const {
    const double tol = tol_;
    const Box& cb = box_;
    if (std::max(p.x, q.x) < cb.x0 - tol || cb.x1 < std::min(p.x, q.x) - tol ||
        std::max(p.y, q.y) < cb.y0 - tol || cb.y1 < std::min(p.y, q.y) - tol)
        return false;
    const T1paField& a = curve_.a;
    const T1paField& b = curve_.b;
    if (halfTurn_) {
        // An arc of at most a half turn keeps to the band between its chord's
        // line and its sag: the part of p–q within that band must come near its box.
        auto across = [&](const T1paField& v) { return side_ * Cross2(a, b, v) / length_; };
        const double lo = -tol, hi = sag_ + tol, v0 = across(p), v1 = across(q);
        double t0 = 0, t1 = 1;
        // A line parallel to the chord is wholly in the band or wholly out of it, and the division
        // below would fail.
        if (v0 == v1) {
            if (v0 < lo || v0 > hi) return false;
        } else {
            // With lo = -0.1, hi = 1.1, v0 = -1 and v1 = 3, the line is in the band from 0.225 to
            // 0.525 of its length. The order of ta and tb depends on its direction, hence the min
            // and max.
            const double ta = (lo - v0) / (v1 - v0), tb = (hi - v0) / (v1 - v0);
            t0 = std::max(0.0, std::min(ta, tb)), t1 = std::min(1.0, std::max(ta, tb));
            if (t0 > t1) return false;
        }
        const double x0 = p.x + t0 * (q.x - p.x), y0 = p.y + t0 * (q.y - p.y);
        const double x1 = p.x + t1 * (q.x - p.x), y1 = p.y + t1 * (q.y - p.y);
        if (std::max(x0, x1) < cb.x0 - tol || cb.x1 < std::min(x0, x1) - tol ||
            std::max(y0, y1) < cb.y0 - tol || cb.y1 < std::min(y0, y1) - tol)
            return false;
    }
    T1paField shared[2];
    int count = 0;
    const T1paField* other = nullptr;  // the line's end that is not shared
    bool atStart = false;
    for (const T1paField* end : {&p, &q})
        for (const T1paField* own : {&a, &b})
            if (count < 2 && std::fabs(end->x - own->x) <= tol &&
                std::fabs(end->y - own->y) <= tol) {
                // The arc's own end is stored, not the line's, which may be off by up to tol on
                // each axis.
                shared[count++] = *own;
                other = end == &p ? &q : &p;
                atStart = own == &a;
            }
    if (halfTurn_ && count == 2) return false;  // the chord itself
    if (halfTurn_ && count == 1) {
        // The segment is convex: a line from one of its corners enters it
        // only between the chord and the arc's tangent there.
        const T1paField& o = atStart ? a : b;
        const T1paField& t = atStart ? tangentA_ : tangentB_;
        const double cx = (atStart ? b.x : a.x) - o.x, cy = (atStart ? b.y : a.y) - o.y;
        const double dx = other->x - o.x, dy = other->y - o.y;
        // The sign makes the test the same for arcs on either side of the chord. Scaled by the
        // lengths, eps bounds the sine of the angle, so a line along the chord or the tangent does
        // not count as entering.
        const double sign = cx * t.y - cy * t.x >= 0 ? 1 : -1, eps = 1e-12;
        const double dl = std::hypot(dx, dy), tl = std::hypot(t.x, t.y);
        // With chord (1, 0) and tangent (1, 1), a line towards (2, 1) gives 1 and 1 and enters;
        // one towards (1, 2) gives 2 and -1 and stays outside.
        return sign * (cx * dy - cy * dx) > eps * length_ * dl &&
               sign * (dx * t.y - dy * t.x) > eps * dl * tl;
    }
    // Reached by arcs of more than a half turn, and by smaller ones that share no end with the
    // line.
    const Curve line = StraightCurve(p, q);
    return count ? CurvesMeetApart(line, curve_, shared, count, tol)
                 : CurvesMeet(line, curve_, tol);
}

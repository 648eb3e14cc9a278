// Meeting tests between the edges of a curved boundary (straight segments
// and elliptical arcs), judged on the true curves rather than their chords.
//
// An arc is cut into pieces until each lies within a small fraction of the
// tolerance of its chord; pieces whose chords keep farther apart than their
// sags and the tolerance are dropped on the way, so only the places where
// two curves come near each other are looked at closely.
#pragma once

#include "measure/arc.h"
#include "measure/box.h"
#include "measure/fields.h"

// A straight segment from a to b, or an arc whose ends are a and b.
struct Curve {
    T1paField a, b;
    bool curved = false;
    EllipticArc arc;
};
Curve StraightCurve(const T1paField& a, const T1paField& b);
Curve ArcCurve(const EllipticArc& arc, const T1paField& a, const T1paField& b);

// A box that holds the curve.
Box CurveBox(const Curve& c);

// The curves come within tol of each other.
bool CurvesMeet(const Curve& p, const Curve& q, double tol);

// For curves that share the ends given (one or two points where the
// boundary runs from one into the other): they meet anywhere else. An end
// that is not shared may not come within tol of the other curve; elsewhere
// the curves must cross. Curves that leave a shared end tangentially stay
// within tol of each other for a while, so a crossing counts only beyond
// `reach` from it, the distance over which curves of the larger radius can
// stay that close.
bool CurvesMeetApart(const Curve& p, const Curve& q, const T1paField* shared, int sharedCount,
                     double tol);

// Whether a straight line p–q meets the arc from a to b anywhere but at an
// end they share (within tol): a dividing line that runs into the segment
// between the arc and its chord. Prepared once for the many lines to test.
class LineArcTest {
public:
    LineArcTest(const EllipticArc& arc, const T1paField& a, const T1paField& b, double tol);
    bool Meets(const T1paField& p, const T1paField& q) const;

private:
    Curve curve_;
    Box box_;
    double tol_, length_ = 0, side_ = 1, sag_ = 0;
    bool halfTurn_ = false;          // a span of at most π: the segment is convex
    T1paField tangentA_, tangentB_;  // the arc's directions out of a and out of b, back along it
};

// p lies inside the segment between the arc and its chord a-b, more than
// tol from its border.
bool InsideSegment(const EllipticArc& arc, const T1paField& a, const T1paField& b,
                   const T1paField& p, double tol);

// Elliptical arcs of a figure's boundary, and the segment each one cuts off
// with its chord. A circular arc is the case |b| = a.
#pragma once

#include <vector>

#include "measure/fields.h"
#include "measure/moments.h"
#include "measure/pi.h"

// The points c + R(rot)·(a·cos t, b·sin t) for t from t0 to t0 + dt. b < 0
// mirrors the arc's own y axis, dt < 0 runs it backwards, |dt| = 2π is the
// whole ellipse.
struct EllipticArc {
    double cx = 0, cy = 0;  // centre
    double a = 0, b = 0;    // semi-axes along the arc's own x and y
    double rot = 0;         // direction of the arc's own x axis, radians
    double t0 = 0, dt = 0;  // start parameter and signed span, radians
};

T1paField ArcPoint(const EllipticArc& arc, double t);
inline T1paField ArcStart(const EllipticArc& arc) { return ArcPoint(arc, arc.t0); }
inline T1paField ArcEnd(const EllipticArc& arc) { return ArcPoint(arc, arc.t0 + arc.dt); }
bool WholeEllipse(const EllipticArc& arc);
// The same points, run the other way.
EllipticArc Reversed(EllipticArc arc);
// The part from parameter fraction u0 to u1 (0 = start, 1 = end).
EllipticArc SubArc(EllipticArc arc, double u0, double u1);

// The largest radius of curvature: a²/|b| or b²/a, whichever is larger.
double LargestRadius(const EllipticArc& arc);
// An upper bound of the distance between the arc and its chord, for a span
// of at most π: max(a, |b|)·(1 − cos(dt/2)).
double Sag(const EllipticArc& arc);

// The segment between the arc and its chord: doubled signed area
// a·b·(Δ − sin Δ), positive when it lies to the left of the arc's direction
// (a counter-clockwise circular arc).
double SegmentArea2(const EllipticArc& arc);
// Its area and first moments about (ox, oy), signed as SegmentArea2; from
// the centre, so that far-off coordinates lose nothing.
Moments SegmentMoments(const EllipticArc& arc, double ox, double oy);
// Its centroid; the chord's middle when it has no area.
T1paField SegmentCentroid(const EllipticArc& arc);

// Points along the arc, both ends included, whose chords stay within
// `deviation` of it (at most 1024 chords to the whole turn).
std::vector<T1paField> FlattenArc(const EllipticArc& arc, double deviation);

// Δ − sin Δ without the cancellation of small spans.
double SpanMinusSine(double d);

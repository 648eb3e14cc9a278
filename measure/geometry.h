// Plane geometry on doubles with the shared absolute tolerance TOL.
// x to the right, y upward, angles counter-clockwise from +x.
#pragma once

#include "measure/pi.h"

constexpr double TOL = 1e-10;

// Degrees <-> radians with π truncated to 14 decimals; the full turn added to
// negative angles uses the same truncated π. AngleBetweenDeg alone converts
// with full-precision π. The callers' tolerances absorb the difference.

// x rounded to the nearest multiple of TOL, halves away from zero.
double RoundToGrid(double x);

double RotateX(double px, double py, double cx, double cy, double rad);
double RotateY(double px, double py, double cx, double cy, double rad);
void RotatePoint(double px, double py, double cx, double cy, double deg, double& rx, double& ry);

// Direction of (dx, dy) in [0, kFullTurnTruncated); 0 for a vector below 1e-14.
double VectorAngle(double dx, double dy);
double VectorAngleDeg(double dx, double dy);
// Into [0, 360), snapped to 0 within TOL of 0 or 360.
double NormalizeDeg(double x);

double PointDistance(double x1, double y1, double x2, double y2);
bool NearlyEqual(double a, double b);

// Fail (false, result 0) when either vector is within TOL of zero.
bool VectorCos(double ax, double ay, double bx, double by, double& cosine);
bool AngleBetween(double ax, double ay, double bx, double by, double& rad);
bool AngleBetweenDeg(double ax, double ay, double bx, double by, double& deg);

// P's projection onto the line A-B falls within the segment, TOL slack at both ends.
bool PointInSpan(double ax, double ay, double bx, double by, double px, double py);

// The lines through the two segments count as parallel for SegmentIntersect
// (its result 0): both within TOL of vertical, or slopes within TOL.
bool LinesParallel(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4);

// The point where the lines through the two segments meet, as SegmentIntersect
// computes it; false (X, Y untouched) when they are parallel.
bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& X, double& Y);

// 0: the lines are parallel (X, Y untouched); 1: the segments meet at (X, Y),
// touching included; 2: the lines meet at (X, Y) outside a segment.
int SegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4, double& X, double& Y);

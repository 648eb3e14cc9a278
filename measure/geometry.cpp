/*
 * Rotation, angles, rounding and line intersection on plain doubles, with no state kept between
 * calls. The angle functions build on each other, from a cosine that refuses near-zero vectors to
 * radians and then rounded degrees. The intersection functions do likewise: LinesParallel guards
 * the divisions in LineIntersection, and SegmentIntersect tests the resulting point against both
 * segments.
 */
#include "measure/geometry.h"

#include <algorithm>
#include <cmath>

double RoundToGrid(double x) {
    // Rounding the magnitude treats both signs alike: -2.6e-10 is 2.6 steps, 3.1 with the half
    // added, 3 after trunc, and returns as -3e-10.
    double a = std::trunc(std::fabs(x) / TOL + 0.5) * TOL;
    return x < 0 ? -a : a;
}

double RotateX(double px, double py, double cx, double cy, double rad) {
    return cx + std::cos(rad) * (px - cx) - std::sin(rad) * (py - cy);
}

double RotateY(double px, double py, double cx, double cy, double rad) {
    return cy + std::sin(rad) * (px - cx) + std::cos(rad) * (py - cy);
}

void RotatePoint(double px, double py, double cx, double cy, double deg, double& rx, double& ry) {
    double rad = deg * kDegToRadTruncated;
    rx = RotateX(px, py, cx, cy, rad);
    ry = RotateY(px, py, cx, cy, rad);
}

double VectorAngle(double dx, double dy) {
    if (std::fabs(dx) < 1e-14 && std::fabs(dy) < 1e-14) return 0;
    double a = std::atan2(dy, dx);
    // A direction a hair below +x, such as -1e-11, becomes 0 here instead of almost a full turn.
    if (NearlyEqual(0, a)) return 0;
    return a < 0 ? a + kFullTurnTruncated : a;
}

double VectorAngleDeg(double dx, double dy) { return VectorAngle(dx, dy) / kDegToRadTruncated; }

double NormalizeDeg(double x) {
    // fmod is exact, so this equals repeated adding or subtracting of 360, and
    // it cannot loop forever on a huge value.
    if (std::fabs(x) >= 720) x = std::fmod(x, 360.0);
    while (x < 0) x += 360;
    while (x >= 360) x -= 360;
    // An input of -1e-11 has become just under 360 by now, so both ends of the range are tested.
    if (std::fabs(x) <= TOL || std::fabs(std::fabs(x) - 360) <= TOL) return 0;
    return x;
}

double PointDistance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= TOL; }

bool VectorCos(double ax, double ay, double bx, double by, double& cosine) {
    cosine = 0;
    if (std::fabs(ax) <= TOL && std::fabs(ay) <= TOL) return false;
    if (std::fabs(bx) <= TOL && std::fabs(by) <= TOL) return false;
    cosine = (ax * bx + ay * by) / (std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by));
    return true;
}

bool AngleBetween(double ax, double ay, double bx, double by, double& rad) {
    double c;
    // Cleared before the test, because AngleBetweenDeg converts it even after a failure.
    rad = 0;
    if (!VectorCos(ax, ay, bx, by, c)) return false;
    // Rounding can push the cosine of (anti-)parallel vectors just past ±1.
    rad = std::acos(std::clamp(c, -1.0, 1.0));
    return true;
}

bool AngleBetweenDeg(double ax, double ay, double bx, double by, double& deg) {
    double rad;
    bool ok = AngleBetween(ax, ay, bx, by, rad);
    deg = RoundToGrid(rad * 180 / kPi);
    return ok;
}

bool PointInSpan(double ax, double ay, double bx, double by, double px, double py) {
    // Turning by -a about A lays B in the +x direction, so comparing x is enough. Distance from
    // the line is ignored: A (0, 0), B (0, 5), P (3, 2) compares 2 with 0 and 5 and returns true.
    double a = VectorAngle(bx - ax, by - ay);
    double p = RotateX(px, py, ax, ay, -a);
    double b = RotateX(bx, by, ax, ay, -a);
    return ax - TOL <= p && p <= b + TOL;
}

bool LinesParallel(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4) {
    const bool v1 = std::fabs(x1 - x2) <= TOL, v2 = std::fabs(x3 - x4) <= TOL;
    // A vertical line has no slope, so it is settled before the divisions below.
    if (v1 || v2) return v1 && v2;
    return std::fabs((y2 - y1) / (x2 - x1) - (y4 - y3) / (x4 - x3)) <= TOL;
}

bool LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                      double y4, double& X, double& Y) {
    if (LinesParallel(x1, y1, x2, y2, x3, y3, x4, y4)) return false;
    const bool v1 = std::fabs(x1 - x2) <= TOL, v2 = std::fabs(x3 - x4) <= TOL;
    if (v1) {
        double m2 = (y4 - y3) / (x4 - x3);
        X = x1;
        Y = (x1 - x3) * m2 + y3;
    } else if (v2) {
        double m1 = (y2 - y1) / (x2 - x1);
        X = x3;
        Y = (x3 - x1) * m1 + y1;
    } else {
        double m1 = (y2 - y1) / (x2 - x1), b1 = y1 - m1 * x1;
        double m2 = (y4 - y3) / (x4 - x3), b2 = y3 - m2 * x3;
        // The slopes differ by more than TOL, or LinesParallel would have ended the call. For y =
        // x and y = 4 - x this gives X = 4 / 2 = 2.
        X = (b2 - b1) / (m1 - m2);
        Y = m1 * X + b1;
    }
    return true;
}

int SegmentIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4, double& X, double& Y) {
    if (!LineIntersection(x1, y1, x2, y2, x3, y3, x4, y4, X, Y)) return 0;
    // The point lies on both lines, so testing its projection suffices. Overlapping segments of
    // one line have already returned 0.
    return PointInSpan(x1, y1, x2, y2, X, Y) && PointInSpan(x3, y3, x4, y4, X, Y) ? 1 : 2;
}

/*
 * Checks the plane-geometry helpers against fixed inputs, many of them just inside or outside a
 * tolerance of 1e-10, where a changed comparison or constant shows first. Exact comparisons mark
 * results that must carry no rounding residue; near comparisons allow for floating-point error.
 * Output arguments are preset to values that no case yields, such as 5 or 99, so that a check can
 * tell whether a call without a result overwrote them or left them alone.
 */
#include "measure/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Geometry, RoundToGrid) {
    struct {
        double in, out;
    } cases[] = {
        {0.123456789012345, 0.123456789},
        {7e-11, 1e-10},
        {-3e-11, 0},
        {-7e-11, -1e-10},
        {5e-11, 1e-10},
    };
    for (auto c : cases) EXPECT_NEAR(RoundToGrid(c.in), c.out, 1e-16) << c.in;
    EXPECT_EQ(RoundToGrid(-3e-11), 0.0);
}

TEST(Geometry, Angles) {
    EXPECT_EQ(VectorAngle(0, 0), 0);
    EXPECT_EQ(VectorAngle(1e-15, -1e-15), 0);
    // A direction 1e-12 below the x axis counts as lying on it; without the tolerance the angle
    // would be just under 2π.
    EXPECT_EQ(VectorAngle(1, -1e-12), 0);
    EXPECT_DOUBLE_EQ(VectorAngle(0, -1), 6.28318530717958 - kPi / 2);
    // Two values of π meet in VectorAngleDeg.
    EXPECT_NE(VectorAngleDeg(-1, 0), 180.0);
    EXPECT_NEAR(VectorAngleDeg(-1, 0), 180 + 2e-13, 1e-13);
    EXPECT_NEAR(VectorAngleDeg(1, 1), 45 + 5e-14, 3e-14);
    EXPECT_NEAR(VectorAngleDeg(0, -1), 270 - 9e-14, 5e-14);

    struct {
        double in, out;
    } norm[] = {
        {-720, 0},  {360, 0},    {359.99999999999, 0}, {-90, 270},  {725, 5},
        {1e-11, 0}, {-1e-20, 0}, {1e300 + 100, 0},     {-1e300, 0},
    };
    for (auto c : norm) EXPECT_NEAR(NormalizeDeg(c.in), c.out, 1e-9) << c.in;

    double cosine = 5, deg = 5;
    EXPECT_FALSE(VectorCos(1e-11, 0, 1, 0, cosine));
    // The refused call still overwrites the preset 5 with 0.
    EXPECT_EQ(cosine, 0);
    EXPECT_TRUE(AngleBetweenDeg(1, 0, 0, 2, deg));
    EXPECT_EQ(deg, 90.0);
    EXPECT_TRUE(AngleBetweenDeg(1, 0, -1, 0, deg));
    EXPECT_EQ(deg, 180.0);
    // Nearly parallel vectors whose cosine rounds past 1 still give an angle.
    EXPECT_TRUE(AngleBetweenDeg(3, 1e-9, 6, 2e-9, deg));
    EXPECT_EQ(deg, 0.0);
    EXPECT_FALSE(AngleBetweenDeg(0, 0, 1, 0, deg));
    EXPECT_EQ(deg, 0.0);
}

TEST(Geometry, SegmentIntersect) {
    struct Case {
        double s[8];
        int code;
        double X, Y;
    } cases[] = {
        {{0, 0, 2, 0, 1, -1, 1, 1}, 1, 1, 0},  {{0, 0, 2, 0, 2, 0, 3, 5}, 1, 2, 0},
        {{0, 0, 1, 0, 2, -1, 2, 1}, 2, 2, 0},  {{0, 0, 1, 1, 0, 1, 1, 2}, 0, 99, 99},
        {{0, 0, 0, 1, 1, 0, 1, 1}, 0, 99, 99}, {{1, -1, 1, 1, 0, 0, 2, 0}, 1, 1, 0},
    };
    for (auto& c : cases) {
        double X = 99, Y = 99;
        // Code 1 is a crossing on both segments, ends included; code 2 one that lies beyond a
        // segment, as x = 2 does for the segment from 0 to 1; code 0 means parallel, and X and Y
        // keep their 99.
        EXPECT_EQ(
            SegmentIntersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], X, Y),
            c.code);
        EXPECT_NEAR(X, c.X, 1e-12);
        EXPECT_NEAR(Y, c.Y, 1e-12);
    }
    // A degenerate segment A = B accepts exactly the x within TOL of A.
    EXPECT_TRUE(PointInSpan(1, 1, 1, 1, 1 + 0.5e-10, 50));
    EXPECT_FALSE(PointInSpan(1, 1, 1, 1, 1 + 2e-10, 50));
    EXPECT_FALSE(PointInSpan(1, 1, 1, 1, 1 - 2e-10, 50));
    double rx, ry;
    RotatePoint(1, 0, 0, 0, 90, rx, ry);
    EXPECT_NEAR(rx, 0, 1e-14);
    EXPECT_NEAR(ry, 1, 1e-14);
    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
}

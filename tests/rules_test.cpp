// The shared geometric rules, each pinned by a table of cases worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measure/box.h"
#include "measure/ear_rule.h"
#include "measure/moments.h"
#include "measure/pi.h"
#include "measure/scale.h"
#include "measure/segment_distance.h"

namespace {

T1paField P(double x, double y) {
    T1paField p;
    p.x = x, p.y = y;
    return p;
}

}  // namespace

TEST(Rules, RingAreaAndMoments) {
    struct {
        const char* name;
        std::vector<T1paField> ring;
        double area2, cx, cy;
    } cases[] = {
        {"unit square", {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)}, 2, 0.5, 0.5},
        {"clockwise", {P(0, 0), P(0, 1), P(1, 1), P(1, 0), P(0, 0)}, -2, 0.5, 0.5},
        {"triangle", {P(0, 0), P(3, 0), P(0, 3), P(0, 0)}, 9, 1, 1},
        // 1e7 mm off: the sums about the first vertex lose nothing.
        {"far",
         {P(1e7, 1e7), P(1e7 + 2, 1e7), P(1e7 + 2, 1e7 + 1), P(1e7, 1e7), P(1e7, 1e7)},
         2,
         1e7 + 4.0 / 3,
         1e7 + 1.0 / 3},
        {"too short", {P(0, 0), P(1, 0)}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RingArea2(c.ring), c.area2) << c.name;
        if (c.area2 == 0) continue;
        const T1paField& o = c.ring[1];  // any origin gives the same centroid
        const Moments m = RingMoments(c.ring, o);
        EXPECT_DOUBLE_EQ(2 * m.area, c.area2) << c.name;
        EXPECT_NEAR(o.x + m.mx / m.area, c.cx, 1e-9) << c.name;
        EXPECT_NEAR(o.y + m.my / m.area, c.cy, 1e-9) << c.name;
    }
    EXPECT_DOUBLE_EQ(Cross2(P(1, 1), P(2, 1), P(1, 2)), 1);
}

TEST(Rules, BoxGrowth) {
    Box b = kEmptyBox;
    b = Grown(b, P(2, -1));
    EXPECT_EQ(b.x0, 2);
    EXPECT_EQ(b.x1, 2);
    EXPECT_EQ(b.y0, -1);
    EXPECT_EQ(b.y1, -1);
    b = Grown(b, Box{-3, 0, 0, 5});
    EXPECT_EQ(b.x0, -3);
    EXPECT_EQ(b.x1, 2);
    EXPECT_EQ(b.y0, -1);
    EXPECT_EQ(b.y1, 5);
}

TEST(Rules, PointSegmentDistance) {
    struct {
        T1paField q, a, b;
        double distance;
    } cases[] = {
        {P(5, 3), P(0, 0), P(10, 0), 3},    // across the middle
        {P(-3, 4), P(0, 0), P(10, 0), 5},   // beyond the first end
        {P(13, -4), P(0, 0), P(10, 0), 5},  // beyond the second end
        {P(3, 4), P(0, 0), P(0, 0), 5},     // a segment without length is its point
        {P(1e7 + 5, 1e7 + 1), P(1e7, 1e7), P(1e7 + 10, 1e7), 1},  // far off
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(PointSegmentDistance(c.q, c.a, c.b), c.distance, 1e-9);
        EXPECT_TRUE(NearSegment(c.q, c.a, c.b, c.distance));
        EXPECT_FALSE(NearSegment(c.q, c.a, c.b, c.distance * (1 - 1e-6)));
    }
}

TEST(Rules, EarSize) {
    const double s = 100, flat = FlatEarArea2(s);
    EXPECT_EQ(flat, 2e-10 * s * s);
    struct {
        double t, S;
        bool ear;
    } cases[] = {
        {10, 100, true},                            // turns with the ring, smaller
        {-10, -100, true},                          // both clockwise
        {-10, 100, false},                          // turns against the ring
        {-flat, 100, true},                         // flat: either way
        {-2 * flat, 100, false}, {100, 100, true},  // as large as the ring: the last ear
        {101, 100, false},                          // larger than the whole ring
    };
    for (const auto& c : cases) EXPECT_EQ(EarAreaTest(c.t, c.S, s), c.ear) << c.t << " " << c.S;
    EXPECT_EQ(EarArea2(P(0, 1), P(0, 0), P(1, 0)), 1);  // down, then right: a left turn
}

TEST(Rules, PiAndTheScale) {
    EXPECT_EQ(kPi, std::acos(-1.0));
    EXPECT_EQ(kTwoPi, 2 * std::acos(-1.0));
    EXPECT_EQ(double(kPiExtended), kPi);
    EXPECT_NEAR(kPiTruncated, kPi, 4e-15);
    EXPECT_LT(kPiTruncated, kPi);  // cut, not rounded
    EXPECT_EQ(kDegToRadTruncated * 180, kPiTruncated);

    const DrawingScale scale = MakeDrawingScale(100);
    EXPECT_EQ(scale.ratio, 100);
    EXPECT_EQ(scale.paper, 100);
    EXPECT_EQ(scale.coincide, CoincidenceTolerance(100));
    EXPECT_NEAR(scale.coincide, 1e-8, 1e-22);
    EXPECT_EQ(MakeDrawingScale(0).ratio, 1);
    EXPECT_EQ(MakeDrawingScale(NAN).ratio, 1);
    EXPECT_NEAR(NoArea(100), 1e-6, 1e-20);
    // An arc's ends join within 15 printed digits of its size, never closer
    // than points coincide.
    EXPECT_DOUBLE_EQ(scale.Join({1e7, -1e7, 1000, 1000, 0, 0, 1}), 4e-13 * (2e7 + 1000));
    EXPECT_EQ(scale.Join({0, 0, 10, 5, 0, 0, 1}), scale.coincide);
    EXPECT_NEAR(SegmentFilterMargin(1e6, 1), 8e-10 + 1e-6 * (1 + 1e6), 1e-18);
}

// The division with the largest smallest height, against every division of
// small figures enumerated here.
#include "measure/heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/divisions.h"
#include "tests/test_util.h"

namespace {

using Ring = std::vector<T1paField>;

Ring Make(const std::vector<std::pair<double, double>>& pts) { return ClosedRing(pts); }

// Random simple rings of 4 to 9 corners: stars, a comb and a sliver site.
std::vector<Ring> Figures() {
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Ring> out;
    for (int k = 0; k < 120; ++k) {
        const int n = 4 + k % 6;
        // Corners in turn about the origin, none more than a half turn
        // from the next: a ring that the origin sees whole, so simple.
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back((i + 0.8 * u(rng)) * 2 * 3.141592653589793 / n);
        std::vector<std::pair<double, double>> pts;
        for (double a : angles) {
            const double r = 1000 + 9000 * u(rng);
            pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        out.push_back(Make(pts));
    }
    out.push_back(Make(divisions::Comb()));
    out.push_back(
        Make({{0, 0}, {12000, 0}, {12000, 800}, {6000, 1400}, {0, 800}}));  // a sliver site
    return out;
}

TEST(LargestHeights, SameAsEveryDivision) {
    const std::vector<Ring> figures = Figures();
    for (size_t f = 0; f < figures.size(); ++f) {
        const Ring& r = figures[f];
        SCOPED_TRACE(f);
        const auto t = LargestHeightTriangulation(r, 100);
        const double expected = divisions::BestByEnumeration(r);
        ASSERT_TRUE(t.has_value());
        ASSERT_EQ(t->triangles.size(), r.size() - 3);
        EXPECT_EQ(t->lines.size(), r.size() - 4);
        double smallest = HUGE_VAL, area = 0;
        for (const auto& tri : t->triangles) {
            smallest = std::min(smallest, HeightToLongestSide(tri));
            area += (tri.x2 - tri.x1) * (tri.y3 - tri.y1) - (tri.x3 - tri.x1) * (tri.y2 - tri.y1);
        }
        EXPECT_NEAR(smallest, expected, 1e-9 * expected);
        double ring = 0;
        for (size_t i = 1; i + 1 < r.size(); ++i) ring += divisions::Cross(r[0], r[i], r[i + 1]);
        EXPECT_NEAR(area, std::fabs(ring),
                    1e-9 * std::fabs(ring));  // covers it, each counter-clockwise
    }
}

TEST(LargestHeights, BeyondTheLimitNothing) {
    std::vector<std::pair<double, double>> pts;
    for (size_t k = 0; k <= kLargeHeightsLimit; ++k) {
        const double a = 2 * 3.141592653589793 * double(k) / double(kLargeHeightsLimit + 1);
        pts.push_back({1e4 * std::cos(a), 1e4 * std::sin(a)});
    }
    EXPECT_FALSE(LargestHeightTriangulation(Make(pts), 100).has_value());
    pts.pop_back();
    EXPECT_TRUE(LargestHeightTriangulation(Make(pts), 100).has_value());
}

}  // namespace

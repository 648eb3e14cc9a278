// The division with the largest smallest height, against every division of
// small figures enumerated here.
#include "measure/heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using Ring = std::vector<T1paField>;

Ring Make(const std::vector<std::pair<double, double>>& pts) {
    Ring r;
    for (auto [x, y] : pts) {
        T1paField p;
        p.x = x, p.y = y;
        r.push_back(p);
    }
    r.push_back(r[0]);
    return r;
}

double Cross(const T1paField& o, const T1paField& a, const T1paField& b) {
    return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

// A diagonal lies inside when it crosses no edge (touching one only at its
// own ends) and its middle lies inside the ring (by a ray to the right).
bool Inside(const Ring& r, size_t i, size_t j) {
    const size_t n = r.size() - 1;
    const T1paField &p = r[i], &q = r[j];
    for (size_t k = 0; k < n; ++k) {
        const T1paField &a = r[k], &b = r[k + 1];
        if (k == i || k == j || k + 1 == i || k + 1 == j || (k + 1 == n && (i == 0 || j == 0)))
            continue;
        const double d1 = Cross(p, q, a), d2 = Cross(p, q, b), d3 = Cross(a, b, p), d4 = Cross(a, b, q);
        if (d1 * d2 <= 0 && d3 * d4 <= 0) return false;
    }
    T1paField m;
    m.x = (p.x + q.x) / 2, m.y = (p.y + q.y) / 2;
    int crossings = 0;
    for (size_t k = 0; k < n; ++k) {
        const T1paField &a = r[k], &b = r[k + 1];
        if ((a.y > m.y) != (b.y > m.y) && m.x < a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y))
            ++crossings;
    }
    return crossings % 2 == 1;
}

double Height(const T1paField& a, const T1paField& b, const T1paField& c) {
    const double l = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                               std::hypot(a.x - c.x, a.y - c.y)});
    return std::fabs(Cross(a, b, c)) / l;
}

// The largest smallest height over every division: each division of the
// chain i … j closed by i–j puts one triangle on i–j.
double BestByEnumeration(const Ring& r) {
    const size_t n = r.size() - 1;
    std::function<double(size_t, size_t)> best = [&](size_t i, size_t j) -> double {
        if (j == i + 1) return HUGE_VAL;
        double b = -1;
        for (size_t k = i + 1; k < j; ++k) {
            if ((k > i + 1 && !Inside(r, i, k)) || (j > k + 1 && !Inside(r, k, j))) continue;
            b = std::max(b, std::min({Height(r[i], r[k], r[j]), best(i, k), best(k, j)}));
        }
        return b;
    };
    return best(0, n - 1);
}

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
        for (int i = 0; i < n; ++i) angles.push_back((i + 0.8 * u(rng)) * 2 * 3.141592653589793 / n);
        std::vector<std::pair<double, double>> pts;
        for (double a : angles) {
            const double r = 1000 + 9000 * u(rng);
            pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        out.push_back(Make(pts));
    }
    out.push_back(Make({{0, 0}, {9000, 0}, {9000, 6000}, {7000, 6000}, {6000, 1000}, {5000, 6000},
                        {3000, 6000}, {2000, 1000}, {1000, 6000}}));  // a comb
    out.push_back(Make({{0, 0}, {12000, 0}, {12000, 800}, {6000, 1400}, {0, 800}}));  // a sliver site
    return out;
}

TEST(LargestHeights, SameAsEveryDivision) {
    const std::vector<Ring> figures = Figures();
    for (size_t f = 0; f < figures.size(); ++f) {
        const Ring& r = figures[f];
        SCOPED_TRACE(f);
        const auto t = LargestHeightTriangulation(r, 100);
        const double expected = BestByEnumeration(r);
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
        for (size_t i = 1; i + 1 < r.size(); ++i) ring += Cross(r[0], r[i], r[i + 1]);
        EXPECT_NEAR(area, std::fabs(ring), 1e-9 * std::fabs(ring));  // covers it, each counter-clockwise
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

// The rectangle division: its count against a brute force over grid cells,
// its pieces against the figure's area, its cuts inside the figure.
#include "measure/rectangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "measure/moments.h"
#include "tests/cell_figures.h"
#include "tests/test_util.h"

namespace {

using cells::Cells;

std::vector<T1paField> Outline(const Cells& c, long unit = 1000) {
    std::vector<T1paField> ring;
    for (auto [x, y] : cells::Outline(c, unit)) {
        T1paField p;
        p.x = double(x), p.y = double(y);
        ring.push_back(p);
    }
    if (!ring.empty()) ring.push_back(ring[0]);
    return ring;
}

DrawingScale Scale() { return MakeDrawingScale(100); }

RectangleDivision Divide(const std::vector<T1paField>& ring) {
    return DivideIntoRectangles(ring, std::vector<char>(ring.size()), Scale());
}

// The pieces tile the figure: their areas add up to its area (exactly, for
// figures on a whole grid), and each cut's middle lies inside it.
void ExpectTiles(const std::vector<T1paField>& ring, const RectangleDivision& d, double tol = 0) {
    double sum = 0;
    for (const auto& r : d.rectangles) sum += r.width * r.depth;
    for (const auto& t : d.triangles) sum += t.right ? t.width * t.depth / 2 : 0;
    EXPECT_NEAR(sum, std::fabs(RingArea2(ring)) / 2, tol);
    for (const auto& cut : d.cuts) {
        T1paField m;
        m.x = (cut.x1 + cut.x2) / 2, m.y = (cut.y1 + cut.y2) / 2;
        // Inside by winding: a ray to the right crosses the outline an odd number of times,
        // and the middle lies on no edge.
        int crossings = 0;
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            const auto& a = ring[i];
            const auto& b = ring[i + 1];
            EXPECT_GT(std::fabs(Cross2(a, b, m)) +
                          (std::min(a.x, b.x) - 1 > m.x || std::max(a.x, b.x) + 1 < m.x ||
                                   std::min(a.y, b.y) - 1 > m.y || std::max(a.y, b.y) + 1 < m.y
                               ? 1
                               : 0),
                      1e-6)
                << "a cut on the outline";
            if ((a.y > m.y) != (b.y > m.y) && m.x < a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y))
                ++crossings;
        }
        EXPECT_EQ(crossings % 2, 1) << "a cut outside the figure";
    }
}

TEST(RectangleDivision, FewestAgainstTheBruteForce) {
    for (const auto& [name, figure] : cells::Named()) {
        const auto ring = Outline(figure);
        ASSERT_FALSE(ring.empty()) << name;
        const RectangleDivision d = Divide(ring);
        EXPECT_EQ(int(d.rectangles.size()), cells::BruteForceFewest(figure)) << name;
        EXPECT_TRUE(d.triangles.empty()) << name;
        ExpectTiles(ring, d);
    }
    for (const Cells& figure : cells::RandomFigures(300, 20270101)) {
        const auto ring = Outline(figure);
        const RectangleDivision d = Divide(ring);
        std::string picture;
        for (const auto& row : figure) picture += row + "\n";
        EXPECT_EQ(int(d.rectangles.size()), cells::BruteForceFewest(figure)) << picture;
        ExpectTiles(ring, d);
    }
}

// Turned and moved far out, or drawn the other way round: the same rectangles.
TEST(RectangleDivision, SameWhereverAndHoweverItLies) {
    const auto ring = Outline({"##..", "####", "####", "#..#"}, 910);
    const RectangleDivision home = Divide(ring);
    auto sides = [](const RectangleDivision& d) {
        std::multiset<std::pair<long, long>> s;
        for (const auto& r : d.rectangles)
            s.insert({std::lround(r.width * 1e3), std::lround(r.depth * 1e3)});
        return s;
    };
    for (double degrees : {0.0, 30.0, 90.0, 137.5, 271.0}) {
        std::vector<T1paField> moved;
        const double a = degrees * 3.14159265358979323846 / 180;
        for (const auto& p : ring) {
            T1paField q;
            q.x = -5.4e7 + std::cos(a) * p.x - std::sin(a) * p.y;
            q.y = 1.2e8 + std::sin(a) * p.x + std::cos(a) * p.y;
            moved.push_back(q);
        }
        const RectangleDivision there = Divide(moved);
        EXPECT_EQ(there.rectangles.size(), home.rectangles.size()) << degrees;
        EXPECT_EQ(sides(there), sides(home)) << degrees;
        std::vector<T1paField> reversed(moved.rbegin(), moved.rend());
        EXPECT_EQ(Divide(reversed).rectangles.size(), home.rectangles.size()) << degrees;
        ExpectTiles(moved, there, 1e-3);
    }
}

TEST(RectangleDivision, ObliqueEdgesGiveRightTriangles) {
    auto ring = [](std::vector<std::pair<double, double>> pts) { return ClosedRing(pts); };
    struct Case {
        const char* name;
        std::vector<T1paField> ring;
        size_t rectangles, triangles;
    };
    const Case cases[] = {
        // A 45° corner cut off a rectangle: its triangle, and the L left, in two.
        {"45° corner", ring({{0, 0}, {8000, 0}, {8000, 3000}, {5000, 6000}, {0, 6000}}), 2, 1},
        {"gable", ring({{0, 0}, {10000, 0}, {10000, 5000}, {5000, 8000}, {0, 5000}}), 1, 2},
        {"45° corner on an L",
         ring({{0, 0},
               {9000, 0},
               {9000, 3000},
               {6000, 3000},
               {4000, 5000},
               {4000, 7000},
               {0, 7000}}),
         2, 1},
        // No edge along another's axes: triangles alone, by ear cutting.
        {"triangle", ring({{0, 0}, {7000, 0}, {2000, 5000}}), 0, 1},
        {"rhombus", ring({{0, 0}, {4000, 3000}, {0, 6000}, {-4000, 3000}}), 0, 2},
    };
    for (const Case& c : cases) {
        const RectangleDivision d = Divide(c.ring);
        EXPECT_EQ(d.rectangles.size(), c.rectangles) << c.name;
        EXPECT_EQ(d.triangles.size(), c.triangles) << c.name;
        EXPECT_TRUE(d.complete) << c.name;
        double sum = 0;
        for (const auto& r : d.rectangles) sum += r.width * r.depth;
        for (const auto& t : d.triangles)
            sum += std::fabs((t.t.x2 - t.t.x1) * (t.t.y3 - t.t.y1) -
                             (t.t.x3 - t.t.x1) * (t.t.y2 - t.t.y1)) /
                   2;
        EXPECT_NEAR(sum, std::fabs(RingArea2(c.ring)) / 2, 1e-3) << c.name;
    }
}

// Among divisions into as few rectangles, the one with the largest smallest side.
TEST(RectangleDivision, TiesGoToTheFattest) {
    auto smallest = [](const RectangleDivision& d) {
        double s = 1e300;
        for (const auto& r : d.rectangles) s = std::min({s, r.width, r.depth});
        return s;
    };
    // A plus whose bar along the axis is 2 cells high and whose stub above is
    // 1: the bar across and the two arms keep every side at 2 cells.
    const RectangleDivision plus =
        Divide(Outline({"..##..", "######", "######", "..##..", "..##..", "..##.."}));
    ASSERT_EQ(plus.rectangles.size(), 3u);
    EXPECT_EQ(smallest(plus), 2000);
    // An L whose two cuts both leave a side of 1: the shorter cut, across,
    // keeps the upright whole (3 × 4) beside a 5 × 1 foot.
    const RectangleDivision l = Divide(Outline({"###.....", "###.....", "###.....", "########"}));
    ASSERT_EQ(l.rectangles.size(), 2u);
    bool upright = false;
    for (const auto& r : l.rectangles) upright = upright || (r.width == 3000 && r.depth == 4000);
    EXPECT_TRUE(upright);
}

}  // namespace

// The rectangle division: its count against a brute force over grid cells,
// its pieces against the figure's area, its cuts inside the figure.
#include "measure/rectangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "measure/moments.h"

namespace {

// A figure as rows of unit cells ('#'), the top row first.
using Cells = std::vector<std::string>;

bool Filled(const Cells& c, int x, int y) {
    const int rows = int(c.size());
    if (y < 0 || y >= rows) return false;
    const std::string& row = c[size_t(rows - 1 - y)];
    return x >= 0 && x < int(row.size()) && row[size_t(x)] == '#';
}

// The outline of the cells, counter-clockwise, in units of `unit` mm: the
// cells' edges with a filled cell on their left, chained. Empty when the
// cells pinch at a corner (two edges leave one point).
std::vector<T1paField> Outline(const Cells& c, double unit = 1000) {
    std::map<std::pair<int, int>, std::pair<int, int>> next;
    bool pinched = false;
    auto edge = [&](int x0, int y0, int x1, int y1) {
        pinched = pinched || next.count({x0, y0});
        next[{x0, y0}] = {x1, y1};
    };
    const int rows = int(c.size());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < int(c[size_t(rows - 1 - y)].size()); ++x) {
            if (!Filled(c, x, y)) continue;
            if (!Filled(c, x, y - 1)) edge(x, y, x + 1, y);
            if (!Filled(c, x + 1, y)) edge(x + 1, y, x + 1, y + 1);
            if (!Filled(c, x, y + 1)) edge(x + 1, y + 1, x, y + 1);
            if (!Filled(c, x - 1, y)) edge(x, y + 1, x, y);
        }
    if (pinched || next.empty()) return {};
    std::vector<T1paField> ring;
    const auto start = next.begin()->first;
    auto at = start;
    do {
        T1paField p;
        p.x = at.first * unit, p.y = at.second * unit;
        ring.push_back(p);
        at = next[at];
    } while (at != start && ring.size() <= next.size());
    if (ring.size() != next.size()) return {};  // more than one outline: a hole
    // Corners only.
    std::vector<T1paField> corners;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[(i + ring.size() - 1) % ring.size()];
        const auto& b = ring[i];
        const auto& d = ring[(i + 1) % ring.size()];
        if (Cross2(a, b, d) != 0) corners.push_back(b);
    }
    corners.push_back(corners[0]);
    return corners;
}

// The fewest rectangles that tile the cells exactly, over every way of
// covering the first free cell by a rectangle of free cells that starts there.
int BruteForceFewest(const Cells& c) {
    std::vector<std::pair<int, int>> cells;
    std::map<std::pair<int, int>, int> index;
    const int rows = int(c.size());
    for (int y = rows - 1; y >= 0; --y)
        for (int x = 0; x < 16; ++x)
            if (Filled(c, x, y)) index[{x, y}] = int(cells.size()), cells.push_back({x, y});
    std::unordered_map<uint64_t, int> memo;
    auto solve = [&](auto&& self, uint64_t covered) -> int {
        if (covered == (cells.size() == 64 ? ~0ull : (1ull << cells.size()) - 1)) return 0;
        if (const auto it = memo.find(covered); it != memo.end()) return it->second;
        size_t first = 0;
        while (covered >> first & 1) ++first;
        const auto [x0, y0] = cells[first];
        int best = 1 << 20;
        // Rectangles with (x0, y0) as their top left cell: rightwards, downwards.
        for (int w = 1;; ++w) {
            bool rowFree = true;
            for (int x = x0; x < x0 + w && rowFree; ++x) {
                const auto it = index.find({x, y0});
                rowFree = it != index.end() && !(covered >> it->second & 1);
            }
            if (!rowFree) break;
            for (int h = 1;; ++h) {
                uint64_t mask = 0;
                bool free = true;
                for (int y = y0; y > y0 - h && free; --y)
                    for (int x = x0; x < x0 + w && free; ++x) {
                        const auto it = index.find({x, y});
                        free = it != index.end() && !(covered >> it->second & 1);
                        if (free) mask |= 1ull << it->second;
                    }
                if (!free) break;
                best = std::min(best, 1 + self(self, covered | mask));
            }
        }
        return memo[covered] = best;
    };
    return solve(solve, 0);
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
    const std::map<std::string, Cells> figures = {
        {"rectangle", {"###", "###"}},
        {"L", {"#..", "#..", "###"}},
        {"U", {"#.#", "#.#", "###"}},
        {"plus", {".#.", "###", ".#."}},
        {"wide plus", {"..#..", "#####", "#####", "..#.."}},
        // Notches above and below in line: one chord across decides the count.
        {"aligned notches", {"#.###", "#####", "#####", "#.###"}},
        {"two chords", {"#.#.#", "#####", "#####", "#.#.#"}},
        {"crossing chords", {".#.#.", "#####", "#####", "#####", ".#.#."}},
        {"comb", {"#.#.#.#", "#######"}},
        {"stairs", {"#...", "##..", "###.", "####"}},
        {"ring-like C", {"####", "#...", "#...", "####"}},
        {"H", {"#..#", "####", "#..#"}},
        {"T", {"###", ".#.", ".#."}},
    };
    for (const auto& [name, cells] : figures) {
        const auto ring = Outline(cells);
        ASSERT_FALSE(ring.empty()) << name;
        const RectangleDivision d = Divide(ring);
        EXPECT_EQ(int(d.rectangles.size()), BruteForceFewest(cells)) << name;
        EXPECT_TRUE(d.triangles.empty()) << name;
        ExpectTiles(ring, d);
    }
}

TEST(RectangleDivision, RandomFiguresAgainstTheBruteForce) {
    std::mt19937 rng(20270101);
    int tried = 0;
    while (tried < 300) {
        const int w = 3 + int(rng() % 4), h = 3 + int(rng() % 4);
        Cells cells(size_t(h), std::string(size_t(w), '.'));
        // Grown from one cell by neighbours, so that it is connected.
        std::vector<std::pair<int, int>> grown = {{int(rng() % unsigned(w)), int(rng() % unsigned(h))}};
        cells[size_t(grown[0].second)][size_t(grown[0].first)] = '#';
        const int want = 4 + int(rng() % unsigned(w * h - 4));
        for (int guard = 0; int(grown.size()) < want && guard < 1000; ++guard) {
            const auto [x, y] = grown[rng() % grown.size()];
            const int k = int(rng() % 4);
            const int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || cells[size_t(ny)][size_t(nx)] == '#')
                continue;
            cells[size_t(ny)][size_t(nx)] = '#';
            grown.push_back({nx, ny});
        }
        const auto ring = Outline(cells);
        if (ring.empty()) continue;  // a hole or a pinch: not one simple outline
        ++tried;
        const RectangleDivision d = Divide(ring);
        std::string picture;
        for (const auto& row : cells) picture += row + "\n";
        EXPECT_EQ(int(d.rectangles.size()), BruteForceFewest(cells)) << picture;
        ExpectTiles(ring, d);
    }
}

// Turned and moved far out, or drawn the other way round: the same rectangles.
TEST(RectangleDivision, SameWhereverAndHoweverItLies) {
    const auto ring = Outline({"##..", "####", "####", "#..#"}, 910);
    const RectangleDivision home = Divide(ring);
    auto sides = [](const RectangleDivision& d) {
        std::multiset<std::pair<long, long>> s;
        for (const auto& r : d.rectangles) s.insert({std::lround(r.width * 1e3), std::lround(r.depth * 1e3)});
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
    auto ring = [](std::vector<std::pair<double, double>> pts) {
        std::vector<T1paField> r;
        for (auto [x, y] : pts) {
            T1paField p;
            p.x = x, p.y = y;
            r.push_back(p);
        }
        r.push_back(r[0]);
        return r;
    };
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
         ring({{0, 0}, {9000, 0}, {9000, 3000}, {6000, 3000}, {4000, 5000}, {4000, 7000}, {0, 7000}}),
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
            sum += std::fabs((t.t.x2 - t.t.x1) * (t.t.y3 - t.t.y1) - (t.t.x3 - t.t.x1) * (t.t.y2 - t.t.y1)) / 2;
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

// The near-linear chaining, simplicity test and triangulation against the
// straightforward loops they replaced (tests/reference_measure.h): the same
// chain, verdict, ears, lines and rest, bit for bit, on random and degenerate
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/polygon.h"
#include "measure/segment_grid.h"
#include "measure/triangulate.h"
#include "tests/reference_measure.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

T1paField Pt(double x, double y) {
    T1paField p;
    p.x = x, p.y = y;
    return p;
}

std::vector<T1paField> Closed(std::vector<T1paField> r) {
    r.push_back(r[0]);
    return r;
}

// ---- Ring families -------------------------------------------------------------

// Star-shaped: random angles and radii, optionally on a grid.
std::vector<T1paField> Star(std::mt19937& rng, int n, double size, double grid, double ox = 0) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> ang(static_cast<size_t>(n));
    for (auto& a : ang) a = u(rng) * kTwoPi;
    std::sort(ang.begin(), ang.end());
    std::vector<T1paField> r;
    for (double a : ang) {
        double rad = size * (0.2 + 0.8 * u(rng));
        double x = rad * std::cos(a), y = rad * std::sin(a);
        if (grid > 0) x = std::round(x / grid) * grid, y = std::round(y / grid) * grid;
        r.push_back(Pt(ox + x, y));
    }
    return Closed(r);
}

// A comb: a spine with n thin teeth, `length` times as long as they are wide.
std::vector<T1paField> Comb(int n, double length, double ox = 0) {
    std::vector<T1paField> r = {Pt(ox, 0)};
    for (int i = 0; i < n; ++i) {
        double x = ox + 3.0 * i;
        r.push_back(Pt(x + 1, 0));
        r.push_back(Pt(x + 1, -length));
        r.push_back(Pt(x + 2, -length));
        r.push_back(Pt(x + 2, 0));
    }
    r.push_back(Pt(ox + 3.0 * n, 0));
    r.push_back(Pt(ox + 3.0 * n, 5));
    r.push_back(Pt(ox, 5));
    return Closed(r);
}

// A thick spiral of `turns`, n points on each side.
std::vector<T1paField> Spiral(int n, double turns, double scale) {
    std::vector<T1paField> r;
    for (int i = 0; i <= n; ++i) {
        double t = turns * kTwoPi * i / n, rad = scale * (1 + t);
        r.push_back(Pt(rad * std::cos(t), rad * std::sin(t)));
    }
    for (int i = n; i >= 0; --i) {
        double t = turns * kTwoPi * i / n, rad = scale * (1 + t) + scale * 2.5;
        r.push_back(Pt(rad * std::cos(t), rad * std::sin(t)));
    }
    return Closed(r);
}

// A circle with needles: every `every`-th vertex pushed far out.
std::vector<T1paField> Needles(int n, int every) {
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) {
        double a = kTwoPi * i / n, rad = i % every == 0 ? 1000 : 10;
        r.push_back(Pt(rad * std::cos(a), rad * std::sin(a)));
    }
    return Closed(r);
}

// A thin band: a sliver whose width is `width` of its length.
std::vector<T1paField> Sliver(int n, double width) {
    std::vector<T1paField> r;
    for (int i = 0; i <= n; ++i) r.push_back(Pt(i, width * std::sin(i * 0.7)));
    for (int i = n; i >= 0; --i) r.push_back(Pt(i, width * std::sin(i * 0.7) + width));
    return Closed(r);
}

// A saw strip with collinear tooth bases and extra points on straight runs.
std::vector<T1paField> Collinear(int n) {
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) {
        r.push_back(Pt(2 * i, 0));
        r.push_back(Pt(2 * i + 0.5, 0));
        r.push_back(Pt(2 * i + 1, 1));
    }
    r.push_back(Pt(2 * n, 0));
    r.push_back(Pt(2 * n, -2));
    r.push_back(Pt(n, -2));
    r.push_back(Pt(0, -2));
    return Closed(r);
}

// A comb whose "vertical" edges lean by `lean` (steep, but not vertical to
// the intersection test), far from the origin.
std::vector<T1paField> LeaningComb(int n, double lean, double ox) {
    auto r = Comb(n, 1000, ox);
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (i % 2 == 0) r[i].x += lean * double(i % 3);
    r.back() = r[0];
    return r;
}

// Every point twice: edges without length, which the intersection test
// treats as vertical lines.
std::vector<T1paField> Doubled(std::vector<T1paField> r) {
    std::vector<T1paField> d;
    for (size_t i = 0; i + 1 < r.size(); ++i) d.push_back(r[i]), d.push_back(r[i]);
    return Closed(d);
}

// Random points joined in order: mostly self-crossing, passes that stall.
std::vector<T1paField> Scribble(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> c(-20, 20);
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) r.push_back(Pt(c(rng), c(rng)));
    return Closed(r);
}

std::string Text(const std::vector<T1paField>& r) {
    std::string s;
    for (const auto& p : r) s += U8(FloatToText(p.x)) + "," + U8(FloatToText(p.y)) + " ";
    return s;
}

// ---- Comparisons ----------------------------------------------------------------

void ExpectSameTriangulation(const std::vector<T1paField>& ring, double s,
                             const std::string& what) {
    std::vector<T2pField> refLines;
    std::vector<T3pField> refTris;
    std::vector<T1paField> refRest;
    int refLn, refTn;
    const int k = int(ring.size());
    // A ring the simplicity test accepts may take the points index.
    const auto [lines, tris, rest] = Triangulate(ring, s, IsSimplePolygon(k, ring, s));
    const int ln = int(lines.size()), tn = int(tris.size());
    reference::TriangulateQuadratic(k, ring, s, refLines, refLn, refTris, refTn, &refRest);
    ASSERT_EQ(tn, refTn) << what;
    ASSERT_EQ(ln, refLn) << what;
    for (int i = 0; i < tn; ++i) {
        const T3pField &a = tris[size_t(i)], &b = refTris[size_t(i)];
        ASSERT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 &&
                    a.y3 == b.y3)
            << what << ": triangle " << i;
    }
    for (int i = 0; i < ln; ++i) {
        const T2pField &a = lines[size_t(i)], &b = refLines[size_t(i)];
        ASSERT_TRUE(a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2)
            << what << ": line " << i;
    }
    ASSERT_EQ(Text(rest), Text(refRest)) << what;
}

void ExpectSameVerdict(const std::vector<T1paField>& ring, double s, const std::string& what) {
    const int k = int(ring.size());
    ASSERT_EQ(IsSimplePolygon(k, ring, s), reference::IsSimplePolygon(k, ring, s)) << what;
}

// Both stages, on the ring as given and on the ring as prepared.
void ExpectSameMeasurement(const std::vector<T1paField>& raw, double s, const std::string& what) {
    ExpectSameVerdict(raw, s, what + " (raw)");
    if (raw.size() >= 4) ExpectSameTriangulation(raw, s, what + " (raw)");
    std::vector<T1paField> ring;
    int k = PreparePolygon(int(raw.size()), raw, ring, s);
    ring.resize(size_t(k));
    ExpectSameVerdict(ring, s, what);
    if (k >= 4) ExpectSameTriangulation(ring, s, what);
}

// The host's file for lines: each given as end points, all on layer group 0.
std::unique_ptr<TJGdata> Lines(const std::vector<std::pair<T1paField, T1paField>>& lines,
                               double scale = 1) {
    auto jg = std::make_unique<TJGdata>();
    jg->LGrpScale[0] = scale;
    for (const auto& [a, b] : lines) jg->A_Line(a.x, a.y, b.x, b.y);
    return jg;
}

void ExpectSameChain(const TJGdata& jg, double s, const std::string& what) {
    std::vector<T1paField> chain, refChain;
    bool closed = ChainLines(jg, s, chain);
    bool refClosed = reference::ChainLines(jg, s, refChain);
    ASSERT_EQ(closed, refClosed) << what;
    ASSERT_EQ(Text(chain), Text(refChain)) << what;
}

}  // namespace

TEST(FastPaths, RandomRingsOfEverySize) {
    std::mt19937 rng(12);
    int sizes[] = {4, 5, 6, 8, 13, 21, 40, 99, 180, 400, 1000, 3000};
    for (int n : sizes) {
        for (int rep = 0; rep < (n < 100 ? 40 : n < 1000 ? 6 : 2); ++rep) {
            const double grid = rep % 3 == 0 ? 1 : rep % 3 == 1 ? 0.001 : 0;
            const double s = rep % 4 == 3 ? 100 : 1;
            auto ring = Star(rng, n, 1000, grid);
            ExpectSameMeasurement(ring, s, "star " + std::to_string(n) + "/" + std::to_string(rep));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(FastPaths, DegenerateFamilies) {
    std::mt19937 rng(7);
    struct Case {
        std::string name;
        std::vector<T1paField> ring;
        double s;
    } cases[] = {
        {"comb", Comb(40, 2000), 1},
        {"comb far", Comb(25, 10000, 1e7), 100},
        {"spiral", Spiral(300, 4, 1), 1},
        {"spiral real size", Spiral(500, 6, 1000), 100},
        {"needles", Needles(200, 7), 1},
        {"sliver", Sliver(300, 1e-6), 1},
        {"sliver far", Sliver(100, 1e-3), 1},
        {"collinear", Collinear(60), 1},
        {"star far", Star(rng, 300, 50, 0.001, 1e7), 1},
        {"star far 1e5", Star(rng, 500, 5000, 0, 1e5), 100},
        {"tiny coordinates", Star(rng, 200, 1e-7, 0), 1},
        {"huge coordinates", Star(rng, 200, 1e12, 0), 1},
        {"leaning comb", LeaningComb(30, 1e-7, 1e5), 1},
        {"leaning comb far", LeaningComb(30, 3e-10, 1e7), 1},
        {"leaning comb at 1e6", LeaningComb(200, 1.5e-10, 1e6), 1},
        {"doubled points", Doubled(Star(rng, 150, 1000, 1)), 1},
        {"doubled points on a grid", Doubled(Star(rng, 400, 100, 1)), 1},
    };
    // Found by fuzzing: the dividing line of vertex 3 is steep (3e-10 across
    // 121 m, 1e6 from the origin), and the intersection test then takes the
    // far edge 0-1 to cross it.
    std::vector<T1paField> steepDividingLine;
    for (auto [x, y] : {std::pair{1000000.0, 1000059.2},
                        {1094860.6000000003, 1000000.0},
                        {1000000.0000000003, 878758.4},
                        {998105.6, 1000000.0},
                        {1000000.0, 1000000.0}}) {
        T1paField p;
        p.x = x, p.y = y;
        steepDividingLine.push_back(p);
    }
    ExpectSameMeasurement(steepDividingLine, 50, "steep dividing line");
    for (auto& c : cases) {
        ExpectSameMeasurement(c.ring, c.s, c.name);
        if (HasFatalFailure()) return;
    }
    // Rings that cross themselves: passes that find no ear, the rest ring.
    for (int k = 0; k < 300; ++k) {
        auto ring = Scribble(rng, 5 + k % 30);
        ExpectSameMeasurement(ring, k % 5 ? 1 : 10, "scribble " + std::to_string(k));
        if (HasFatalFailure()) return;
    }
}

TEST(FastPaths, Chains) {
    std::mt19937 rng(5);
    for (int k = 0; k < 150; ++k) {
        auto ring = Star(rng, 4 + k % 200, 1000, k % 2 ? 1 : 0.001);
        std::vector<std::pair<T1paField, T1paField>> lines;
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            T1paField a = ring[i], b = ring[i + 1];
            if (rng() % 3 == 0) std::swap(a, b);
            lines.push_back({a, b});
        }
        std::shuffle(lines.begin() + 1, lines.end(), rng);
        switch (k % 6) {
            case 1:  // duplicates and zero-length lines
                lines.push_back(lines[size_t(rng() % lines.size())]);
                lines.push_back({ring[2], ring[2]});
                break;
            case 2:  // a gap: the chain does not close
                lines.erase(lines.begin() + 1 + long(rng() % (lines.size() - 1)));
                break;
            case 3:  // a T-junction and a stray line
                lines.push_back({ring[1], Pt(ring[1].x + 5, ring[1].y + 5)});
                lines.push_back({Pt(1e6, 1e6), Pt(1e6 + 1, 1e6)});
                break;
            case 4:  // ends that differ by less than the tolerance
                for (auto& l : lines) l.second.x += 3e-11;
                break;
            case 5:  // a second closed figure
                for (size_t i = 0; i + 1 < ring.size(); ++i)
                    lines.push_back(
                        {Pt(ring[i].x + 5000, ring[i].y), Pt(ring[i + 1].x + 5000, ring[i + 1].y)});
                break;
        }
        ExpectSameChain(*Lines(lines, k % 4 == 0 ? 100 : 1), k % 4 == 0 ? 100 : 1,
                        "chain " + std::to_string(k));
        if (HasFatalFailure()) return;
    }
    // Many lines through one point, and lines that touch nothing.
    std::vector<std::pair<T1paField, T1paField>> star, loose;
    for (int i = 0; i < 300; ++i) {
        star.push_back({Pt(0, 0), Pt(std::cos(i * 0.1), std::sin(i * 0.1))});
        loose.push_back({Pt(i * 10, 0), Pt(i * 10 + 1, 0)});
    }
    ExpectSameChain(*Lines(star), 1, "many lines through one point");
    ExpectSameChain(*Lines(loose), 1, "unconnected lines");
}

// Whatever pair the exact tests say meets shares a cell of the grid: steep
// segments (whose intersection point rounding moves far along them) and
// segments without a direction (which act as vertical lines) included.
TEST(FastPaths, GridFindsEveryPairTheExactTestsMeet) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (double origin : {0.0, 1e6}) {
        std::vector<T1paField> pts;
        for (int i = 0; i < 2000; ++i) pts.push_back(Pt(origin + 1000 * u(rng), 1000 * u(rng)));
        const double margin = SegmentFilterMargin(pts, int(pts.size()), 1);
        SegmentGrid grid(pts, int(pts.size()), margin);
        std::vector<std::pair<T1paField, T1paField>> segs;
        for (int i = 0; i < 400; ++i) {
            T1paField a = pts[size_t(i)], b = pts[size_t(i + 1)];
            if (i % 4 == 1) b = Pt(a.x + 1.5e-10 * (1 + i % 7), a.y + 300);  // steep
            if (i % 4 == 2) b = Pt(a.x + 1, a.y);                            // short
            if (i % 16 == 3) b = a;                                          // no direction
            segs.push_back({a, b});
            grid.Insert(i, a, b);
        }
        int meets = 0;
        for (int q = 0; q < 400; ++q) {
            T1paField p = pts[size_t(1000 + q)],
                      r = Pt(p.x + 60 * (u(rng) - 0.5), p.y + 60 * (u(rng) - 0.5));
            std::vector<bool> found(segs.size());
            grid.Query(p, r, [&](int id) { found[size_t(id)] = true; });
            for (size_t i = 0; i < segs.size(); ++i) {
                double X, Y;
                const auto& [a, b] = segs[i];
                bool meet = SegmentIntersect(p.x, p.y, r.x, r.y, a.x, a.y, b.x, b.y, X, Y) == 1 ||
                            SegmentIntersect(a.x, a.y, b.x, b.y, p.x, p.y, r.x, r.y, X, Y) == 1 ||
                            EdgeBlocksDiagonal(a, b, p, r, 1);
                meets += meet;
                ASSERT_TRUE(!meet || found[i]) << "segment " << i << " missed at origin " << origin;
            }
        }
        EXPECT_GT(meets, 50);
    }
}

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
#include "measure/segment_distance.h"
#include "measure/segment_grid.h"
#include "measure/triangulate.h"
#include "tests/polygon_families.h"
#include "tests/reference_measure.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

using namespace families;

std::string Text(const std::vector<T1paField>& r) {
    std::string s;
    for (const auto& p : r) s += U8(FloatToText(p.x)) + "," + U8(FloatToText(p.y)) + " ";
    return s;
}

// ---- Comparisons ----------------------------------------------------------------

void ExpectSameTriangles(const Triangulation& t, const std::vector<T1paField>& ring, double s,
                         const std::string& what) {
    const auto& [lines, tris, rest] = t;
    const int ln = int(lines.size()), tn = int(tris.size());
    const auto [refLines, refTris, refRest] = reference::Triangulate(ring, s);
    const int refLn = int(refLines.size()), refTn = int(refTris.size());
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

void ExpectSameTriangulation(const std::vector<T1paField>& ring, double s,
                             const std::string& what) {
    // A ring the simplicity test accepts may take the points index, with the
    // clearance it found or checking it again.
    const Shape shape = ShapeOf(ring, s);
    ExpectSameTriangles(Triangulate(ring, s, shape), ring, s, what);
    if (shape == Shape::kClear && !::testing::Test::HasFatalFailure())
        ExpectSameTriangles(Triangulate(ring, s, Shape::kSimple), ring, s,
                            what + " (clearance not known)");
}

void ExpectSameVerdict(const std::vector<T1paField>& ring, double s, const std::string& what) {
    const int k = int(ring.size());
    ASSERT_EQ(IsSimplePolygon(ring, s), reference::IsSimplePolygon(k, ring, s)) << what;
}

// Both stages, on the ring as given and on the ring as prepared.
void ExpectSameMeasurement(const std::vector<T1paField>& raw, double s, const std::string& what) {
    ExpectSameVerdict(raw, s, what + " (raw)");
    if (raw.size() >= 4) ExpectSameTriangulation(raw, s, what + " (raw)");
    const std::vector<T1paField> ring = PreparePolygon(raw, s);
    ExpectSameVerdict(ring, s, what);
    if (ring.size() >= 4) ExpectSameTriangulation(ring, s, what);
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
    bool closed = ChainLines(jg, MakeDrawingScale(s), chain);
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
    for (const auto& c : Degenerate(rng)) {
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

// A tooth of a comb leant over until its tip comes within d of the next
// tooth: from clearly apart, through the tolerances, to crossing it. A ring
// whose vertices all keep clear of the other edges is judged by a sweep; one
// that comes near goes to the pairwise tests. Both must give the verdict the
// pairwise loop gives.
TEST(FastPaths, SimplicityNearTheTolerances) {
    for (double origin : {0.0, 1e6})
        for (double s : {1.0, 100.0})
            for (double turn : {0.0, 0.5}) {
                auto comb = Comb(12, 100, origin);
                const double margin = SegmentFilterMargin(comb, s);
                for (double d : {1.0, 1e-3, 10 * margin, 4 * margin, 2 * margin, margin, margin / 2,
                                 2 * TOL * s, TOL * s, TOL * s / 2, 0.0, -TOL, -1e-6, -1e-3}) {
                    auto ring = comb;
                    ring[19].x = ring[22].x - d;  // tooth 4's tip, toward tooth 5's left edge
                    for (auto& p : ring) {
                        const double x = p.x - origin, y = p.y;
                        p.x = origin + x * std::cos(turn) - y * std::sin(turn);
                        p.y = x * std::sin(turn) + y * std::cos(turn);
                    }
                    ring.back() = ring[0];
                    ExpectSameVerdict(ring, s,
                                      "tip at " + std::to_string(d) + ", origin " +
                                          std::to_string(origin) + ", s " + std::to_string(s) +
                                          ", turned " + std::to_string(turn));
                    if (HasFatalFailure()) return;
                }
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
        const double margin = SegmentFilterMargin(pts, 1);
        SegmentGrid grid(pts, margin);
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

// Segments whose points come within the margin share a cell, whatever their
// length and direction (long slanted ones cross many cells), and out of the
// box too; Remove takes out exactly what Insert filed.
TEST(FastPaths, GridFindsEveryPairWithinTheMargin) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (double origin : {0.0, -3e7}) {
        std::vector<T1paField> pts;
        for (int i = 0; i < 1000; ++i) pts.push_back(Pt(origin + 1000 * u(rng), 1000 * u(rng)));
        const double margin = 8;  // a quarter of a cell: nearness often crosses a cell's side
        SegmentGrid grid(pts, margin);
        auto segment = [&](int i) {
            const T1paField a = Pt(origin - 100 + 1200 * u(rng), -100 + 1200 * u(rng));
            const double angle = 6.283185307179586 * u(rng), length = i % 3 ? 1000 * u(rng) : 3;
            return std::pair{a, Pt(a.x + length * std::cos(angle), a.y + length * std::sin(angle))};
        };
        std::vector<std::pair<T1paField, T1paField>> segs;
        for (int i = 0; i < 300; ++i) {
            segs.push_back(segment(i));
            grid.Insert(i, segs.back().first, segs.back().second);
        }
        int near = 0;
        for (int q = 0; q < 300; ++q) {
            // A query that passes within the margin of a filed segment's point.
            const auto& [a, b] = segs[size_t(q)];
            const double t = u(rng), side = 1.98 * margin * (u(rng) - 0.5);
            const T1paField on = q % 2 ? Pt(a.x + t * (b.x - a.x) + side, a.y + t * (b.y - a.y))
                                       : Pt(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y) + side);
            auto [p, r] = segment(q);
            r = on;
            std::vector<bool> found(segs.size());
            grid.Query(p, r, [&](int id) { found[size_t(id)] = true; });
            for (size_t i = 0; i < segs.size(); ++i) {
                const auto& [c, d] = segs[i];
                const double m = margin * (1 - 1e-9);
                double X, Y;
                const bool within =
                    NearSegment(p, c, d, m) || NearSegment(r, c, d, m) || NearSegment(c, p, r, m) ||
                    NearSegment(d, p, r, m) ||
                    SegmentIntersect(p.x, p.y, r.x, r.y, c.x, c.y, d.x, d.y, X, Y) == 1;
                near += within;
                ASSERT_TRUE(!within || found[i]) << "segment " << i << " missed, query " << q;
            }
        }
        EXPECT_GE(near, 300);
        for (int i = 0; i < 300; ++i) grid.Remove(i, segs[size_t(i)].first, segs[size_t(i)].second);
        // Every cell that held anything lies on some segment's way.
        int left = 0;
        for (const auto& [a, b] : segs) grid.Query(a, b, [&](int) { ++left; });
        EXPECT_EQ(left, 0);
    }
}

/*
 * Checks area measurement from ring clean-up to printed result: closing and reducing a polygon,
 * testing it for self-intersection, cutting it into triangles, and summing areas and centroids.
 * The lower-level tests pass point rings straight to those steps, while the MeasurePoints and
 * MeasureLines tests feed host lines through a TJGdata and compare the buffered output. Rings are
 * closed, the last point repeating the first, so n points mean n - 1 corners. Most results are
 * compared as text, which fixes order and starting point as well as values. The random tests use
 * fixed seeds and set the production code against a plainer calculation of the same answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/area.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"
#include "tests/polygon_families.h"
#include "tests/reference_measure.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

std::vector<T1paField> Pts(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<T1paField> v;
    for (auto [x, y] : xy) {
        T1paField p;
        p.x = x, p.y = y;
        v.push_back(p);
    }
    return v;
}

// Prints the first k points, so k must not exceed the ring's size; k = 0 gives an empty string.
// Points whose difference is lost in FloatToText compare as equal.
std::string RingText(const std::vector<T1paField>& r, int k) {
    std::string s;
    for (int i = 0; i < k; ++i)
        s += "(" + U8(FloatToText(r[size_t(i)].x)) + "," + U8(FloatToText(r[size_t(i)].y)) + ")";
    return s;
}

// Prints the whole prepared ring, closing point included, so a case shows whether the ring was
// closed, where it starts and which way it runs.
std::string Prepare(std::initializer_list<std::pair<double, double>> xy, double s = 1) {
    auto src = Pts(xy);
    const auto dst = PreparePolygon(src, s);
    return RingText(dst, int(dst.size()));
}

// Keeps the corners in their stored order: two triangles with the same corners but a different
// first corner give different text.
std::string Tri(const T3pField& t) {
    return RingText(Pts({{t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}}), 3);
}

// Output lines of a driver run on a host file given as lines.
std::string Measure(std::initializer_list<std::u16string_view> input, int mode,
                    DrawSettings st = {}) {
    // The order matters: the host lines are read first, S_Init works on what was read, and only
    // then does the driver run. Any mode other than 1 measures lines.
    TJGdata jg;
    ReadInto(jg, input);
    jg.S_Init();
    if (mode == 1) {
        MeasurePoints(jg, st);
    } else {
        MeasureLines(jg, st);
    }
    return BufferedLines(jg);
}

}  // namespace

// The result is a closed ring without repeated points, straight vertices or spikes, and its start
// moves to a real corner if the input began mid-wall. When fewer than three corners remain, only
// the first point is left; empty input stays empty. Points merge within 1e-10 times the scale:
// 5e-9 is inside the 1e-8 allowed at scale 100, leaving two points and so "(0,0)", but well
// outside the 1e-10 allowed at scale 1, where the thin triangle survives.
TEST(PreparePolygon, Cases) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {Prepare({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}), "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {10 + 5e-11, 1e-11}, {10, 10}, {0, 10}}),
         "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}), "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), "(0,0)(10,0)(10,10)(0,10)(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {5, 0}, {5, 5}, {0, 5}}), "(0,0)(5,0)(5,5)(0,5)(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {0, 0}}), "(0,0)"},
        {Prepare({{0, 0}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}), "(0,0)(0,10)(10,10)(0,0)"},
        {Prepare({{0, 0}, {5, 5}, {10, 10}}), "(0,0)"},
        {Prepare({{0, 0}, {1, 1}}), "(0,0)"},
        {Prepare({}), ""},
        {Prepare({{0, 0}, {5e-9, 0}, {10, 10}}, 100), "(0,0)"},
        {Prepare({{0, 0}, {5e-9, 0}, {10, 10}}, 1), "(0,0)(5E-9,0)(10,10)(0,0)"},
        // First indicated in the middle of a wall and again at the end.
        {Prepare({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}}),
         "(0,0)(10,0)(10,10)(0,10)(0,0)"},
    };
    for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Touching counts as intersecting, not just crossing. In the long ring the edge from (8,0) to
// (12,0) runs back over the first edge between x = 8 and x = 10. The notched ring after it also
// has two edges on y = 0, but they cover 0 to 4 and 6 to 10 and never meet, so it is simple.
TEST(IsSimplePolygon, Cases) {
    struct Case {
        std::vector<T1paField> ring;
        double s;
        bool simple;
    } cases[] = {
        {Pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1, true},
        {Pts({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}}), 1, false},          // bow-tie
        {Pts({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}, {0, 0}}), 1, false},  // vertex on an edge
        {Pts({{0, 0},
              {10, 0},
              {10, 5},
              {2, 5},
              {2, 0.5},
              {8, 0.5},
              {8, 0},
              {12, 0},
              {12, -1},
              {0, -1},
              {0, 0}}),
         1, false},
        {Pts({{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 0}, {10, 0}, {10, 3}, {0, 3}, {0, 0}}), 1, true},
        {Pts({{0, 0}, {1, 0}, {0, 1}, {0, 0}}), 1, true},
    };
    for (auto& c : cases)
        EXPECT_EQ(IsSimplePolygon(c.ring, c.s), c.simple) << RingText(c.ring, int(c.ring.size()));
}

TEST(Triangulate, Examples) {
    // Four corners give two triangles and one dividing line. The ear at the ring's start, (0,0),
    // is cut first, so the line joins its neighbours (0,10) and (10,0). A triangle lists the ear's
    // previous corner, the ear, then the next one.
    auto square = Triangulate(Pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1);
    ASSERT_EQ(square.lines.size(), 1u);
    ASSERT_EQ(square.triangles.size(), 2u);
    const auto& d = square.lines[0];
    EXPECT_EQ(RingText(Pts({{d.x1, d.y1}, {d.x2, d.y2}}), 2), "(0,10)(10,0)");
    EXPECT_EQ(Tri(square.triangles[0]), "(0,10)(0,0)(10,0)");
    EXPECT_EQ(Tri(square.triangles[1]), "(10,0)(10,10)(0,10)");

    // A triangle needs no cut: it is returned whole, in ring order, with no dividing line.
    auto triangle = Triangulate(Pts({{0, 0}, {3, 0}, {0, 3}, {0, 0}}), 1);
    EXPECT_TRUE(triangle.lines.empty());
    ASSERT_EQ(triangle.triangles.size(), 1u);
    EXPECT_EQ(Tri(triangle.triangles[0]), "(0,0)(3,0)(0,3)");

    // The reflex corner (10,10) of an L is never cut: no triangle has it in the middle.
    auto L = Triangulate(Pts({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}), 1);
    // Six corners give 6 - 2 = 4 triangles and 6 - 3 = 3 dividing lines.
    ASSERT_EQ(L.triangles.size(), 4u);
    EXPECT_EQ(L.lines.size(), 3u);
    double area = 0;
    for (const auto& t : L.triangles) {
        // The second corner of a triangle is the ear that was cut, so this looks for a cut at the
        // reflex corner.
        EXPECT_FALSE(t.x2 == 10 && t.y2 == 10) << Tri(t);
        area += TriangleArea(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
    }
    // The L is 20 by 10 plus 10 by 10. Overlapping triangles, or one outside the ring, would
    // change the sum even with the right count.
    EXPECT_EQ(area, 300);

    // A straight vertex is an ear of rating 180, cut last; its triangle has no area.
    auto straight = Triangulate(Pts({{0, 0}, {10, 0}, {20, 0}, {10, 10}, {0, 0}}), 1);
    // The straight vertex (10,0) still counts as a corner, so four corners give two triangles.
    // Together they cover the triangle (0,0)(20,0)(10,10), with area 100 and centroid height (0 +
    // 0 + 10) / 3.
    EXPECT_EQ(straight.triangles.size(), 2u);
    EXPECT_TRUE(straight.Complete());
    const auto [A, X, Y] = PolygonCentroid(straight.triangles);
    EXPECT_DOUBLE_EQ(A, 100);
    EXPECT_DOUBLE_EQ(X, 10);
    EXPECT_DOUBLE_EQ(Y, 10.0 / 3);
}

// At a large scale the area tolerance TOL·s² is large, but a triangle larger
// than the whole ring is never an ear (its dividing line runs outside).
TEST(Triangulate, NoEarLargerThanTheRing) {
    // The ring's box is only about 15 by 35, while a tolerance of 1e-10 times s² = 1e14 comes to
    // 1e4. Every triangle here is far below that, so the area tolerance alone could not reject a
    // wrong ear.
    auto quad = Pts({{1e7, 9999969.538},
                     {1e7 + 0.01, 10000004.864},
                     {9999985.408, 9999985.607},
                     {9999985.607, 9999985.607},
                     {1e7, 9999969.538}});
    auto t = Triangulate(quad, 1e7);
    double RA, RX, RY;
    // The area is found in two ways, from the triangles and from the ring itself, so a triangle
    // lying outside the ring shows up as a difference.
    const double A = PolygonCentroid(t.triangles).area;
    RingCentroid(quad, RA, RX, RY);
    EXPECT_NEAR(A, RA, 1e-6);
}

TEST(AreaAndCentroid, Examples) {
    double cx, cy, a;
    TriangleCentroid(0, 0, 3, 0, 0, 3, cx, cy, a);
    EXPECT_DOUBLE_EQ(cx, 1);
    EXPECT_DOUBLE_EQ(cy, 1);
    EXPECT_DOUBLE_EQ(a, 4.5);
    // The median from (0,0) runs to (0,1), the middle of the opposite side. It is vertical and has
    // no finite slope, so a calculation through slopes needs a separate path here.
    TriangleCentroid(0, 0, -1, 1, 1, 1, cx, cy, a);
    EXPECT_DOUBLE_EQ(cx, 0);
    EXPECT_DOUBLE_EQ(cy, 2.0 / 3);
    EXPECT_DOUBLE_EQ(a, 1);
    // Far from the origin the area loses no digits to cancellation.
    EXPECT_NEAR(TriangleArea(1e7, 1e7, 1e7 + 2.56, 1e7, 1e7 + 0.01, 1e7 + 5.376), 6.88128, 1e-8);
    auto farRing = Pts({{1e7, 1e7}, {1e7 + 2.56, 1e7}, {1e7 + 0.01, 1e7 + 5.376}, {1e7, 1e7}});
    EXPECT_NEAR(PolygonArea(farRing), 6.88128, 1e-8);
    // Nor does the centroid, a median nearly vertical included: a 1,000 by
    // 5,000 mm triangle 1e7 mm from the origin.
    struct {
        // The first of these triangles is a sliver: its area is only about 0.06 although its sides
        // run to more than 600, so its medians are almost parallel and their crossing point is
        // sensitive to rounding.
        double x1, y1, x2, y2, x3, y3;
    } far[] = {{201.5596798, 2989.895, 271.1032, 2012.983, 316.4204, 1376.386},
               {679.6433285, 4732.4625, 774.594, 1754.4225, 584.693, 403.995}};
    for (const auto& t : far) {
        // Each triangle is measured in place and again moved by 1e7 along both axes. Taking the
        // shift off the result must give the plain mean of the corners both times.
        for (double off : {0.0, 1e7}) {
            TriangleCentroid(t.x1 + off, t.y1 + off, t.x2 + off, t.y2 + off, t.x3 + off, t.y3 + off,
                             cx, cy, a);
            EXPECT_NEAR(cx - off, (t.x1 + t.x2 + t.x3) / 3, 1e-6) << t.x3 << " at " << off;
            EXPECT_NEAR(cy - off, (t.y1 + t.y2 + t.y3) / 3, 1e-6) << t.x3 << " at " << off;
        }
    }
    TriangleCentroid(0, 0, 3, 0, 6, 0, cx, cy, a);  // no area: the mean of the corners
    EXPECT_EQ(cx, 3);
    EXPECT_EQ(cy, 0);
    EXPECT_EQ(a, 0);

    auto square = Pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(PolygonArea(square), 100);
    // The same square listed clockwise: the area stays positive whichever way the ring runs.
    auto cw = Pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    EXPECT_EQ(PolygonArea(cw), 100);

    // With no triangles the area is 1e-10, not 0, and the centroid is the origin. A comparison
    // with zero would therefore not recognise an empty result.
    const AreaCentroid none = PolygonCentroid({});
    EXPECT_EQ(none.area, 1e-10);
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 0);
    // The part a triangulation could not divide still counts.
    std::vector<T3pField> one = {T3pField{0, 0, 10, 0, 10, 10}};
    auto rest = Pts({{0, 0}, {10, 10}, {0, 10}, {0, 0}});
    const AreaCentroid both = PolygonCentroid(one, rest);
    EXPECT_DOUBLE_EQ(both.area, 100);
    EXPECT_DOUBLE_EQ(both.cx, 5);
    EXPECT_DOUBLE_EQ(both.cy, 5);
}

namespace {

// Compares the first an triangles of a with all of b, in order and corner by corner. The count is
// checked first, so b is never read past its end.
bool SameTriangles(const std::vector<T3pField>& a, int an, const std::vector<T3pField>& b) {
    if (an != int(b.size())) return false;
    for (int i = 0; i < an; ++i)
        if (Tri(a[size_t(i)]) != Tri(b[size_t(i)])) return false;
    return true;
}

}  // namespace

// With small coordinates the cancellation-free ear test picks the same ears as
// comparing the plain area sums, and the triangulation the same triangles.
TEST(Triangulate, RobustEarTestAgreesWithThePlainSumsOnSmallCoordinates) {
    std::mt19937 rng(2024);
    int compared = 0;
    for (int k = 0; k < 300; ++k) {
        auto raw = families::Star(rng, 5 + k % 40, 10, 0.001);
        const std::vector<T1paField> ring = PreparePolygon(raw, 1);
        const int n = int(ring.size());
        // n includes the closing point, so n = 4 is a single triangle with nothing to choose
        // between, and anything less has collapsed. Rings that are not simple are skipped too.
        if (n < 5 || !IsSimplePolygon(ring, 1)) continue;
        auto literal = reference::Triangulate(ring, 1, reference::EarTest::kPlainSums);
        auto t = Triangulate(ring, 1);
        EXPECT_TRUE(SameTriangles(t.triangles, int(t.triangles.size()), literal.triangles))
            << "polygon " << k;
        ++compared;
    }
    // Skipped polygons prove nothing, so the test also fails if fewer than 251 of the 300 were
    // really compared.
    EXPECT_GT(compared, 250);
}

// With millimetre coordinates at scale 1 the rounding of the plain sums is far
// above the tolerance and loses ears; the production triangulation still
// divides every polygon completely.
TEST(Triangulate, CompleteWhereThePlainSumsFail) {
    std::mt19937 rng(7);
    int literalIncomplete = 0;
    for (int k = 0; k < 40; ++k) {
        auto raw = families::Star(rng, 25, 1000, 0);
        const std::vector<T1paField> ring = PreparePolygon(raw, 1);
        const int n = int(ring.size());
        ASSERT_TRUE(IsSimplePolygon(ring, 1));
        auto t = Triangulate(ring, 1);
        // With n - 1 corners a full division has n - 3 triangles: a ring that keeps all 25 corners
        // has n = 26 and needs 23.
        EXPECT_EQ(int(t.triangles.size()), n - 3) << k;
        EXPECT_TRUE(t.Complete());
        double RA, RX, RY;
        const double A = PolygonCentroid(t.triangles).area;
        RingCentroid(ring, RA, RX, RY);
        // The allowance is relative, one part in 1e12 of the ring's own area, because the areas
        // vary from polygon to polygon.
        EXPECT_NEAR(A, RA, RA * 1e-12);
        // Counts the polygons for which the plain sums stop short. At least one is required;
        // otherwise these inputs would not show any difference between the two ear tests.
        literalIncomplete +=
            int(reference::Triangulate(ring, 1, reference::EarTest::kPlainSums).triangles.size()) !=
            n - 3;
    }
    EXPECT_GT(literalIncomplete, 0);  // the plain sums would report a wrong area
}

TEST(MeasurePoints, Square) {
    std::string square = Measure({u"hp1 0 0", u"hp2 10 0", u"hp3 10 10", u"hp4 0 10"}, 1);
    // The order of output is part of the check: the outline's four edges, the dividing line, the
    // centroid of each triangle, the centroid of the whole at (5,5), and last the area text at
    // that same point.
    EXPECT_EQ(
        square,
        "lc1|lt1|0 0 10 0|10 0 10 10|10 10 0 10|0 10 0 0|0 10 10 0|pn1|"
        "pt 3.33333333333333 3.33333333333333 1 0 -4|pt 6.66666666666667 6.66666666666667 1 0 -4|"
        "pt 5 5 1 0 -6|cn\"$|cn1|cc0|ch 5 5 1 0 \"100.0000mm^u2");
    // Indicating the first point again at the end closes the ring by hand and must not add an edge
    // or a corner.
    EXPECT_EQ(Measure({u"hp1 0 0", u"hp2 10 0", u"hp3 10 10", u"hp4 0 10", u"hp5 0 0"}, 1), square);
    // Points after an empty slot, and past the 99th, are not used.
    EXPECT_EQ(Measure({u"hp1 0 0", u"hp2 10 0", u"hp3 10 10", u"hp4 0 10", u"hp6 50 50"}, 1),
              square);
}

TEST(MeasurePoints, OptionsAndHostSettings) {
    std::initializer_list<std::u16string_view> tri = {u"hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                                                      u"lg0",
                                                      u"lc5",
                                                      u"lt2",
                                                      u"lw3",
                                                      u"cn0 2.5 2.5 0 7",
                                                      u"cn\"$ＭＳ 明朝",
                                                      u"hp1 0 0",
                                                      u"hp2 4 0",
                                                      u"hp3 4 3",
                                                      u"hp4 0 3"};
    DrawSettings st;
    st.chk3 = true;
    // The first set styles the outline, the second the dividing line and the triangles' centroids.
    // The values ltp2 = 0 and wid2 = -1 fall back on the host's own lt2 and lw3, and scol appears
    // beside lc10 ahead of the two filled triangles.
    st.col1 = 10, st.ltp1 = 19, st.wid1 = 20;
    st.col2 = 3, st.ltp2 = 0, st.wid2 = -1;
    st.scol = 255;
    EXPECT_EQ(
        Measure(tri, 1, st),
        "lc10 255|sl 0 3 0 0 4 0|sl 4 0 4 3 0 3|lc101|lt31|lw20|0 0 4 0|4 0 4 3|4 3 0 3|0 3 0 0|"
        "lc3|lt2|lw3|0 3 4 0|pn3|pt 1.33333333333333 1 1 0 -4|pt 2.66666666666667 2 1 0 -4|"
        "pn101|lw20|pt 2 1.5 1 0 -6|cn\"$ＭＳ 明朝|cn0 2.5 2.5 0 7|cc0|ch 2 1.5 1 0 "
        "\"12.0000mm^u2");
    // Resetting st drops the fill and both styles, so everything is drawn in the host's lc5, lt2
    // and lw3. The two flags together leave out the dividing line and the triangles' centroids;
    // the outline, the overall centroid and the area text remain.
    st = {};
    st.chk1 = st.chk2 = true;
    EXPECT_EQ(Measure(tri, 1, st),
              "lc5|lt2|lw3|0 0 4 0|4 0 4 3|4 3 0 3|0 3 0 0|pn5|pt 2 1.5 1 0 -6|cn\"$ＭＳ 明朝|"
              "cn0 2.5 2.5 0 7|cc0|ch 2 1.5 1 0 \"12.0000mm^u2");
}

// A refusal is the only output, with no partial drawing before it. Three points on one line get
// the same message as too few points, since no three corners are left after clean-up; four points
// in bow-tie order get the self-intersection message.
TEST(MeasurePoints, Messages) {
    EXPECT_EQ(Measure({}, 1), "h#最低３点以上指定して下さい。");
    EXPECT_EQ(Measure({u"hp1 0 0", u"hp2 10 0"}, 1), "h#最低３点以上指定して下さい。");
    EXPECT_EQ(Measure({u"hp1 0 0", u"hp2 5 5", u"hp3 10 10"}, 1), "h#最低３点以上指定して下さい。");
    EXPECT_EQ(Measure({u"hp1 0 0", u"hp2 10 10", u"hp3 10 0", u"hp4 0 10"}, 1),
              "h#自己交差しています。再指定して下さい。");
}

TEST(MeasurePoints, ScaleDecidesWhichPointsCoincide) {
    const std::u16string_view kScale100 =
        u"hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100";
    // Puts the given settings ahead of four fixed points, the first two about 7e-9 apart, and
    // reports whether the tiny edge between them was drawn. It is drawn only if the points were
    // not merged: the limit is 1e-10 at scale 1 but 1e-8 at scale 100.
    auto run = [](std::initializer_list<std::u16string_view> head) {
        std::vector<std::u16string_view> in(head);
        for (auto p : {u"hp1 0 0", u"hp2 5E-9 5E-9", u"hp3 10 0", u"hp4 0 10"}) in.push_back(p);
        TJGdata jg;
        ReadInto(jg, in);
        jg.S_Init();
        MeasurePoints(jg, {});
        for (int k = 0; k < jg.t_MemN; ++k)
            if (jg.t_Mem[size_t(k)] == u"0 0 5E-9 5E-9") return true;  // the short outline edge
        return false;
    };
    EXPECT_TRUE(run({}));
    EXPECT_FALSE(run({kScale100}));        // 5e-9 apart at scale 100: one point
    EXPECT_TRUE(run({kScale100, u"bz"}));  // the drawing-size flag measures at scale 1
    EXPECT_TRUE(run({u"hs 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}));  // a zero scale counts as 1
    // A negative scale must not widen or upset the tolerance either: the two points stay apart.
    EXPECT_TRUE(run({u"hs -5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}));
}

TEST(MeasureLines, Square) {
    std::string fromPoints = Measure({u"hp1 0 0", u"hp2 10 0", u"hp3 10 10", u"hp4 0 10"}, 1);
    // Selected lines are already in the drawing, so the expected output starts at the dividing
    // line and repeats no outline. The rest must match what the same square gives when indicated
    // by points.
    std::string noOutline =
        "0 10 10 0|pn1|pt 3.33333333333333 3.33333333333333 1 0 -4|"
        "pt 6.66666666666667 6.66666666666667 1 0 -4|pt 5 5 1 0 -6|cn\"$|cn1|cc0|"
        "ch 5 5 1 0 \"100.0000mm^u2";
    // The sides come in mixed order and direction, so chaining must match either end of a line and
    // turn it round where needed.
    EXPECT_EQ(Measure({u"0 0 10 0", u"0 10 0 0", u"10 10 10 0", u"10 10 0 10"}, 2),
              "lc1|lt1|" + noOutline);
    EXPECT_NE(fromPoints.find(noOutline), std::string::npos);
    // Split sides: the joints vanish, the first line's start point included.
    std::string split = Measure({u"0 0 5 0", u"10 5 10 10", u"5 0 10 0", u"0 10 0 5", u"10 0 10 5",
                                 u"10 10 5 10", u"0 5 0 0", u"5 10 0 10"},
                                2);
    EXPECT_EQ(split, "lc1|lt1|" + noOutline);
    // The first line fixes where the ring starts, and so the diagonal.
    std::string other = Measure({u"10 0 10 10", u"0 0 10 0", u"10 10 0 10", u"0 10 0 0"}, 2);
    EXPECT_NE(other.find("|0 0 10 10|"), std::string::npos);
}

TEST(MeasureLines, Messages) {
    EXPECT_EQ(Measure({}, 2), "h#線を選択して下さい。");
    // Three sides of a square leave the chain open and get the closed-figure message. The next
    // case does close, but all its points lie on y = 0, so it is refused for having too few
    // corners instead.
    EXPECT_EQ(Measure({u"0 0 10 0", u"10 0 10 10", u"10 10 0 10"}, 2),
              "h#閉図形を選択して下さい。");
    EXPECT_EQ(Measure({u"0 0 10 0", u"10 0 20 0", u"20 0 0 0"}, 2),
              "h#最低３点以上指定して下さい。");
    EXPECT_EQ(Measure({u"0 0 10 10", u"10 10 10 0", u"10 0 0 10", u"0 10 0 0"}, 2),
              "h#自己交差しています。再指定して下さい。");
    // Extra lines not connected are ignored; of two figures the first line's is measured.
    std::string square = Measure({u"0 0 10 0", u"10 0 10 10", u"10 10 0 10", u"0 10 0 0"}, 2);
    EXPECT_EQ(Measure({u"0 0 10 0", u"50 50 60 60", u"10 0 10 10", u"10 10 0 10", u"0 10 0 0",
                       u"100 0 110 0", u"110 0 110 10", u"110 10 100 0"},
                      2),
              square);
}

TEST(MeasureLines, LayerGroupScales) {
    // Group 1 at scale 50 while the current group 0 is at 100: coordinates double.
    std::string out = Measure({u"hs 100 50 100 100 100 100 100 100 100 100 100 100 100 100 100 100",
                               u"lg0", u"lg1", u"0 0 5 0", u"5 0 5 5", u"5 5 0 5", u"0 5 0 0"},
                              2);
    EXPECT_NE(out.find("100.0000mm^u2"), std::string::npos) << out;
    std::string bz =
        Measure({u"hs 100 50 100 100 100 100 100 100 100 100 100 100 100 100 100 100", u"bz",
                 u"lg0", u"lg1", u"0 0 50 0", u"50 0 50 50", u"50 50 0 50", u"0 50 0 0"},
                2);
    EXPECT_NE(bz.find("1.0000mm^u2"), std::string::npos) << bz;
    // Ends closer than 1e-10 × s are joined.
    std::string near =
        Measure({u"0 0 10 0", u"10.00000000005 0 10 10", u"10 10 0 10", u"0 10 0 0"}, 2);
    EXPECT_NE(near.find("100.0000mm^u2"), std::string::npos) << near;
}

TEST(MeasureLines, LongChainGrowsAndMeasures) {
    // A regular 150-gon of radius 1000, its sides in reverse order.
    TJGdata jg;
    std::vector<std::u16string> lines;
    for (int k = 0; k < 150; ++k) {
        double a0 = 2 * kPi * k / 150, a1 = 2 * kPi * (k + 1) / 150;
        lines.push_back(FloatToText(1000 * std::cos(a0)) + u" " + FloatToText(1000 * std::sin(a0)) +
                        u" " + FloatToText(1000 * std::cos(a1)) + u" " +
                        FloatToText(1000 * std::sin(a1)));
    }
    // Reversing the list means each following line joins at the start of the one before it, so the
    // chain of 150 sides is built against their drawn direction.
    ReadInto(jg, std::vector<std::u16string>(lines.rbegin(), lines.rend()));
    jg.S_Init();
    MeasureLines(jg, {});
    // The area text is the last output line. The number lies between the quote and the first m of
    // the unit, and its thousands commas must go before it can be parsed, as the area is about
    // 3.14 million.
    std::u16string text(jg.t_Mem[size_t(jg.t_MemN - 1)]);
    std::u16string number = text.substr(text.find(u'"') + 1);
    number = number.substr(0, number.find(u'm'));
    std::erase(number, u',');
    double area = 0.5 * 150 * 1000 * 1000 * std::sin(2 * kPi / 150);
    EXPECT_NEAR(TextToFloat(number), area, 1e-3);
}

// Skipping edge pairs whose boxes lie apart changes no answer of the
// self-intersection test.
TEST(IsSimplePolygon, SameAsTestingEveryPair) {
    auto literal = [](const std::vector<T1paField>& r, double s) {
        int k = int(r.size());
        // Edge i runs from point i to i + 1. Starting j at i + 2 passes over neighbours, which
        // always share a point; the first and last edges share the closing point and are passed
        // over below. For a closed square of five points only the pairs (0,2) and (1,3) are left.
        for (int i = 0; i <= k - 3; ++i)
            for (int j = i + 2; j <= k - 2; ++j) {
                if (i == 0 && j == k - 2) continue;
                const auto &a = r[size_t(i)], &b = r[size_t(i + 1)], &c = r[size_t(j)],
                           &d = r[size_t(j + 1)];
                double X, Y;
                int code = SegmentIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, X, Y);
                if (code == 1) return false;
                // Code 0 leaves no single crossing point to go by, so the pair is turned about a
                // until edge a-b is level. The edges touch if c or d is then at a's height within
                // the tolerance and between the two ends of a-b.
                if (code == 0) {
                    double theta = VectorAngleDeg(b.x - a.x, b.y - a.y), bx, by;
                    RotatePoint(b.x, b.y, a.x, a.y, -theta, bx, by);
                    for (const T1paField* p : {&c, &d}) {
                        double px, py;
                        RotatePoint(p->x, p->y, a.x, a.y, -theta, px, py);
                        if (std::fabs(py - a.y) / s <= TOL && a.x - TOL <= px && px <= bx + TOL)
                            return false;
                    }
                }
            }
        return true;
    };
    std::mt19937 rng(31);
    // Thirteen whole values per axis make shared points, touching vertices and overlapping edges
    // common, which are the cases where a box test could go wrong at its border. The rings skip
    // PreparePolygon, so repeated points reach the test as well.
    std::uniform_int_distribution<int> coord(-6, 6);
    int simple = 0;
    for (int k = 0; k < 3000; ++k) {
        std::vector<T1paField> ring;
        // Every third ring is enlarged by 1e6 and every fifth is moved 1e7 in x, so the box
        // comparison is also tried where coordinates are coarse.
        double unit = k % 3 == 0 ? 1e6 : 1;
        for (int i = 0; i < 4 + k % 6; ++i) {
            T1paField p;
            p.x = coord(rng) * unit + (k % 5 == 0 ? 1e7 : 0), p.y = coord(rng) * unit;
            ring.push_back(p);
        }
        ring.push_back(ring[0]);
        bool want = literal(ring, 1);
        ASSERT_EQ(IsSimplePolygon(ring, 1), want) << RingText(ring, int(ring.size()));
        simple += want;
    }
    // Agreement would mean little if nearly every ring crossed itself, so more than 100 of the
    // 3000 must be simple.
    EXPECT_GT(simple, 100);
}

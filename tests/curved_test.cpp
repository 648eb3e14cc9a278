// Curved figures: the arc record's convention, segments against exact
// formulas, whole figures against a flattening, the meeting tests, chaining
// and the area table's segment rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/area_table.h"
#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "exchange/arc_record.h"
#include "measure/curves.h"
#include "measure/figure.h"
#include "tests/curved_figures.h"
#include "tests/test_util.h"

namespace {

TJwwEntArc ArcRec(double cx, double cy, double r, double sa, double ea, double he, double ka) {
    TJwwEntArc a;
    a.cx = cx, a.cy = cy, a.cr = r, a.sa = sa, a.ea = ea, a.he = he, a.ka = ka;
    return a;
}

T1paField P(double x, double y) {
    T1paField p;
    p.x = x, p.y = y;
    return p;
}

// The chained and measured figure of a host file.
Measurement MeasureHost(const std::string& records, Chain* chain = nullptr) {
    TJGdata jg;
    jg.ReadTempData(records);
    const DrawingScale s = RunScale(jg);
    Boundary b;
    const Chain c = ChainFigure(jg, s, b);
    if (chain) *chain = c;
    if (c != Chain::kClosed) return {};
    return MeasureFigure(b, s);
}

std::string Drawn(const std::string& records, DrawSettings st = {}) {
    TJGdata jg;
    jg.ReadTempData(records);
    jg.S_Init();
    MeasureLines(jg, st);
    return BufferedLines(jg);
}

}  // namespace

TEST(ArcRecord, Convention) {
    struct Case {
        TJwwEntArc rec;
        bool usable, whole;
        double x0, y0, x1, y1;  // the ends
    } cases[] = {
        {ArcRec(0, 0, 10, 0, 90, 1, 0), true, false, 10, 0, 0, 10},
        {ArcRec(0, 0, 10, 0, 90, 0, 0), true, false, 10, 0, 0, 10},     // ratio 0 reads as 1
        {ArcRec(5, 5, 10, 270, 90, 1, 0), true, false, 5, -5, 5, 15},   // through 0°
        {ArcRec(0, 0, 10, 0, 90, 0.5, 90), true, false, 0, 10, -5, 0},  // flattened, then turned
        {ArcRec(0, 0, 10, 0, 180, -1, 0), true, false, 10, 0, -10,
         0},  // mirrored: below the x axis
        {ArcRec(0, 0, 10, 30, 390, 1, 0), true, true, 0, 0, 0, 0},
        {ArcRec(0, 0, 10, 30, -330, 1, 0), true, true, 0, 0, 0, 0},
        {ArcRec(0, 0, 10, 30, 30, 1, 0), false, false, 0, 0, 0, 0},  // no span
        {ArcRec(0, 0, 0, 0, 90, 1, 0), false, false, 0, 0, 0, 0},    // no radius
        {ArcRec(0, 0, -3, 0, 90, 1, 0), false, false, 0, 0, 0, 0},
        {ArcRec(0, 0, 10, 0, NAN, 1, 0), false, false, 0, 0, 0, 0},
        {ArcRec(0, 0, 10, 0, 90, 1e-300, 0), false, false, 0, 0, 0, 0},  // flattened away
    };
    for (const auto& c : cases) {
        const auto arc = ArcOfRecord(c.rec);
        const std::string what = "ci " + curved::Number(c.rec.cx, 6) + " " +
                                 curved::Number(c.rec.cr, 6) + " " + curved::Number(c.rec.sa, 6) +
                                 " " + curved::Number(c.rec.ea, 6) + " " +
                                 curved::Number(c.rec.he, 6) + " " + curved::Number(c.rec.ka, 6);
        ASSERT_EQ(arc.has_value(), c.usable) << what;
        if (!arc) continue;
        EXPECT_EQ(WholeEllipse(*arc), c.whole) << what;
        if (c.whole) continue;
        const T1paField a = ArcStart(*arc), b = ArcEnd(*arc);
        EXPECT_NEAR(a.x, c.x0, 1e-12) << what;
        EXPECT_NEAR(a.y, c.y0, 1e-12) << what;
        EXPECT_NEAR(b.x, c.x1, 1e-12) << what;
        EXPECT_NEAR(b.y, c.y1, 1e-12) << what;
    }
    TJwwEntCircle circle;
    circle.cx = 1, circle.cy = 2, circle.cr = 3;
    EXPECT_TRUE(WholeEllipse(*ArcOfRecord(circle)));
    circle.cr = 0;
    EXPECT_FALSE(ArcOfRecord(circle).has_value());
}

// Δ − sin Δ in long double, by its series where it cancels.
long double ExactSpanMinusSine(long double d) {
    if (std::fabs(d) >= 1) return d - std::sin(d);
    std::vector<long double> terms;
    long double term = d * d * d / 6;
    for (int k = 3; k < 60; k += 2) terms.push_back(term), term *= -d * d / ((k + 1) * (k + 2));
    long double sum = 0;
    for (auto it = terms.rbegin(); it != terms.rend(); ++it) sum += *it;  // the smallest first
    return sum;
}

// The closed formulas, on spans from a sliver to nearly the whole turn, in
// either direction and mirrored: the segment's area against r²(θ − sin θ)/2
// and its centroid against the distance 4r·sin³(θ/2) / (3(θ − sin θ)) from
// the centre along the bisector.
TEST(Segment, AreaAndCentroidOfCircularSegments) {
    for (double deg : {1e-6, 0.01, 1.0, 30.0, 90.0, 179.0, 180.0, 270.0, 359.9}) {
        for (double sign : {1.0, -1.0}) {
            const double theta = deg * kPi / 180, r = 2500;
            EllipticArc arc{1e7, -3e6, r, r, 0.3, 0.7, sign * theta};
            const double exact = double(r * r * ExactSpanMinusSine(theta) / 2);
            const Moments m = SegmentMoments(arc, arc.cx, arc.cy);
            EXPECT_NEAR(m.area, sign * exact, 1e-13 * exact) << deg;
            const double h = std::sin(theta / 2);
            const double d = double(4 * r * h * h * h / (3 * ExactSpanMinusSine(theta)));
            const double bisector = 0.3 + 0.7 + sign * theta / 2;  // rot + t0 + Δ/2
            const T1paField c = SegmentCentroid(arc);
            EXPECT_NEAR(c.x, arc.cx + d * std::cos(bisector), 1e-9 * r) << deg;
            EXPECT_NEAR(c.y, arc.cy + d * std::sin(bisector), 1e-9 * r) << deg;
        }
    }
}

TEST(Segment, SpanMinusSineHasNoCancellation) {
    for (double d : {1e-8, 1e-4, 0.1, 0.49, 0.5, 2.0}) {
        const double exact = double(ExactSpanMinusSine(d));
        EXPECT_NEAR(SpanMinusSine(d), exact, 4e-16 * exact) << d;
        EXPECT_EQ(SpanMinusSine(-d), -SpanMinusSine(d));
    }
}

TEST(Segment, FlatteningStaysWithinItsDeviation) {
    const EllipticArc arc{0, 0, 3000, 1200, 0.4, 0.2, 2.5};
    for (double dev : {5.0, 0.5, 0.05}) {
        const auto pts = FlattenArc(arc, dev);
        ASSERT_LT(pts.size(), 1024u);
        double worst = 0;
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            // The arc between two points, sampled, against their chord.
            const double u0 = double(k) / double(pts.size() - 1),
                         u1 = double(k + 1) / double(pts.size() - 1);
            for (int j = 1; j < 16; ++j) {
                const T1paField q = ArcPoint(arc, arc.t0 + arc.dt * (u0 + (u1 - u0) * j / 16));
                const double dx = pts[k + 1].x - pts[k].x, dy = pts[k + 1].y - pts[k].y;
                worst = std::max(worst, std::fabs(dx * (q.y - pts[k].y) - dy * (q.x - pts[k].x)) /
                                            std::hypot(dx, dy));
            }
        }
        EXPECT_LE(worst, dev) << dev;
        EXPECT_GT(worst, dev / 5) << dev;  // and not needlessly fine
    }
}

// Whole figures through chaining and measurement, against the independent
// flattening (1e-9 of the area, and of the figure's size for the centroid)
// and the exact formulas where there are some.
TEST(CurvedFigures, AreaAndCentroidAgainstAFineFlattening) {
    for (const auto& f : curved::Figures()) {
        if (!f.message.empty()) continue;
        const Measurement m = MeasureHost(curved::HostRecords(f));
        ASSERT_EQ(m.fault, MeasureFault::kNone) << f.name;
        const curved::Flat flat = curved::Flatten(f);
        const double size = std::sqrt(double(flat.area));
        EXPECT_NEAR(m.area, double(flat.area), 1e-9 * double(flat.area)) << f.name;
        EXPECT_NEAR(m.cx, double(flat.cx), 1e-9 * size) << f.name;
        EXPECT_NEAR(m.cy, double(flat.cy), 1e-9 * size) << f.name;
        // Numbers printed to 15 digits move the figure by about 1e-7 mm.
        const double exact = f.digits < 17 ? 1e-10 : 1e-12;
        if (!std::isnan(f.area)) {
            EXPECT_NEAR(m.area, f.area, exact * f.area) << f.name;
        }
        if (!std::isnan(f.cx)) {
            EXPECT_NEAR(m.cx, f.cx, 10 * exact * size) << f.name;
        }
        if (!std::isnan(f.cy)) {
            EXPECT_NEAR(m.cy, f.cy, 10 * exact * size) << f.name;
        }
        // The pieces add up: the ring's triangles and the segments' signed areas.
        double sum = 0;
        for (const auto& t : m.triangulation.triangles)
            sum += std::fabs((t.x2 - t.x1) * (t.y3 - t.y1) - (t.x3 - t.x1) * (t.y2 - t.y1)) / 2;
        for (const auto& seg : m.segments) sum += seg.area2 / 2;
        EXPECT_NEAR(sum, m.area, 1e-9 * m.area) << f.name;
    }
}

TEST(CurvedFigures, Messages) {
    for (const auto& f : curved::Figures()) {
        if (f.message.empty()) continue;
        EXPECT_EQ(Drawn(curved::HostRecords(f)), "h#" + f.message) << f.name;
    }
    struct Case {
        std::string name, records, message;
    } cases[] = {
        // An arc that only touches the opposite wall from inside.
        {"touching",
         "0 0 4000 0\r\n4000 0 4000 2000\r\n4000 2000 3000 2000\r\n"
         "ci 2000 2000 1000 180 360 2 0\r\n1000 2000 0 2000\r\n0 2000 0 0\r\n",
         "自己交差しています。再指定して下さい。"},
        // A hole of no area: an arc run out and straight back along its chord's line.
        {"flat", "0 0 1000 0\r\n1000 0 0 0\r\n", "最低３点以上指定して下さい。"},
        // Two arcs that cross each other between their shared ends.
        {"arcs_crossing", "ci 0 0 1000 0 180 1 0\r\nci 0 0 1000 0 180 -0.5 30\r\n",
         "閉図形を選択して下さい。"},
        // A whole circle with lines: the lines start the chain, and close nothing.
        {"circle_and_line", "ci 0 0 100\r\n0 0 10 0\r\n", "閉図形を選択して下さい。"},
        // Nothing usable: a zero radius, a span of zero.
        {"nothing", "ci 0 0 0\r\nci 0 0 10 5 5 1 0\r\n", "線を選択して下さい。"},
    };
    for (const auto& c : cases) EXPECT_EQ(Drawn(c.records), "h#" + c.message) << c.name;
}

// Where lines and arcs meet at one point, a line wins, and then the
// lowest-numbered arc; an arc runs in the direction that continues the chain.
TEST(Chaining, LinesFirstThenTheLowestArc) {
    // Two quarter circles from (1000, 0) to (0, 1000): a bulging one (arc 0)
    // and a flatter one (arc 1) about (1000, 1000); and the two radii.
    const std::string arcs = "ci 0 0 1000 0 90 1 0\r\nci 1000 1000 1000 180 270 1 0\r\n";
    Chain c;
    Measurement m = MeasureHost(arcs + "0 0 1000 0\r\n0 1000 0 0\r\n", &c);
    ASSERT_EQ(c, Chain::kClosed);
    EXPECT_NEAR(m.area, kPi * 1e6 / 4, 1e-6);  // arc 0, the quarter disc
    // Listed the other way round, the flatter arc is arc 0.
    m = MeasureHost(
        "ci 1000 1000 1000 180 270 1 0\r\nci 0 0 1000 0 90 1 0\r\n0 0 1000 0\r\n0 1000 0 0\r\n",
        &c);
    ASSERT_EQ(c, Chain::kClosed);
    EXPECT_NEAR(m.area, 1e6 - kPi * 1e6 / 4, 1e-6);
    // Without lines the first arc starts, and the second continues from its
    // end: a lens of two segments on either side of one chord.
    m = MeasureHost(arcs, &c);
    ASSERT_EQ(c, Chain::kClosed);
    EXPECT_NEAR(m.area, 2 * (kPi * 1e6 / 4 - 1e6 / 2), 1e-6);
    ASSERT_EQ(m.segments.size(), 2u);
    EXPECT_GT(m.segments[0].area2, 0);
    EXPECT_GT(m.segments[1].area2, 0);
    EXPECT_TRUE(m.segments[0].chordShown);
    EXPECT_FALSE(m.segments[1].chordShown);  // the same chord: drawn once
    // An arc whose end meets the chain's end is run from its end: here a
    // flatter arc back under the upper half circle, a crescent.
    m = MeasureHost(
        "ci 0 0 1000 0 90 1 0\r\nci 0 0 1000 90 180 1 0\r\n"
        "ci 0 -500 1118.033988749895 26.56505117707799 153.43494882292202 1 0\r\n",
        &c);
    ASSERT_EQ(c, Chain::kClosed);
    ASSERT_GE(m.segments.size(), 3u);  // the outer arcs divided where the inner one comes near
    EXPECT_LT(m.segments.back().arc.dt, 0);  // run from its end to its start
    EXPECT_LT(m.segments.back().area2, 0);
    // A line that meets the chain's end wins over an arc that meets it too:
    // the diagonal closes the triangle before the arc is looked at.
    m = MeasureHost("0 0 1000 0\r\nci 0 0 1000 0 90 1 0\r\n1000 0 0 1000\r\n0 1000 0 0\r\n", &c);
    ASSERT_EQ(c, Chain::kClosed);
    EXPECT_NEAR(m.area, 5e5, 1e-6);
    EXPECT_TRUE(m.segments.empty());
}

// Arc ends computed from numbers printed to 15 digits join lines 1e7 mm out;
// ends 1e-4 mm apart do not.
TEST(Chaining, JoiningTolerance) {
    for (const auto& [offset, gap, closes] :
         {std::tuple{1e7, 0.0, true}, std::tuple{1e7, 1e-4, false}, std::tuple{0.0, 1e-6, false},
          std::tuple{0.0, 0.0, true}}) {
        curved::Figure f =
            curved::Make("quarter", {curved::Line(offset, offset, offset + 1000, offset),
                                     curved::Arc({offset, offset, 1000, 0, 90, 1, 0}),
                                     curved::Line(offset, offset + 1000 + gap, offset, offset)});
        f.digits = 15;
        f.scale = 1;
        Chain c;
        MeasureHost(curved::HostRecords(f), &c);
        EXPECT_EQ(c == Chain::kClosed, closes) << offset << " " << gap;
    }
    // The tolerance: 4e-13 of the arc's numbers, never below TOL·s.
    EXPECT_DOUBLE_EQ(JoinTolerance({1e7, -1e7, 1000, 1000, 0, 0, 1}, 100), 4e-13 * (2e7 + 1000));
    EXPECT_DOUBLE_EQ(JoinTolerance({0, 0, 10, 5, 0, 0, 1}, 100), 1e-8);
}

// The meeting tests judge the curves, not their chords.
TEST(Curves, MeetOnTheCurvesThemselves) {
    const EllipticArc upper{0, 0, 1000, 1000, 0, 0, kPi};  // from (1000, 0) over the top
    const Curve arc = ArcCurve(upper, P(1000, 0), P(-1000, 0));
    EXPECT_TRUE(CurvesMeet(arc, StraightCurve(P(0, 900), P(0, 1100)), 1e-8));
    EXPECT_FALSE(
        CurvesMeet(arc, StraightCurve(P(0, 500), P(0, 990)), 1e-8));  // inside, below the top
    EXPECT_TRUE(CurvesMeet(arc, StraightCurve(P(-2000, 1000), P(2000, 1000)), 1e-8));  // tangent
    EXPECT_FALSE(CurvesMeet(arc, StraightCurve(P(-2000, 1000.001), P(2000, 1000.001)), 1e-8));
    const EllipticArc other{1500, 0, 1000, 1000, 0, kPi / 2, kPi};
    EXPECT_TRUE(CurvesMeet(arc, ArcCurve(other, ArcStart(other), ArcEnd(other)), 1e-8));

    // Curves that share an end: a tangent line does not meet the arc, a line
    // into the circle crosses it, and the lens's two arcs only share their ends.
    const T1paField end = P(1000, 0);
    EXPECT_FALSE(CurvesMeetApart(arc, StraightCurve(end, P(1000, -5000)), &end, 1, 1e-8));
    EXPECT_FALSE(CurvesMeetApart(arc, StraightCurve(end, P(1000, 5000)), &end, 1, 1e-8));
    EXPECT_TRUE(CurvesMeetApart(arc, StraightCurve(end, P(-1500, 500)), &end, 1, 1e-8));
    const EllipticArc lower{0, 0, 1000, 1000, 0, kPi, kPi};
    const T1paField ends[2] = {P(1000, 0), P(-1000, 0)};
    EXPECT_FALSE(CurvesMeetApart(arc, ArcCurve(lower, ends[1], ends[0]), ends, 2, 1e-8));
    EXPECT_FALSE(CurvesMeetApart(arc, StraightCurve(ends[1], ends[0]), ends, 2, 1e-8));

    // The segment's inside: strictly between the arc and its chord.
    EXPECT_TRUE(InsideSegment(upper, P(1000, 0), P(-1000, 0), P(0, 500), 1e-8));
    EXPECT_FALSE(InsideSegment(upper, P(1000, 0), P(-1000, 0), P(0, -500), 1e-8));
    EXPECT_FALSE(InsideSegment(upper, P(1000, 0), P(-1000, 0), P(0, 0), 1e-8));
    EXPECT_FALSE(InsideSegment(upper, P(1000, 0), P(-1000, 0), P(0, 1000), 1e-8));
}

// The drawing: triangles as before, the chords as dividing lines, the
// segments' centroids marked, the solids within 0.05 mm of the arc on paper
// and none over a segment that is cut away.
TEST(CurvedFigures, Drawing) {
    const auto figures = curved::Figures();
    const curved::Figure& notch = figures[3];
    ASSERT_EQ(notch.name, "notch");
    const std::string out = Drawn(curved::HostRecords(notch));
    EXPECT_NE(out.find("|7000 6000 3000 6000|"), std::string::npos) << out;  // the chord
    EXPECT_NE(out.find("|pt 5000 5151.17363684322 1 0 -4|"), std::string::npos) << out;
    EXPECT_EQ(out.find("ci "), std::string::npos);  // the arcs are not drawn again

    DrawSettings st;
    st.chk1 = st.chk2 = st.chk3 = true;
    TJGdata jg;
    jg.ReadTempData(curved::HostRecords(notch));
    const DrawingScale s = RunScale(jg);
    Boundary b;
    ASSERT_EQ(ChainFigure(jg, s, b), Chain::kClosed);
    const Measurement m = MeasureFigure(b, s, true);
    const auto& solids = m.fill;
    double area = 0;
    for (const auto& t : solids) {
        area += std::fabs((t.x2 - t.x1) * (t.y3 - t.y1) - (t.x3 - t.x1) * (t.y2 - t.y1)) / 2;
        // No corner inside the notch's half disc.
        for (auto [x, y] : {std::pair{t.x1, t.y1}, {t.x2, t.y2}, {t.x3, t.y3}})
            EXPECT_GE(std::hypot(x - 5000, y - 6000), 2000 - 1e-6);
    }
    // The flattened notch: its chords cut off at most 5 mm (0.05 mm at 1:100).
    EXPECT_NEAR(area, m.area, 2000 * kPi * 5);
    EXPECT_GT(area, m.area);
}

TEST(AreaTable, SegmentRowsFromTheRoundedValues) {
    ArcSegment seg;
    seg.arc = {0, 0, 1500.4, 1500.4, 0, 0, kPi};
    seg.from = P(1500.4, 0), seg.to = P(-1500.4, 0);
    seg.area2 = 1;
    SegmentFigures f = SegmentRow(seg, 3);
    EXPECT_EQ(U8(DecimalText(f.a)), "1.500");
    EXPECT_EQ(U8(DecimalText(f.angle)), "180.000");
    EXPECT_EQ(U8(DecimalText(f.chord)), "3.001");
    EXPECT_EQ(U8(DecimalText(f.doubled)), "7.068583");  // 1.5² · π
    seg.area2 = -1;
    seg.arc = {0, 0, 2000, 1000, 0, 0, -kPi / 2};
    f = SegmentRow(seg, 2);
    EXPECT_TRUE(f.ellipse);
    EXPECT_EQ(U8(DecimalText(f.angle)), "90.00");
    EXPECT_EQ(U8(DecimalText(f.doubled)), "-1.1416");  // 2 · 1 · (π/2 − 1), cut away

    // The footer sums the triangles and the segments.
    TableSettings t;
    t.kind = 1;
    const Measurement m = MeasureHost(curved::HostRecords(curved::Figures()[0]));
    const AreaTable table = TriangleTable(m.triangulation.triangles,
                                          int(m.triangulation.triangles.size()), t, m.segments);
    ASSERT_EQ(table.segmentRows.size(), 1u);
    EXPECT_EQ(U8(table.segmentRows[0][0]), "③");
    EXPECT_EQ(U8(table.segmentRows[0][4]), "28.274334");  // 3² · π
    EXPECT_EQ(U8(table.footer[0][1]), "120.001980");      // the rounded diagonals and heights
    EXPECT_EQ(U8(table.footer[1][1]), "28.274334");
    EXPECT_EQ(U8(table.footer[2][1]), "148.276314");
}

// A whole circle's or ellipse's centroid is its centre, exactly: the marks
// stand on it, with no rounding noise written in exponent form.
TEST(CurvedFigures, WholeEllipseCentroidIsItsCentre) {
    for (const char* record :
         {"ci 0 0 1000", "ci 1234.5 -678.25 900 0 360 0.4 37", "ci -30000000 20000000 0.125"}) {
        const std::string head = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\n";
        const std::string out = Drawn(head + record + "\r\n");
        std::string centre = std::string(record).substr(3);
        centre = centre.substr(0, centre.find(' ', centre.find(' ') + 1));
        EXPECT_NE(out.find("|pt " + centre + " 1 0 -6|"), std::string::npos) << record << out;
        EXPECT_NE(out.find("|pt " + centre + " 1 0 -4|"), std::string::npos) << record << out;
        EXPECT_EQ(out.find("E-"), std::string::npos) << record << out;
    }
}

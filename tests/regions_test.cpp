// Several figures measured together: finding them, nesting them, joining
// holes to their outer ring, and the drawing and table of the regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/area_table.h"
#include "app/placed_texts.h"
#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/figure.h"
#include "measure/pi.h"
#include "measure/polygon.h"
#include "tests/region_figures.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

// The lines mode 2 writes for the records.
std::string Drawn(const std::string& records, const DrawSettings& st) {
    TJGdata jg;
    jg.ReadTempData(records);
    jg.S_Init();
    MeasureLines(jg, st);
    return BufferedLines(jg);
}

std::string Drawn(const std::string& records, bool every, int kind = 0) {
    DrawSettings st;
    st.table.figures = every ? Figures::kEveryClosed : Figures::kFirst;
    st.table.kind = kind;
    return Drawn(records, st);
}

void ExpectRegion(const Measurement& m, const regions::Region& r, const std::string& what) {
    const double size = std::sqrt(r.area);
    EXPECT_NEAR(m.area, r.area, 1e-12 * r.area) << what;
    EXPECT_NEAR(m.cx, r.cx, 1e-11 * size) << what;
    EXPECT_NEAR(m.cy, r.cy, 1e-11 * size) << what;
}

double TriangleArea(const T3pField& t) {
    return std::fabs((t.x2 - t.x1) * (t.y3 - t.y1) - (t.x3 - t.x1) * (t.y2 - t.y1)) / 2;
}

}  // namespace

// Every selection with each figure measured, and with the first one alone.
TEST(Regions, AreasAndCentroids) {
    for (const auto& sel : regions::Selections()) {
        TJGdata jg;
        jg.ReadTempData(regions::HostRecords(sel));
        const DrawingScale s = RunScale(jg);
        const Regions r = MeasureFigures(ChainFigures(jg, s), s);
        if (!sel.message.empty()) {
            EXPECT_EQ(Drawn(regions::HostRecords(sel), true), "h#" + sel.message) << sel.name;
        } else {
            ASSERT_EQ(r.fault, MeasureFault::kNone) << sel.name;
            ASSERT_EQ(r.regions.size(), sel.every.size()) << sel.name;
            for (size_t k = 0; k < sel.every.size(); ++k) {
                ExpectRegion(r.regions[k], sel.every[k], sel.name + " #" + std::to_string(k));
                // The triangles and the segments make up the region.
                double sum = 0;
                for (const auto& t : r.regions[k].triangulation.triangles) sum += TriangleArea(t);
                for (const auto& seg : r.regions[k].segments) sum += seg.area2 / 2;
                EXPECT_NEAR(sum, sel.every[k].area, 1e-9 * sel.every[k].area) << sel.name;
                EXPECT_TRUE(r.regions[k].triangulation.Complete()) << sel.name;
            }
        }
        Boundary first;
        ASSERT_EQ(ChainFigure(jg, s, first), Chain::kClosed) << sel.name;
        ExpectRegion(MeasureFigure(first, s), sel.first, sel.name + " (one figure)");
    }
}

// Figures that cannot be ordered: crossing, sharing an edge, touching at a
// point, or lying on each other; also when an arc does it.
TEST(Regions, FiguresThatMeet) {
    auto rect = [](double x0, double y0, double x1, double y1) {
        return regions::HostRecords(regions::Select("", {regions::Rect(x0, y0, x1, y1)}));
    };
    auto body = [](const std::string& r) { return r.substr(r.find("lg0\r\n") + 5); };
    const std::string square = rect(0, 0, 100, 100);
    for (const std::string& other :
         {body(rect(50, 50, 150, 150)),       // crossing
          body(rect(100, 0, 200, 100)),       // sharing an edge
          body(rect(100, 100, 200, 200)),     // touching at a corner
          body(rect(0, 0, 100, 100)),         // the same again
          std::string("ci 150 50 50\r\n"),    // a circle touching a side
          std::string("ci 50 50 60\r\n")}) {  // a circle through the square
        EXPECT_EQ(Drawn(square + other, true), "h#自己交差しています。再指定して下さい。") << other;
        std::string one = Drawn(square + other, false);
        std::erase(one, ',');  // the user's thousands separator
        EXPECT_NE(one.find("\"10000.0000mm^u2"), std::string::npos) << other;
    }
}

// One figure, strays or not: the choice changes nothing.
TEST(Regions, OneFigureIsMeasuredAsBefore) {
    for (const auto& f : curved::Figures())
        EXPECT_EQ(Drawn(curved::HostRecords(f), true), Drawn(curved::HostRecords(f), false))
            << f.name;
    const auto sel = regions::Selections().back();
    ASSERT_EQ(sel.name, "leftover lines");
    for (int kind : {0, 1, 2})
        EXPECT_EQ(Drawn(regions::HostRecords(sel), true, kind),
                  Drawn(regions::HostRecords(sel), false, kind));
    // Nothing closes: the same message either way; nothing at all: the other.
    EXPECT_EQ(Drawn("0 0 10 0\r\n10 0 10 10\r\n", true), "h#閉図形を選択して下さい。");
    EXPECT_EQ(Drawn("hp1 0 0\r\n", true), "h#線を選択して下さい。");
}

// The total stands above every other text, and only with two regions or more.
TEST(Regions, TheTotalOverlapsNoText) {
    for (const auto& sel : regions::Selections()) {
        if (!sel.message.empty()) continue;
        for (int kind : {0, 1, 2}) {
            const std::string out = Drawn(regions::HostRecords(sel), true, kind);
            const size_t total = out.find("\"合計 ");
            ASSERT_EQ(total != std::string::npos, sel.every.size() > 1) << sel.name;
            if (total == std::string::npos) continue;
            auto y = [&](size_t quote) {
                const size_t start = out.rfind("|ch ", quote) + 4;
                const std::string words = out.substr(start, quote - start);
                return std::strtod(words.substr(words.find(' ') + 1).c_str(), nullptr);
            };
            const double totalY = y(total);
            double highest = -HUGE_VAL;
            for (size_t q = out.find("|ch "); q != std::string::npos; q = out.find("|ch ", q + 1)) {
                const size_t quote = out.find('"', q);
                if (quote != total) highest = std::max(highest, y(quote));
            }
            // Above the highest other text by more than a text's height (3 mm at 1:100).
            EXPECT_GT(totalY, highest + 300) << sel.name << " " << kind;
        }
    }
}

// The rings are prepared and tested one by one; the ring they make when
// joined has the bridge twice and would fail the simplicity test, so it is
// never prepared or tested, only divided.
TEST(Regions, BridgesJoinHolesIntoOneRing) {
    auto ring = [](std::vector<std::pair<double, double>> pts) { return ClosedRing(pts); };
    const auto outer = ring({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
    const auto hole1 = ring({{60, 20}, {60, 40}, {80, 40}, {80, 20}});  // clockwise
    const auto hole2 = ring({{10, 10}, {10, 50}, {30, 30}});
    std::vector<T2pField> bridges;
    const auto joined = BridgeHoles(outer, {hole2, hole1}, &bridges);
    EXPECT_EQ(joined.size(), 4u + 4 + 3 + 2 * 2 + 1);
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_EQ(bridges[0].x2, 80);  // the hole farther right first, from its rightmost corner
    EXPECT_EQ(bridges[1].x2, 30);
    EXPECT_FALSE(IsSimplePolygon(joined, 1));
    const auto t = Triangulate(joined, 1);
    ASSERT_TRUE(t.Complete());
    EXPECT_EQ(t.triangles.size(), joined.size() - 3);
    double area = 0;
    for (const auto& tri : t.triangles) area += TriangleArea(tri);
    EXPECT_NEAR(area, 6000 - 400 - 400, 1e-9);
}

// Solids cover the region and never a hole, a round one included.
TEST(Regions, SolidsLeaveTheHolesEmpty) {
    const auto sel = regions::Selections()[2];
    ASSERT_EQ(sel.name, "stairwell and light well");
    TJGdata jg;
    jg.ReadTempData(regions::HostRecords(sel));
    const Regions r = MeasureFigures(ChainFigures(jg, RunScale(jg)), RunScale(jg), true);
    ASSERT_EQ(r.regions.size(), 1u);
    double area = 0;
    for (const auto& t : r.regions[0].fill) {
        area += TriangleArea(t);
        const double cx = (t.x1 + t.x2 + t.x3) / 3, cy = (t.y1 + t.y2 + t.y3) / 3;
        EXPECT_FALSE(cx > 3000 && cx < 6000 && cy > 3000 && cy < 9000) << cx << " " << cy;
        EXPECT_GE(std::hypot(cx - 14000, cy - 6000), 2000 - 5);
    }
    // The well's flattened edge gives up at most 5 mm (0.05 mm at 1:100) along it.
    EXPECT_NEAR(area, sel.every[0].area, 2 * 3.1416 * 2000 * 5);
    EXPECT_GE(area, sel.every[0].area);
}

// The coordinate table lists each ring with its subtotal: the outer one
// positive, the hole negative, and the total of both.
TEST(Regions, CoordinateTableByRing) {
    const auto sel = regions::Selections()[1];
    ASSERT_EQ(sel.name, "courtyard");
    const std::string out = Drawn(regions::HostRecords(sel), true, 2);
    EXPECT_NE(out.find("\"小計|ch "), std::string::npos) << out;
    EXPECT_NE(out.find("\"480.000000"), std::string::npos);  // 2 × 20 × 12
    EXPECT_NE(out.find("\"-64.000000"), std::string::npos);  // 2 × 8 × 4, the hole
    EXPECT_NE(out.find("\"416.000000"), std::string::npos);  // the region
    EXPECT_NE(out.find("\"208.00m^u2"), std::string::npos);
    EXPECT_NE(out.find("\"8|"), std::string::npos);  // the hole's corners numbered on
}

// Area texts of an enormous or a vanishing size (a layer group's scale of
// 1e290 or 1e-300): the texts' grid cells cannot be counted there, and the
// placement still ends, with every area drawn or a message.
TEST(Regions, AreaTextsOfAnySize) {
    for (double scale : {1.0, 1e12, 1e290, 1e-300}) {
        for (Figures figures : {Figures::kEveryClosed, Figures::kEveryArea}) {
            TJGdata jg;
            jg.ReadTempData(regions::HostRecords(regions::Selections()[0]));  // two lots
            jg.LGrpScale.fill(scale);
            jg.S_Init();
            DrawSettings st;
            st.table.figures = figures;
            MeasureLines(jg, st);
            const std::string out = BufferedLines(jg);
            EXPECT_TRUE(out.find("mm^u2") != std::string::npos || out.rfind("h#", 0) == 0)
                << scale << " " << out.substr(0, 80);
        }
    }
}

// One far or corrupt line among many (its far end at 1e19) neither spoils nor
// slows what the others give: under each choice, a ring of 400 lines and one
// with a side missing answer as they do without it, but for the ring's own
// measurement drawn with the far line's meeting point where it crosses.
TEST(Regions, OneFarLineAmongMany) {
    auto ring = [](bool open, bool far) {
        std::string out = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\n";
        const int n = 400;
        for (int k = 0; k < n - (open ? 1 : 0); ++k) {
            const double a = 2 * kPi * k / n, b = 2 * kPi * (k + 1) / n;
            out += U8(FloatToText(1000 * std::cos(a))) + " " + U8(FloatToText(1000 * std::sin(a))) +
                   " " + U8(FloatToText(1000 * std::cos(b))) + " " +
                   U8(FloatToText(1000 * std::sin(b))) + "\r\n";
        }
        if (far) out += "0 0 1e19 0\r\n";
        return out;
    };
    for (Figures figures : {Figures::kFirst, Figures::kEveryClosed, Figures::kEveryArea})
        for (bool open : {false, true}) {
            std::string answer[2];
            for (bool far : {false, true}) {
                TJGdata jg;
                jg.ReadTempData(ring(open, far));
                jg.S_Init();
                DrawSettings st;
                st.table.figures = figures;
                MeasureLines(jg, st);
                answer[far] = BufferedLines(jg);
            }
            const std::string what = std::to_string(int(figures)) + (open ? " open" : " closed");
            if (open) {
                EXPECT_EQ(answer[1], answer[0]) << what;  // nothing closes, with or without it
            } else {
                // The ring's area text, as without the far line.
                const size_t at = answer[0].find("mm^u2");
                ASSERT_NE(at, std::string::npos) << what;
                const std::string area =
                    answer[0].substr(answer[0].rfind('"', at), at - answer[0].rfind('"', at));
                EXPECT_NE(answer[1].find(area), std::string::npos) << what << " " << area;
            }
        }
}

// Where a wall runs within rounding of +x from a point that an arc leaves
// too (a bay window's end on a south wall), the order around the point
// holds: every room and the bay are areas. The bundled sample plan, whose
// areas add up to 12 m × 9 m, less nothing, plus the bay's half disc.
TEST(Regions, ArcEndsOnAWallThatRunsOn) {
    const std::string records =
        "hs 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100\r\nlg0\r\n"
        "-600 0 12600 0\r\n-600 9000 12600 9000\r\n0 -600 0 9600\r\n12000 -600 12000 9600\r\n"
        "0 5000 12000 5000\r\n4000 0 4000 5000\r\n7000 0 7000 5000\r\n8000 5000 8000 9000\r\n"
        "9200 2200 9800 2200\r\n9800 2200 9800 2800\r\n9800 2800 9200 2800\r\n"
        "9200 2800 9200 2200\r\nci 4000 2500 300\r\nci 2000 0 1200 180 360 1 0\r\n";
    DrawSettings st;
    st.table.figures = Figures::kEveryArea;
    const std::string out = Drawn(records, st);
    // 12 m × 9 m with the square column counted as an area of its own, and
    // the bay: 108 m² + π·1.2²/2 m².
    const double total = 108e6 + kPi * 1200 * 1200 / 2;
    EXPECT_NE(out.find(U8(u"合計 " + FormatFixed(total, 4)) + "mm^u2"), std::string::npos) << out;
    size_t areas = 0;
    for (size_t at = 0; (at = out.find("mm^u2", at)) != std::string::npos; ++at) ++areas;
    EXPECT_EQ(areas, 10u);  // nine areas and the total
}

// Many rooms are drawn side by side and written in turn: the file holds each
// room's lines once, in the rooms' order, with the attribute lines drawing
// them in turn writes (here, with two colours, a point colour line before
// each room's marks and its centroid mark; with one, none after the first).
TEST(Regions, ManyRoomsWrittenAsInTurn) {
    // A grid of 10 × 9 rooms of wall lines: more rooms than one run of the
    // drawing's threads takes.
    std::string records = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\n";
    for (int x = 0; x <= 10; ++x)
        records += std::to_string(1000 * x) + " 0 " + std::to_string(1000 * x) + " 9000\r\n";
    for (int y = 0; y <= 9; ++y)
        records += "0 " + std::to_string(1000 * y) + " 10000 " + std::to_string(1000 * y) + "\r\n";
    // Each line by its kind: a dividing line, a triangle's centroid mark,
    // the room's centroid mark, a text, or an attribute line's keyword.
    auto kinds = [](const TJGdata& jg) {
        std::string out;
        for (int k = 0; k < jg.t_MemN; ++k) {
            const std::string line = U8(jg.t_Mem[size_t(k)]);
            std::string kind = line.substr(0, 2);
            if (!line.empty() &&
                (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
                kind = "L";
            if (kind == "pt") kind = line.substr(line.size() - 2) == "-6" ? "c" : "m";
            if (kind == "ch") kind = "t";
            out += kind + " ";
        }
        return out;
    };
    for (bool twoColours : {false, true}) {
        TJGdata jg;
        jg.ReadTempData(records);
        jg.S_Init();
        DrawSettings st;
        st.table.figures = Figures::kEveryArea;
        if (twoColours) st.col1 = 3, st.col2 = 5;
        MeasureLines(jg, st);
        std::string expected =
            twoColours ? "lc lt L pn m m pn c cn cn cc t " : "lc lt L pn m m c cn cn cc t ";
        for (int room = 1; room < 90; ++room)
            expected += twoColours ? "L pn m m pn c t " : "L m m c t ";
        expected += "t ";  // the total
        EXPECT_EQ(kinds(jg), expected) << twoColours;
    }
}

// Walls drawn twice, the second time backwards, and once more in two
// overlapping pieces: the same rooms as drawn once, in a grid large enough
// that the repeated edges are sorted out side by side.
TEST(Regions, WallsDrawnTwiceAsOnce) {
    auto line = [](int x1, int y1, int x2, int y2) {
        return std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
               std::to_string(y2) + "\r\n";
    };
    const std::string head = "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nlg0\r\n";
    std::string once = head, thrice = head;
    const int n = 60, side = 1000, end = n * side;
    for (int k = 0; k <= n; ++k) {
        const int at = k * side, part = (k % 7 + 2) * side;
        once += line(at, 0, at, end) + line(0, at, end, at);
        thrice += line(at, 0, at, end) + line(0, at, end, at) + line(at, end, at, 0) +
                  line(end, at, 0, at) + line(at, 0, at, part + side / 2) +
                  line(at, part, at, end) + line(0, at, part + side / 2, at) +
                  line(part, at, end, at);
    }
    DrawSettings st;
    st.table.figures = Figures::kEveryArea;
    const std::string expected = Drawn(once, st);
    ASSERT_GT(std::count(expected.begin(), expected.end(), '|'), 5 * n * n);
    EXPECT_TRUE(Drawn(thrice, st) == expected);
}

// Holes a few join tolerances across, far out: their arcs are halved while
// a dividing line can enter their segments, never once those keep within
// the tolerance of their chords (each line within it of a chord would meet
// the halves too, and every round would halve them again).
TEST(Regions, TinyHolesFarOutAreHalvedOnlyWhileItMatters) {
    TJGdata jg;
    jg.ReadTempData(
        "ci 200000 200000 0.174\r\nci 199999.999 200000.0008 0.0008\r\n"
        "ci 200000 199999.995 0.00002\r\n");
    const DrawingScale scale = RunScale(jg);
    const Regions r = MeasureFigures(ChainFigures(jg, scale), scale, true);
    ASSERT_EQ(r.fault, MeasureFault::kNone);
    ASSERT_EQ(r.regions.size(), 1u);
    const Measurement& m = r.regions[0];
    ASSERT_EQ(m.rings.size(), 3u);
    for (const auto& ring : m.rings) EXPECT_LT(ring.size(), 100u);
    const double area = kPi * (0.174 * 0.174 - 0.0008 * 0.0008 - 0.00002 * 0.00002);
    EXPECT_NEAR(m.area, area, 1e-9 * area);
}

// The grid of boxes given in turn answers as a look at every box before the
// turn would, and so for the boxes placed besides them: boxes of every size,
// clustered or one far off, touching only at an edge (no meeting), not
// finite, and none at all.
TEST(BoxesInTurn, MeetsAsEveryBoxLookedAt) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(7);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<>(a, b)(rng); };
    auto randomBox = [&](double extent, double most) {
        const double x = uniform(0, extent), y = uniform(0, extent);
        return Box{x, y, x + uniform(0, most), y + uniform(0, most)};
    };
    const struct {
        const char* name;
        int boxes;
        double extent, most;
        std::vector<Box> extra;
    } cases[] = {
        {"clustered", 400, 100, 10, {}},
        {"sparse, one far off", 300, 1000, 3, {{1e15, 1e15, 1e15 + 2, 1e15 + 1}}},
        {"a large one among small", 300, 100, 2, {{-50, -50, 150, 150}}},
        {"edges only", 0, 0, 0, {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}}},
        {"not finite", 200, 100, 5, {{nan, 0, 1, 1}, {-inf, 0, -inf, 1}, {0, 0, inf, inf}}},
        {"beyond any extent", 5, 10, 1, {{-1e308, 0, -1e308, 1}, {1e308, 0, 1e308, 1}}},
        {"none", 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Box> boxes;
        for (int k = 0; k < c.boxes; ++k) boxes.push_back(randomBox(c.extent, c.most));
        for (const Box& b : c.extra)
            boxes.insert(boxes.begin() + long(rng() % (boxes.size() + 1)), b);
        std::vector<char> counted(boxes.size());
        for (auto& k : counted) k = rng() % 3 != 0;
        BoxesInTurn grid(boxes);
        std::vector<Box> queries = boxes;
        for (int k = 0; k < 300; ++k)
            queries.push_back(randomBox(1.2 * c.extent + 1, 2 * c.most + 1));
        queries.push_back({nan, nan, nan, nan});
        queries.push_back({-inf, -inf, inf, inf});
        for (const Box& q : queries) {
            const int turn = int(rng() % (boxes.size() + 1));
            auto counts = [&](int j) { return counted[size_t(j)] != 0; };
            bool expected = false;
            for (int j = 0; j < turn; ++j) {
                const Box& t = boxes[size_t(j)];
                expected = expected ||
                           (q.x0 < t.x1 && t.x0 < q.x1 && q.y0 < t.y1 && t.y0 < q.y1 && counts(j));
            }
            ASSERT_EQ(grid.Meets(q, turn, counts), expected)
                << "box " << q.x0 << " " << q.y0 << " " << q.x1 << " " << q.y1 << " before "
                << turn;
        }
        // Boxes placed besides, some shifted off the grid, some not finite:
        // each query against those placed so far.
        std::vector<Box> placed;
        for (size_t k = 0; k < queries.size(); ++k) {
            const Box& q = queries[k];
            bool expected = false;
            for (const Box& t : placed)
                expected = expected || (q.x0 < t.x1 && t.x0 < q.x1 && q.y0 < t.y1 && t.y0 < q.y1);
            ASSERT_EQ(grid.MeetsPlaced(q), expected) << "box " << q.x0 << " " << q.y0 << " " << q.x1
                                                     << " " << q.y1 << " after " << placed.size();
            if (k % 3 == 0) {
                const double dy = k % 2 ? 2 * c.extent + 5 : 0;
                placed.push_back({q.x0, q.y0 + dy, q.x1, q.y1 + dy});
                grid.Place(placed.back());
            }
        }
    }
}

// The realistic polygons of tests/data/polygons, with exact areas and
// centroids, measured in both modes.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/area_table.h"
#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"
#include "tests/reference_measure.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

// Loads polygons with known area and centroid from JSON and checks the measuring code against them
// in two ways. The mode cases run a polygon's host input file through the measurement and read
// area and centroid back from the emitted lines. The ring cases skip the host files: they prepare
// the points directly, compare the triangles with a reference triangulation, and then compare both
// area tables with the exact area. The folder and stem of the JSON file form the name that ties a
// polygon to its mode files and its test case.
struct Polygon {
    std::string name;
    int n = 0;
    double area = 0, cx = 0, cy = 0, scale = 1, extent = 0;
    std::vector<T1paField> points;
};

// Skips the key plus three characters, its two quotes and the colon: for cx the number is read
// five characters after the match. The quotes in the search keep a short key such as n from
// matching inside a longer one. A missing key gives 0.
double JsonNumber(const std::string& json, const std::string& key) {
    auto p = json.find("\"" + key + "\":");
    return p == std::string::npos ? 0 : std::strtod(json.c_str() + p + key.size() + 3, nullptr);
}

Polygon Load(const std::filesystem::path& file) {
    std::string json = ReadBytes(file);
    Polygon g;
    g.name = file.parent_path().filename().string() + "/" + file.stem().string();
    g.n = int(JsonNumber(json, "n"));
    g.area = JsonNumber(json, "area");
    g.cx = JsonNumber(json, "cx");
    g.cy = JsonNumber(json, "cy");
    g.scale = JsonNumber(json, "scale");
    const char* p = json.c_str() + json.find("\"points\":");
    // Steps past the outer bracket, so that each further '[' opens one coordinate pair. The loop
    // runs until no bracket is left in the text, so the points must be the last array in the JSON.
    p = std::strchr(p, '[') + 1;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    while ((p = std::strchr(p, '[')) != nullptr) {
        char* end;
        T1paField v;
        v.x = std::strtod(p + 1, &end);
        v.y = std::strtod(std::strchr(end, ',') + 1, &end);
        g.points.push_back(v);
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y),
        y1 = std::max(y1, v.y);
        p = end;
    }
    // The diagonal of the bounding box, which gives the centroid check a length to scale its
    // tolerance by.
    g.extent = std::hypot(x1 - x0, y1 - y0);
    return g;
}

std::vector<Polygon> All(int maxPoints) {
    std::vector<Polygon> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(MIVO_TEST_DATA "/polygons")) {
        // The index lies in the same tree but describes no polygon of its own.
        if (e.path().extension() != ".json" || e.path().filename() == "index.json") continue;
        Polygon g = Load(e.path());
        if (g.n <= maxPoints) out.push_back(std::move(g));
    }
    // Directory iteration has no specified order; sorting by name keeps the order of the cases
    // stable.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

// The centroid mark and the area text of a measurement's output.
bool Result(const TJGdata& jg, double& area, double& x, double& y) {
    // Both must be found, otherwise the caller's variables may be left unset. If several lines
    // match, the last one counts.
    bool mark = false, text = false;
    for (int k = 0; k < jg.t_MemN; ++k) {
        std::string l = U8(jg.t_Mem[size_t(k)]);
        // The ending -6 picks the polygon's centroid mark; the triangles' marks end in -4 and are
        // passed over.
        if (l.size() > 7 && l.compare(l.size() - 7, 7, " 1 0 -6") == 0) {
            mark = std::sscanf(l.c_str(), "pt %lf %lf", &x, &y) == 2;
        } else if (auto q = l.find("mm^u2"); q != std::string::npos) {
            std::string number;
            // Takes the characters between the opening quote and the unit, without thousands
            // separators: strtod would stop at the comma and read 1,234.5000 as 1.
            for (char c : l.substr(l.find('"') + 1, q - l.find('"') - 1))
                if (c != ',') number += c;
            area = std::strtod(number.c_str(), nullptr);
            text = true;
        }
    }
    return mark && text;
}

// One case per polygon and mode file, so that one failure hides no other.
struct ModeCase {
    Polygon polygon;
    std::string suffix;
};

std::vector<ModeCase> ModeCases() {
    std::vector<ModeCase> cases;
    for (const Polygon& g : All(3000))
        for (std::string suffix : {".mode1.txt", ".mode2.txt", ".mode2split.txt"})
            if (std::filesystem::exists(std::filesystem::path(MIVO_TEST_DATA "/polygons") /
                                        (g.name + suffix)))
                cases.push_back({g, suffix});
    return cases;
}

std::string CaseName(const std::string& text) {
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class PolygonMode : public ::testing::TestWithParam<ModeCase> {};
class PolygonRing : public ::testing::TestWithParam<Polygon> {};

// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// types they print.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.polygon.name << c.suffix; }
void PrintTo(const Polygon& g, std::ostream* os) { *os << g.name; }

}  // namespace

TEST_P(PolygonMode, AreaAndCentroid) {
    const Polygon& g = GetParam().polygon;
    const std::string& suffix = GetParam().suffix;
    TJGdata jg;
    ASSERT_TRUE(
        jg.OpenTempFile(std::filesystem::path(MIVO_TEST_DATA "/polygons") / (g.name + suffix)));
    jg.S_Init();
    if (suffix == ".mode1.txt") {
        MeasurePoints(jg, {});
    } else {
        // Both the plain and the split mode 2 files are measured as lines.
        MeasureLines(jg, {});
    }
    double area, x, y;
    // Stops here on failure, because the checks below read variables that only a complete result
    // sets; the first output line is shown as a hint.
    ASSERT_TRUE(Result(jg, area, x, y)) << U8(jg.t_Mem[0]);
    // The text has four decimals; the centroid mark fifteen digits.
    EXPECT_NEAR(area, g.area, std::max(0.0000501, 1e-9 * g.area));
    // The extent keeps the tolerance usable when the centroid lies near zero: with cx 0 and an
    // extent of 1000 it is 1e-6 instead of 0.
    EXPECT_NEAR(x, g.cx, 1e-9 * std::max(std::fabs(g.cx), g.extent));
    EXPECT_NEAR(y, g.cy, 1e-9 * std::max(std::fabs(g.cy), g.extent));
}

INSTANTIATE_TEST_SUITE_P(Shared, PolygonMode, ::testing::ValuesIn(ModeCases()),
                         [](const ::testing::TestParamInfo<ModeCase>& param) {
                             return CaseName(param.param.polygon.name + param.param.suffix);
                         });

// The same triangles as the plain reference that rates every vertex in every
// pass, with the faster index the simplicity test allows.
TEST_P(PolygonRing, SameTrianglesAsTheReference) {
    const Polygon& g = GetParam();
    const std::vector<T1paField> ring = PreparePolygon(g.points, g.scale);
    const int k = int(ring.size());
    auto ref = reference::Triangulate(ring, g.scale);
    const auto tris = Triangulate(ring, g.scale, ShapeOf(ring, g.scale)).triangles;
    const int tn = int(tris.size());
    // Equal counts are required first, since the loop indexes both lists. The coordinates are then
    // compared exactly, without a tolerance.
    ASSERT_EQ(tn, int(ref.triangles.size()));
    for (int i = 0; i < tn; ++i) {
        EXPECT_EQ(tris[size_t(i)].x2, ref.triangles[size_t(i)].x2) << "#" << i;
        EXPECT_EQ(tris[size_t(i)].y2, ref.triangles[size_t(i)].y2) << "#" << i;
    }
    // The ring repeats its first point at the end, so k is one more than the number of vertices,
    // and n vertices give n - 2 triangles: a square has k = 5 and 2 triangles.
    EXPECT_EQ(tn, k - 3);  // every one is divided completely
}

// The area tables agree with the exact area within what rounding the
// lengths (or coordinates) to millimetres can move each product.
TEST_P(PolygonRing, AreaTablesAgreeWithTheExactArea) {
    const Polygon& g = GetParam();
    const std::vector<T1paField> ring = PreparePolygon(g.points, g.scale);
    const auto [lines, tris, rest] = Triangulate(ring, g.scale, ShapeOf(ring, g.scale));
    const int tn = int(tris.size());
    // An undivided remainder would be missing from the triangle table's sum.
    ASSERT_TRUE(rest.empty());
    const TableSettings t;  // 3 decimals: each length within half a millimetre
    const double delta = 0.5e-3, exact = 2 * g.area / 1e6;  // m, m²
    auto value = [](Decimal d) { return std::strtod(U8(DecimalText(d)).c_str(), nullptr); };

    double bound = 0;
    for (int i = 0; i < tn; ++i) {
        const BaseAndHeight bh = TriangleBaseAndHeight(tris[size_t(i)]);
        // With both factors off by at most delta, a product moves by at most (b + h) * delta +
        // delta²: for 4 m by 3 m that is 0.00350025 m².
        bound += (bh.base + bh.height) / 1e3 * delta + delta * delta;
    }
    EXPECT_NEAR(value(TriangleTable(tris, tn, t).doubledArea), exact, bound * 1.001 + 1e-9 * exact);

    bound = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const size_t n = ring.size() - 1;
        const double x = std::fabs(ring[i].x) / 1e3;
        // The index wraps over the n distinct vertices, leaving out the closing point: with n = 4,
        // vertex 0 has the neighbours 1 and 3.
        const double dy = std::fabs(ring[(i + 1) % n].y - ring[(i + n - 1) % n].y) / 1e3;
        // The difference comes from two rounded coordinates, so it can be off by 2 * delta while x
        // is off by delta; the terms are those of (x + delta) * (dy + 2 * delta) without x * dy.
        bound += dy * delta + x * 2 * delta + 2 * delta * delta;
    }
    EXPECT_NEAR(value(CoordinateTable(ring, t).doubledArea), exact, bound * 1.001 + 1e-9 * exact);
}

INSTANTIATE_TEST_SUITE_P(Shared, PolygonRing, ::testing::ValuesIn(All(220)),
                         [](const ::testing::TestParamInfo<Polygon>& param) {
                             return CaseName(param.param.name);
                         });

// The area table: exact decimal arithmetic, the two tables computed by hand,
// the settings file, and the drawing a run appends.
#include "app/area_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/run_modes.h"
#include "app/settings.h"
#include "exchange/JwwGaibu.h"
#include "tests/test_util.h"
#include "util/text.h"
#include "util/textfile.h"

namespace {

std::string Text(Decimal d) { return U8(DecimalText(d)); }

std::vector<T1paField> Ring(std::initializer_list<std::pair<double, double>> pts) {
    std::vector<T1paField> ring;
    for (auto [x, y] : pts) {
        T1paField p;
        p.x = x, p.y = y;
        ring.push_back(p);
    }
    ring.push_back(ring.front());
    return ring;
}

std::vector<std::vector<std::string>> Rows(const AreaTable& t) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : t.rows) {
        out.emplace_back();
        for (const auto& c : r) out.back().push_back(U8(c));
    }
    for (const auto& r : t.footer) out.push_back({U8(r[0]), U8(r[1])});
    return out;
}

}  // namespace

TEST(AreaTable, ExactDecimals) {
    // Binary floating point gives 83.81020499999999.
    EXPECT_EQ(Text(MetresFromMm(12345, 3) * MetresFromMm(6789, 3)), "83.810205");
    EXPECT_EQ(Text(Half({83810205, 6})), "41.9051025");
    EXPECT_EQ(Text(Half({112000000, 6})), "56.000000");
    EXPECT_EQ(Text(MetresFromMm(12345, 2)), "12.35");  // half away from zero
    EXPECT_EQ(Text(MetresFromMm(-12345, 2)), "-12.35");
    EXPECT_EQ(Text(MetresFromMm(4, 2)), "0.00");
    EXPECT_EQ(Text(MetresFromMm(-5, 3)), "-0.005");
    EXPECT_EQ(Text(MetresFromMm(1234.4999, 3)), "1.234");
    EXPECT_EQ(Text(Decimal{3, 2} - Decimal{5, 1}), "-0.47");
    struct {
        Decimal area;
        int rounding;
        const char* text;
    } cases[] = {{{419051025, 7}, 0, "41.90"},      {{419051025, 7}, 1, "41.91"},
                 {{419051025, 7}, 2, "41.9051025"}, {{419949999, 7}, 1, "41.99"},
                 {{419950000, 7}, 1, "42.00"},      {{56, 0}, 0, "56.00"}};
    for (const auto& c : cases) EXPECT_EQ(Text(RoundArea(c.area, c.rounding)), c.text) << c.text;
}

TEST(AreaTable, TriangleTableByHand) {
    TableSettings t;
    t.kind = 1;
    // Base 12.345 (the longest side), height 6.789.
    std::vector<T3pField> tris = {{0, 0, 12345, 0, 3000, 6789}};
    EXPECT_EQ(Rows(TriangleTable(tris, 1, t)),
              (std::vector<std::vector<std::string>>{{"①", "12.345", "6.789", "83.810205"},
                                                     {"倍面積合計", "83.810205"},
                                                     {"面積（倍面積÷２）", "41.9051025"},
                                                     {"面積（切捨て）", "41.90m^u2"}}));
    t.rounding = 1;
    t.decimals = 2;
    EXPECT_EQ(Rows(TriangleTable(tris, 1, t)).back(),
              (std::vector<std::string>{"面積（四捨五入）",
                                        "41.93m^u2"}));  // 12.35 × 6.79 / 2 = 41.92825

    // A tie of the longest sides takes the first in vertex order; the foot of
    // the height lies on it.
    BaseAndHeight bh = TriangleBaseAndHeight({0, 0, 4000, 0, 2000, 3464.1016151377544});
    EXPECT_NEAR(bh.footX, 2000, 1e-9);
    EXPECT_NEAR(bh.footY, 0, 1e-9);
    EXPECT_EQ(bh.apexX, 2000);
}

TEST(AreaTable, CoordinateTableByHand) {
    TableSettings t;
    t.kind = 2;
    // An L-shaped plan, 10 m by 8 m, clockwise: the sum is negative, the table
    // shows its absolute value.
    auto ring = Ring({{0, 0}, {0, 8000}, {4000, 8000}, {4000, 4000}, {10000, 4000}, {10000, 0}});
    EXPECT_EQ(Rows(CoordinateTable(ring, t)),
              (std::vector<std::vector<std::string>>{{"1", "0.000", "0.000", "0.000000"},
                                                     {"2", "0.000", "8.000", "0.000000"},
                                                     {"3", "4.000", "8.000", "-16.000000"},
                                                     {"4", "4.000", "4.000", "-16.000000"},
                                                     {"5", "10.000", "4.000", "-40.000000"},
                                                     {"6", "10.000", "0.000", "-40.000000"},
                                                     {"倍面積", "112.000000"},
                                                     {"面積（倍面積÷２）", "56.000000"},
                                                     {"面積（切捨て）", "56.00m^u2"}}));
}

TEST(AreaTable, CircledNumbersInBothEncodings) {
    EXPECT_EQ(U8(TriangleNumber(1) + TriangleNumber(20) + TriangleNumber(21)), "①⑳21");
    std::vector<std::u16string> line = {TriangleNumber(1) + TriangleNumber(20)};
    EXPECT_EQ(mivo::EncodeLines(line, false), "\x87\x40\x87\x53\r\n");
    EXPECT_EQ(mivo::EncodeLines(line, true), "\xEF\xBB\xBF\xE2\x91\xA0\xE2\x91\xB3\r\n");
}

TEST(AreaTable, SettingsFile) {
    TempDir dir;
    auto file = dir / "mivo.tbl";
    TableSettings d = ReadTableSettings(file);  // missing: defaults
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.decimals, 3);
    EXPECT_EQ(d.rounding, 0);
    EXPECT_EQ(d.ltp, 2);
    EXPECT_EQ(d.figures, Figures::kFirst);
    EXPECT_FALSE(d.largeHeights);
    TableSettings t{2, 2, 1, 5, Figures::kEveryClosed, true};
    ASSERT_TRUE(WriteTableSettings(file, t));
    EXPECT_EQ(ReadBytes(file),
              "\xEF\xBB\xBF"
              "2\r\n2\r\n1\r\n5\r\n1\r\n1\r\n");
    TableSettings back = ReadTableSettings(file);
    EXPECT_EQ(back, t);
    WriteBytes(file, "7\r\nx\r\n9\r\n3\r\n2\r\n");  // outside the choices: the defaults
    back = ReadTableSettings(file);
    EXPECT_EQ(back.kind, 0);
    EXPECT_EQ(back.decimals, 3);
    EXPECT_EQ(back.rounding, 0);
    EXPECT_EQ(back.figures, Figures::kEveryArea);   // the third choice
    WriteBytes(file, "1\r\n2\r\n1\r\n3\r\n3\r\n");  // none of the choices: the first figure
    back = ReadTableSettings(file);
    EXPECT_EQ(back.figures, Figures::kFirst);
    WriteBytes(file, "1\r\n2\r\n1\r\n3\r\n");  // a file of four lines: one figure
    back = ReadTableSettings(file);
    EXPECT_EQ(back, (TableSettings{1, 2, 1, 3, Figures::kFirst}));
    // The sixth line: 1 is the large heights, anything else the ear rule's triangles.
    for (const char* line : {"1", "0", "2", "x", "-1"}) {
        WriteBytes(file, std::string("3\r\n3\r\n0\r\n2\r\n0\r\n") + line + "\r\n");
        EXPECT_EQ(ReadTableSettings(file),
                  (TableSettings{3, 3, 0, 2, Figures::kFirst, std::string(line) == "1"}))
            << line;
    }
}

// A run with the table on appends it after the usual output, which stays as it
// was; with the default settings nothing is added.
TEST(AreaTable, AppendedAfterTheUsualOutput) {
    auto run = [](int kind) {
        TJGdata jg;
        ReadInto(jg, {u"hp1 0 0", u"hp2 10000 0", u"hp3 10000 4000", u"hp4 4000 4000",
                      u"hp5 4000 8000", u"hp6 0 8000"});
        jg.S_Init();
        DrawSettings st;
        st.table.kind = kind;
        MeasurePoints(jg, st);
        return BufferedLines(jg);
    };
    const std::string plain = run(0), triangles = run(1), coordinates = run(2);
    EXPECT_EQ(triangles.substr(0, plain.size()), plain);
    EXPECT_EQ(coordinates.substr(0, plain.size()), plain);
    EXPECT_NE(triangles.find("\"倍面積合計"), std::string::npos);
    // Rounded bases and heights: 10.770 × 3.714 + 10.770 × 2.228 + 8.000 × 4.000
    // + 5.657 × 2.828, a little short of the exact 112.
    EXPECT_NE(triangles.find("\"39.999780"), std::string::npos);
    EXPECT_NE(triangles.find("\"111.993336"), std::string::npos);
    EXPECT_NE(triangles.find("\"55.99m^u2"), std::string::npos);
    EXPECT_NE(triangles.find("\"④"), std::string::npos);
    EXPECT_EQ(triangles.find("\"⑤"), std::string::npos);  // four triangles
    EXPECT_NE(coordinates.find("\"X(Yn+1－Yn－1)"), std::string::npos);
    EXPECT_NE(coordinates.find("\"56.00m^u2"), std::string::npos);
}

// A triangulation that stalled leaves a rest ring: its triangles do not cover
// the area, so the coordinate table stands in, with a note saying why.
TEST(AreaTable, RestRingGetsTheCoordinateTable) {
    TJGdata jg;
    jg.S_Init();
    TableSettings t;
    t.kind = 1;
    Measurement m;
    m.rings = {Ring({{0, 0}, {10000, 0}, {10000, 4000}, {0, 4000}})};
    m.triangulation.triangles = {{0, 0, 10000, 0, 10000, 4000}};
    m.triangulation.rest = Ring({{0, 0}, {10000, 4000}, {0, 4000}});
    m.centroids.resize(1);
    DrawAreaTable(jg, t, m, MakeDrawingScale(100), 0, 0, -1);
    const std::string out = BufferedLines(jg);
    EXPECT_NE(out.find("\"X(Yn+1－Yn－1)"), std::string::npos);
    EXPECT_NE(out.find("\"三角形に分割しきれないため、座標求積表で示します。"), std::string::npos);
    EXPECT_NE(out.find("\"40.00m^u2"), std::string::npos);
    EXPECT_EQ(out.find("\"倍面積合計"), std::string::npos);
}

// The exact arithmetic's range: a square 1 m wide just inside the limit gets
// its table, both kinds and both decimals; one beyond it gets one text in the
// table's place and nothing else, never a wrapped-around number.
TEST(AreaTable, CoordinatesBeyondTheExactRange) {
    auto run = [](double at, int kind, int decimals) {
        TJGdata jg;
        const std::u16string b = FloatToText(at), c = FloatToText(at + 1000);
        ReadInto(jg, {u"hp1 " + b + u" " + b, u"hp2 " + c + u" " + b, u"hp3 " + c + u" " + c,
                      u"hp4 " + b + u" " + c});
        jg.S_Init();
        DrawSettings st;
        st.table.kind = kind, st.table.decimals = decimals;
        MeasurePoints(jg, st);
        return BufferedLines(jg);
    };
    const std::string tooLarge = "\"座標が大きすぎるため、求積表を作成できません。";
    for (int kind : {1, 2})
        for (int decimals : {2, 3}) {
            const std::string inside = run(0.999e12 - 1000, kind, decimals);
            EXPECT_EQ(inside.find(tooLarge), std::string::npos) << kind << decimals;
            if (kind == 2) {  // exactly twice the square metre
                EXPECT_NE(inside.find(decimals == 3 ? "\"2.000000" : "\"2.0000"), std::string::npos)
                    << decimals << inside;
            } else {
                EXPECT_NE(inside.find("\"倍面積合計"), std::string::npos) << decimals;
            }
            for (double at : {1e12, 1e15}) {
                const std::string beyond = run(at, kind, decimals), plain = run(at, 0, decimals);
                ASSERT_EQ(beyond.substr(0, plain.size()), plain);
                const std::string added = beyond.substr(plain.size());
                EXPECT_NE(added.find(tooLarge), std::string::npos) << at;
                EXPECT_EQ(added.find("m^u2"), std::string::npos) << added;
                EXPECT_EQ(std::count(added.begin(), added.end(), '"'), 1) << added;  // one text
            }
        }
}

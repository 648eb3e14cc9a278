// The measurement drivers on point and line sets decoded from the input,
// extremes included. What must hold: the output is exactly one of the
// messages, or a drawing whose area text states the area of the prepared
// outline (within the printed precision, for finite coordinates) at the
// polygon's centroid mark; no line holds a line break.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "measure/area.h"
#include "measure/polygon.h"
#include "tests/fuzz/fuzz_input.h"
#include "util/encoding.h"

#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

constexpr double kScales[] = {1,
                              100,
                              50,
                              0,
                              -5,
                              1e-300,
                              1e300,
                              1e7,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              0.001,
                              500,
                              2000,
                              1,
                              100,
                              1};
constexpr double kUnits[] = {1, 0.5, 0.001, 1e-9, 1e6, 3e295, 1e-300, 12.5};

const std::u16string kMessages[] = {u"h#最低３点以上指定して下さい。",
                                    u"h#自己交差しています。再指定して下さい。",
                                    u"h#線を選択して下さい。", u"h#閉図形を選択して下さい。",
                                    u"h#数値が大きすぎて計算できません。"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte(), scale = in.Byte(), units = in.Byte();
    const bool lines = flags & 1;
    TJGdata jg;
    jg.Zusun = flags & 2;
    jg.CurLGrp = (flags >> 4) & 15;
    for (int g = 0; g < 16; ++g)
        jg.LGrpScale[size_t(g)] = kScales[(scale + g * (flags >> 3 & 1)) & 15];
    const double unit = kUnits[units & 7], offset = (units & 8) ? 1e7 : 0;
    auto coord = [&] { return offset + in.Short() * unit; };
    if (!lines) {
        for (int k = 1; k <= 99 && in.n >= 4; ++k)
            jg.IPoints[size_t(k)] = TJwwIndPoint{true, coord(), coord(), 0};
    } else {
        for (int k = 0; k < 2000 && in.n >= 9; ++k) {
            int group = in.Byte() & 15;
            double x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
            // Lines as the reader stores them, zero-length ones included.
            jg.SetEntNo(kEntLine, jg.EntLineN);
            GrowAppend(jg.EntLine, jg.EntLineN) =
                TJwwEntLine{TJwwEntAttr{0, group, 0, 1, 1, 0, 0}, 0, x1, y1, x2, y2};
        }
    }
    DrawSettings st;
    st.chk1 = flags & 4, st.chk2 = flags & 8, st.chk3 = flags & 64;
    // The area table: none, any kind, either decimals, any rounding.
    st.table.kind = (units >> 4) % 4;
    st.table.decimals = (units & 64) ? 2 : 3;
    st.table.rounding = (units >> 7) + ((units >> 4) & 1);
    jg.S_Init();
    if (lines) {
        MeasureLines(jg, st);
    } else {
        MeasurePoints(jg, st);
    }

    CHECK(jg.t_MemN >= 1);
    for (int k = 0; k < jg.t_MemN; ++k) {
        auto l = jg.t_Mem[size_t(k)];
        CHECK(l.find(u'\r') == std::u16string_view::npos &&
              l.find(u'\n') == std::u16string_view::npos);
        // The host reads numbers only: never "NAN" or "INF".
        CHECK(l.find(u"NAN") == std::u16string_view::npos &&
              l.find(u"INF") == std::u16string_view::npos &&
              l.find(u"nan") == std::u16string_view::npos &&
              l.find(u"inf") == std::u16string_view::npos);
    }
    if (jg.t_MemN == 1) {
        bool known = false;
        for (const auto& m : kMessages) known = known || jg.t_Mem[0] == m;
        CHECK(known);
        return 0;
    }
    // A drawing: the area text is the first text after the "-6" mark, and is
    // anchored where it is; without the table it is the last line.
    std::string text, mark;
    for (int k = 0; k < jg.t_MemN && text.empty(); ++k) {
        std::string l = Utf16ToUtf8(jg.t_Mem[size_t(k)]);
        if (l.size() > 7 && l.compare(l.size() - 7, 7, " 1 0 -6") == 0) mark = l;
        if (!mark.empty() && l.rfind("ch ", 0) == 0) text = l;
    }
    CHECK(!mark.empty() && !text.empty());
    if (st.table.kind == 0) CHECK(text == Utf16ToUtf8(jg.t_Mem[size_t(jg.t_MemN - 1)]));
    CHECK(text.substr(3, text.find(" 1 0 \"") - 3) == mark.substr(3, mark.size() - 10));
    const size_t q = text.find('"');
    CHECK(q != std::string::npos && text.size() > 5 &&
          text.compare(text.size() - 5, 5, "mm^u2") == 0);
    std::string number;
    for (char c : text.substr(q + 1, text.size() - q - 6))
        if (c != ',') number += c;
    const double printed = std::strtod(number.c_str(), nullptr);

    // The prepared outline's area, recomputed the way the driver prepared it.
    const DrawingScale drawing = RunScale(jg);
    const double s = drawing.ratio;
    std::vector<T1paField> raw;
    if (!lines) {
        for (int k = 1; k <= 99 && jg.IPoints[size_t(k)].flg; ++k) {
            T1paField v;
            v.x = jg.IPoints[size_t(k)].x, v.y = jg.IPoints[size_t(k)].y;
            raw.push_back(v);
        }
    } else {
        CHECK(ChainLines(jg, drawing, raw));
    }
    const std::vector<T1paField> ring = PreparePolygon(raw, s);
    double area, cx, cy, magnitude = 0;
    RingCentroid(ring, area, cx, cy);
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        magnitude += std::fabs((ring[i].x - ring[0].x) * (ring[i + 1].y - ring[0].y)) +
                     std::fabs((ring[i + 1].x - ring[0].x) * (ring[i].y - ring[0].y));
    // Within the printed precision and the rounding of the sums; and, since
    // the measurement judges areas relative to the scale, each cut ear may be
    // off by its own tolerance TOL·s², which matters only for a polygon whose
    // area on paper lies below that tolerance.
    if (std::isfinite(magnitude) && magnitude < 1e300) {
        double earTolerance = (ring.size() - 1) * 1e-10 * s * s;
        CHECK(std::fabs(printed - area) <= 0.0001 + 1e-9 * magnitude + earTolerance);
    }
    return 0;
}

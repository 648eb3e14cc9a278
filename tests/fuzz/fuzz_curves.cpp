// Mode 2 on mixed lines, arcs, ellipses and circles decoded from the input as
// a walk: each line or arc starts where the one before ended (an arc's
// centre is placed so that it does), some lines are listed reversed, some
// elements are stray, and the walk may close and start again elsewhere. With
// one figure measured, or every figure (inner ones taken away). What must
// hold: the output is one of the messages, or a drawing whose area text (or
// total) states the area of the chained figures, flattened here by its own
// formula and nested even-odd by its own rays; no line holds NAN, INF or a
// line break.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_modes.h"
#include "exchange/JwwGaibu.h"
#include "tests/fuzz/fuzz_input.h"
#include "util/encoding.h"

#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

constexpr double kScales[] = {1, 100, 50, 1e-3, 500, 1e7, 1e-300, 2};
constexpr double kUnits[] = {1, 0.5, 0.001, 1e-9, 1e6, 3e295, 1e-300, 12.5};
constexpr double kRatios[] = {1, 1, 1, 0.5, -1, 2, 0, 1e-12};
constexpr double kRadPerDeg = 3.14159265358979323846 / 180;

const std::u16string kMessages[] = {u"h#最低３点以上指定して下さい。",
                                    u"h#自己交差しています。再指定して下さい。",
                                    u"h#線を選択して下さい。", u"h#閉図形を選択して下さい。",
                                    u"h#数値が大きすぎて計算できません。"};

struct Pt {
    double x, y;
};

// A point of an arc of the record's convention.
Pt OnArc(double cx, double cy, double r, double deg, double he, double ka) {
    const double t = deg * kRadPerDeg, k = ka * kRadPerDeg;
    const double u = r * std::cos(t), v = r * (he == 0 ? 1 : he) * std::sin(t);
    return {cx + std::cos(k) * u - std::sin(k) * v, cy + std::sin(k) * u + std::cos(k) * v};
}

// A chained boundary's area, its arcs cut into `n` chords each, and a bound
// of what those chords leave out: a·b·|Δ|³/(12n²) per arc. Its perimeter and
// its flattened points too.
constexpr int kChords = 4096;
void Flattened(const Boundary& b, long double& area, double& leftOut, double& magnitude,
               double& perimeter, std::vector<long double>& xs, std::vector<long double>& ys) {
    xs.clear(), ys.clear();
    size_t arc = 0;
    leftOut = 0, magnitude = 0, perimeter = 0;
    for (size_t i = 0; i < b.points.size(); ++i) {
        xs.push_back(b.points[i].x), ys.push_back(b.points[i].y);
        if (arc < b.arcs.size() && size_t(b.arcs[arc].edge) == i) {
            const EllipticArc& e = b.arcs[arc++].arc;
            for (int k = 1; k < kChords; ++k) {
                const long double t = e.t0 + e.dt * k / kChords;
                const long double u = e.a * std::cos(t), v = e.b * std::sin(t);
                xs.push_back(e.cx + std::cos((long double)e.rot) * u -
                             std::sin((long double)e.rot) * v);
                ys.push_back(e.cy + std::sin((long double)e.rot) * u +
                             std::cos((long double)e.rot) * v);
            }
            leftOut +=
                std::fabs(e.a * e.b) * std::pow(std::fabs(e.dt), 3) / (12.0 * kChords * kChords);
            magnitude += std::fabs(e.a * e.b) * 8;
        }
    }
    long double sum = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        const size_t j = (k + 1) % xs.size();
        const long double x0 = xs[k] - xs[0], y0 = ys[k] - ys[0], x1 = xs[j] - xs[0],
                          y1 = ys[j] - ys[0];
        sum += x0 * y1 - x1 * y0;
        perimeter += double(std::hypot(x1 - x0, y1 - y0));
        magnitude += double(std::fabs(x0 * y1) + std::fabs(x1 * y0));
    }
    area = std::fabs(sum) / 2;
}

// The point lies inside the flattened polygon (a ray to the right crosses it
// an odd number of times); `clearance` is its distance from the polygon's edges.
bool Inside(const std::vector<long double>& xs, const std::vector<long double>& ys, long double px,
            long double py, long double& clearance) {
    bool in = false;
    clearance = HUGE_VALL;
    for (size_t k = 0; k < xs.size(); ++k) {
        const size_t j = (k + 1) % xs.size();
        const long double dx = xs[j] - xs[k], dy = ys[j] - ys[k];
        const long double len2 = dx * dx + dy * dy;
        long double u = len2 > 0 ? ((px - xs[k]) * dx + (py - ys[k]) * dy) / len2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        clearance = std::min(clearance, std::hypot(px - xs[k] - u * dx, py - ys[k] - u * dy));
        if ((ys[k] > py) != (ys[j] > py) && xs[k] + (py - ys[k]) * dx / dy > px) in = !in;
    }
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    const uint8_t flags = in.Byte(), scale = in.Byte(), units = in.Byte();
    TJGdata jg;
    jg.Zusun = flags & 1;
    for (int g = 0; g < 16; ++g)
        jg.LGrpScale[size_t(g)] = kScales[(scale + g * (flags >> 1 & 1)) & 7];
    const double unit = kUnits[units & 7], offset = (units & 8) ? 1e7 : 0;
    auto coord = [&] { return offset + in.Short() * unit; };
    auto attr = [&](int group) { return TJwwEntAttr{0, group, 0, 1, 1, 0, 0}; };
    Pt start{coord(), coord()};
    Pt p = start;
    for (int k = 0; k < 400 && in.n >= 3; ++k) {
        const uint8_t kind = in.Byte();
        const int group = (kind >> 5) & 3;
        if ((kind & 3) != 3) {
            // A line to a new point, or back to the start.
            const Pt q = (kind & 3) == 2 ? start : Pt{coord(), coord()};
            jg.SetEntNo(kEntLine, jg.EntLineN);
            GrowAppend(jg.EntLine, jg.EntLineN) =
                (kind & 4) ? TJwwEntLine{attr(group), 0, q.x, q.y, p.x, p.y}
                           : TJwwEntLine{attr(group), 0, p.x, p.y, q.x, q.y};
            if (!(kind & 16)) p = q;  // a stray line leaves the walk where it was
            if ((kind & 3) == 2 && (kind & 8)) start = p = Pt{coord(), coord()};  // a new figure
        } else if (kind & 4) {
            // A whole circle, stray.
            jg.SetEntNo(kEntCirc, jg.EntCircN);
            GrowAppend(jg.EntCirc, jg.EntCircN) =
                TJwwEntCircle{attr(group), coord(), coord(), in.Short() * unit};
        } else {
            // An arc that starts where the walk is.
            const double r = std::fabs(double(in.Short())) * unit, sa = in.Short() / 90.0;
            const double span = in.Byte() * 1.5, he = kRatios[in.Byte() & 7],
                         ka = in.Short() / 100.0;
            const Pt o = OnArc(0, 0, r, sa, he, ka);
            const double cx = p.x - o.x, cy = p.y - o.y;
            jg.SetEntNo(kEntArc, jg.EntArcN);
            GrowAppend(jg.EntArc, jg.EntArcN) =
                TJwwEntArc{attr(group), cx, cy, r, sa, sa + span, he, ka};
            if (!(kind & 16)) p = OnArc(cx, cy, r, sa + span, he, ka);
        }
    }
    DrawSettings st;
    st.chk1 = flags & 4, st.chk2 = flags & 8, st.chk3 = flags & 16;
    st.table.kind = (flags >> 5) % 4;
    st.table.decimals = (flags & 128) ? 2 : 3;
    st.table.figures = units & 16 ? Figures::kEveryClosed : Figures::kFirst;
    jg.S_Init();
    MeasureLines(jg, st);

    CHECK(jg.t_MemN >= 1);
    for (int k = 0; k < jg.t_MemN; ++k) {
        auto l = jg.t_Mem[size_t(k)];
        CHECK(l.find(u'\r') == std::u16string_view::npos &&
              l.find(u'\n') == std::u16string_view::npos);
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
    // A drawing: the area text is the first text after a "-6" mark; with
    // several regions the total stands after the last one.
    const std::string kTotal = "\"合計 ";
    std::string text, total;
    bool marked = false;
    for (int k = 0; k < jg.t_MemN; ++k) {
        const std::string l = Utf16ToUtf8(jg.t_Mem[size_t(k)]);
        if (l.size() > 7 && l.compare(l.size() - 7, 7, " 1 0 -6") == 0) marked = true;
        if (l.find(kTotal) != std::string::npos) {
            total = l;
        } else if (marked && text.empty() && l.rfind("ch ", 0) == 0) {
            text = l;
        }
    }
    if (!total.empty()) text = total.replace(total.find(kTotal), kTotal.size(), "\"");
    const size_t q = text.find('"');
    CHECK(q != std::string::npos && text.size() > 5 &&
          text.compare(text.size() - 5, 5, "mm^u2") == 0);
    std::string number;
    for (char c : text.substr(q + 1, text.size() - q - 6))
        if (c != ',') number += c;
    const double printed = std::strtod(number.c_str(), nullptr);

    const DrawingScale drawing = RunScale(jg);
    const double s = drawing.ratio;
    std::vector<Boundary> figures;
    if (st.table.figures == Figures::kEveryClosed) {
        const Selection sel = SelectedPieces(jg, drawing);
        const SetAside aside = BoundingNothing(jg, sel, EnclosedAreas(sel.pieces, sel.join));
        figures = ChainFigures(jg, drawing, nullptr, &aside);
    } else {
        figures.resize(1);
        CHECK(ChainFigure(jg, drawing, figures[0]) == Chain::kClosed);
    }
    CHECK(!figures.empty());
    // Each figure flattened; the figures nested even-odd by rays from a point
    // of each one's boundary. A point that lies closer to another figure's
    // flattened edges than the chords may have moved them cannot be placed
    // for sure: the check is left out.
    struct Flat {
        long double area;
        double leftOut, magnitude, perimeter;
        std::vector<long double> xs, ys;
    };
    std::vector<Flat> flat(figures.size());
    double join = 0, leftOut = 0, magnitude = 0, perimeter = 0;
    for (size_t f = 0; f < figures.size(); ++f) {
        Flattened(figures[f], flat[f].area, flat[f].leftOut, flat[f].magnitude, flat[f].perimeter,
                  flat[f].xs, flat[f].ys);
        for (const auto& a : figures[f].arcs) join = std::max(join, JoinTolerance(a.arc, s));
        leftOut += flat[f].leftOut, magnitude += flat[f].magnitude, perimeter += flat[f].perimeter;
    }
    long double net = 0;
    for (size_t b = 0; b < figures.size(); ++b) {
        const long double px = (flat[b].xs[0] + flat[b].xs[1 % flat[b].xs.size()]) / 2;
        const long double py = (flat[b].ys[0] + flat[b].ys[1 % flat[b].ys.size()]) / 2;
        int depth = 0;
        for (size_t a = 0; a < figures.size(); ++a) {
            if (a == b) continue;
            long double clearance;
            depth += Inside(flat[a].xs, flat[a].ys, px, py, clearance);
            if (clearance <= 4 * (flat[a].leftOut + join + 1e-9 * flat[a].magnitude)) return 0;
        }
        net += depth % 2 ? -flat[b].area : flat[b].area;
    }
    // Within the printed precision, the rounding of the sums, the chords
    // left out, the arcs' ends lying anywhere within their joining tolerance
    // of the points they join (a strip that wide along the boundary), and a
    // straight figure's ears judged within TOL·s² each.
    if (std::isfinite(magnitude) && magnitude < 1e300) {
        size_t points = 0;
        for (const auto& f : figures) points += f.points.size();
        const double ears = double(points) * 1e-10 * s * s;
        CHECK(std::fabs(printed - double(net)) <= 0.0001 * double(figures.size()) +
                                                      1e-9 * magnitude + 2 * leftOut +
                                                      4 * join * perimeter + ears);
    }
    return 0;
}

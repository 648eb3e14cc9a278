#include "app/run_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "exchange/JwwGaibu.h"
#include "measure/area.h"
#include "measure/geometry.h"
#include "measure/polygon.h"
#include "measure/triangulate.h"
#include "util/text.h"

namespace {

double UsableScale(double s) { return (std::isfinite(s) && s > 0) ? s : 1.0; }

double GroupScale(const TJGdata& jg, int g) {
    return (g >= 0 && g < 16) ? UsableScale(jg.LGrpScale[size_t(g)]) : 1.0;
}

constexpr char16_t kTooFewPoints[] = u"最低３点以上指定して下さい。";
constexpr char16_t kSelfIntersecting[] = u"自己交差しています。再指定して下さい。";
constexpr char16_t kNoLines[] = u"線を選択して下さい。";
constexpr char16_t kNotClosed[] = u"閉図形を選択して下さい。";
constexpr char16_t kTooLarge[] = u"数値が大きすぎて計算できません。";

bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Validates the prepared ring, triangulates it and emits the drawing; the
// outline only for indicated points, since selected lines already are one.
void MeasureRing(TJGdata& jg, const DrawSettings& st, const std::vector<T1paField>& ring, int k,
                 double s, bool drawOutline) {
    if (k <= 3) return jg.S_Comment(kTooFewPoints);
    // Coordinates that overflowed on the way to the drawing scale, or whose
    // area or centroid would, must never reach the host as numbers.
    for (int j = 0; j < k; ++j)
        if (!Finite(ring[size_t(j)].x, ring[size_t(j)].y)) return jg.S_Comment(kTooLarge);
    if (!IsSimplePolygon(k, ring, s)) return jg.S_Comment(kSelfIntersecting);

    std::vector<T2pField> lines(static_cast<size_t>(k));
    std::vector<T3pField> tris(static_cast<size_t>(k));
    std::vector<T1paField> rest;
    int ln = 0, tn = 0;
    Triangulate(k, ring, s, lines, ln, tris, tn, &rest, true);
    double A, X, Y;
    PolygonCentroid(tn, tris, A, X, Y, rest.empty() ? nullptr : &rest);
    std::vector<T1paField> marks;
    if (!st.chk2) {
        marks.resize(size_t(tn));
        for (int i = 0; i < tn; ++i) {
            const auto& t = tris[size_t(i)];
            double ta;
            TriangleCentroid(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, marks[size_t(i)].x,
                             marks[size_t(i)].y, ta);
            if (!Finite(marks[size_t(i)].x, marks[size_t(i)].y)) return jg.S_Comment(kTooLarge);
        }
    }
    if (!std::isfinite(A) || !Finite(X, Y)) return jg.S_Comment(kTooLarge);

    if (st.chk3) {
        jg.S_SCol(st.scol);
        for (int i = 0; i < tn; ++i) {
            const auto& t = tris[size_t(i)];
            jg.S_Solid3(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
        }
    }
    if (drawOutline) {
        jg.S_Col(st.col1, 1);
        jg.S_Ltp(st.ltp1, 1);
        jg.S_Wid(st.wid1);
        for (int j = 0; j + 1 < k; ++j) {
            const auto& a = ring[size_t(j)];
            const auto& b = ring[size_t(j + 1)];
            jg.S_Line(a.x, a.y, b.x, b.y);
        }
    }
    if (!st.chk1) {
        jg.S_Col(st.col2, 1);
        jg.S_Ltp(st.ltp2, 1);
        jg.S_Wid(st.wid2);
        for (int i = 0; i < ln; ++i) {
            const auto& d = lines[size_t(i)];
            jg.S_Line(d.x1, d.y1, d.x2, d.y2);
        }
    }
    if (!st.chk2) {
        jg.S_PCol(st.col2, 1);
        jg.S_Wid(st.wid2);
        for (const auto& m : marks) jg.S_Mark(m.x, m.y, 1.0, 0.0, -4);
    }
    jg.S_PCol(st.col1, 1);
    jg.S_Wid(st.wid1);
    jg.S_Mark(X, Y, 1.0, 0.0, -6);
    jg.S_Font(jg.CurFont);
    jg.S_Mjs(jg.CurMjs, jg.CurMjsW, jg.CurMjsH, jg.CurMjsD, jg.CurMjsC, 0);
    jg.S_Mbs(0);
    jg.S_Text(0, X, Y, 1.0, 0.0, FormatFixed(A, 4) + u"mm^u2");
    DrawAreaTable(jg, st.table, ring, tris, tn, rest.empty(), s, st.col2, st.ltp2, st.wid2);
}

}  // namespace

double DrawingScale(const TJGdata& jg) { return jg.Zusun ? 1.0 : GroupScale(jg, jg.CurLGrp); }

void MeasurePoints(TJGdata& jg, const DrawSettings& st) {
    const double s = DrawingScale(jg);
    std::vector<T1paField> raw;
    raw.reserve(99);
    for (int i = 1; i <= 99 && i < int(jg.IPoints.size()); ++i) {
        const auto& p = jg.IPoints[size_t(i)];
        if (!p.flg) break;  // the points end at the first empty slot
        T1paField v;
        v.x = p.x, v.y = p.y;
        raw.push_back(v);
    }
    std::vector<T1paField> ring(raw.size() + 10);
    int k = PreparePolygon(int(raw.size()), raw, ring, s);
    ring.resize(size_t(k));
    MeasureRing(jg, st, ring, k, s, true);
}

bool ChainLines(const TJGdata& jg, double s, std::vector<T1paField>& chain) {
    const int n = jg.EntLineN;
    chain.clear();
    if (n == 0) return false;

    // Each line brought to the drawing scale by its own group's scale.
    struct Seg {
        T1paField a, b;
    };
    std::vector<Seg> segs(static_cast<size_t>(n));
    double extent = 0;
    for (int i = 0; i < n; ++i) {
        const auto& l = jg.EntLine[size_t(i)];
        double f = s / GroupScale(jg, l.att.LGrp);
        Seg& g = segs[size_t(i)];
        g.a.x = l.x1 * f, g.a.y = l.y1 * f;
        g.b.x = l.x2 * f, g.b.y = l.y2 * f;
        for (double c : {g.a.x, g.a.y, g.b.x, g.b.y})
            if (std::isfinite(c)) extent = std::max(extent, std::fabs(c));
    }

    // End points filed in square cells at least twice the coincidence
    // distance wide (and wide enough that cell numbers stay exact), so that
    // the points that coincide with a point lie in its cell or the eight
    // around it. The cells are kept sorted, each with the lines that end in it.
    const double cell = std::max({4 * TOL * s, extent * 0x1p-40, 1e-300});
    auto cellOf = [cell](double v) {
        double c = std::floor(v / cell);
        return std::isfinite(c) ? int64_t(std::clamp(c, -0x1p60, 0x1p60)) : int64_t(0);
    };
    auto key = [](int64_t cx, int64_t cy) { return std::pair<int64_t, int64_t>(cx, cy); };
    std::vector<std::pair<std::pair<int64_t, int64_t>, int>> ends;
    ends.reserve(size_t(n) * 2);
    for (int i = 1; i < n; ++i) {
        const Seg& g = segs[size_t(i)];
        auto a = key(cellOf(g.a.x), cellOf(g.a.y)), b = key(cellOf(g.b.x), cellOf(g.b.y));
        ends.push_back({a, i});
        if (b != a) ends.push_back({b, i});
    }
    std::sort(ends.begin(), ends.end());

    // Extend the chain's end with the lowest-numbered free line that touches
    // it, until it returns to its start or no free line touches it. The first
    // line fixes the start and direction.
    std::vector<bool> free(size_t(n), true);
    chain = {segs[0].a, segs[0].b};
    free[0] = false;
    for (int taken = 1; taken < n; ++taken) {
        const T1paField last = chain.back();
        const int64_t cx = cellOf(last.x), cy = cellOf(last.y);
        int best = n;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto k = key(cx + dx, cy + dy);
                auto it = std::lower_bound(ends.begin(), ends.end(), std::pair(k, 0));
                for (; it != ends.end() && it->first == k; ++it) {
                    const int i = it->second;
                    if (i >= best || !free[size_t(i)]) continue;
                    const Seg& g = segs[size_t(i)];
                    if (Coincide(last, g.a, s) || Coincide(last, g.b, s)) best = i;
                }
            }
        if (best == n) return false;
        const Seg& g = segs[size_t(best)];
        chain.push_back(Coincide(last, g.a, s) ? g.b : g.a);
        free[size_t(best)] = false;
        if (Coincide(chain.back(), chain[0], s)) return true;
    }
    return false;
}

void MeasureLines(TJGdata& jg, const DrawSettings& st) {
    if (jg.EntLineN == 0) return jg.S_Comment(kNoLines);
    const double s = DrawingScale(jg);
    std::vector<T1paField> chain;
    if (!ChainLines(jg, s, chain)) return jg.S_Comment(kNotClosed);
    std::vector<T1paField> ring(chain.size() + 10);
    int k = PreparePolygon(int(chain.size()), chain, ring, s);
    ring.resize(size_t(k));
    MeasureRing(jg, st, ring, k, s, false);
}

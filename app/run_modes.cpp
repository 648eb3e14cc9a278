#include "app/run_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "exchange/JwwGaibu.h"
#include "exchange/arc_record.h"
#include "measure/area.h"
#include "measure/geometry.h"
#include "measure/polygon.h"
#include "util/text.h"

namespace {

constexpr char16_t kTooFewPoints[] = u"最低３点以上指定して下さい。";
constexpr char16_t kSelfIntersecting[] = u"自己交差しています。再指定して下さい。";
constexpr char16_t kNoLines[] = u"線を選択して下さい。";
constexpr char16_t kNotClosed[] = u"閉図形を選択して下さい。";
constexpr char16_t kTooLarge[] = u"数値が大きすぎて計算できません。";

// How far the filling's outer edges may stray from an arc: 0.05 mm on paper.
constexpr double kFillDeviation = 0.05;

bool Finite(const T1paField& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The drawing of a measurement; the outline only for indicated points, since
// selected lines already are one. Arcs add their chords to the dividing
// lines and their segments' centroids to the triangles'.
void DrawMeasurement(TJGdata& jg, const DrawSettings& st, const Measurement& m, double s,
                     bool drawOutline) {
    switch (m.fault) {
        case MeasureFault::kNone:
            break;
        case MeasureFault::kTooFewPoints:
            return jg.S_Comment(kTooFewPoints);
        case MeasureFault::kSelfIntersecting:
            return jg.S_Comment(kSelfIntersecting);
        case MeasureFault::kTooLarge:
            return jg.S_Comment(kTooLarge);
    }
    if (!st.chk2) {
        for (const auto& c : m.centroids)
            if (!Finite(c)) return jg.S_Comment(kTooLarge);
        for (const auto& seg : m.segments)
            if (!Finite(seg.centroid)) return jg.S_Comment(kTooLarge);
    }

    if (st.chk3) {
        jg.S_SCol(st.scol);
        for (const auto& t : FillTriangles(m, s, kFillDeviation * s))
            jg.S_Solid3(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
    }
    if (drawOutline) {
        jg.S_Col(st.col1, 1);
        jg.S_Ltp(st.ltp1, 1);
        jg.S_Wid(st.wid1);
        for (size_t j = 0; j + 1 < m.ring.size(); ++j)
            jg.S_Line(m.ring[j].x, m.ring[j].y, m.ring[j + 1].x, m.ring[j + 1].y);
    }
    if (!st.chk1) {
        jg.S_Col(st.col2, 1);
        jg.S_Ltp(st.ltp2, 1);
        jg.S_Wid(st.wid2);
        for (const auto& d : m.triangulation.lines) jg.S_Line(d.x1, d.y1, d.x2, d.y2);
        for (const auto& seg : m.segments)
            if (seg.chordShown) jg.S_Line(seg.from.x, seg.from.y, seg.to.x, seg.to.y);
    }
    if (!st.chk2) {
        jg.S_PCol(st.col2, 1);
        jg.S_Wid(st.wid2);
        for (const auto& c : m.centroids) jg.S_Mark(c.x, c.y, 1.0, 0.0, -4);
        for (const auto& seg : m.segments) jg.S_Mark(seg.centroid.x, seg.centroid.y, 1.0, 0.0, -4);
    }
    jg.S_PCol(st.col1, 1);
    jg.S_Wid(st.wid1);
    jg.S_Mark(m.cx, m.cy, 1.0, 0.0, -6);
    jg.S_Font(jg.CurFont);
    jg.S_Mjs(jg.CurMjs, jg.CurMjsW, jg.CurMjsH, jg.CurMjsD, jg.CurMjsC, 0);
    jg.S_Mbs(0);
    jg.S_Text(0, m.cx, m.cy, 1.0, 0.0, FormatFixed(m.area, 4) + u"mm^u2");
    DrawAreaTable(jg, st.table, m, s, st.col2, st.ltp2, st.wid2);
}

// An end of a chained element, and how far from it another end may lie and
// still join it: the coincidence of points, or for an arc's end its joining
// tolerance.
struct End {
    T1paField p;
    double slack = 0;  // 0: points coincide within TOL·s
};

bool Joins(const End& e, const T1paField& q, double slack, double s) {
    if (Coincide(e.p, q, s)) return true;
    const double d = std::max(e.slack, slack);
    return std::fabs(e.p.x - q.x) <= d && std::fabs(e.p.y - q.y) <= d;
}

// A selected line or arc, brought to the drawing scale.
struct Element {
    T1paField a, b;
    double slack = 0;
    bool curved = false;
    EllipticArc arc;
};

EllipticArc Scaled(EllipticArc a, double f) {
    a.cx *= f, a.cy *= f, a.a *= f, a.b *= f;
    return a;
}

}  // namespace

double LayerGroupScale(const TJGdata& jg, int group) {
    if (group < 0 || group >= 16) return 1.0;
    const double s = jg.LGrpScale[size_t(group)];
    return (std::isfinite(s) && s > 0) ? s : 1.0;
}

double DrawingScale(const TJGdata& jg) { return jg.Zusun ? 1.0 : LayerGroupScale(jg, jg.CurLGrp); }

void MeasurePoints(TJGdata& jg, const DrawSettings& st) {
    const double s = DrawingScale(jg);
    Boundary figure;
    figure.points.reserve(99);
    for (int i = 1; i <= 99 && i < int(jg.IPoints.size()); ++i) {
        const auto& p = jg.IPoints[size_t(i)];
        if (!p.flg) break;  // the points end at the first empty slot
        T1paField v;
        v.x = p.x, v.y = p.y;
        figure.points.push_back(v);
    }
    DrawMeasurement(jg, st, MeasureFigure(figure, s), s, true);
}

Chain ChainFigure(const TJGdata& jg, double s, Boundary& figure) {
    figure = {};
    // Lines first, then the arcs that are not whole: a lower number wins, so
    // a line always wins over an arc.
    std::vector<Element> elements;
    elements.reserve(size_t(jg.EntLineN) + size_t(jg.EntArcN));
    double extent = 0, slack = 0;
    auto grow = [&](const T1paField& p) {
        for (double c : {p.x, p.y})
            if (std::isfinite(c)) extent = std::max(extent, std::fabs(c));
    };
    for (int i = 0; i < jg.EntLineN; ++i) {
        const auto& l = jg.EntLine[size_t(i)];
        const double f = s / LayerGroupScale(jg, l.att.LGrp);
        Element e;
        e.a.x = l.x1 * f, e.a.y = l.y1 * f;
        e.b.x = l.x2 * f, e.b.y = l.y2 * f;
        grow(e.a), grow(e.b);
        elements.push_back(e);
    }
    const int lines = int(elements.size());
    std::vector<int> arcElement(size_t(std::max(jg.EntArcN, 0)), -1);
    for (int i = 0; i < jg.EntArcN; ++i) {
        const auto& r = jg.EntArc[size_t(i)];
        const auto arc = ArcOfRecord(r);
        if (!arc || WholeEllipse(*arc)) continue;
        Element e;
        e.curved = true;
        e.arc = Scaled(*arc, s / LayerGroupScale(jg, r.att.LGrp));
        e.a = ArcStart(e.arc), e.b = ArcEnd(e.arc);
        if (!Finite(e.a) || !Finite(e.b)) continue;
        e.slack = ArcJoinTolerance(e.arc, s);
        slack = std::max(slack, e.slack);
        grow(e.a), grow(e.b);
        arcElement[size_t(i)] = int(elements.size());
        elements.push_back(e);
    }
    const int n = int(elements.size());

    // The start: line 0; without lines, the first arc or circle in the order list.
    std::vector<bool> free(size_t(n), true);
    std::vector<End> chain;
    auto append = [&](int id, bool forward) {
        const Element& e = elements[size_t(id)];
        // Where a line meets an arc, the line's end stands for both: it is the
        // host's own number, the arc's end one computed from its record.
        if (!e.curved && chain.back().slack > 0) figure.points.back() = forward ? e.a : e.b;
        if (e.curved) {
            figure.arcs.push_back(
                {int(figure.points.size()) - 1, forward ? e.arc : Reversed(e.arc)});
        }
        const T1paField& to = forward ? e.b : e.a;
        chain.push_back({to, e.slack});
        figure.points.push_back(to);
        free[size_t(id)] = false;
    };
    if (lines > 0) {
        chain.push_back({elements[0].a, 0});
        figure.points.push_back(elements[0].a);
        append(0, true);
    } else {
        for (int k = 0; k < jg.EntN && chain.empty(); ++k) {
            const auto& no = jg.EntNo[size_t(k)];
            if (no.yn == kEntArc && no.no >= 0 && no.no < jg.EntArcN) {
                const auto& r = jg.EntArc[size_t(no.no)];
                const int id = arcElement[size_t(no.no)];
                if (id >= 0) {
                    chain.push_back({elements[size_t(id)].a, elements[size_t(id)].slack});
                    figure.points.push_back(elements[size_t(id)].a);
                    append(id, true);
                    // An arc that returns to its start within its tolerance.
                    if (Joins(chain.back(), chain[0].p, chain[0].slack, s)) return Chain::kClosed;
                    continue;
                }
                const auto arc = ArcOfRecord(r);
                if (!arc) continue;
                const EllipticArc whole = Scaled(*arc, s / LayerGroupScale(jg, r.att.LGrp));
                figure.points = {ArcStart(whole), ArcStart(whole)};
                figure.arcs = {{0, whole}};
                return Finite(figure.points[0]) ? Chain::kClosed : Chain::kOpen;
            }
            if (no.yn == kEntCirc && no.no >= 0 && no.no < jg.EntCircN) {
                const auto& r = jg.EntCirc[size_t(no.no)];
                const auto arc = ArcOfRecord(r);
                if (!arc) continue;
                const EllipticArc whole = Scaled(*arc, s / LayerGroupScale(jg, r.att.LGrp));
                figure.points = {ArcStart(whole), ArcStart(whole)};
                figure.arcs = {{0, whole}};
                return Finite(figure.points[0]) ? Chain::kClosed : Chain::kOpen;
            }
        }
        if (chain.empty()) return Chain::kNothing;
    }

    // End points filed in square cells at least twice the widest joining
    // distance wide (and wide enough that cell numbers stay exact), so that
    // the ends that join a point lie in its cell or the eight around it. The
    // cells are kept sorted, each with the elements that end in it.
    const double cell = std::max({4 * TOL * s, 2 * slack, extent * 0x1p-40, 1e-300});
    auto cellOf = [cell](double v) {
        double c = std::floor(v / cell);
        return std::isfinite(c) ? int64_t(std::clamp(c, -0x1p60, 0x1p60)) : int64_t(0);
    };
    auto key = [](int64_t cx, int64_t cy) { return std::pair<int64_t, int64_t>(cx, cy); };
    std::vector<std::pair<std::pair<int64_t, int64_t>, int>> ends;
    ends.reserve(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        if (!free[size_t(i)]) continue;
        const Element& g = elements[size_t(i)];
        auto a = key(cellOf(g.a.x), cellOf(g.a.y)), b = key(cellOf(g.b.x), cellOf(g.b.y));
        ends.push_back({a, i});
        if (b != a) ends.push_back({b, i});
    }
    std::sort(ends.begin(), ends.end());

    // Extend the chain's end until it returns to its start or nothing
    // touches it.
    for (int taken = 1; taken < n; ++taken) {
        const End last = chain.back();
        const int64_t cx = cellOf(last.p.x), cy = cellOf(last.p.y);
        int best = n;
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx) {
                const auto k = key(cx + dx, cy + dy);
                auto it = std::lower_bound(ends.begin(), ends.end(), std::pair(k, 0));
                for (; it != ends.end() && it->first == k; ++it) {
                    const int i = it->second;
                    if (i >= best || !free[size_t(i)]) continue;
                    const Element& g = elements[size_t(i)];
                    if (Joins(last, g.a, g.slack, s) || Joins(last, g.b, g.slack, s)) best = i;
                }
            }
        if (best == n) return Chain::kOpen;
        const Element& g = elements[size_t(best)];
        append(best, Joins(last, g.a, g.slack, s));
        const End& end = chain.back();
        if (Joins(end, chain[0].p, chain[0].slack, s)) return Chain::kClosed;
    }
    return Chain::kOpen;
}

bool ChainLines(const TJGdata& jg, double s, std::vector<T1paField>& chain) {
    Boundary figure;
    const bool closed = ChainFigure(jg, s, figure) == Chain::kClosed;
    chain = std::move(figure.points);
    return closed;
}

void MeasureLines(TJGdata& jg, const DrawSettings& st) {
    const double s = DrawingScale(jg);
    Boundary figure;
    switch (ChainFigure(jg, s, figure)) {
        case Chain::kNothing:
            return jg.S_Comment(kNoLines);
        case Chain::kOpen:
            return jg.S_Comment(kNotClosed);
        case Chain::kClosed:
            break;
    }
    DrawMeasurement(jg, st, MeasureFigure(figure, s), s, false);
}

// Every area that random segments, circles and arcs enclose: the sum of the
// measured areas against the enclosed area worked out here independently
// (with partial arcs, only that every area is a sane number).
// Segments have whole coordinates (so that they meet exactly where they
// meet); circles and arcs are flattened here into polygons drawn around
// them (outside, so that what touches them still touches), and the area
// they enclose found by vertical slabs: between two x where anything starts,
// ends or crosses, nothing crosses, so each slab is a stack of trapezoids;
// those that the outside reaches, through the slabs' open sides, are not
// enclosed. What must hold: the sum agrees within the flattening's excess,
// and nothing crashes, loops or leaks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "measure/arrangement.h"
#include "measure/figure.h"
#include "tests/fuzz/fuzz_input.h"

#define CHECK(c) \
    if (!(c)) std::abort()

namespace {

using Real = long double;

struct Seg {
    Real x1, y1, x2, y2;  // x1 <= x2
};

Seg Make(Real ax, Real ay, Real bx, Real by) {
    return ax < bx || (ax == bx && ay < by) ? Seg{ax, ay, bx, by} : Seg{bx, by, ax, ay};
}

Real YAt(const Seg& s, Real x) {
    if (x == s.x1) return s.y1;  // the ends exactly, as the next slab starts them
    if (x == s.x2) return s.y2;
    return s.y1 + (s.y2 - s.y1) * (x - s.x1) / (s.x2 - s.x1);
}

// Where two pieces meet at a slab's side, rounding may leave a gap or an
// overlap of a few units in the last place between them: openings narrower
// than this are closed. Whole coordinates below 64 keep every true opening
// far wider.
constexpr Real kOpening = 1e-9L;

// The area enclosed by the segments: the slabs' trapezoids that no path from
// outside reaches.
Real EnclosedArea(const std::vector<Seg>& segs) {
    std::vector<Real> xs;
    for (const auto& s : segs) xs.push_back(s.x1), xs.push_back(s.x2);
    for (size_t i = 0; i < segs.size(); ++i)
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const Seg &a = segs[i], &b = segs[j];
            const Real dxa = a.x2 - a.x1, dya = a.y2 - a.y1, dxb = b.x2 - b.x1, dyb = b.y2 - b.y1;
            const Real den = dxa * dyb - dya * dxb;
            if (den == 0) continue;
            const Real t = ((b.x1 - a.x1) * dyb - (b.y1 - a.y1) * dxb) / den;
            const Real u = ((b.x1 - a.x1) * dya - (b.y1 - a.y1) * dxa) / den;
            if (t > 0 && t < 1 && u > 0 && u < 1) xs.push_back(a.x1 + t * dxa);
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    if (xs.size() < 2) return 0;
    // Cells: per slab, the gaps between the segments that span it, bottom up;
    // gap 0 and the last are outside.
    struct Slab {
        Real x0, x1;
        std::vector<const Seg*> spans;  // bottom up
        int first;                      // the index of its gap 0
    };
    std::vector<Slab> slabs;
    int cells = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
        Slab s{xs[k], xs[k + 1], {}, cells};
        const Real mid = (s.x0 + s.x1) / 2;
        for (const auto& g : segs)
            if (g.x1 <= s.x0 && g.x2 >= s.x1 && g.x1 < g.x2) s.spans.push_back(&g);
        std::sort(s.spans.begin(), s.spans.end(),
                  [&](const Seg* a, const Seg* b) { return YAt(*a, mid) < YAt(*b, mid); });
        cells += int(s.spans.size()) + 1;
        slabs.push_back(std::move(s));
    }
    std::vector<int> parent(size_t(cells) + 1);  // the last: the outside
    for (size_t k = 0; k < parent.size(); ++k) parent[k] = int(k);
    auto find = [&](int v) {
        while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
        return v;
    };
    auto join = [&](int a, int b) { parent[size_t(find(a))] = find(b); };
    const int outside = cells;
    // The vertical segments at x block the way across it where they stand.
    auto blocked = [&](Real x, Real lo, Real hi) {
        std::vector<std::pair<Real, Real>> walls;
        for (const auto& g : segs)
            if (g.x1 == x && g.x2 == x)
                walls.push_back({std::min(g.y1, g.y2), std::max(g.y1, g.y2)});
        std::sort(walls.begin(), walls.end());
        Real reach = lo;
        for (const auto& [a, b] : walls) {
            if (a > reach + kOpening) break;
            reach = std::max(reach, b);
        }
        return reach >= hi - kOpening;
    };
    // A gap's extent at the slab's side x.
    auto extent = [&](const Slab& s, int gap, Real x, Real& lo, Real& hi) {
        lo = gap == 0 ? -INFINITY : YAt(*s.spans[size_t(gap - 1)], x);
        hi = gap == int(s.spans.size()) ? INFINITY : YAt(*s.spans[size_t(gap)], x);
    };
    for (size_t k = 0; k < slabs.size(); ++k) {
        const Slab& s = slabs[k];
        join(s.first, outside);
        join(s.first + int(s.spans.size()), outside);
        const Real x = s.x1;
        if (k + 1 == slabs.size()) {
            for (int g = 0; g <= int(s.spans.size()); ++g) {
                Real lo, hi;
                extent(s, g, x, lo, hi);
                if (hi > lo + kOpening && !blocked(x, lo, hi)) join(s.first + g, outside);
            }
            continue;
        }
        const Slab& t = slabs[k + 1];
        for (int g = 0; g <= int(s.spans.size()); ++g) {
            Real lo, hi;
            extent(s, g, x, lo, hi);
            for (int h = 0; h <= int(t.spans.size()); ++h) {
                Real lo2, hi2;
                extent(t, h, x, lo2, hi2);
                const Real a = std::max(lo, lo2), b = std::min(hi, hi2);
                if (b > a + kOpening && !blocked(x, a, b)) join(s.first + g, t.first + h);
            }
        }
        if (k == 0)
            for (int g = 0; g <= int(s.spans.size()); ++g) {
                Real lo, hi;
                extent(s, g, s.x0, lo, hi);
                if (hi > lo + kOpening && !blocked(s.x0, lo, hi)) join(s.first + g, outside);
            }
    }
    if (slabs.size() == 1)
        for (int g = 0; g <= int(slabs[0].spans.size()); ++g) {
            Real lo, hi;
            extent(slabs[0], g, slabs[0].x0, lo, hi);
            if (hi > lo + kOpening && !blocked(slabs[0].x0, lo, hi))
                join(slabs[0].first + g, outside);
        }
    Real area = 0;
    for (const Slab& s : slabs)
        for (int g = 1; g < int(s.spans.size()); ++g) {
            if (find(s.first + g) == find(outside)) continue;
            const Seg &lo = *s.spans[size_t(g - 1)], &hi = *s.spans[size_t(g)];
            area += (s.x1 - s.x0) *
                    ((YAt(hi, s.x0) + YAt(hi, s.x1)) - (YAt(lo, s.x0) + YAt(lo, s.x1))) / 2;
        }
    return area;
}

constexpr int kChords = 128;  // per whole turn

// The polyline around the arc, all of it outside the circle or on it: from
// the arc's start out along the radius to the first corner, then tangent
// pieces from corner to corner (at r / cos(h/2)), then in to the arc's end.
void AroundArc(const EllipticArc& a, std::vector<Seg>& out, Real& excess) {
    const int n = std::max(1, int(std::ceil(std::fabs(a.dt) / (kTwoPi / kChords))));
    const Real h = Real(a.dt) / n, r = a.a, far = r / std::cos(h / 2);
    // At the quarter turns, where the whole coordinates meet them, exactly.
    auto at = [&](Real radius, Real t, Real& x, Real& y) {
        const Real q = t / (Real(kTwoPi) / 4), turn = std::round(q);
        Real c = std::cos(t), s = std::sin(t);
        if (std::fabs(q - turn) < 1e-12L) {
            const int k = int(std::fmod(std::fmod(turn, 4.0L) + 4, 4.0L));
            c = k == 0 ? 1 : k == 2 ? -1 : 0, s = k == 1 ? 1 : k == 3 ? -1 : 0;
        }
        x = a.cx + radius * c, y = a.cy + radius * s;
    };
    const bool whole = WholeEllipse(a);
    Real px, py, qx, qy;
    at(far, a.t0, px, py);
    if (!whole) {
        Real sx, sy;
        at(r, a.t0, sx, sy);
        out.push_back(Make(sx, sy, px, py));
    }
    const Real firstX = px, firstY = py;
    for (int k = 1; k <= n; ++k) {
        at(far, a.t0 + h * k, qx, qy);
        if (whole && k == n) qx = firstX, qy = firstY;  // closed exactly
        out.push_back(Make(px, py, qx, qy));
        px = qx, py = qy;
    }
    if (!whole) {
        Real ex, ey;
        at(r, a.t0 + a.dt, ex, ey);
        out.push_back(Make(px, py, ex, ey));
    }
    // Between the arc and the polyline: at most the circumscribed polygon's
    // excess over the disc, for this share of the turn.
    excess += r * r * (kChords * std::tan(Real(kPi) / kChords) - Real(kPi)) *
                  std::fabs(Real(a.dt)) / Real(kTwoPi) +
              1e-9L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    std::vector<Curve> pieces;
    std::vector<Seg> segs;
    // The arcs by circle: which of its 24 steps of 15° they cover.
    struct Circle {
        int cx, cy, r;
        uint32_t covered;
    };
    std::vector<Circle> circles;
    Real excess = 0, magnitude = 32;
    bool partial = false;  // a partial arc: the sums are not compared (see below)
    const int count = in.Byte() % 24 + 1;
    for (int k = 0; k < count && in.n > 0; ++k) {
        const uint8_t kind = in.Byte();
        T1paField a, b;
        if (kind % 5 != 0) {  // a segment of whole coordinates
            a.x = in.Byte() % 32, a.y = in.Byte() % 32, b.x = in.Byte() % 32, b.y = in.Byte() % 32;
            if (a.x == b.x && a.y == b.y) continue;
            pieces.push_back(StraightCurve(a, b));
            segs.push_back(Make(a.x, a.y, b.x, b.y));
            continue;
        }
        // A circle or an arc: whole centre and radius, the span in 15° steps.
        const int cx = in.Byte() % 32, cy = in.Byte() % 32, r = in.Byte() % 12 + 1;
        const int from = in.Byte() % 24, span = in.Byte() % 24 + 1;
        EllipticArc arc{double(cx),
                        double(cy),
                        double(r),
                        double(r),
                        0,
                        from * kTwoPi / 24,
                        span == 24 ? kTwoPi : span * kTwoPi / 24};
        pieces.push_back(
            ArcCurve(arc, ArcStart(arc), WholeEllipse(arc) ? ArcStart(arc) : ArcEnd(arc)));
        partial = partial || span < 24;
        uint32_t steps = 0;
        for (int u = 0; u < span; ++u) steps |= 1u << ((from + u) % 24);
        auto it = std::find_if(circles.begin(), circles.end(), [&](const Circle& c) {
            return c.cx == cx && c.cy == cy && c.r == r;
        });
        if (it == circles.end())
            circles.push_back({cx, cy, r, steps});
        else
            it->covered |= steps;
        magnitude = 64;
    }
    // Each circle's arcs as one: what they cover together, flattened run by run.
    std::vector<EllipticArc> runs;
    for (const Circle& c : circles) {
        if (c.covered == (1u << 24) - 1) {
            runs.push_back({double(c.cx), double(c.cy), double(c.r), double(c.r), 0, 0, kTwoPi});
            continue;
        }
        int start = 0;
        while (c.covered >> start & 1) ++start;  // a step not covered: runs start after it
        for (int k = 1; k <= 24; ++k) {
            const int u = (start + k) % 24;
            if (!(c.covered >> u & 1)) continue;
            int len = 0;
            while (c.covered >> ((u + len) % 24) & 1) ++len;
            runs.push_back({double(c.cx), double(c.cy), double(c.r), double(c.r), 0,
                            u * kTwoPi / 24, len * kTwoPi / 24});
            k += len;
        }
    }
    for (const EllipticArc& a : runs) AroundArc(a, segs, excess);
    // An end that lies on an arc from its inside would stop short of the
    // polyline around it: a stub from there out across the polyline keeps
    // them meeting (it bounds nothing but the sliver between the two). Ends
    // of arcs of the same circle are not ends of its runs.
    for (const EllipticArc& a : runs)
        for (const Curve& c : pieces) {
            if (c.curved && c.arc.cx == a.cx && c.arc.cy == a.cy && c.arc.a == a.a) continue;
            for (const T1paField* p : {&c.a, &c.b}) {
                const Real dx = p->x - a.cx, dy = p->y - a.cy, d = std::hypot(dx, dy);
                if (!(std::fabs(d - a.a) < 1e-9L)) continue;
                Real t = std::atan2(dy, dx) - a.t0;
                t -= Real(kTwoPi) * std::floor(t / Real(kTwoPi));
                if (!WholeEllipse(a) && t > a.dt + 1e-12L) continue;
                const Real out = (1 + 1e-6L) / std::cos(Real(kTwoPi) / kChords / 2);
                segs.push_back(Make(p->x, p->y, a.cx + dx * out, a.cy + dy * out));
            }
        }
    const double join = JoinTolerance(128, 1);
    const Enclosed e = EnclosedAreas(pieces, join);
    if (e.fault != MeasureFault::kNone) return 0;
    Real measured = 0;
    for (const Region& r : e.regions) {
        const Measurement m = MeasureRegion(r, MakeDrawingScale(1), join);
        // A face that touches itself is not measured, and so not compared.
        if (m.fault != MeasureFault::kNone) return 0;
        CHECK(std::isfinite(m.area) && m.area > 0 && m.area < 1e5);
        measured += m.area;
    }
    // The polylines around partial arcs end in stubs where the arcs end on
    // each other, and the slabs do not yet take every such joint right:
    // with one, only the sanity of the areas is checked.
    if (partial) return 0;
    // A line or a circle that passes a circle closer than the polyline
    // around it lies, without meeting it, would meet the polyline: what is
    // enclosed then differs by more than the flattening. Not compared.
    const Real sag = (1 + 1e-6L) / std::cos(Real(kPi) / kChords) - 1;
    for (const EllipticArc& a : runs) {
        const Real r = a.a, reach = r * (1 + sag) + 1e-9L;
        for (const Curve& c : pieces) {
            if (c.curved) {
                const Real d = std::hypot(Real(c.arc.cx) - a.cx, Real(c.arc.cy) - a.cy);
                const Real r2 = c.arc.a, grow = (r + r2) * sag + 1e-9L;
                if ((d > r + r2 && d < r + r2 + grow) ||
                    (std::fabs(d - std::fabs(r - r2)) < grow && d != std::fabs(r - r2)))
                    return 0;
                continue;
            }
            // The segment's nearest point to the centre.
            const Real dx = c.b.x - c.a.x, dy = c.b.y - c.a.y;
            Real t = ((a.cx - c.a.x) * dx + (a.cy - c.a.y) * dy) / (dx * dx + dy * dy);
            t = std::clamp<Real>(t, 0, 1);
            const Real d = std::hypot(c.a.x + t * dx - a.cx, c.a.y + t * dy - a.cy);
            if (d > r && d < reach) return 0;
        }
    }
    const Real expected = EnclosedArea(segs);
    CHECK(std::fabs(measured - expected) <= excess + 1e-9L * magnitude * magnitude);
    return 0;
}

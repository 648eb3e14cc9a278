#include "measure/arc.h"

#include <algorithm>
#include <cmath>

T1paField ArcPoint(const EllipticArc& arc, double t) {
    const double u = arc.a * std::cos(t), v = arc.b * std::sin(t);
    const double c = std::cos(arc.rot), s = std::sin(arc.rot);
    T1paField p;
    p.x = arc.cx + (c * u - s * v);
    p.y = arc.cy + (s * u + c * v);
    return p;
}

bool WholeEllipse(const EllipticArc& arc) { return std::fabs(arc.dt) >= kTwoPi; }

EllipticArc Reversed(EllipticArc arc) {
    arc.t0 += arc.dt;
    arc.dt = -arc.dt;
    return arc;
}

EllipticArc SubArc(EllipticArc arc, double u0, double u1) {
    const double t0 = arc.t0 + arc.dt * u0;
    arc.dt = arc.dt * (u1 - u0);
    arc.t0 = t0;
    return arc;
}

double LargestRadius(const EllipticArc& arc) {
    const double a = std::fabs(arc.a), b = std::fabs(arc.b);
    if (a == 0 || b == 0) return std::max(a, b);
    return std::max(a * a / b, b * b / a);
}

double Sag(const EllipticArc& arc) {
    // 1 − cos(x) = 2·sin²(x/2): exact for small spans.
    const double h = std::sin(std::min(std::fabs(arc.dt), kTwoPi) / 4);
    return std::max(std::fabs(arc.a), std::fabs(arc.b)) * 2 * h * h;
}

double SpanMinusSine(double d) {
    if (std::fabs(d) >= 0.5) return d - std::sin(d);
    // d³/3! − d⁵/5! + …, to d¹⁷: the first term left out is below 1e-18 of the sum.
    const double d2 = d * d;
    double term = d * d2 / 6, sum = 0;
    for (int k = 3; k <= 17; k += 2) {
        sum += term;
        term *= -d2 / ((k + 1) * (k + 2));
    }
    return sum;
}

double SegmentArea2(const EllipticArc& arc) { return arc.a * arc.b * SpanMinusSine(arc.dt); }

Moments SegmentMoments(const EllipticArc& arc, double ox, double oy) {
    // The unit circle's segment of span Δ has its first moment
    // (2/3)·sin³(Δ/2) along the bisector; the arc's own axes stretch it by a
    // and b (and the area element by a·b), then it turns by rot.
    // A whole ellipse's moment about its centre is 0 exactly (sin π is not).
    const double half = WholeEllipse(arc) ? 0 : std::sin(arc.dt / 2);
    const double m = arc.t0 + arc.dt / 2;
    const double k = 2.0 / 3 * half * half * half * arc.a * arc.b;
    const double lx = k * arc.a * std::cos(m), ly = k * arc.b * std::sin(m);
    const double c = std::cos(arc.rot), s = std::sin(arc.rot);
    Moments r;
    r.area = SegmentArea2(arc) / 2;
    r.mx = r.area * (arc.cx - ox) + (c * lx - s * ly);
    r.my = r.area * (arc.cy - oy) + (s * lx + c * ly);
    return r;
}

T1paField SegmentCentroid(const EllipticArc& arc) {
    const Moments m = SegmentMoments(arc, arc.cx, arc.cy);
    T1paField p;
    if (m.area != 0 && std::isfinite(m.mx / m.area) && std::isfinite(m.my / m.area)) {
        p.x = arc.cx + m.mx / m.area;
        p.y = arc.cy + m.my / m.area;
    } else {
        const T1paField a = ArcStart(arc), b = ArcEnd(arc);
        p.x = (a.x + b.x) / 2;
        p.y = (a.y + b.y) / 2;
    }
    return p;
}

namespace {
constexpr double kMaxChords = 1024;
}

std::vector<T1paField> FlattenArc(const EllipticArc& arc, double deviation) {
    // A chord of parameter span h stays within R·(1 − cos(h/2)) of the arc,
    // R the larger semi-axis.
    const double R = std::max(std::fabs(arc.a), std::fabs(arc.b));
    double n = 1;
    if (R > deviation && deviation > 0) {
        const double h = 4 * std::asin(std::sqrt(deviation / R / 2));
        n = std::ceil(std::fabs(arc.dt) / h);
    } else if (!(deviation > 0)) {
        n = kMaxChords;
    }
    // At most kMaxChords for the whole turn: 0.05 mm holds up to a radius of
    // 10 m on paper, far beyond any sheet.
    const double most = std::ceil(kMaxChords * std::min(std::fabs(arc.dt), kTwoPi) / kTwoPi);
    const int pieces = std::isfinite(n) ? int(std::clamp(n, 1.0, std::max(most, 1.0))) : int(most);
    std::vector<T1paField> pts(size_t(pieces) + 1);
    for (int k = 0; k <= pieces; ++k)
        pts[size_t(k)] = ArcPoint(arc, arc.t0 + arc.dt * (double(k) / pieces));
    return pts;
}

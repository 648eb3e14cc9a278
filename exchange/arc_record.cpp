/*
 * Turns arc and circle records into an EllipticArc in radians, with a start and a
 * counter-clockwise span, or returns nothing if the record draws no figure.
 */
#include "exchange/arc_record.h"

#include <cmath>

namespace {

constexpr double kRadPerDeg = kPi / 180;

// Angles printed to 15 significant digits: a difference within this many
// degrees of a multiple of 360 is that multiple.
double AngleSlack(double sa, double ea) {
    return 1e-12 * std::fmax(360, std::fmax(std::fabs(sa), std::fabs(ea)));
}

}  // namespace

std::optional<EllipticArc> ArcOfRecord(const TJwwEntArc& r) {
    const double he = r.he == 0 ? 1 : r.he;
    for (double v : {r.cx, r.cy, r.cr, r.sa, r.ea, he, r.ka})
        if (!std::isfinite(v)) return std::nullopt;
    // The ratio may be negative, hence fabs; a.b then takes its sign.
    if (!(r.cr > 0) || !(std::fabs(he) * r.cr > 0) || std::fabs(he) <= 1e-10) return std::nullopt;
    const double d = r.ea - r.sa, slack = AngleSlack(r.sa, r.ea);
    if (std::fabs(d) <= slack) return std::nullopt;
    double span = std::fmod(d, 360.0);
    if (span < 0) span += 360;
    // From 0 to -90, d is -90 and the span 270. From 0 to 720, fmod leaves 0, which here means the
    // whole ellipse, as equal angles have already returned.
    if (span <= slack || span >= 360 - slack) span = 360;
    EllipticArc a;
    a.cx = r.cx, a.cy = r.cy;
    a.a = r.cr, a.b = r.cr * he;
    a.rot = r.ka * kRadPerDeg;
    a.t0 = r.sa * kRadPerDeg;
    a.dt = span == 360 ? kTwoPi : span * kRadPerDeg;
    if (!std::isfinite(a.b) || !std::isfinite(a.rot) || !std::isfinite(a.t0)) return std::nullopt;
    return a;
}

std::optional<EllipticArc> ArcOfRecord(const TJwwEntCircle& r) {
    if (!std::isfinite(r.cx) || !std::isfinite(r.cy) || !std::isfinite(r.cr) || !(r.cr > 0))
        return std::nullopt;
    EllipticArc a;
    a.cx = r.cx, a.cy = r.cy;
    a.a = a.b = r.cr;
    a.dt = kTwoPi;
    return a;
}

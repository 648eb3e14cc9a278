// The rules for degenerate figures that the entity commands and the
// appenders share: when points coincide, and what a quadrilateral solid with
// coinciding corners becomes.
#pragma once

#include <cmath>

// The size below which the output commands and the appenders take a figure
// for degenerate (a radius, a ratio, a text vector, the distance of two
// points): in the drawing's own units, not divided by any scale, because a
// library caller may write in any unit the host accepts.
constexpr double kFigureTol = 1e-10;

// Two points coincide when both differences lie below kFigureTol.
inline bool SamePoint(double xa, double ya, double xb, double yb) {
    return std::fabs(xa - xb) < kFigureTol && std::fabs(ya - yb) < kFigureTol;
}

// A ring solid needs a radius, an inner radius below it and a ratio.
inline bool RingSolidUsable(double r, double h, double ri) {
    return r > kFigureTol && ri > kFigureTol && ri < r - kFigureTol && std::fabs(h) > kFigureTol;
}

// The corners of the quadrilateral P1..P4 that make the figure, first rule
// that applies: 4 (all of them), 3 (those named in keep) or 0 (nothing).
inline int ReduceSolid4(const double x[4], const double y[4], int keep[3]) {
    auto same = [&](int a, int b) { return SamePoint(x[a], y[a], x[b], y[b]); };
    auto three = [&](int a, int b, int c) {
        keep[0] = a, keep[1] = b, keep[2] = c;
        return 3;
    };
    if (same(1, 0)) return three(0, 2, 3);
    if (same(2, 0)) return 0;
    if (same(3, 0)) return three(0, 1, 2);
    if (same(2, 1)) return three(0, 1, 3);
    if (same(3, 1)) return 0;
    if (same(3, 2)) return three(0, 1, 2);
    return 4;
}

// Axis-parallel boxes: the bounds of points and curves, grown one piece at a time.
#pragma once

#include <algorithm>
#include <cmath>

#include "measure/fields.h"

struct Box {
    double x0, y0, x1, y1;
};

// The box of nothing: growing it by anything gives that thing's box.
constexpr Box kEmptyBox{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};

inline Box Grown(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
inline Box Grown(const Box& a, const T1paField& p) { return Grown(a, Box{p.x, p.y, p.x, p.y}); }

// The exact orientation test: which side of the line a-b the point c lies
// on, decided without rounding (Shewchuk's adaptive predicate, in two
// stages: a filter with a proven error bound, then exact expansion
// arithmetic where the filter cannot tell). Lines that meet at a point are
// ordered around it by this test, so that the order is the same however
// the coordinates were rounded on the way.
#pragma once

#include <cmath>

#include "measure/fields.h"

namespace exact {

// a + b = x + y exactly, |y| below half an ulp of x.
inline void TwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    const double bv = x - a, av = x - bv;
    y = (a - av) + (b - bv);
}
inline void TwoDiff(double a, double b, double& x, double& y) {
    x = a - b;
    const double bv = a - x, av = x + bv;
    y = (a - av) + (bv - b);
}
// a·b = x + y exactly (Dekker's product: no fused multiply-add is assumed).
inline void TwoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    auto split = [](double v, double& hi, double& lo) {
        const double c = 134217729.0 * v;  // 2^27 + 1
        hi = c - (c - v);
        lo = v - hi;
    };
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    y = al * bl - (((x - ah * bh) - al * bh) - ah * bl);
}

}  // namespace exact

// 1 when a, b, c turn counter-clockwise, -1 clockwise, 0 on one line:
// the sign of (a − c) × (b − c), exact for coordinates below 1e150.
inline int Orient(const T1paField& a, const T1paField& b, const T1paField& c) {
    const double l = (a.x - c.x) * (b.y - c.y), r = (a.y - c.y) * (b.x - c.x);
    const double det = l - r, bound = (3 + 16 * 0x1p-53) * 0x1p-53 * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    // Both products exactly zero (a shared coordinate on either side, as
    // along lines that run with the axes): on one line, without expansions.
    if ((a.x == c.x || b.y == c.y) && (a.y == c.y || b.x == c.x)) return 0;
    // Each difference exactly as two doubles, each product of them as two,
    // summed without loss into a non-overlapping expansion (Shewchuk's
    // Grow-Expansion): its largest part has the sign of the sum.
    double ax, axt, ay, ayt, bx, bxt, by, byt;
    exact::TwoDiff(a.x, c.x, ax, axt);
    exact::TwoDiff(a.y, c.y, ay, ayt);
    exact::TwoDiff(b.x, c.x, bx, bxt);
    exact::TwoDiff(b.y, c.y, by, byt);
    const double left[2] = {ax, axt}, down[2] = {by, byt}, up[2] = {ay, ayt}, right[2] = {bx, bxt};
    double e[40];
    int n = 0;
    auto grow = [&](double q) {
        int k = 0;
        for (int i = 0; i < n; ++i) {
            double s, h;
            exact::TwoSum(q, e[i], s, h);
            if (h != 0) e[k++] = h;
            q = s;
        }
        if (q != 0) e[k++] = q;
        n = k;
    };
    for (double u : left)
        for (double v : down) {
            double x, y;
            exact::TwoProduct(u, v, x, y);
            grow(x), grow(y);
        }
    for (double u : up)
        for (double v : right) {
            double x, y;
            exact::TwoProduct(u, v, x, y);
            grow(-x), grow(-y);
        }
    return n == 0 ? 0 : e[n - 1] > 0 ? 1 : -1;
}

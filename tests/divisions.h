// Every division of a small ring into triangles by its inside diagonals,
// enumerated: the largest smallest height (to each triangle's longest side)
// any of them reaches. For checking the dynamic programme, in its own terms
// but by other means.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "measure/fields.h"

namespace divisions {

inline double Cross(const T1paField& o, const T1paField& a, const T1paField& b) {
    return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y);
}

// A diagonal lies inside when it crosses no edge (touching one only at its
// own ends) and its middle lies inside the ring (by a ray to the right).
inline bool Inside(const std::vector<T1paField>& r, size_t i, size_t j) {
    const size_t n = r.size() - 1;
    const T1paField &p = r[i], &q = r[j];
    for (size_t k = 0; k < n; ++k) {
        const T1paField &a = r[k], &b = r[k + 1];
        if (k == i || k == j || k + 1 == i || k + 1 == j || (k + 1 == n && (i == 0 || j == 0)))
            continue;
        const double d1 = Cross(p, q, a), d2 = Cross(p, q, b), d3 = Cross(a, b, p),
                     d4 = Cross(a, b, q);
        if (d1 * d2 <= 0 && d3 * d4 <= 0) return false;
    }
    T1paField m;
    m.x = (p.x + q.x) / 2, m.y = (p.y + q.y) / 2;
    int crossings = 0;
    for (size_t k = 0; k < n; ++k) {
        const T1paField &a = r[k], &b = r[k + 1];
        if ((a.y > m.y) != (b.y > m.y) && m.x < a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y))
            ++crossings;
    }
    return crossings % 2 == 1;
}

inline double Height(const T1paField& a, const T1paField& b, const T1paField& c) {
    const double l = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                               std::hypot(a.x - c.x, a.y - c.y)});
    return std::fabs(Cross(a, b, c)) / l;
}

// The largest smallest height over every division: each division of the
// chain i … j closed by i–j puts one triangle on i–j.
inline double BestByEnumeration(const std::vector<T1paField>& r) {
    const size_t n = r.size() - 1;
    std::function<double(size_t, size_t)> best = [&](size_t i, size_t j) -> double {
        if (j == i + 1) return HUGE_VAL;
        double b = -1;
        for (size_t k = i + 1; k < j; ++k) {
            if ((k > i + 1 && !Inside(r, i, k)) || (j > k + 1 && !Inside(r, k, j))) continue;
            b = std::max(b, std::min({Height(r[i], r[k], r[j]), best(i, k), best(k, j)}));
        }
        return b;
    };
    return best(0, n - 1);
}

// A site of two deep notches: a comb of three teeth (mm).
inline std::vector<std::pair<double, double>> Comb() {
    return {{0, 0},       {9000, 0},    {9000, 6000}, {7000, 6000}, {6000, 1000},
            {5000, 6000}, {3000, 6000}, {2000, 1000}, {1000, 6000}};
}

}  // namespace divisions

/*
 * Searches the divisions of a ring into triangles for the one whose smallest heights are largest.
 * The ring is opened and turned counter-clockwise, and a table records which pairs of corners may
 * be joined. Chains of corners are then solved from short to long, each keeping in split the
 * corner that best completes a triangle on its closing diagonal. Walking split back from the whole
 * ring yields the triangles and the dividing lines.
 */
#include "measure/heights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "measure/area.h"
#include "measure/geometry.h"
#include "measure/moments.h"

// Plain arithmetic and one square root, which IEEE rounds alike everywhere:
// the triangle table prints this very height, on both builds.
double HeightToLongestSide(const T3pField& t) {
    const double a2 = (t.x2 - t.x1) * (t.x2 - t.x1) + (t.y2 - t.y1) * (t.y2 - t.y1);
    const double b2 = (t.x3 - t.x2) * (t.x3 - t.x2) + (t.y3 - t.y2) * (t.y3 - t.y2);
    const double c2 = (t.x1 - t.x3) * (t.x1 - t.x3) + (t.y1 - t.y3) * (t.y1 - t.y3);
    const double longest = std::sqrt(std::max({a2, b2, c2}));
    // A 3-4-5 triangle gives 2 * 6 / 5 = 2.4; one whose corners all coincide gives 0 instead of a
    // division by zero.
    return longest > 0 ? 2 * TriangleArea(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3) / longest : 0;
}

namespace {

// The two smallest heights of a division, compared the larger first.
struct Worst {
    // Infinity means no height: a ring edge has neither, a single triangle only the first.
    double first = std::numeric_limits<double>::infinity();
    double second = std::numeric_limits<double>::infinity();
    bool operator>(const Worst& o) const {
        return first != o.first ? first > o.first : second > o.second;
    }
};

// Two values from each part are enough to find the two smallest of the whole: h = 3 with {2, 5}
// and {4, infinity} gives {2, 3}.
Worst Join(double h, const Worst& a, const Worst& b) {
    std::array<double, 5> v = {h, a.first, a.second, b.first, b.second};
    std::partial_sort(v.begin(), v.begin() + 2, v.end());
    return {v[0], v[1]};
}

}  // namespace

std::optional<Triangulation> LargestHeightTriangulation(const std::vector<T1paField>& ringIn,
                                                        double s, const DiagonalTest& excluded) {
    if (ringIn.size() < 4 || ringIn.size() - 1 > kLargeHeightsLimit) return std::nullopt;
    std::vector<T1paField> v(ringIn.begin(), ringIn.end() - 1);
    // The cone test below takes the ring's inside to be on the left of its edges.
    if (RingArea2(ringIn) < 0) std::reverse(v.begin(), v.end());
    const size_t n = v.size();
    auto at = [&](size_t i) -> const T1paField& { return v[i % n]; };

    // Which pairs of corners an inside diagonal joins (the ring's own edges too).
    std::vector<char> inside(n * n);
    auto ok = [&](size_t i, size_t j) -> char& { return inside[i * n + j]; };
    auto inCone = [&](size_t a, size_t b) {
        // The n is added before subtracting, since the unsigned index of corner 0 would otherwise
        // wrap below zero.
        const T1paField &p = at(a + n - 1), &q = at(a), &r = at(a + 1), &t = at(b);
        if (Cross2(p, q, r) >= 0)  // convex: strictly between the two edges
            return Cross2(q, t, p) > 0 && Cross2(t, q, r) > 0;
        return !(Cross2(q, t, r) >= 0 && Cross2(t, q, p) >= 0);
    };
    for (size_t i = 0; i < n; ++i) {
        // This also marks the closing edge between n - 1 and 0, without which the chain of the
        // whole ring would be skipped.
        ok(i, (i + 1) % n) = ok((i + 1) % n, i) = 1;
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (!inCone(i, j) || !inCone(j, i)) continue;
            const T1paField &P = v[i], &Q = v[j];
            const double x0 = std::min(P.x, Q.x), x1 = std::max(P.x, Q.x);
            const double y0 = std::min(P.y, Q.y), y1 = std::max(P.y, Q.y);
            const double margin = 4 * TOL * (1 + s) + 1e-9 * (std::fabs(x1) + std::fabs(y1) + 1);
            // Cross2 against P and Q is the distance from their line times this length, so the
            // margin is multiplied by it for the comparison.
            const double length = std::hypot(Q.x - P.x, Q.y - P.y);
            bool blocked = false;
            for (size_t k = 0; k < n && !blocked; ++k) {
                const size_t l = (k + 1) % n;
                // Edges that end at P or Q touch the diagonal there by nature; the cone tests have
                // dealt with them.
                if (k == i || k == j || l == i || l == j) continue;
                const T1paField &e0 = v[k], &e1 = v[l];
                if (std::max(e0.x, e1.x) < x0 - margin || std::min(e0.x, e1.x) > x1 + margin ||
                    std::max(e0.y, e1.y) < y0 - margin || std::min(e0.y, e1.y) > y1 + margin)
                    continue;
                // An edge that keeps to one side of the line, beyond the
                // tolerances, never conflicts with it.
                const double c0 = Cross2(P, Q, e0), c1 = Cross2(P, Q, e1), reach = margin * length;
                if ((c0 > reach && c1 > reach) || (c0 < -reach && c1 < -reach)) continue;
                blocked = EdgeBlocksDiagonal(e0, e1, P, Q, s);
            }
            if (!blocked && !(excluded && excluded(P, Q))) ok(i, j) = ok(j, i) = 1;
        }
    }

    // best[i][j]: the division of the chain i … j closed by the diagonal i–j.
    std::vector<Worst> best(n * n);
    std::vector<int> split(n * n, -1);
    auto tri = [&](size_t i, size_t k, size_t j) {
        return T3pField{v[i].x, v[i].y, v[k].x, v[k].y, v[j].x, v[j].y};
    };
    // Both parts of a chain are shorter than the chain, so going by length has them solved before
    // they are needed.
    for (size_t len = 2; len < n; ++len)
        for (size_t i = 0; i + len < n; ++i) {
            const size_t j = i + len;
            if (!ok(i, j)) continue;
            // Below any real height, so that even a flat triangle of height 0 counts as a
            // division.
            Worst chosen{-1, -1};
            for (size_t k = i + 1; k < j; ++k) {
                // An allowed diagonal may still close a chain that could not be divided, which
                // shows only in its split staying -1. Neighbouring corners need no split.
                if (!ok(i, k) || !ok(k, j) || (k > i + 1 && split[i * n + k] < 0) ||
                    (j > k + 1 && split[k * n + j] < 0))
                    continue;
                const Worst w =
                    Join(HeightToLongestSide(tri(i, k, j)), best[i * n + k], best[k * n + j]);
                if (w > chosen) chosen = w, split[i * n + j] = int(k);
            }
            best[i * n + j] = chosen;
        }
    // Row 0, column n - 1: the chain of the whole ring.
    if (split[n - 1] < 0) return std::nullopt;

    Triangulation t;
    std::vector<std::array<size_t, 2>> todo = {{0, n - 1}};
    while (!todo.empty()) {
        const auto [i, j] = todo.back();
        todo.pop_back();
        const size_t k = size_t(split[i * n + j]);
        t.triangles.push_back(tri(i, k, j));
        for (const auto& [a, b] : {std::array<size_t, 2>{i, k}, std::array<size_t, 2>{k, j}}) {
            // A ring edge is neither drawn nor divided. In a quadrilateral with split 2 for (0,
            // 3), triangle 0, 2, 3 comes first; 2–3 is skipped, while 0–2 becomes a line and later
            // gives triangle 0, 1, 2.
            if (b == a + 1) continue;
            t.lines.push_back({v[a].x, v[a].y, v[b].x, v[b].y});
            todo.push_back({a, b});
        }
    }
    return t;
}

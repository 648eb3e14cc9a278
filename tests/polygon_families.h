// Polygon families for the measurement's tests: random stars and the
// degenerate shapes the fast paths must handle like the reference.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "measure/fields.h"

namespace families {

constexpr double kTwoPi = 6.283185307179586;

inline T1paField Pt(double x, double y) {
    T1paField p;
    p.x = x, p.y = y;
    return p;
}

inline std::vector<T1paField> Closed(std::vector<T1paField> r) {
    r.push_back(r[0]);
    return r;
}

// Star-shaped: random angles and radii, optionally on a grid.
inline std::vector<T1paField> Star(std::mt19937& rng, int n, double size, double grid,
                                   double ox = 0) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> ang(static_cast<size_t>(n));
    for (auto& a : ang) a = u(rng) * kTwoPi;
    std::sort(ang.begin(), ang.end());
    std::vector<T1paField> r;
    for (double a : ang) {
        double rad = size * (0.2 + 0.8 * u(rng));
        double x = rad * std::cos(a), y = rad * std::sin(a);
        if (grid > 0) x = std::round(x / grid) * grid, y = std::round(y / grid) * grid;
        r.push_back(Pt(ox + x, y));
    }
    return Closed(r);
}

// A comb: a spine with n thin teeth, `length` times as long as they are wide.
inline std::vector<T1paField> Comb(int n, double length, double ox = 0) {
    std::vector<T1paField> r = {Pt(ox, 0)};
    for (int i = 0; i < n; ++i) {
        double x = ox + 3.0 * i;
        r.push_back(Pt(x + 1, 0));
        r.push_back(Pt(x + 1, -length));
        r.push_back(Pt(x + 2, -length));
        r.push_back(Pt(x + 2, 0));
    }
    r.push_back(Pt(ox + 3.0 * n, 0));
    r.push_back(Pt(ox + 3.0 * n, 5));
    r.push_back(Pt(ox, 5));
    return Closed(r);
}

// A thick spiral of `turns`, n points on each side.
inline std::vector<T1paField> Spiral(int n, double turns, double scale) {
    std::vector<T1paField> r;
    for (int i = 0; i <= n; ++i) {
        double t = turns * kTwoPi * i / n, rad = scale * (1 + t);
        r.push_back(Pt(rad * std::cos(t), rad * std::sin(t)));
    }
    for (int i = n; i >= 0; --i) {
        double t = turns * kTwoPi * i / n, rad = scale * (1 + t) + scale * 2.5;
        r.push_back(Pt(rad * std::cos(t), rad * std::sin(t)));
    }
    return Closed(r);
}

// A circle with needles: every `every`-th vertex pushed far out.
inline std::vector<T1paField> Needles(int n, int every) {
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) {
        double a = kTwoPi * i / n, rad = i % every == 0 ? 1000 : 10;
        r.push_back(Pt(rad * std::cos(a), rad * std::sin(a)));
    }
    return Closed(r);
}

// A thin band: a sliver whose width is `width` of its length.
inline std::vector<T1paField> Sliver(int n, double width) {
    std::vector<T1paField> r;
    for (int i = 0; i <= n; ++i) r.push_back(Pt(i, width * std::sin(i * 0.7)));
    for (int i = n; i >= 0; --i) r.push_back(Pt(i, width * std::sin(i * 0.7) + width));
    return Closed(r);
}

// A saw strip with collinear tooth bases and extra points on straight runs.
inline std::vector<T1paField> Collinear(int n) {
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) {
        r.push_back(Pt(2 * i, 0));
        r.push_back(Pt(2 * i + 0.5, 0));
        r.push_back(Pt(2 * i + 1, 1));
    }
    r.push_back(Pt(2 * n, 0));
    r.push_back(Pt(2 * n, -2));
    r.push_back(Pt(n, -2));
    r.push_back(Pt(0, -2));
    return Closed(r);
}

// A comb whose "vertical" edges lean by `lean` (steep, but not vertical to
// the intersection test), far from the origin.
inline std::vector<T1paField> LeaningComb(int n, double lean, double ox) {
    auto r = Comb(n, 1000, ox);
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (i % 2 == 0) r[i].x += lean * double(i % 3);
    r.back() = r[0];
    return r;
}

// Every point twice: edges without length, which the intersection test
// treats as vertical lines.
inline std::vector<T1paField> Doubled(std::vector<T1paField> r) {
    std::vector<T1paField> d;
    for (size_t i = 0; i + 1 < r.size(); ++i) d.push_back(r[i]), d.push_back(r[i]);
    return Closed(d);
}

// Random points joined in order: mostly self-crossing, passes that stall.
inline std::vector<T1paField> Scribble(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> c(-20, 20);
    std::vector<T1paField> r;
    for (int i = 0; i < n; ++i) r.push_back(Pt(c(rng), c(rng)));
    return Closed(r);
}

struct Family {
    std::string name;
    std::vector<T1paField> ring;  // closed
    double s;                     // the drawing scale to measure it at
};

// The degenerate families, each at the scale it is meant for.
inline std::vector<Family> Degenerate(std::mt19937& rng) {
    std::vector<Family> v = {
        {"comb", Comb(40, 2000), 1},
        {"comb far", Comb(25, 10000, 1e7), 100},
        {"spiral", Spiral(300, 4, 1), 1},
        {"spiral real size", Spiral(500, 6, 1000), 100},
        {"needles", Needles(200, 7), 1},
        {"sliver", Sliver(300, 1e-6), 1},
        {"sliver far", Sliver(100, 1e-3), 1},
        {"collinear", Collinear(60), 1},
        {"star far", Star(rng, 300, 50, 0.001, 1e7), 1},
        {"star far 1e5", Star(rng, 500, 5000, 0, 1e5), 100},
        {"tiny coordinates", Star(rng, 200, 1e-7, 0), 1},
        {"huge coordinates", Star(rng, 200, 1e12, 0), 1},
        {"leaning comb", LeaningComb(30, 1e-7, 1e5), 1},
        {"leaning comb far", LeaningComb(30, 3e-10, 1e7), 1},
        {"leaning comb at 1e6", LeaningComb(200, 1.5e-10, 1e6), 1},
        {"doubled points", Doubled(Star(rng, 150, 1000, 1)), 1},
        {"doubled points on a grid", Doubled(Star(rng, 400, 100, 1)), 1},
    };
    // Found by fuzzing: the dividing line of vertex 3 is steep (3e-10 across
    // 121 m, 1e6 from the origin), and the intersection test then takes the
    // far edge 0-1 to cross it.
    std::vector<T1paField> steep;
    for (auto [x, y] : {std::pair{1000000.0, 1000059.2},
                        {1094860.6000000003, 1000000.0},
                        {1000000.0000000003, 878758.4},
                        {998105.6, 1000000.0},
                        {1000000.0, 1000000.0}})
        steep.push_back(Pt(x, y));
    v.push_back({"steep dividing line", steep, 50});
    return v;
}

}  // namespace families

// Plans as they are drawn, for the every-area choice: wall lines that run on
// past each other, partitions ending on walls, walls drawn twice or in
// pieces, free columns, arcs on walls. Each case lists its host records and
// the areas they enclose, worked out here by construction: exact areas and
// centroids, in the order the tool lists them (the highest top first, then
// the leftmost left side).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/curved_figures.h"

namespace plans {

struct Area {
    double area, cx, cy;
    double top, left;  // of its box: the order
};

struct Case {
    std::string name;
    std::vector<std::string> records;  // lines "x1 y1 x2 y2", arcs and circles "ci ..."
    std::vector<Area> areas;           // empty: the message
    std::string message;
};

inline std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

inline std::string L(double x1, double y1, double x2, double y2) {
    return Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2);
}

// A circle, or the arc from sa to ea degrees counter-clockwise.
inline std::string C(double cx, double cy, double r) {
    return "ci " + Num(cx) + " " + Num(cy) + " " + Num(r);
}
inline std::string A(double cx, double cy, double r, double sa, double ea) {
    return "ci " + Num(cx) + " " + Num(cy) + " " + Num(r) + " " + Num(sa) + " " + Num(ea) + " 1 0";
}

inline Area Rect(double x0, double y0, double x1, double y1) {
    return {(x1 - x0) * (y1 - y0), (x0 + x1) / 2, (y0 + y1) / 2, y1, x0};
}

// The first less (sign -1) or with (+1) the others; the box is the first's.
inline Area Combine(Area a, std::initializer_list<std::pair<double, Area>> parts) {
    double area = a.area, mx = a.area * a.cx, my = a.area * a.cy;
    for (auto [sign, r] : parts)
        area += sign * r.area, mx += sign * r.area * r.cx, my += sign * r.area * r.cy;
    return {area, mx / area, my / area, a.top, a.left};
}

constexpr double kPi = 3.14159265358979323846;

// The half disc of radius r on the side of the chord through (cx, cy)
// given by the unit normal (nx, ny).
inline Area HalfDisc(double cx, double cy, double r, double nx, double ny, double top,
                     double left) {
    const double d = 4 * r / (3 * kPi);
    return {kPi * r * r / 2, cx + nx * d, cy + ny * d, top, left};
}

inline void Order(std::vector<Area>& areas) {
    std::stable_sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) {
        return a.top != b.top ? a.top > b.top : a.left < b.left;
    });
}

// A grid of wall centre lines, every one running 500 past the outermost ones.
inline Case Grid(int nx, int ny, double w, double h) {
    Case c;
    c.name = "grid of wall lines " + std::to_string(nx) + "x" + std::to_string(ny);
    for (int i = 0; i <= nx; ++i) c.records.push_back(L(i * w, -500, i * w, ny * h + 500));
    for (int j = 0; j <= ny; ++j) c.records.push_back(L(-500, j * h, nx * w + 500, j * h));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            c.areas.push_back(Rect(i * w, j * h, (i + 1) * w, (j + 1) * h));
    Order(c.areas);
    return c;
}

// A generated plan: bands of rooms between full-width walls, each band cut
// by partitions that end on its two walls (T-junctions), the outer walls
// running past the corners; turned by `degrees` about the origin and moved
// by (ox, oy).
inline Case GeneratedPlan(unsigned seed, int bands, int rooms, double degrees = 0, double ox = 0,
                          double oy = 0) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(3, 9);
    const double depth = 6000;
    const double width = rooms * 4000.0;
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    auto X = [&](double x, double y) { return ox + c * x - s * y; };
    auto Y = [&](double x, double y) { return oy + s * x + c * y; };
    auto line = [&](double x1, double y1, double x2, double y2) {
        return L(X(x1, y1), Y(x1, y1), X(x2, y2), Y(x2, y2));
    };
    Case cs;
    cs.name = "generated plan " + std::to_string(seed);
    for (int b = 0; b <= bands; ++b)
        cs.records.push_back(line(-700, b * depth, width + 700, b * depth));
    cs.records.push_back(line(0, -700, 0, bands * depth + 700));
    cs.records.push_back(line(width, -700, width, bands * depth + 700));
    std::vector<Area> unturned;
    for (int b = 0; b < bands; ++b) {
        double x = 0;
        while (x < width) {
            double next = std::min(width, x + 500.0 * step(rng));
            if (width - next < 1500) next = width;
            if (next < width) cs.records.push_back(line(next, b * depth, next, (b + 1) * depth));
            unturned.push_back(Rect(x, b * depth, next, (b + 1) * depth));
            x = next;
        }
    }
    for (Area a : unturned) {
        const double cx = a.cx, cy = a.cy;
        // The turned room's box from its four corners.
        const double x0 = a.left, y1 = a.top, y0 = a.top - depth;
        const double x1 = x0 + a.area / depth;
        a.top = -HUGE_VAL, a.left = HUGE_VAL;
        for (double x : {x0, x1})
            for (double y : {y0, y1})
                a.top = std::max(a.top, Y(x, y)), a.left = std::min(a.left, X(x, y));
        a.cx = X(cx, cy), a.cy = Y(cx, cy);
        cs.areas.push_back(a);
    }
    Order(cs.areas);
    return cs;
}

inline std::vector<Case> Cases() {
    std::vector<Case> v;
    v.push_back(Grid(3, 2, 5000, 4000));
    {
        // The small room reaches up into the middle of the large one, which
        // wraps it: the large one's centroid lies in the small one.
        Case c{"U-shaped room around a smaller one",
               {L(0, 0, 9000, 0), L(9000, 0, 9000, 6000), L(9000, 6000, 0, 6000), L(0, 6000, 0, 0),
                L(3000, 0, 3000, 5000), L(3000, 5000, 6000, 5000), L(6000, 5000, 6000, 0)},
               {},
               ""};
        c.areas = {Combine(Rect(0, 0, 9000, 6000), {{-1, Rect(3000, 0, 6000, 5000)}}),
                   Rect(3000, 0, 6000, 5000)};
        v.push_back(c);
    }
    v.push_back({"outline with a partition",
                 {L(0, 0, 10000, 0), L(10000, 0, 10000, 6000), L(10000, 6000, 0, 6000),
                  L(0, 6000, 0, 0), L(4000, 0, 4000, 6000)},
                 {Rect(0, 0, 4000, 6000), Rect(4000, 0, 10000, 6000)},
                 ""});
    v.push_back(
        {"two lots sharing an edge drawn once",
         {L(0, 0, 10000, 0), L(10000, 0, 10000, 8000), L(10000, 8000, 0, 8000), L(0, 8000, 0, 0),
          L(10000, 0, 18000, 0), L(18000, 0, 18000, 8000), L(18000, 8000, 10000, 8000)},
         {Rect(0, 0, 10000, 8000), Rect(10000, 0, 18000, 8000)},
         ""});
    v.push_back(
        {"overlapping and duplicated walls",
         {L(0, 0, 6000, 0), L(4000, 0, 10000, 0), L(0, 0, 10000, 0), L(10000, 0, 10000, 6000),
          L(10000, 6000, 10000, 0), L(10000, 6000, 0, 6000), L(0, 6000, 0, 3500), L(0, 4000, 0, 0)},
         {Rect(0, 0, 10000, 6000)},
         ""});
    {
        Case c{"room with a free-standing column",
               {L(0, 0, 8000, 0), L(8000, 0, 8000, 6000), L(8000, 6000, 0, 6000), L(0, 6000, 0, 0),
                L(2000, 2000, 2600, 2000), L(2600, 2000, 2600, 2600), L(2600, 2600, 2000, 2600),
                L(2000, 2600, 2000, 2000)},
               {},
               ""};
        c.areas = {Combine(Rect(0, 0, 8000, 6000), {{-1, Rect(2000, 2000, 2600, 2600)}}),
                   Rect(2000, 2000, 2600, 2600)};
        v.push_back(c);
    }
    v.push_back({"two rooms meeting at one corner",
                 {L(0, 0, 5000, 0), L(5000, 0, 5000, 4000), L(5000, 4000, 0, 4000),
                  L(0, 4000, 0, 0), L(5000, 4000, 9000, 4000), L(9000, 4000, 9000, 7000),
                  L(9000, 7000, 5000, 7000), L(5000, 7000, 5000, 4000)},
                 {Rect(5000, 4000, 9000, 7000), Rect(0, 0, 5000, 4000)},
                 ""});
    v.push_back(GeneratedPlan(7, 3, 6));
    {
        // The same kind of plan at survey coordinates, turned by 30°: the
        // partitions' ends lie on their walls only within the printing.
        Case c = GeneratedPlan(11, 2, 5, 30, 3e7, -2e7);
        c.name = "turned plan at survey coordinates";
        v.push_back(c);
    }
    {
        // A round column of radius 400 on a partition: each room less its
        // half of the column, each half a room of its own.
        const double r = 400;
        Case c{"round column on a partition",
               {L(0, 0, 8000, 0), L(8000, 0, 8000, 6000), L(8000, 6000, 0, 6000), L(0, 6000, 0, 0),
                L(4000, 0, 4000, 6000), C(4000, 3000, r)},
               {},
               ""};
        const Area left = HalfDisc(4000, 3000, r, -1, 0, 3000 + r, 4000 - r);
        const Area right = HalfDisc(4000, 3000, r, 1, 0, 3000 + r, 4000);
        c.areas = {Combine(Rect(0, 0, 4000, 6000), {{-1, left}}),
                   Combine(Rect(4000, 0, 8000, 6000), {{-1, right}}), left, right};
        v.push_back(c);
    }
    {
        // A bay window: a half circle on the north wall, which runs on
        // across its chord.
        Case c{"bay window on a running wall",
               {L(0, 0, 10000, 0), L(10000, 0, 10000, 6000), L(10000, 6000, 0, 6000),
                L(0, 6000, 0, 0), A(5000, 6000, 1500, 0, 180)},
               {},
               ""};
        c.areas = {HalfDisc(5000, 6000, 1500, 0, 1, 7500, 3500), Rect(0, 0, 10000, 6000)};
        v.push_back(c);
    }
    v.push_back(
        {"a 1 mm gap",
         {L(0, 0, 6000, 0), L(6000, 0, 6000, 4000), L(6000, 4000, 0, 4000), L(0, 4000, 0, 1)},
         {},
         "閉図形を選択して下さい。"});
    v.push_back({"a tree of lines",
                 {L(0, 0, 6000, 0), L(3000, 0, 3000, 4000), L(3000, 4000, 1000, 6000),
                  L(3000, 4000, 5000, 6000)},
                 {},
                 "閉図形を選択して下さい。"});
    return v;
}

}  // namespace plans

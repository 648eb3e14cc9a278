// Selections of several figures for the tests, as the host writes them, with
// the regions they make worked out here by hand: each outer figure less its
// holes, islands counted again. Exact areas and centroids.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tests/curved_figures.h"

namespace regions {

struct Region {
    double area, cx, cy;
};

struct Selection {
    std::string name;
    std::vector<curved::Figure> figures;  // listed in this order, lines before arcs each
    std::vector<std::string> extra;       // more records: lines that close nothing
    std::vector<Region> every;            // with every figure measured (empty: the message)
    Region first{NAN, NAN, NAN};          // with one figure: the one line 0 closes
    std::string message;                  // every figure: the answer instead of a drawing
};

inline Selection Select(std::string name, std::vector<curved::Figure> figures) {
    Selection s;
    s.name = std::move(name);
    s.figures = std::move(figures);
    return s;
}

inline curved::Figure Rect(double x0, double y0, double x1, double y1) {
    using curved::Line;
    return curved::Make("rect", {Line(x0, y0, x1, y0), Line(x1, y0, x1, y1), Line(x1, y1, x0, y1),
                                 Line(x0, y1, x0, y0)});
}

inline Region RectRegion(double x0, double y0, double x1, double y1) {
    return {(x1 - x0) * (y1 - y0), (x0 + x1) / 2, (y0 + y1) / 2};
}

// Area-weighted: the first part less (or with) the others.
inline Region Combine(Region a, std::initializer_list<std::pair<double, Region>> parts) {
    double area = a.area, mx = a.area * a.cx, my = a.area * a.cy;
    for (auto [sign, r] : parts)
        area += sign * r.area, mx += sign * r.area * r.cx, my += sign * r.area * r.cy;
    return {area, mx / area, my / area};
}

// The host's records of a selection: the header, every figure's lines, the
// extra lines, then every figure's arcs (the host lists by kind).
inline std::string HostRecords(const Selection& sel) {
    std::string out = curved::HostRecords(curved::Make("", {}));
    for (const auto& f : sel.figures) {
        const std::string r = curved::HostRecords(f);
        out += r.substr(r.find("lg0\r\n") + 5);
    }
    for (const auto& e : sel.extra) out += e + "\r\n";
    return out;
}

inline std::vector<Selection> Selections() {
    const double pi = 3.14159265358979323846;
    std::vector<Selection> v;
    {
        Selection s = Select("two lots", {Rect(0, 0, 10000, 10000), Rect(12000, 0, 22000, 5000)});
        s.every = {RectRegion(0, 0, 10000, 10000), RectRegion(12000, 0, 22000, 5000)};
        s.first = s.every[0];
        v.push_back(s);
    }
    {
        Selection s =
            Select("courtyard", {Rect(0, 0, 20000, 12000), Rect(6000, 4000, 14000, 8000)});
        s.first = RectRegion(0, 0, 20000, 12000);
        s.every = {Combine(s.first, {{-1, RectRegion(6000, 4000, 14000, 8000)}})};
        v.push_back(s);
    }
    {
        curved::Figure well =
            curved::Make("well", {curved::Arc({14000, 6000, 2000, 0, 360, 1, 0})});
        well.circleRecord = true;
        Selection s = Select("stairwell and light well",
                             {Rect(0, 0, 20000, 12000), Rect(3000, 3000, 6000, 9000), well});
        s.first = RectRegion(0, 0, 20000, 12000);
        s.every = {Combine(
            s.first, {{-1, RectRegion(3000, 3000, 6000, 9000)}, {-1, {pi * 4e6, 14000, 6000}}})};
        v.push_back(s);
    }
    {
        Selection s =
            Select("island in a hole", {Rect(0, 0, 20000, 20000), Rect(4000, 4000, 16000, 16000),
                                        Rect(5000, 5000, 9000, 8000)});
        s.first = RectRegion(0, 0, 20000, 20000);
        s.every = {Combine(s.first, {{-1, RectRegion(4000, 4000, 16000, 16000)}}),
                   RectRegion(5000, 5000, 9000, 8000)};
        v.push_back(s);
    }
    {
        Selection s = Select("equal areas side by side",
                             {Rect(0, 0, 10000, 5000), Rect(11000, 0, 21000, 5000)});
        s.every = {RectRegion(0, 0, 10000, 5000), RectRegion(11000, 0, 21000, 5000)};
        s.first = s.every[0];
        v.push_back(s);
    }
    {
        // A triangular hole whose corner lies on the outer ring's left side.
        using curved::Line;
        Selection s = Select(
            "hole touching its outer ring",
            {Rect(0, 0, 20000, 12000),
             curved::Make("touching", {Line(0, 6000, 5000, 4000), Line(5000, 4000, 5000, 8000),
                                       Line(5000, 8000, 0, 6000)})});
        s.first = RectRegion(0, 0, 20000, 12000);
        s.message = "自己交差しています。再指定して下さい。";
        v.push_back(s);
    }
    {
        // A hole closed by a half circle bulging to the right.
        using curved::Line;
        Selection s =
            Select("lot with a curved hole",
                   {Rect(0, 0, 20000, 12000),
                    curved::Make("half disc", {Line(12000, 8000, 12000, 4000),
                                               curved::Arc({12000, 6000, 2000, -90, 90, 1, 0})})});
        s.first = RectRegion(0, 0, 20000, 12000);
        s.every = {Combine(s.first, {{-1, {pi * 2e6, 12000 + 4 * 2000 / (3 * pi), 6000}}})};
        v.push_back(s);
    }
    {
        // Lines that close nothing: one from a corner outwards, one far away.
        Selection s = Select("leftover lines", {Rect(0, 0, 10000, 6000)});
        s.extra = {"10000 6000 15000 9000", "30000 0 31000 500"};
        s.first = RectRegion(0, 0, 10000, 6000);
        s.every = {s.first};
        v.push_back(s);
    }
    return v;
}

}  // namespace regions

// Curved figures for the tests, as the host writes them, with their area and
// centroid computed here, independently of the measurement: exact formulas
// where the figure has them, and always a flattening of the boundary into
// about a million chords, summed in long double about a point of the figure.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace curved {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// An arc record "ci cx cy r sa ea he ka": the circle of radius r about the
// centre, from angle sa counter-clockwise to ea (degrees, on that circle), its
// own y axis scaled by he (0 read as 1), turned by ka degrees.
struct ArcRecord {
    double cx, cy, r, sa, ea, he, ka;
    long double Span() const {
        long double d = std::fmod((long double)ea - sa, 360.0L);
        if (d < 0) d += 360;
        return d == 0 ? 360 : d;
    }
    // Relative to the centre, in double: a million of them must be quick.
    void Point(long double deg, double& x, double& y) const {
        const double t = double(deg * kPi / 180), k = double((long double)ka * kPi / 180);
        const double u = r * std::cos(t), v = r * (he == 0 ? 1 : he) * std::sin(t);
        x = std::cos(k) * u - std::sin(k) * v;
        y = std::sin(k) * u + std::cos(k) * v;
    }
};

// A piece of the boundary in the order it runs: a line, or an arc run from
// sa to ea (or back, when reversed). A line record may be listed reversed.
struct Piece {
    bool arc = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a line
    ArcRecord rec{};                        // an arc
    bool reversed = false;                  // the boundary runs the arc from ea to sa
    bool listReversed = false;              // the line's record lists its end first
};

inline Piece Line(double x1, double y1, double x2, double y2, bool listReversed = false) {
    Piece p;
    p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2, p.listReversed = listReversed;
    return p;
}
inline Piece Arc(ArcRecord rec, bool reversed = false) {
    Piece p;
    p.arc = true, p.rec = rec, p.reversed = reversed;
    return p;
}

struct Figure {
    std::string name;
    std::vector<Piece> pieces;     // in the boundary's order
    std::vector<int> recordOrder;  // the order the host lists them (empty: as they run)
    bool circleRecord = false;     // one whole circle, written with three operands
    double scale = 100;
    // Exact values where a formula gives them (NaN otherwise).
    double area = NAN, cx = NAN, cy = NAN;
    std::string message;  // the answer instead of a drawing
    int digits = 17;      // the host prints numbers to this many significant digits
};

inline Figure Make(std::string name, std::vector<Piece> pieces) {
    Figure f;
    f.name = std::move(name);
    f.pieces = std::move(pieces);
    return f;
}

inline std::string Number(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// The host's records: header records, then the lines and arcs.
inline std::string HostRecords(const Figure& f) {
    std::string out = "hs";
    for (int g = 0; g < 16; ++g) out += " " + Number(f.scale, 17);
    out += "\r\nlg0\r\n";
    std::vector<int> order = f.recordOrder;
    if (order.empty())
        for (size_t k = 0; k < f.pieces.size(); ++k) order.push_back(int(k));
    auto n = [&](double v) { return Number(v, f.digits); };
    for (int k : order) {
        const Piece& p = f.pieces[size_t(k)];
        if (f.circleRecord) {
            out += "ci " + n(p.rec.cx) + " " + n(p.rec.cy) + " " + n(p.rec.r) + "\r\n";
        } else if (p.arc) {
            const ArcRecord& a = p.rec;
            out += "ci " + n(a.cx) + " " + n(a.cy) + " " + n(a.r) + " " + n(a.sa) + " " + n(a.ea) +
                   " " + n(a.he) + " " + n(a.ka) + "\r\n";
        } else if (p.listReversed) {
            out += n(p.x2) + " " + n(p.y2) + " " + n(p.x1) + " " + n(p.y1) + "\r\n";
        } else {
            out += n(p.x1) + " " + n(p.y1) + " " + n(p.x2) + " " + n(p.y2) + "\r\n";
        }
    }
    return out;
}

// Area (positive) and centroid of the boundary flattened into about `chords`
// chords, its arcs' points taken at even steps of their angle.
struct Flat {
    long double area, cx, cy;
};
inline Flat Flatten(const Figure& f, long chords = 1000000) {
    long double total = 0;
    for (const Piece& p : f.pieces) total += p.arc ? p.rec.Span() : 0;
    std::vector<long double> xs, ys;
    for (const Piece& p : f.pieces) {
        if (!p.arc) {
            xs.push_back(p.x1), ys.push_back(p.y1);
            continue;
        }
        const long n = std::max(8L, long(chords * (p.rec.Span() / total)));
        for (long k = 0; k < n; ++k) {
            const long double u = (long double)k / n;
            const long double deg =
                p.reversed ? p.rec.sa + p.rec.Span() * (1 - u) : p.rec.sa + p.rec.Span() * u;
            double x, y;
            p.rec.Point(deg, x, y);
            xs.push_back((long double)p.rec.cx + x), ys.push_back((long double)p.rec.cy + y);
        }
    }
    const long double ox = xs[0], oy = ys[0];
    long double a2 = 0, sx = 0, sy = 0;
    for (size_t k = 0; k < xs.size(); ++k) {
        const size_t j = (k + 1) % xs.size();
        const long double x0 = xs[k] - ox, y0 = ys[k] - oy, x1 = xs[j] - ox, y1 = ys[j] - oy;
        const long double c = x0 * y1 - x1 * y0;
        a2 += c, sx += (x0 + x1) * c, sy += (y0 + y1) * c;
    }
    return {std::fabs(a2) / 2, ox + sx / (3 * a2), oy + sy / (3 * a2)};
}

// The figure turned by `deg` degrees about the origin, then moved.
inline Figure Moved(Figure f, double deg, double dx, double dy) {
    const double c = std::cos(deg * double(kPi) / 180), s = std::sin(deg * double(kPi) / 180);
    auto move = [&](double& x, double& y) {
        const double u = c * x - s * y + dx, v = s * x + c * y + dy;
        x = u, y = v;
    };
    for (Piece& p : f.pieces) {
        move(p.x1, p.y1), move(p.x2, p.y2), move(p.rec.cx, p.rec.cy);
        p.rec.ka += deg;
    }
    if (!std::isnan(f.cx)) move(f.cx, f.cy);
    return f;
}

// The figures every curved test runs.
inline std::vector<Figure> Figures() {
    const double pi = double(kPi);
    std::vector<Figure> v;
    auto add = [&](Figure f) { v.push_back(f); };
    {
        // A 10 × 6 m room with a semicircular bay of radius 3 m on its right.
        Figure f = Make("bay", {Line(0, 0, 10000, 0), Arc({10000, 3000, 3000, -90, 90, 1, 0}),
                                Line(10000, 6000, 0, 6000), Line(0, 6000, 0, 0)});
        const double rect = 6e7, bay = pi * 9e6 / 2;
        f.area = rect + bay;
        f.cx = (rect * 5000 + bay * (10000 + 4 * 3000 / (3 * pi))) / f.area;
        f.cy = 3000;
        f.recordOrder = {0, 2, 3, 1};
        add(f);
        // The same room run clockwise: the arc is taken from its end.
        Figure g = f;
        g.name = "bay_reversed";
        g.pieces = {Line(0, 0, 0, 6000), Line(0, 6000, 10000, 6000, true),
                    Arc({10000, 3000, 3000, -90, 90, 1, 0}, true), Line(10000, 0, 0, 0, true)};
        g.recordOrder = {};
        add(g);
        // Far out and turned, as survey coordinates are, printed to 15 digits:
        // the arc's ends, computed from its rounded numbers, miss the lines'
        // rounded ends by about 1e-7 mm.
        Figure h = Moved(f, 33.3, 12345678.901234567, 9876543.21098765);
        h.name = "bay_far";
        h.digits = 15;
        add(h);
    }
    {
        // A concave notch of radius 2 m in the top wall.
        Figure f = Make(
            "notch", {Line(0, 0, 10000, 0), Line(10000, 0, 10000, 6000),
                      Line(10000, 6000, 7000, 6000), Arc({5000, 6000, 2000, 180, 360, 1, 0}, true),
                      Line(3000, 6000, 0, 6000), Line(0, 6000, 0, 0)});
        const double rect = 6e7, notch = pi * 4e6 / 2;
        f.area = rect - notch;
        f.cx = 5000;
        f.cy = (rect * 3000 - notch * (6000 - 4 * 2000 / (3 * pi))) / f.area;
        add(f);
    }
    {
        Figure f = Make("circle", {Arc({1500, -700, 1000, 0, 360, 1, 0})});
        f.circleRecord = true;
        f.area = pi * 1e6, f.cx = 1500, f.cy = -700;
        add(f);
        Figure e = Make("ellipse", {Arc({100, 200, 1000, 0, 360, 0.5, 30})});
        e.area = pi * 1e6 * 0.5, e.cx = 100, e.cy = 200;
        add(e);
    }
    {
        // A quarter disc: two radii and a quarter-round.
        Figure f = Make("quarter",
                        {Line(0, 0, 1000, 0), Arc({0, 0, 1000, 0, 90, 1, 0}), Line(0, 1000, 0, 0)});
        f.area = pi * 1e6 / 4, f.cx = f.cy = 4 * 1000 / (3 * pi);
        add(f);
    }
    {
        // A lens: two arcs of radius 1 m whose centres are 1 m apart.
        Figure f =
            Make("lens", {Arc({0, 0, 1000, -60, 60, 1, 0}), Arc({1000, 0, 1000, 120, 240, 1, 0})});
        f.area = 1e6 * (2 * pi / 3 - std::sin(2 * pi / 3)), f.cx = 500, f.cy = 0;
        add(f);
    }
    {
        // A sector of 300°: its arc holds the centre, so it is divided.
        const double c = std::cos(pi / 6) * 1000, s = std::sin(pi / 6) * 1000;
        Figure f =
            Make("sector", {Arc({0, 0, 1000, 30, 330, 1, 0}), Line(c, -s, 0, 0), Line(0, 0, c, s)});
        f.area = pi * 1e6 * 300 / 360;
        f.cx = -2 * 1000 * std::sin(5 * pi / 6) / (3 * 5 * pi / 6), f.cy = 0;
        add(f);
    }
    {
        // A plan with a rounded corner whose walls are tangent to it, and an
        // elliptic bay (semi-axes 1 m and 0.6 m, turned upright).
        Figure f =
            Make("rounded_ellipse",
                 {Line(0, 0, 8000, 0), Arc({8000, 1000, 1000, -90, 0, 1, 0}),
                  Line(9000, 1000, 9000, 2000), Arc({9000, 3000, 1000, 180, 360, 0.6, 90}),
                  Line(9000, 4000, 9000, 5000), Line(9000, 5000, 0, 5000), Line(0, 5000, 0, 0)});
        add(f);
    }
    {
        // Half an ellipse turned by 20°, closed by its diameter.
        const double c = std::cos(pi / 9), s = std::sin(pi / 9);
        Figure f = Make("half_ellipse",
                        {Arc({300, 400, 1000, 0, 180, 0.5, 20}),
                         Line(300 - 1000 * c, 400 - 1000 * s, 300 + 1000 * c, 400 + 1000 * s)});
        const double d = 4 * 500 / (3 * pi);
        f.area = pi * 1000 * 500 / 2, f.cx = 300 - s * d, f.cy = 400 + c * d;
        add(f);
    }
    {
        // A crescent: an arc of radius 1 m and a flatter one back between the
        // same ends, which lies inside the first one's segment.
        const double r2 = std::sqrt(3e6);
        Figure f = Make("crescent", {Arc({0, 0, 1000, -60, 60, 1, 0}),
                                     Arc({-1000, 0, r2, -30, 30, 1, 0}, true)});
        f.area =
            1e6 / 2 * (2 * pi / 3 - std::sin(2 * pi / 3)) - 3e6 / 2 * (pi / 3 - std::sin(pi / 3));
        f.cy = 0;
        add(f);
    }
    {
        // An arc that reaches through the opposite wall.
        Figure f = Make("crossing", {Line(0, 0, 10000, 0), Line(10000, 0, 10000, 6000),
                                     Line(10000, 6000, 7000, 6000),
                                     Arc({5000, 6000, 2000, 180, 360, 3.5, 0}, true),
                                     Line(3000, 6000, 0, 6000), Line(0, 6000, 0, 0)});
        f.message = "自己交差しています。再指定して下さい。";
        add(f);
    }
    {
        // Arcs whose ends almost meet, but 1 mm apart: nothing closes.
        Figure f =
            Make("gap", {Line(0, 0, 1000, 0), Arc({0, 0, 1000, 0, 90, 1, 0}), Line(0, 1001, 0, 0)});
        f.message = "閉図形を選択して下さい。";
        add(f);
    }
    return v;
}

}  // namespace curved

// The one rule for figures that the entity commands (S_...), the appenders
// (A_...) and the reader share: which figures are refused, which values are
// repaired, and the words of the text records. A figure the commands refuse
// is also never stored, so that S_EntAll writes nothing for it either.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "util/text.h"

// The size below which a figure is degenerate (a radius, a ratio, a text
// vector, the distance of two points): in the drawing's own units, not
// divided by any scale, because a library caller may write in any unit the
// host accepts.
constexpr double kFigureTol = 1e-10;

// Every value is a finite number: the host reads numbers only, never NAN or INF.
inline bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Two points coincide when both differences lie below kFigureTol.
inline bool SamePoint(double xa, double ya, double xb, double yb) {
    return std::fabs(xa - xb) < kFigureTol && std::fabs(ya - yb) < kFigureTol;
}

// A line, a two-point solid: two distinct points.
inline bool SegmentUsable(double x1, double y1, double x2, double y2) {
    return AllFinite({x1, y1, x2, y2}) && !SamePoint(x1, y1, x2, y2);
}

// A triangle: three distinct corners.
inline bool TriangleUsable(double x1, double y1, double x2, double y2, double x3, double y3) {
    return AllFinite({x1, y1, x2, y2, x3, y3}) && !SamePoint(x1, y1, x2, y2) &&
           !SamePoint(x2, y2, x3, y3) && !SamePoint(x3, y3, x1, y1);
}

// A point or a mark: a place.
inline bool PlaceUsable(double x, double y) { return AllFinite({x, y}); }

// A circle needs a radius; an arc (after RepairedRatio, for the appenders)
// a radius and a ratio.
inline bool CircleUsable(double x, double y, double r) {
    return AllFinite({x, y, r}) && r > kFigureTol;
}
inline bool ArcUsable(double x, double y, double r, double sa, double ea, double h, double ka) {
    return AllFinite({x, y, r, sa, ea, h, ka}) && r > kFigureTol && std::fabs(h) > kFigureTol;
}
// The appenders store an arc without a ratio as a circular one.
inline double RepairedRatio(double h) { return std::fabs(h) <= kFigureTol ? 1.0 : h; }

// A text needs a direction of some length and a text that is not blank; a
// dimension a measuring line and a direction.
inline bool TextDirection(double x2, double y2) {
    return std::fabs(x2) > kFigureTol || std::fabs(y2) > kFigureTol;
}
inline bool TextUsable(double x1, double y1, double x2, double y2, std::u16string_view m) {
    return AllFinite({x1, y1, x2, y2}) && TextDirection(x2, y2) && !StripBlanks(m).empty();
}
inline bool DimensionUsable(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                            double tx2, double ty2) {
    return AllFinite({lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2}) && !SamePoint(lx1, ly1, lx2, ly2) &&
           TextDirection(tx2, ty2);
}

// A mark's size factor without size is 1; a code outside -7..11 is -3.
inline double RepairedMarkSize(double bai) { return std::fabs(bai) <= kFigureTol ? 1.0 : bai; }
inline int RepairedMarkCode(int cod) { return (cod < -7 || cod > 11) ? -3 : cod; }

// A width outside 0..30000 is 0.
inline int ClampedWidth(int wid) { return (wid < 0 || wid > 30000) ? 0 : wid; }

// The circular solids: a radius, a ratio and a known code.
inline bool SolidCUsable(double x, double y, double r, double h, double ka, double sa, double da,
                         int cod) {
    return AllFinite({x, y, r, h, ka, sa, da}) && r > kFigureTol && std::fabs(h) > kFigureTol &&
           (cod == -1 || cod == 0 || cod == 5 || cod == 100);
}
inline bool SolidDUsable(double x, double y, double r, double h, double ka, double sa, double da,
                         int cod) {
    return AllFinite({x, y, r, h, ka, sa, da}) && r > kFigureTol && std::fabs(h) > kFigureTol &&
           (cod == 0 || cod == 100);
}
// A ring solid needs a radius, an inner radius below it and a ratio.
inline bool RingSolidUsable(double x, double y, double r, double h, double ka, double sa, double da,
                            double ri) {
    return AllFinite({x, y, r, h, ka, sa, da, ri}) && r > kFigureTol && ri > kFigureTol &&
           ri < r - kFigureTol && std::fabs(h) > kFigureTol;
}

// The corners of the quadrilateral P1..P4 that make the figure, first rule
// that applies: 4 (all of them), 3 (those named in keep) or 0 (nothing; also
// for a corner that is not a finite number).
inline int ReduceSolid4(const double x[4], const double y[4], int keep[3]) {
    if (!AllFinite({x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]})) return 0;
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

// The words of the text records, by text kind 0..9 ("ch" for any other).
inline std::u16string_view TextWord(int no) {
    static constexpr std::u16string_view kWords[] = {u"ch", u"cv", u"cs", u"cr", u"co",
                                                     u"cp", u"ct", u"ck", u"cz", u"c2"};
    return kWords[(no >= 0 && no <= 9) ? no : 0];
}
// The kind of a record's word, -1 for a word that is not a text's.
inline int TextKindOf(std::u16string_view word) {
    for (int k = 0; k < 10; ++k)
        if (word == TextWord(k)) return k;
    return -1;
}

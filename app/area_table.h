// The area table a reviewer checks by hand, drawn beside the measured figure:
// the triangle table (base × height per triangle) or the coordinate table
// (X·(Yn+1 − Yn−1) per vertex). Lengths are rounded first; everything after
// is exact decimal arithmetic on the rounded values, never binary floating
// point, so that every printed digit can be recomputed with pencil and paper.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "measure/curves.h"
#include "measure/fields.h"
#include "measure/figure.h"
#include "measure/rectangles.h"

class TJGdata;

// Mode 2's choice of figures: the closed figure that holds the first selected
// line; every closed figure, inner ones taken away; every area the selected
// lines enclose, however they meet.
enum class Figures { kFirst = 0, kEveryClosed = 1, kEveryArea = 2 };

// The table's settings: a file of their own beside the executable (".tbl",
// read and written in app/settings).
struct TableSettings {
    int kind = 0;      // 0 none, 1 triangle table, 2 coordinate table, 3 rectangle table
    int decimals = 3;  // of lengths and coordinates in metres: 2 or 3
    int rounding = 0;  // of the area, to 2 decimals in m²: 0 truncate, 1 half up, 2 none
    int ltp = 2;       // line type of the height lines: a position in the line-type list
    // Mode 2: what is measured of the selection (the fifth line of the file).
    Figures figures = Figures::kFirst;
    // The triangles of the triangle table, and of the rectangle table's
    // triangle rows: the ear rule's (false), or the division whose smallest
    // height is the largest (the sixth line, 1).
    bool largeHeights = false;
    bool operator==(const TableSettings&) const = default;
};

// An exact decimal: units / 10^places.
__extension__ typedef __int128 DecimalUnits;
struct Decimal {
    DecimalUnits units = 0;
    int places = 0;
};

// The exact arithmetic covers figures whose coordinates stay below 1e12 mm
// (a million kilometres): lengths then stay below 3e12 mm, and products of
// two, summed over any figure, far inside the 128-bit units. A figure that
// reaches beyond gets no table, only a text that says so.
constexpr double kTableLimitMm = 1e12;

// A length in millimetres as metres, rounded half away from zero to `places`;
// 0 for a value of 1e15 mm or more, or not a number (never within the limit).
Decimal MetresFromMm(double mm, int places);
Decimal operator*(Decimal a, Decimal b);
Decimal operator+(Decimal a, Decimal b);
Decimal operator-(Decimal a, Decimal b);
Decimal Half(Decimal a);  // exact: one more place when the last digit is odd
Decimal Abs(Decimal a);
// To two places by the table's rounding rule (2: as it is).
Decimal RoundArea(Decimal a, int rounding);
// "-12.340": every place shown, "." as the decimal point, no grouping.
std::u16string DecimalText(Decimal d);

// The table as texts: a header, one row per triangle or vertex, for a figure
// with arcs a second header and one row per segment, footer rows (label and
// value), and an optional note row.
struct AreaTable {
    std::vector<std::u16string> header;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<std::u16string> segmentHeader;
    std::vector<std::vector<std::u16string>> segmentRows;
    std::vector<std::vector<std::u16string>> footer;
    std::u16string note;
    Decimal doubledArea;
};

// The number of triangle k (from 1): ①..⑳, plain numerals above.
std::u16string TriangleNumber(int k);

// Base and height of a triangle: the base is its longest side (the first in
// vertex order on a tie), the height the perpendicular from the opposite
// corner, whose foot lies on the base.
struct BaseAndHeight {
    double base, height;  // mm
    double apexX, apexY;  // the opposite corner
    double footX, footY;  // the perpendicular's foot
};
BaseAndHeight TriangleBaseAndHeight(const T3pField& t);

// One segment's row, numbered on from the triangles or vertices: its radius
// (or its two semi-axes), its angle in degrees (for an ellipse the span of
// the angle measured on its circle), its chord, and its doubled area
// r²(θ − sin θ) (a·b·(θ − sin θ)), negative where it is cut away. The radius
// and the angle are rounded first and the doubled area computed from them,
// to the places of a doubled area, so that a calculator gives the same.
struct SegmentFigures {
    Decimal a, b, angle, chord, doubled;
    bool ellipse = false;
};
SegmentFigures SegmentRow(const ArcSegment& seg, int decimals);

AreaTable TriangleTable(const std::vector<T3pField>& tris, int tn, const TableSettings& t,
                        const std::vector<ArcSegment>& segments = {});
// `ring` is closed: its last point repeats the first. Its doubled area is
// the sum's magnitude, whichever way the ring runs.
AreaTable CoordinateTable(const std::vector<T1paField>& ring, const TableSettings& t,
                          const std::vector<ArcSegment>& segments = {});
// Several closed rings, each listed by itself with a subtotal, numbered on:
// outer rings counter-clockwise (their subtotals positive), holes clockwise
// (negative). The doubled area is the sum of the subtotals.
AreaTable CoordinateTable(const std::vector<std::vector<T1paField>>& rings, const TableSettings& t,
                          const std::vector<ArcSegment>& segments = {});

// The symbol of row k (from 1) of the rectangle table: A … Z, AA, AB, …
std::u16string RowSymbol(int k);

// A region divided for the rectangle table: its outer ring's pieces count,
// its holes' are taken away. The pieces of one arc (divided to keep the
// triangles' lines off their segments, which this division does not draw)
// are one arc again, of a half turn at most, where the ring stays simple:
// its segment is one row and its chord one line (`chords`, those not on a
// straight edge).
struct RingDivision {
    RectangleDivision division;
    bool hole = false;
};
struct RegionDivision {
    std::vector<RingDivision> rings;
    std::vector<ArcSegment> segments;
    std::vector<T2pField> chords;
    bool Complete() const {
        for (const auto& r : rings)
            if (!r.division.complete) return false;
        return true;
    }
};
RegionDivision DivideRegion(const Measurement& m, const DrawingScale& scale,
                            bool largeHeights = false);

// What the drawing writes of each row: its symbol, and for a rectangle its
// width and depth, at the piece's centre (a triangle's or segment's centroid).
struct PieceLabel {
    std::u16string symbol, width, depth;
    T1paField at;
    const AxisRectangle* rectangle = nullptr;  // into the divisions given
    bool hole = false;                         // a piece of a hole
};

// The rectangle table: per region its rectangles (width × depth), triangles
// (base × height ÷ 2) and segments (r²(θ − sin θ) ÷ 2), each a row of
// symbol, formula and area, the holes' and the cut-away segments' negative;
// a subtotal per region when there are several; the total and the rounded
// area. `labels`: one per row, in the rows' order.
AreaTable RectangleTable(std::span<const RegionDivision> divisions, const TableSettings& t,
                         std::vector<PieceLabel>* labels = nullptr);

// The box that holds the measured regions, their arcs' bulges included.
Box RegionsBox(std::span<const Measurement> regions);
// The height of a text in the host's current style, in drawing units.
double HostTextHeight(const TJGdata& jg, const DrawingScale& scale);
// The box a text in the host's current style takes when written at `at` with
// base point 0 (its lower left corner there).
Box HostTextBox(const TJGdata& jg, const DrawingScale& scale, std::u16string_view text,
                const T1paField& at);

// Whether the settings ask for a table at all (kinds 1 to 3).
inline bool DrawsAreaTable(const TableSettings& t) { return t.kind >= 1 && t.kind <= 3; }

// Draws the table after the figure's output: the height lines and numbers of
// the triangles, or the vertex numbers, or the rectangle division's cuts and
// symbols, and the segments' numbers; then the grid and its texts to the
// right of the figure's bounding box. `drawn`: the boxes of texts already
// drawn, which the rectangles' labels keep clear of. A
// triangulation that left a rest ring gets the coordinate table with a note
// instead: its triangles do not cover the area. Texts are sized by the
// scale's paper scale; col, ltp, wid are those of the dividing lines.
void DrawAreaTable(TJGdata& jg, const TableSettings& t, const Measurement& m,
                   const DrawingScale& scale, int col, int ltp, int wid,
                   std::span<const Box> drawn = {});
// One table for several regions: their triangles (or their rings, outer ones
// positive and holes negative, each with its subtotal) and their segments,
// numbered on, and the total.
void DrawAreaTable(TJGdata& jg, const TableSettings& t, std::span<const Measurement> regions,
                   const DrawingScale& scale, int col, int ltp, int wid,
                   std::span<const Box> drawn = {});

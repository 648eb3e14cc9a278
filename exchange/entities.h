/// @file
/// The records of TJGdata's drawing: indicated points, the order list, entity
/// attributes and the fifteen entity kinds, and the growth rule of their arrays.
#pragma once

#include <string>
#include <vector>

#include "util/platform.h"

/// One indicated point.
struct TJwwIndPoint {
    bool flg = false;  ///< the slot holds an indicated point
    double x = 0;      ///< x coordinate
    double y = 0;      ///< y coordinate
    int sta = 0;       ///< suffix of the "hp" record: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};

/// One entry of the entity order list.
struct TJwwEntNo {
    int yn = 0;  ///< kind code 1..15
    int no = 0;  ///< index in the kind's array
};

/// The attributes every entity carries.
struct TJwwEntAttr {
    int IPNo = 0;  ///< indicated-point number from a preceding "hhp" record; 0 none
    int LGrp = 0;  ///< layer group 0..15
    int Lay = 0;   ///< layer 0..15 within the group
    int Col = 0;   ///< line colour code (1..9, 10 solid colour value, 101.. SXF)
    int Ltp = 0;   ///< line type code
    int Wid = 0;   ///< line width
    int Attr = 0;  ///< attribute bits: 1, 2, 4, 8, 16 for "z1".."z5"
    /// Field by field.
    bool operator==(const TJwwEntAttr&) const = default;
};

/// A line (kind 1).
struct TJwwEntLine {
    TJwwEntAttr att;  ///< attributes
    int CrvNo = 0;    ///< curve group, 0 for none
    double x1 = 0;    ///< start point, x
    double y1 = 0;    ///< start point, y
    double x2 = 0;    ///< end point, x
    double y2 = 0;    ///< end point, y
};
/// A circle (kind 2).
struct TJwwEntCircle {
    TJwwEntAttr att;  ///< attributes
    double cx = 0;    ///< centre, x
    double cy = 0;    ///< centre, y
    double cr = 0;    ///< radius
};
/// An arc or ellipse (kind 3): the circle of radius `cr` about (`cx`, `cy`),
/// from angle `sa` counter-clockwise to `ea` (degrees, measured on that
/// circle), its own y axis scaled by `he` (0 read as 1), turned by `ka`
/// degrees about the centre. A point of it is (cx, cy) + R(ka)·(cr·cos t,
/// he·cr·sin t) for t from sa to ea; an end angle that differs from the start
/// by a non-zero multiple of 360 makes the whole ellipse.
struct TJwwEntArc {
    TJwwEntAttr att;  ///< attributes
    double cx = 0;    ///< centre, x
    double cy = 0;    ///< centre, y
    double cr = 0;    ///< radius
    double sa = 0;    ///< start angle in degrees, on the circle before flattening
    double ea = 0;    ///< end angle in degrees: the arc runs counter-clockwise from sa
    double he = 0;    ///< ratio of the arc's own y axis to its x axis; the appenders never store 0
    double ka = 0;    ///< angle in degrees by which the flattened arc is turned
};
/// A text (kind 4), or a dimension's text.
struct TJwwEntText {
    TJwwEntAttr att;    ///< attributes
    int no = 0;         ///< kind 0..9 ("ch", "cv", ...)
    int cc = 0;         ///< base-point code 0..8
    int cn = 0;         ///< style number
    double mw = 0;      ///< character width
    double mh = 0;      ///< character height
    double md = 0;      ///< character spacing
    double x1 = 0;      ///< position, x
    double y1 = 0;      ///< position, y
    double x2 = 0;      ///< direction vector, x
    double y2 = 0;      ///< direction vector, y
    std::u16string fo;  ///< font
    std::u16string st;  ///< the text
};
/// A point (kind 5).
struct TJwwEntPnt {
    TJwwEntAttr att;  ///< attributes
    double px = 0;    ///< the point, x
    double py = 0;    ///< the point, y
};
/// A mark (kind 6).
struct TJwwEntMark {
    TJwwEntAttr att;  ///< attributes
    double px = 0;    ///< the point, x
    double py = 0;    ///< the point, y
    double bai = 0;   ///< scale factor
    double ang = 0;   ///< angle
    int cod = 0;      ///< mark code
};
/// A dimension (kind 7).
struct TJwwEntDim {
    TJwwEntAttr att;  ///< attributes
    TJwwEntLine lin;  ///< the dimension line
    TJwwEntText txt;  ///< the dimension text
};
/// A block insertion (kind 8); never written back.
struct TJwwEntBlk {
    TJwwEntAttr att;     ///< attributes
    double px = 0;       ///< insertion point, x
    double py = 0;       ///< insertion point, y
    std::u16string nam;  ///< block name
};
/// A two-point solid (kind 9).
struct TJwwEntSld2 {
    TJwwEntAttr att;  ///< attributes
    int Color = 0;    ///< colour value, red in the lowest byte
    double x1 = 0;    ///< point 1 x
    double y1 = 0;    ///< point 1 y
    double x2 = 0;    ///< point 2 x
    double y2 = 0;    ///< point 2 y
};
/// A three-point solid (kind 10).
struct TJwwEntSld3 {
    TJwwEntAttr att;  ///< attributes
    int Color = 0;    ///< colour value
    double x1 = 0;    ///< corner 1 x
    double y1 = 0;    ///< corner 1 y
    double x2 = 0;    ///< corner 2 x
    double y2 = 0;    ///< corner 2 y
    double x3 = 0;    ///< corner 3 x
    double y3 = 0;    ///< corner 3 y
};
/// A four-point solid (kind 11).
struct TJwwEntSld4 {
    TJwwEntAttr att;  ///< attributes
    int Color = 0;    ///< colour value
    double x1 = 0;    ///< corner 1 x
    double y1 = 0;    ///< corner 1 y
    double x2 = 0;    ///< corner 2 x
    double y2 = 0;    ///< corner 2 y
    double x3 = 0;    ///< corner 3 x
    double y3 = 0;    ///< corner 3 y
    double x4 = 0;    ///< corner 4 x
    double y4 = 0;    ///< corner 4 y
};
/// A circular solid "sc" (kind 12) or "se" (kind 13).
struct TJwwEntSldC {
    TJwwEntAttr att;  ///< attributes
    int Color = 0;    ///< colour value
    double cx = 0;    ///< centre x
    double cy = 0;    ///< centre y
    double cr = 0;    ///< radius
    double he = 0;    ///< ratio (never 0 in a stored solid)
    double ka = 0;    ///< arc value ka, as the host gives it
    double sa = 0;    ///< arc value sa, as the host gives it
    double da = 0;    ///< arc value da, as the host gives it
    int fl = 0;       ///< code of the circular solid
};
/// A ring solid "so" (kind 14) or "sg" (kind 15).
struct TJwwEntSldD {
    TJwwEntAttr att;  ///< attributes
    int Color = 0;    ///< colour value
    double cx = 0;    ///< centre x
    double cy = 0;    ///< centre y
    double cr = 0;    ///< radius
    double he = 0;    ///< ratio (never 0 in a stored solid)
    double ka = 0;    ///< arc value ka, as the host gives it
    double sa = 0;    ///< arc value sa, as the host gives it
    double da = 0;    ///< arc value da, as the host gives it
    double ri = 0;    ///< inner radius
};

/// One segment of the writer's polyline buffer.
struct TJwwPLine {
    double x1 = 0;  ///< point 1 x
    double y1 = 0;  ///< point 1 y
    double x2 = 0;  ///< point 2 x
    double y2 = 0;  ///< point 2 y
};

/// A text style of the host: sizes and colour.
struct TJwwMojisyu {
    double MjsW = 3.0;  ///< character width
    double MjsH = 3.0;  ///< character height
    double MjsD = 0.0;  ///< spacing
    int MjsC = 2;       ///< colour
};

/// The growable arrays of entities and of the order list.
template <class T>
using JwwArray = std::vector<T, mivo::BlockAllocator<T>>;

/// Entity kind codes, the `yn` of the order list.
enum : int {
    kEntLine = 1,  ///< line
    kEntCirc,      ///< circle
    kEntArc,       ///< arc
    kEntText,      ///< text
    kEntPnt,       ///< point
    kEntMark,      ///< mark
    kEntDim,       ///< dimension
    kEntBlk,       ///< block insertion
    kEntSld2,      ///< two-point solid
    kEntSld3,      ///< three-point solid
    kEntSld4,      ///< four-point solid
    kEntSldC,      ///< circular solid "sc"
    kEntSldE,      ///< circular solid "se"
    kEntSldO,      ///< ring solid "so"
    kEntSldG       ///< ring solid "sg"
};

/// Appends one slot by the growth rule: the count goes up by one, and the array
/// grows to count + 999 zero-filled slots when the new count is 1, 1001, 2001, …
/// Returns the new element. An array released while its count was kept is
/// brought back to the length the rule gives.
template <class T, class A>
T& GrowAppend(std::vector<T, A>& array, int& count) {
    ++count;
    if (count % 1000 == 1 || array.size() < size_t(count))
        array.resize((size_t(count - 1) / 1000 + 1) * 1000);
    return array[size_t(count) - 1];
}

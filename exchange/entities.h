// The records of TJGdata's drawing: indicated points, the order list, entity
// attributes and the fifteen entity kinds, and the growth rule of their arrays.
#pragma once

#include <string>
#include <vector>

#include "util/platform.h"

struct TJwwIndPoint {
    bool flg = false;
    double x = 0, y = 0;
    int sta = 0;  // suffix of the "hp" record: 0 none, 1 "-", 2 "ln", 3 "ci", 4 "ch"
};

struct TJwwEntNo {
    int yn = 0;  // kind code 1..15
    int no = 0;  // index in the kind's array
};

struct TJwwEntAttr {
    int IPNo = 0, LGrp = 0, Lay = 0, Col = 0, Ltp = 0, Wid = 0, Attr = 0;
    bool operator==(const TJwwEntAttr&) const = default;
};

struct TJwwEntLine {
    TJwwEntAttr att;
    int CrvNo = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct TJwwEntCircle {
    TJwwEntAttr att;
    double cx = 0, cy = 0, cr = 0;
};
struct TJwwEntArc {
    TJwwEntAttr att;
    double cx = 0, cy = 0, cr = 0, sa = 0, ea = 0, he = 0, ka = 0;
};
struct TJwwEntText {
    TJwwEntAttr att;
    int no = 0, cc = 0, cn = 0;
    double mw = 0, mh = 0, md = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::u16string fo, st;
};
struct TJwwEntPnt {
    TJwwEntAttr att;
    double px = 0, py = 0;
};
struct TJwwEntMark {
    TJwwEntAttr att;
    double px = 0, py = 0, bai = 0, ang = 0;
    int cod = 0;
};
struct TJwwEntDim {
    TJwwEntAttr att;
    TJwwEntLine lin;
    TJwwEntText txt;
};
struct TJwwEntBlk {
    TJwwEntAttr att;
    double px = 0, py = 0;
    std::u16string nam;
};
struct TJwwEntSld2 {
    TJwwEntAttr att;
    int Color = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct TJwwEntSld3 {
    TJwwEntAttr att;
    int Color = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};
struct TJwwEntSld4 {
    TJwwEntAttr att;
    int Color = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};
struct TJwwEntSldC {
    TJwwEntAttr att;
    int Color = 0;
    double cx = 0, cy = 0, cr = 0, he = 0, ka = 0, sa = 0, da = 0;
    int fl = 0;
};
struct TJwwEntSldD {
    TJwwEntAttr att;
    int Color = 0;
    double cx = 0, cy = 0, cr = 0, he = 0, ka = 0, sa = 0, da = 0, ri = 0;
};

struct TJwwPLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct TJwwMojisyu {
    double MjsW = 3.0, MjsH = 3.0, MjsD = 0.0;
    int MjsC = 2;
};

// The growable arrays of entities, the order list and the output buffer.
template <class T>
using JwwArray = std::vector<T, BlockAllocator<T>>;

// Entity kind codes, the `yn` of the order list.
enum : int {
    kEntLine = 1,
    kEntCirc,
    kEntArc,
    kEntText,
    kEntPnt,
    kEntMark,
    kEntDim,
    kEntBlk,
    kEntSld2,
    kEntSld3,
    kEntSld4,
    kEntSldC,
    kEntSldE,
    kEntSldO,
    kEntSldG
};

// Appends one slot by the growth rule: the count goes up by one, and the array
// grows to count + 999 zero-filled slots when the new count is 1, 1001, 2001, …
// Returns the new element. An array released while its count was kept is
// brought back to the length the rule gives.
template <class T, class A>
T& GrowAppend(std::vector<T, A>& array, int& count) {
    ++count;
    if (count % 1000 == 1 || array.size() < size_t(count))
        array.resize((size_t(count - 1) / 1000 + 1) * 1000);
    return array[size_t(count) - 1];
}

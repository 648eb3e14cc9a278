// Whole-drawing output: every stored entity back into command lines, each
// preceded by the attribute lines it needs (the attribute commands leave out
// repetitions).
#include <algorithm>

#include "exchange/JwwGaibu.h"
#include "util/platform.h"

namespace {
constexpr int kEscapeEvery = 100;  // entities between two polls of the Escape key
}

// ---- Attribute lines -------------------------------------------------------------

void TJGdata::S_EntLayer(const TJwwEntAttr& at, const Overrides& o) {
    S_LGrp(o.a1 >= 0 && o.a1 <= 15 ? o.a1 : at.LGrp);
    S_Lay(o.a2 >= 0 && o.a2 <= 15 ? o.a2 : at.Lay);
}

// Line colour, line type and width.
void TJGdata::S_EntLineAttrs(const TJwwEntAttr& at, const Overrides& o) {
    S_Col(o.a3 != -1 ? o.a3 : at.Col, 0);
    S_Ltp(o.a4 != -1 ? o.a4 : at.Ltp, 0);
    S_Wid(o.a5 != -1 ? o.a5 : at.Wid);
}

// Text style (the free style when the colour is replaced), base point, font.
void TJGdata::S_EntTextAttrs(const TJwwEntText& t, const Overrides& o) {
    if (o.a6 == -1) {
        S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
    } else {
        S_Mjs(0, t.mw, t.mh, t.md, o.a6, 0);
    }
    S_Mbs(o.a7 != -1 ? o.a7 : t.cc);
    S_Font(t.fo);
}

void TJGdata::S_EntSolidColour(const TJwwEntAttr& at, int color, const Overrides& o) {
    if (o.a3 == -1) {
        if (at.Col == 10) {
            S_SCol(color);
        } else {
            S_Col(at.Col, 0);
        }
    } else if (o.a3 == 10) {
        S_SCol(o.a8);
    } else {
        S_Col(o.a3, 0);
    }
}

// ---- Per-kind writers --------------------------------------------------------------

void TJGdata::S_EntLine(int i, const Overrides& o) {
    const auto& e = EntLine[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntLineAttrs(e.att, o);
    S_Attr(e.att.Attr);
    S_Line(e.x1, e.y1, e.x2, e.y2);
}

// A line written at order position p, opening or closing its curve group as
// the neighbouring entries require; c is the curve open now (0: none).
void TJGdata::S_EntLinep(int i, int p, int& c, const Overrides& o) {
    const auto& e = EntLine[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntLineAttrs(e.att, o);
    if (e.CrvNo > 0 && e.CrvNo != c) {
        S_PLineStart();
        c = e.CrvNo;
    }
    S_Attr(e.att.Attr);
    S_Line(e.x1, e.y1, e.x2, e.y2);
    int next = 0;
    const int count = std::min(EntN, int(EntNo.size()));
    bool goesOn = p + 1 <= count - 1 && IsLineEntry(p + 1, &next) && c > 0 && next == c;
    if (!goesOn) {
        if (c > 0) S_PLineEnd();
        c = 0;
    }
}

void TJGdata::S_EntCirc(int i, const Overrides& o) {
    const auto& e = EntCirc[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntLineAttrs(e.att, o);
    S_Attr(e.att.Attr);
    S_Circle(e.cx, e.cy, e.cr);
}

void TJGdata::S_EntArc(int i, const Overrides& o) {
    const auto& e = EntArc[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntLineAttrs(e.att, o);
    S_Attr(e.att.Attr);
    S_Arc(e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka);
}

void TJGdata::S_EntText(int i, const Overrides& o) {
    const auto& e = EntText[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntTextAttrs(e, o);
    S_Attr(e.att.Attr);
    S_Text(e.no, e.x1, e.y1, e.x2, e.y2, e.st);
}

void TJGdata::S_EntPnt(int i, const Overrides& o) {
    const auto& e = EntPnt[size_t(i)];
    S_EntLayer(e.att, o);
    S_PCol(o.a3 != -1 ? o.a3 : e.att.Col, 0);
    S_Wid(o.a5 != -1 ? o.a5 : e.att.Wid);
    S_Attr(e.att.Attr);
    S_Ten(e.px, e.py);
}

void TJGdata::S_EntMark(int i, const Overrides& o) {
    const auto& e = EntMark[size_t(i)];
    S_EntLayer(e.att, o);
    S_PCol(o.a3 != -1 ? o.a3 : e.att.Col, 0);
    S_Wid(o.a5 != -1 ? o.a5 : e.att.Wid);
    S_Attr(e.att.Attr);
    S_Mark(e.px, e.py, e.bai, e.ang, e.cod);
}

void TJGdata::S_EntDim(int i, const Overrides& o) {
    const auto& e = EntDim[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntLineAttrs(e.lin.att, o);
    S_EntTextAttrs(e.txt, o);
    S_Attr(e.att.Attr);
    S_Dim(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2, e.txt.y2, e.txt.st);
}

void TJGdata::S_EntSld2(int i, const Overrides& o) {
    const auto& e = EntSld2[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Wid(o.a5 != -1 ? o.a5 : e.att.Wid);
    S_Attr(e.att.Attr);
    S_Solid2(e.x1, e.y1, e.x2, e.y2);
}

void TJGdata::S_EntSld3(int i, const Overrides& o) {
    const auto& e = EntSld3[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Attr(e.att.Attr);
    S_Solid3(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3);
}

void TJGdata::S_EntSld4(int i, const Overrides& o) {
    const auto& e = EntSld4[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Attr(e.att.Attr);
    S_Solid4(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4);
}

void TJGdata::S_EntSldC(int i, const Overrides& o) {
    const auto& e = EntSldC[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Attr(e.att.Attr);
    S_SolidC(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
}

void TJGdata::S_EntSldE(int i, const Overrides& o) {
    const auto& e = EntSldE[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Wid(o.a5 != -1 ? o.a5 : e.att.Wid);
    S_Attr(e.att.Attr);
    S_SolidD(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
}

void TJGdata::S_EntSldO(int i, const Overrides& o) {
    const auto& e = EntSldO[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Attr(e.att.Attr);
    S_SolidO(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
}

void TJGdata::S_EntSldG(int i, const Overrides& o) {
    const auto& e = EntSldG[size_t(i)];
    S_EntLayer(e.att, o);
    S_EntSolidColour(e.att, e.Color, o);
    S_Attr(e.att.Attr);
    S_SolidG(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
}

// ---- The two passes ------------------------------------------------------------------

// Whether the order entry is a stored line, and its curve number.
bool TJGdata::IsLineEntry(int position, int* crvNo) const {
    const auto& n = EntNo[size_t(position)];
    if (n.yn != kEntLine || n.no < 0 || n.no >= EntLineN) return false;
    *crvNo = EntLine[size_t(n.no)].CrvNo;
    return true;
}

// Writes the entry at an order position through its kind's writer. An entry
// whose index lies outside its array (the order list accepts anything) is
// skipped like an unknown kind.
bool TJGdata::S_EntWrite(int position, const Overrides& o) {
    const auto& n = EntNo[size_t(position)];
    const int i = n.no;
    auto in = [&](int count) { return i >= 0 && i < count; };
    switch (n.yn) {
        case kEntLine:
            if (in(EntLineN)) S_EntLine(i, o);
            break;
        case kEntCirc:
            if (in(EntCircN)) S_EntCirc(i, o);
            break;
        case kEntArc:
            if (in(EntArcN)) S_EntArc(i, o);
            break;
        case kEntText:
            if (in(EntTextN)) S_EntText(i, o);
            break;
        case kEntPnt:
            if (in(EntPntN)) S_EntPnt(i, o);
            break;
        case kEntMark:
            if (in(EntMarkN)) S_EntMark(i, o);
            break;
        case kEntDim:
            if (in(EntDimN)) S_EntDim(i, o);
            break;
        case kEntSld2:
            if (in(EntSld2N)) S_EntSld2(i, o);
            break;
        case kEntSld3:
            if (in(EntSld3N)) S_EntSld3(i, o);
            break;
        case kEntSld4:
            if (in(EntSld4N)) S_EntSld4(i, o);
            break;
        case kEntSldC:
            if (in(EntSldCN)) S_EntSldC(i, o);
            break;
        case kEntSldE:
            if (in(EntSldEN)) S_EntSldE(i, o);
            break;
        case kEntSldO:
            if (in(EntSldON)) S_EntSldO(i, o);
            break;
        case kEntSldG:
            if (in(EntSldGN)) S_EntSldG(i, o);
            break;
        default:
            return false;  // block insertions and unknown kinds write nothing
    }
    return true;
}

void TJGdata::S_EntAll(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) {
    const Overrides o{a1, a2, a3, a4, a5, a6, a7, a8};
    if (Zusun) SendMem(u"bz");
    const int count = std::min(EntN, int(EntNo.size()));
    for (int i = 0; i < count; ++i) {
        if (i % kEscapeEvery == 0 && EscPressed()) {
            StopJwwGaibu();  // the whole buffer, lines from before the call included
            break;
        }
        S_EntWrite(i, o);
    }
    S_LGrp(CurLGrp);
    S_Lay(CurLay);
}

void TJGdata::S_EntAllp(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) {
    const Overrides o{a1, a2, a3, a4, a5, a6, a7, a8};
    if (Zusun) SendMem(u"bz");
    const int count = std::min(EntN, int(EntNo.size()));
    int c = 0, m = 0;
    bool stopped = false;
    // First pass: everything but the lines of curve groups, which are noted.
    std::vector<std::pair<int, int>> curveLines;  // (curve number, order position)
    for (int i = 0; i < count; ++i) {
        if (i % kEscapeEvery == 0 && EscPressed()) {
            stopped = true;
            break;
        }
        int crv = 0;
        if (IsLineEntry(i, &crv)) {
            if (crv > 0) {
                m = std::max(m, crv);
                curveLines.emplace_back(crv, i);
            } else {
                S_EntLinep(EntNo[size_t(i)].no, i, c, o);
            }
        } else {
            S_EntWrite(i, o);
        }
    }
    // Second pass: curve by curve, each line in stored order. Sorting the
    // noted lines by curve number once gives the order a scan of the whole
    // list per curve number would give, in O(n log n).
    if (!stopped && m > 0) {
        std::stable_sort(curveLines.begin(), curveLines.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        size_t k = 0;
        for (int j = 1; j <= m; ++j) {
            if (EscPressed()) {
                stopped = true;
                break;
            }
            c = 0;
            for (; k < curveLines.size() && curveLines[k].first == j; ++k) {
                // The position before the curve's next line, or past the list's end.
                bool last = k + 1 == curveLines.size() || curveLines[k + 1].first != j;
                int p = last ? count : curveLines[k + 1].second - 1;
                S_EntLinep(EntNo[size_t(curveLines[k].second)].no, p, c, o);
            }
        }
    }
    if (stopped) StopJwwGaibu();
    S_LGrp(CurLGrp);
    S_Lay(CurLay);
}

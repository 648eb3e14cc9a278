// Whole-drawing output: every stored entity back into command lines, each
// preceded by the attribute lines it needs (the attribute commands leave out
// repetitions).
#include <algorithm>
#include <utility>
#include <vector>

#include "exchange/JwwGaibu.h"
#include "util/platform.h"

namespace {

constexpr int kEscapeEvery = 100;  // entities between two polls of the Escape key

// The overrides a1..a8 of S_EntAll and S_EntAllp, and the writers of each
// entity kind. Every writer is one prologue (layer, the kind's attribute
// lines, the attribute bits) and its own entity command.
class WholeDrawingWriter {
public:
    WholeDrawingWriter(TJGdata& jg, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8)
        : jg_(jg), a1_(a1), a2_(a2), a3_(a3), a4_(a4), a5_(a5), a6_(a6), a7_(a7), a8_(a8) {}

    // Writes the entry at an order position through its kind's writer; false
    // for an entry that writes nothing (block insertions, unknown kinds, an
    // index outside its array: the order list accepts anything).
    bool Write(int position);
    // A line written at order position p, opening or closing its curve group
    // as the neighbouring entries require; c is the curve open now (0: none).
    void WriteLine(int i, int p, int& c);
    // Whether the order entry is a stored line, and its curve number.
    bool IsLineEntry(int position, int* crvNo) const;
    // Ends the output as it ends in every case: back to the current layer.
    void Finish() {
        jg_.S_LGrp(jg_.CurLGrp);
        jg_.S_Lay(jg_.CurLay);
    }

private:
    // The shared prologue, then the entity's own command.
    template <class Attributes, class Command>
    void Entity(const TJwwEntAttr& at, Attributes attributes, Command command) {
        jg_.S_LGrp(a1_ >= 0 && a1_ <= 15 ? a1_ : at.LGrp);
        jg_.S_Lay(a2_ >= 0 && a2_ <= 15 ? a2_ : at.Lay);
        attributes();
        jg_.S_Attr(at.Attr);
        command();
    }

    // Line colour, line type and width.
    void LineAttributes(const TJwwEntAttr& at) {
        jg_.S_Col(a3_ != -1 ? a3_ : at.Col, 0);
        jg_.S_Ltp(a4_ != -1 ? a4_ : at.Ltp, 0);
        Width(at);
    }
    void Width(const TJwwEntAttr& at) { jg_.S_Wid(a5_ != -1 ? a5_ : at.Wid); }
    // Text style (the free style when the colour is replaced), base point, font.
    void TextAttributes(const TJwwEntText& t) {
        if (a6_ == -1) {
            jg_.S_Mjs(t.cn, t.mw, t.mh, t.md, t.att.Col, 0);
        } else {
            jg_.S_Mjs(0, t.mw, t.mh, t.md, a6_, 0);
        }
        jg_.S_Mbs(a7_ != -1 ? a7_ : t.cc);
        jg_.S_Font(t.fo);
    }
    void PointAttributes(const TJwwEntAttr& at) {
        jg_.S_PCol(a3_ != -1 ? a3_ : at.Col, 0);
        Width(at);
    }
    void SolidColour(const TJwwEntAttr& at, int color) {
        if (a3_ == -1) {
            if (at.Col == 10) {
                jg_.S_SCol(color);
            } else {
                jg_.S_Col(at.Col, 0);
            }
        } else if (a3_ == 10) {
            jg_.S_SCol(a8_);
        } else {
            jg_.S_Col(a3_, 0);
        }
    }

    TJGdata& jg_;
    int a1_, a2_, a3_, a4_, a5_, a6_, a7_, a8_;
};

bool WholeDrawingWriter::Write(int position) {
    TJGdata& g = jg_;
    const auto& n = g.EntNo[size_t(position)];
    const int i = n.no;
    // Entry i of a kind's array, when it lies inside: the prologue with the
    // kind's attribute lines, then its command.
    auto kind = [&](const auto& array, int count, auto attributes, auto command) {
        if (i < 0 || i >= count) return;
        const auto& e = array[size_t(i)];
        Entity(
            e.att, [&] { attributes(e); }, [&] { command(e); });
    };
    auto line = [&](const auto& e) { LineAttributes(e.att); };
    auto point = [&](const auto& e) { PointAttributes(e.att); };
    auto solid = [&](const auto& e) { SolidColour(e.att, e.Color); };
    auto widthSolid = [&](const auto& e) {
        SolidColour(e.att, e.Color);
        Width(e.att);
    };
    switch (n.yn) {
        case kEntLine:
            kind(g.EntLine, g.EntLineN, line,
                 [&](const auto& e) { g.S_Line(e.x1, e.y1, e.x2, e.y2); });
            break;
        case kEntCirc:
            kind(g.EntCirc, g.EntCircN, line, [&](const auto& e) { g.S_Circle(e.cx, e.cy, e.cr); });
            break;
        case kEntArc:
            kind(g.EntArc, g.EntArcN, line,
                 [&](const auto& e) { g.S_Arc(e.cx, e.cy, e.cr, e.sa, e.ea, e.he, e.ka); });
            break;
        case kEntText:
            kind(
                g.EntText, g.EntTextN, [&](const auto& e) { TextAttributes(e); },
                [&](const auto& e) { g.S_Text(e.no, e.x1, e.y1, e.x2, e.y2, e.st); });
            break;
        case kEntPnt:
            kind(g.EntPnt, g.EntPntN, point, [&](const auto& e) { g.S_Ten(e.px, e.py); });
            break;
        case kEntMark:
            kind(g.EntMark, g.EntMarkN, point,
                 [&](const auto& e) { g.S_Mark(e.px, e.py, e.bai, e.ang, e.cod); });
            break;
        case kEntDim:
            kind(
                g.EntDim, g.EntDimN,
                [&](const auto& e) {
                    LineAttributes(e.lin.att);
                    TextAttributes(e.txt);
                },
                [&](const auto& e) {
                    g.S_Dim(e.lin.x1, e.lin.y1, e.lin.x2, e.lin.y2, e.txt.x1, e.txt.y1, e.txt.x2,
                            e.txt.y2, e.txt.st);
                });
            break;
        case kEntSld2:
            kind(g.EntSld2, g.EntSld2N, widthSolid,
                 [&](const auto& e) { g.S_Solid2(e.x1, e.y1, e.x2, e.y2); });
            break;
        case kEntSld3:
            kind(g.EntSld3, g.EntSld3N, solid,
                 [&](const auto& e) { g.S_Solid3(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3); });
            break;
        case kEntSld4:
            kind(g.EntSld4, g.EntSld4N, solid, [&](const auto& e) {
                g.S_Solid4(e.x1, e.y1, e.x2, e.y2, e.x3, e.y3, e.x4, e.y4);
            });
            break;
        case kEntSldC:
            kind(g.EntSldC, g.EntSldCN, solid, [&](const auto& e) {
                g.S_SolidC(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
            });
            break;
        case kEntSldE:
            kind(g.EntSldE, g.EntSldEN, widthSolid, [&](const auto& e) {
                g.S_SolidD(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.fl);
            });
            break;
        case kEntSldO:
            kind(g.EntSldO, g.EntSldON, solid, [&](const auto& e) {
                g.S_SolidO(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
            });
            break;
        case kEntSldG:
            kind(g.EntSldG, g.EntSldGN, solid, [&](const auto& e) {
                g.S_SolidG(e.cx, e.cy, e.cr, e.he, e.ka, e.sa, e.da, e.ri);
            });
            break;
        default:
            return false;
    }
    return true;
}

void WholeDrawingWriter::WriteLine(int i, int p, int& c) {
    TJGdata& g = jg_;
    const auto& e = g.EntLine[size_t(i)];
    Entity(
        e.att,
        [&] {
            LineAttributes(e.att);
            if (e.CrvNo > 0 && e.CrvNo != c) {
                g.S_PLineStart();
                c = e.CrvNo;
            }
        },
        [&] { g.S_Line(e.x1, e.y1, e.x2, e.y2); });
    int next = 0;
    const int count = std::min(g.EntN, int(g.EntNo.size()));
    bool goesOn = p + 1 <= count - 1 && IsLineEntry(p + 1, &next) && c > 0 && next == c;
    if (!goesOn) {
        if (c > 0) g.S_PLineEnd();
        c = 0;
    }
}

bool WholeDrawingWriter::IsLineEntry(int position, int* crvNo) const {
    const auto& n = jg_.EntNo[size_t(position)];
    if (n.yn != kEntLine || n.no < 0 || n.no >= jg_.EntLineN) return false;
    *crvNo = jg_.EntLine[size_t(n.no)].CrvNo;
    return true;
}

}  // namespace

void TJGdata::S_EntAll(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) {
    WholeDrawingWriter writer(*this, a1, a2, a3, a4, a5, a6, a7, a8);
    if (Zusun) SendMem(u"bz");
    const int count = std::min(EntN, int(EntNo.size()));
    for (int i = 0; i < count; ++i) {
        if (i % kEscapeEvery == 0 && mivo::EscPressed()) {
            StopJwwGaibu();  // the whole buffer, lines from before the call included
            break;
        }
        writer.Write(i);
    }
    writer.Finish();
}

void TJGdata::S_EntAllp(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) {
    WholeDrawingWriter writer(*this, a1, a2, a3, a4, a5, a6, a7, a8);
    if (Zusun) SendMem(u"bz");
    const int count = std::min(EntN, int(EntNo.size()));
    int c = 0, m = 0;
    bool stopped = false;
    // First pass: everything but the lines of curve groups, which are noted.
    std::vector<std::pair<int, int>> curveLines;  // (curve number, order position)
    for (int i = 0; i < count; ++i) {
        if (i % kEscapeEvery == 0 && mivo::EscPressed()) {
            stopped = true;
            break;
        }
        int crv = 0;
        if (writer.IsLineEntry(i, &crv)) {
            if (crv > 0) {
                m = std::max(m, crv);
                curveLines.emplace_back(crv, i);
            } else {
                writer.WriteLine(EntNo[size_t(i)].no, i, c);
            }
        } else {
            writer.Write(i);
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
            if (mivo::EscPressed()) {
                stopped = true;
                break;
            }
            c = 0;
            for (; k < curveLines.size() && curveLines[k].first == j; ++k) {
                // The position before the curve's next line, or past the list's end.
                bool last = k + 1 == curveLines.size() || curveLines[k + 1].first != j;
                int p = last ? count : curveLines[k + 1].second - 1;
                writer.WriteLine(EntNo[size_t(curveLines[k].second)].no, p, c);
            }
        }
    }
    if (stopped) StopJwwGaibu();
    writer.Finish();
}

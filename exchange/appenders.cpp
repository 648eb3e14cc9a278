// Appenders: attribute setters and entity appenders for programs that build a
// drawing in memory. Unlike the reader they reject or repair degenerate input,
// and they leave the attribute bits and the indicated-point number in force.
#include <cmath>

#include "exchange/JwwGaibu.h"
#include "exchange/command_writer.h"
#include "exchange/figures.h"
#include "measure/geometry.h"
#include "util/text.h"

namespace {

// Runs an appender; the entity it stores, if any, takes the explicit attributes.
// `at` is a copy: a caller may pass an element of the array that is about to grow.
template <class T, class Append>
void WithAttr(JwwArray<T>& array, const int& count, const TJwwEntAttr at, Append append) {
    // `count` refers to the array's own counter, so reading it after append() gives the new value.
    // Taken by value it would stay equal to `before`, and the attributes would never be set.
    const int before = count;
    append();
    // A rejected entity leaves the counter as it was. Without this test the attributes would then
    // land on the entity stored before it.
    if (count > before) array[size_t(count - 1)].att = at;
}

}  // namespace

// ---- Attribute setters ---------------------------------------------------------

void TJGdata::A_LGrp(int lgrp) { w_.LGrp = lgrp; }

// Stores the number unchecked, as A_LGrp does; the two are independent here, so changing the group
// leaves the layer number in force.
void TJGdata::A_Lay(int lay) { w_.Lay = lay; }

// With mode 1 the code goes through MapColCode first, so that w_.Col and the colour value in aCol
// both come from the mapped code. Any other mode takes `col` as it stands.
void TJGdata::A_Col(int col, int mode) {
    if (mode == 1) col = MapColCode(col);
    w_.Col = col;
    aCol = SxfColorRGB(col);
}

void TJGdata::A_Ltp(int ltp, int mode) {
    if (mode == 1) ltp = MapLtpCode(ltp);
    w_.Ltp = ltp;
}

// -1 asks for the current width, CurWid. It has to be replaced before the clamp, which would
// otherwise treat it as an ordinary width.
void TJGdata::A_Wid(int wid) {
    if (wid == -1) wid = CurWid;
    w_.Wid = ClampedWidth(wid);
}

// The colour is mapped before ResolveStyle, which therefore works on the mapped code, and w_ is
// filled only after that call. The style number is stored along with the sizes, spacing and
// colour, so the fields of w_ describe one style together.
void TJGdata::A_Mjs(int mjs, double mw, double mh, double md, int col, int mode) {
    if (mode == 1) col = MapColCode(col);
    ResolveStyle(mjs, mw, mh, md, col);
    w_.MjsW = mw, w_.MjsH = mh, w_.MjsD = md;
    w_.MjsC = col;
    w_.Mjs = mjs;
    aCol = SxfColorRGB(col);
}

// Base points run from 0 to 8; any other number, such as -1 or 9, falls back to 0.
void TJGdata::A_Mbs(int mbs) { w_.Mbs = (mbs >= 0 && mbs <= 8) ? mbs : 0; }

// An empty name or "<>" selects CurFont. Any other name is copied into a string of its own, so the
// caller's buffer need not outlive the call.
void TJGdata::A_Font(std::u16string_view fnt) {
    w_.Font = (fnt.empty() || fnt == u"<>") ? CurFont : std::u16string(fnt);
}

// Points and marks have a colour of their own, which leaves w_.Col alone. aCol is shared, however:
// it holds the colour value of whichever of A_Col, A_Mjs and A_PCol ran last.
void TJGdata::A_PCol(int col, int mode) {
    if (mode == 1) col = MapColCode(col);
    w_.PtCol = col;
    aCol = SxfColorRGB(col);
}

// A value outside 0 to 0xFFFFFF becomes 0 instead of being cut to the nearest limit.
void TJGdata::A_SCol(int col) {
    if (col < 0 || col > 0xFFFFFF) col = 0;
    w_.SlCol = col;
    aSCol = col;  // a colour value already, as A_SColRGB stores it
}

// Packs red into the lowest byte, then green, then blue: (255, 128, 0) gives 255 + 128 * 256 =
// 33023. A component out of range counts as 0, so 300 does not become 255.
void TJGdata::A_SColRGB(int r, int g, int b) {
    auto clamp = [](int c) { return (c < 0 || c > 255) ? 0 : c; };
    int v = clamp(r) + clamp(g) * 256 + clamp(b) * 65536;
    w_.SlCol = v;
    aSCol = v;
}

// Bits outside the five known ones are dropped. For example 24 (8 and 16) is stored as 16, 8 stays
// 8, and 40 (32 and 8) is stored as 8.
void TJGdata::A_Attr(int att) {
    // Bit 8 ("z4") counts only without bit 16 ("z5"), as the writer does.
    w_.Attr = (att & (1 | 2 | 4 | 16)) + (((att & 8) && !(att & 16)) ? 8 : 0);
}

// ---- Entity appenders ------------------------------------------------------------

void TJGdata::A_Line(double ax1, double ay1, double ax2, double ay2) {
    // The test comes before NewEntity, here and in the other appenders, so rejected input takes no
    // place in the array. The overloads with explicit attributes depend on this: they tell a
    // rejection by a counter that did not move.
    if (!SegmentUsable(ax1, ay1, ax2, ay2)) return;
    auto& e = NewEntity(kEntLine, EntLine, EntLineN);
    e.x1 = ax1, e.y1 = ay1, e.x2 = ax2, e.y2 = ay2;
}

void TJGdata::A_Ten(double ax, double ay) {
    if (!PlaceUsable(ax, ay)) return;
    auto& e = NewEntity(kEntPnt, EntPnt, EntPntN);
    e.px = ax, e.py = ay;
    // Replaces the line colour with the point colour, so it must follow NewEntity. In the overload
    // with explicit attributes the caller's colour replaces this one in turn.
    e.att.Col = w_.PtCol;
}

void TJGdata::A_Mark(double ax, double ay, double abai, double aang, int acod) {
    // A position, size or angle that is not finite rejects the mark, whereas a finite size or a
    // code that does not fit is only repaired. The repairs come after this test, so
    // RepairedMarkSize sees finite numbers only.
    if (!PlaceUsable(ax, ay) || !AllFinite({abai, aang})) return;
    acod = RepairedMarkCode(acod);
    abai = RepairedMarkSize(abai);
    auto& e = NewEntity(kEntMark, EntMark, EntMarkN);
    e.px = ax, e.py = ay;
    e.att.Col = w_.PtCol;
    e.bai = abai, e.ang = aang, e.cod = acod;
}

void TJGdata::A_Circle(double ax, double ay, double ar) {
    if (!CircleUsable(ax, ay, ar)) return;
    auto& e = NewEntity(kEntCirc, EntCirc, EntCircN);
    e.cx = ax, e.cy = ay, e.cr = ar;
}

void TJGdata::A_Arc(double ax, double ay, double ar, double asa, double aea, double ah,
                    double aka) {
    // The ratio is repaired before the test, so ArcUsable judges the value that will be stored and
    // not the one passed in.
    ah = RepairedRatio(ah);
    if (!ArcUsable(ax, ay, ar, asa, aea, ah, aka)) return;
    auto& e = NewEntity(kEntArc, EntArc, EntArcN);
    e.cx = ax, e.cy = ay, e.cr = ar, e.sa = asa, e.ea = aea, e.he = ah, e.ka = aka;
}

void TJGdata::A_Text(int ano, double ax1, double ay1, double ax2, double ay2,
                     std::u16string_view am) {
    if (!TextUsable(ax1, ay1, ax2, ay2, am)) return;
    std::u16string text(am);  // before the array grows: `am` may view one of its texts
    auto& e = NewEntity(kEntText, EntText, EntTextN);
    // Text numbers run from 0 to 9; another number is stored as 0 and the text is kept.
    e.no = (ano >= 0 && ano <= 9) ? ano : 0;
    FillTextStyle(e);
    e.x1 = ax1, e.y1 = ay1, e.x2 = ax2, e.y2 = ay2;
    e.st = std::move(text);
}

// A dimension is one entity made of a line and a text. Each part carries attributes besides those
// of the entity, so SetEntAttr is called for both. DimensionUsable is not given the text, since a
// blank one is no reason to reject: it is replaced by the measured length.
void TJGdata::A_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
    if (!DimensionUsable(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2)) return;
    std::u16string text(m);  // before the array grows: `m` may view one of its texts
    auto& d = NewEntity(kEntDim, EntDim, EntDimN);
    SetEntAttr(d.lin.att);
    d.lin.CrvNo = 0;
    d.lin.x1 = lx1, d.lin.y1 = ly1, d.lin.x2 = lx2, d.lin.y2 = ly2;
    SetEntAttr(d.txt.att);
    d.txt.no = 2;
    FillTextStyle(d.txt);
    d.txt.x1 = tx1, d.txt.y1 = ty1, d.txt.x2 = tx2, d.txt.y2 = ty2;
    // A text of blanks only gives way to the length of the dimension line, not of the text's base
    // line: from (0, 0) to (3, 4) that is 5, then passed through RoundToGrid.
    d.txt.st = StripBlanks(text).empty()
                   ? FloatToText(RoundToGrid(PointDistance(lx1, ly1, lx2, ly2)))
                   : std::move(text);
}

void TJGdata::A_Solid2(double ax1, double ay1, double ax2, double ay2) {
    if (!SegmentUsable(ax1, ay1, ax2, ay2)) return;
    auto& e = NewEntity(kEntSld2, EntSld2, EntSld2N);
    // A solid keeps its fill colour in Color, apart from att.Col. The overload with explicit
    // attributes replaces att alone, so even there the fill comes from the last A_SCol or
    // A_SColRGB.
    e.Color = w_.SlCol;
    e.x1 = ax1, e.y1 = ay1, e.x2 = ax2, e.y2 = ay2;
}

void TJGdata::A_Solid3(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3) {
    if (!TriangleUsable(ax1, ay1, ax2, ay2, ax3, ay3)) return;
    auto& e = NewEntity(kEntSld3, EntSld3, EntSld3N);
    e.Color = w_.SlCol;
    e.x1 = ax1, e.y1 = ay1, e.x2 = ax2, e.y2 = ay2, e.x3 = ax3, e.y3 = ay3;
}

void TJGdata::A_Solid4(double ax1, double ay1, double ax2, double ay2, double ax3, double ay3,
                       double ax4, double ay4) {
    const double xs[] = {ax1, ax2, ax3, ax4}, ys[] = {ay1, ay2, ay3, ay4};
    int k[3];
    // ReduceSolid4 returns how many corners are left and puts their indexes in k. With 3 and k =
    // {0, 1, 3} the first, second and fourth corners go to A_Solid3, which tests them again and
    // stores in EntSld3. Any result other than 0 or 3 leaves the switch and stores all four
    // corners in the order given.
    switch (ReduceSolid4(xs, ys, k)) {
        case 0:
            return;
        case 3:
            return A_Solid3(xs[k[0]], ys[k[0]], xs[k[1]], ys[k[1]], xs[k[2]], ys[k[2]]);
    }
    auto& e = NewEntity(kEntSld4, EntSld4, EntSld4N);
    e.Color = w_.SlCol;
    e.x1 = ax1, e.y1 = ay1, e.x2 = ax2, e.y2 = ay2;
    e.x3 = ax3, e.y3 = ay3, e.x4 = ax4, e.y4 = ay4;
}

void TJGdata::A_SolidC(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int acod) {
    // The ratio and tilt come before the angles here, while A_Arc takes the angles first. All are
    // doubles, so the compiler will not notice a swap. Nor is the ratio repaired as in A_Arc; the
    // test gets it as passed.
    if (!SolidCUsable(ax, ay, ar, ah, aka, asa, ada, acod)) return;
    auto& e = NewEntity(kEntSldC, EntSldC, EntSldCN);
    e.Color = w_.SlCol;
    e.cx = ax, e.cy = ay, e.cr = ar, e.he = ah, e.ka = aka, e.sa = asa, e.da = ada, e.fl = acod;
}

void TJGdata::A_SolidD(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, int acod) {
    // Has its own test because the codes in `acod` need not mean the same as for A_SolidC. The
    // entity goes to EntSldE, whose counter the overload with explicit attributes must watch.
    if (!SolidDUsable(ax, ay, ar, ah, aka, asa, ada, acod)) return;
    auto& e = NewEntity(kEntSldE, EntSldE, EntSldEN);
    e.Color = w_.SlCol;
    e.cx = ax, e.cy = ay, e.cr = ar, e.he = ah, e.ka = aka, e.sa = asa, e.da = ada, e.fl = acod;
}

void TJGdata::A_SolidO(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
    if (!RingSolidUsable(ax, ay, ar, ah, aka, asa, ada, ari)) return;
    auto& e = NewEntity(kEntSldO, EntSldO, EntSldON);
    e.Color = w_.SlCol;
    e.cx = ax, e.cy = ay, e.cr = ar, e.he = ah, e.ka = aka, e.sa = asa, e.da = ada, e.ri = ari;
}

void TJGdata::A_SolidG(double ax, double ay, double ar, double ah, double aka, double asa,
                       double ada, double ari) {
    // Shares its test with A_SolidO and stores the same fields; only the array, and so the kind of
    // entity, differs.
    if (!RingSolidUsable(ax, ay, ar, ah, aka, asa, ada, ari)) return;
    auto& e = NewEntity(kEntSldG, EntSldG, EntSldGN);
    e.Color = w_.SlCol;
    e.cx = ax, e.cy = ay, e.cr = ar, e.he = ah, e.ka = aka, e.sa = asa, e.da = ada, e.ri = ari;
}

// ---- The overloads with explicit attributes ----------------------------------------

void TJGdata::A_Line(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
    // The lambda captures by reference, which is sound because WithAttr runs it before returning.
    // The array and counter named here must be those the plain appender fills, or the attributes
    // would miss the new entity.
    WithAttr(EntLine, EntLineN, at, [&] { A_Line(ax1, ay1, ax2, ay2); });
}

void TJGdata::A_Ten(const TJwwEntAttr& at, double ax, double ay) {
    WithAttr(EntPnt, EntPntN, at, [&] { A_Ten(ax, ay); });
}

void TJGdata::A_Mark(const TJwwEntAttr& at, double ax, double ay, double abai, double aang,
                     int acod) {
    WithAttr(EntMark, EntMarkN, at, [&] { A_Mark(ax, ay, abai, aang, acod); });
}

void TJGdata::A_Circle(const TJwwEntAttr& at, double ax, double ay, double ar) {
    WithAttr(EntCirc, EntCircN, at, [&] { A_Circle(ax, ay, ar); });
}

void TJGdata::A_Arc(const TJwwEntAttr& at, double ax, double ay, double ar, double asa, double aea,
                    double ah, double aka) {
    WithAttr(EntArc, EntArcN, at, [&] { A_Arc(ax, ay, ar, asa, aea, ah, aka); });
}

void TJGdata::A_Text(const TJwwEntAttr& at, int ano, double ax1, double ay1, double ax2, double ay2,
                     std::u16string_view am) {
    WithAttr(EntText, EntTextN, at, [&] { A_Text(ano, ax1, ay1, ax2, ay2, am); });
}

void TJGdata::A_Dim(const TJwwEntAttr& attr, double lx1, double ly1, double lx2, double ly2,
                    double tx1, double ty1, double tx2, double ty2, std::u16string_view m) {
    const TJwwEntAttr at = attr;  // may be an element of EntDim, which is about to grow
    // WithAttr sets a single `att`, but a dimension has three to fill, so the comparison of
    // counters is written out here.
    int before = EntDimN;
    A_Dim(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, m);
    if (EntDimN == before) return;
    auto& d = EntDim[size_t(EntDimN - 1)];
    // All three are overwritten first, and the text colour is put back afterwards for styles 1 to
    // 10. With style 0 the text keeps the colour from `at`.
    d.att = d.lin.att = d.txt.att = at;
    // A numbered text style keeps its own colour.
    if (d.txt.cn >= 1 && d.txt.cn <= 10) d.txt.att.Col = Mojisyu[size_t(d.txt.cn)].MjsC;
}

void TJGdata::A_Solid2(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2) {
    WithAttr(EntSld2, EntSld2N, at, [&] { A_Solid2(ax1, ay1, ax2, ay2); });
}

void TJGdata::A_Solid3(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3) {
    WithAttr(EntSld3, EntSld3N, at, [&] { A_Solid3(ax1, ay1, ax2, ay2, ax3, ay3); });
}

void TJGdata::A_Solid4(const TJwwEntAttr& at, double ax1, double ay1, double ax2, double ay2,
                       double ax3, double ay3, double ax4, double ay4) {
    // The attributes reach whatever is stored, the three-point solid a
    // degenerate quadrilateral becomes included.
    WithAttr(EntSld3, EntSld3N, at, [&] {
        // One call stores at most one entity, in one of two arrays. The inner call watches EntSld4
        // and the outer EntSld3, and the one whose counter did not move writes nothing.
        WithAttr(EntSld4, EntSld4N, at, [&] { A_Solid4(ax1, ay1, ax2, ay2, ax3, ay3, ax4, ay4); });
    });
}

void TJGdata::A_SolidC(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int acod) {
    WithAttr(EntSldC, EntSldCN, at, [&] { A_SolidC(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TJGdata::A_SolidD(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, int acod) {
    WithAttr(EntSldE, EntSldEN, at, [&] { A_SolidD(ax, ay, ar, ah, aka, asa, ada, acod); });
}

void TJGdata::A_SolidO(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
    WithAttr(EntSldO, EntSldON, at, [&] { A_SolidO(ax, ay, ar, ah, aka, asa, ada, ari); });
}

void TJGdata::A_SolidG(const TJwwEntAttr& at, double ax, double ay, double ar, double ah,
                       double aka, double asa, double ada, double ari) {
    WithAttr(EntSldG, EntSldGN, at, [&] { A_SolidG(ax, ay, ar, ah, aka, asa, ada, ari); });
}

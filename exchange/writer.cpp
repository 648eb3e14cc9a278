// Writer: the output buffer, its commit, and the attribute and entity command lines.
#include <cmath>
#include <span>

#include "exchange/JwwGaibu.h"
#include "exchange/figures.h"
#include "measure/geometry.h"
#include "util/platform.h"
#include "util/text.h"
#include "util/textfile.h"

namespace {

// Operands follow their word after one blank each.
void Add(std::u16string& s, double v) {
    s += u' ';
    AppendFloatText(s, v);
}
// For operands the reader takes back as integers, such as mark and solid codes.
void AddInt(std::u16string& s, int v) {
    s += u' ';
    s += IntToText(v);
}

// Lines are built in the object's one reused text and copied into the buffer,
// so that building one costs no allocation. Each is sent before the next is built.
std::u16string& Reals(std::u16string& s, std::u16string_view word,
                      std::initializer_list<double> values) {
    s = word;
    for (double v : values) Add(s, v);
    return s;
}

// Four reals with no command word: a line segment.
std::u16string& Segment(std::u16string& s, double x1, double y1, double x2, double y2) {
    s.clear();
    AppendFloatText(s, x1);
    Add(s, y1);
    Add(s, x2);
    Add(s, y2);
    return s;
}

// Takes the lowest digit first and puts each one in front: 26 gives "A", then "1A". The loop runs
// at least once, so 0 gives "0". The unsigned copy lets a negative number end too, as eight
// digits.
std::u16string Hex(int v) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    uint32_t u = uint32_t(v);
    std::u16string s;
    do {
        s.insert(s.begin(), kDigits[u & 15]);
        u >>= 4;
    } while (u);
    return s;
}

}  // namespace

// ---- Output buffer and commit ------------------------------------------------

void TJGdata::SendMem(std::u16string_view s) {
    ++t_MemN;
    if (t_MemN % 1000 == 1 || t_Mem.size() < size_t(t_MemN))
        t_Mem.resize((size_t(t_MemN - 1) / 1000 + 1) * 1000);
    t_Mem.assign(size_t(t_MemN) - 1, s);
}

// Discards the lines not yet saved. A SaveTempFile after this writes the single line "hq".
void TJGdata::StopJwwGaibu() {
    t_MemN = 0;
    t_Mem.clear();
}

// With all flags set, the next call of each attribute command that tests them is sent even if its
// value equals the default stored here. The output buffer and the Cur values read from the host
// are left as they are.
void TJGdata::S_Init() {
    w_.FlgLGrp = w_.FlgLay = w_.FlgCol = w_.FlgLtp = w_.FlgWid = true;
    w_.FlgMjs = w_.FlgMbs = w_.FlgFont = w_.FlgPCol = w_.FlgSCol = true;
    w_.LGrp = 0;
    w_.Lay = 0;
    w_.Col = 1;
    w_.Ltp = 1;
    w_.Wid = 0;
    w_.Mjs = 1;
    w_.MjsW = 2.0;
    w_.MjsH = 2.0;
    w_.MjsD = 0.0;
    w_.MjsC = 1;
    w_.Mbs = 0;
    w_.Font = u"<ＭＳ ゴシック>";
    w_.PtCol = 1;
    w_.SlCol = 0;
}

void TJGdata::S_Comment(std::u16string_view s) { SendMem(u"h#" + std::u16string(s)); }

void TJGdata::S_Area() { SendMem(Reals(line_, u"hn", {AreaX1, AreaY1, AreaX2, AreaY2})); }

bool TJGdata::SaveTempFile(const std::filesystem::path& fn) {
    std::vector<std::u16string_view> lines;
    lines.reserve(size_t(std::max(t_MemN, 1)));
    // These are views into the buffer, so nothing may be sent until the file is written. Saving
    // does not empty the buffer: a second call writes the same lines again, which also permits a
    // retry after a failure.
    for (int k = 0; k < t_MemN; ++k) lines.push_back(t_Mem[size_t(k)]);
    if (t_MemN == 0) lines.push_back(u"hq");
    bool ok = mivo::WriteLinesReplacing(fn, lines, MojiCode);
    // The host must never execute its own input as commands.
    if (!ok && mivo::TextFileExists(fn)) mivo::RemoveFile(fn);
    return ok;
}

// ---- Attribute commands --------------------------------------------------------

void TJGdata::S_LGrp(int lgrp) {
    // Sent only when the value changes or its flag is set; the other attribute commands follow
    // this pattern. The sequence S_Lay(3), S_LGrp(1), S_Lay(3) sends the layer twice, because the
    // group change sets FlgLay.
    if (!w_.FlgLGrp && lgrp == w_.LGrp) return;
    SendMem(u"lg" + Hex(lgrp));
    w_.LGrp = lgrp;
    w_.FlgLGrp = false;
    w_.FlgLay = true;  // a layer number counts within its group
}

void TJGdata::S_Lay(int lay) {
    if (!w_.FlgLay && lay == w_.Lay) return;
    SendMem(u"ly" + Hex(lay));
    w_.Lay = lay;
    w_.FlgLay = false;
}

void TJGdata::S_Col(int col, int mode) {
    // Mapped before the comparison, because the state holds the code that was sent and not the
    // caller's.
    if (mode == 1) col = MapColCode(col);
    if (!w_.FlgCol && col == w_.Col) return;
    SendMem(u"lc" + IntToText(col));
    w_.Col = col;
    w_.FlgCol = false;
    w_.FlgSCol = false;
}

void TJGdata::S_Ltp(int ltp, int mode) {
    if (mode == 1) ltp = MapLtpCode(ltp);
    if (!w_.FlgLtp && ltp == w_.Ltp) return;
    SendMem(u"lt" + IntToText(ltp));
    w_.Ltp = ltp;
    w_.FlgLtp = false;
}

void TJGdata::S_Wid(int wid) {
    if (!WidF) return;  // the host gave no width: leave its own in force
    // -1 asks for the host's current width. It must be replaced before the clamp, which would turn
    // it into 0.
    if (wid == -1) wid = CurWid;
    wid = ClampedWidth(wid);
    if (!w_.FlgWid && wid == w_.Wid) return;
    SendMem(u"lw" + IntToText(wid));
    w_.Wid = wid;
    w_.FlgWid = false;
}

void TJGdata::S_Mjs(int mjs, double mw, double mh, double md, int col, int mode) {
    if (mode == 1) col = MapColCode(col);
    ResolveStyle(mjs, mw, mh, md, col);
    // Sizes count only for the free style 0; a numbered style is sent as its number alone. The
    // comparison uses the values after ResolveStyle, the ones that would be written.
    bool freeChanged =
        mjs == 0 && (mw != w_.MjsW || mh != w_.MjsH || md != w_.MjsD || col != w_.MjsC);
    if (!w_.FlgMjs && mjs == w_.Mjs && !freeChanged) return;
    if (mjs != 0) {
        SendMem(u"cn" + IntToText(mjs));
    } else {
        SendMem(Reals(line_, u"cn0", {mw, mh, md, double(col)}));
        w_.MjsW = mw, w_.MjsH = mh, w_.MjsD = md, w_.MjsC = col;
    }
    w_.Mjs = mjs;
    w_.FlgMjs = false;
}

void TJGdata::S_Mbs(int mbs) {
    if (mbs < 0 || mbs > 8) mbs = 0;
    if (!w_.FlgMbs && mbs == w_.Mbs) return;
    SendMem(u"cc" + IntToText(mbs));
    w_.Mbs = mbs;
    w_.FlgMbs = false;
}

void TJGdata::S_Font(std::u16string_view fnt) {
    // An empty name or "<>" stands for the font in force at the host, which the reader took from
    // the first font record.
    std::u16string name(fnt.empty() || fnt == u"<>" ? std::u16string_view(CurFont) : fnt);
    if (!w_.FlgFont && name == w_.Font) return;
    // The quote ahead of "$" makes the reader keep the rest of the line together, so a font name
    // may contain blanks. The name is moved away only after this line has been built.
    SendMem(u"cn\"$" + name);
    w_.Font = std::move(name);
    w_.FlgFont = false;
}

void TJGdata::S_PCol(int col, int mode) {
    if (mode == 1) col = MapColCode(col);
    if (!w_.FlgPCol && col == w_.PtCol) return;
    SendMem(u"pn" + IntToText(col));
    w_.PtCol = col;
    w_.FlgPCol = false;
}

void TJGdata::S_SCol(int col) {
    if (col < 0 || col > 0xFFFFFF) col = 0;
    // The line colour must still be 10 as well: after S_Col(2) the same solid colour is sent
    // again, since that command has replaced the colour in force.
    if (!w_.FlgCol && w_.Col == 10 && !w_.FlgSCol && col == w_.SlCol) return;
    SendMem(u"lc10 " + IntToText(col));
    w_.SlCol = col;
    w_.FlgSCol = false;
    w_.Col = 10;  // a solid-colour line sets the line colour to 10 as well
    w_.FlgCol = false;
}

void TJGdata::S_SColRGB(int r, int g, int b) {
    auto clamp = [](int c) { return (c < 0 || c > 255) ? 0 : c; };
    // Red is the lowest byte: 255, 128, 0 gives 255 + 32768 = 33023. A part outside 0..255 counts
    // as 0, not as the nearest limit.
    int v = clamp(r) + 256 * clamp(g) + 65536 * clamp(b);
    if (!w_.FlgSCol && v == w_.SlCol) return;
    SendMem(u"lc10 " + IntToText(v));
    w_.SlCol = v;
    w_.FlgSCol = false;
}

void TJGdata::S_Attr(int att) {
    S_Attr((att & 1) != 0, (att & 2) != 0, (att & 4) != 0, (att & 8) != 0, (att & 16) != 0);
}

// No state is compared here, because these marks hold for one entity only and have to be sent anew
// before each. "z5" displaces "z4": the value 24 sends "z5" alone.
void TJGdata::S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5) {
    if (at1) SendMem(u"z1");
    if (at2) SendMem(u"z2");
    if (at3) SendMem(u"z3");
    if (at4 && !at5) SendMem(u"z4");
    if (at5) SendMem(u"z5");
}

void TJGdata::S_Attr(int at1, int at2, int at3, int at4, int at5) {
    // The comparisons yield bool, which selects the bool overload; passing the integers on would
    // make this function call itself.
    S_Attr(at1 != 0, at2 != 0, at3 != 0, at4 != 0, at5 != 0);
}

// ---- Entity commands -----------------------------------------------------------

void TJGdata::S_Line(double x1, double y1, double x2, double y2) {
    if (!SegmentUsable(x1, y1, x2, y2)) return;
    SendMem(Segment(line_, x1, y1, x2, y2));
}

void TJGdata::S_PLineStart() { SendMem(u"pl"); }

void TJGdata::S_PLineEnd() { SendMem(u"#"); }

void TJGdata::S_PLineSet(double px1, double py1, double px2, double py2) {
    // Cuts the buffer to the count first, so that the new segment lands at index t_PLineN even if
    // the two had drifted apart.
    t_PLine.resize(size_t(t_PLineN));
    t_PLine.push_back(TJwwPLine{px1, py1, px2, py2});
    ++t_PLineN;
}

void TJGdata::S_PLine() {
    if (t_PLineN <= 0) return;
    // A single segment needs no curve group and goes out as a plain line. The buffer keeps its
    // segments after sending, so S_PLineReset has to come before the next polyline.
    if (t_PLineN == 1) {
        const auto& p = t_PLine[0];
        return S_Line(p.x1, p.y1, p.x2, p.y2);
    }
    S_PLineStart();
    for (int k = 0; k < t_PLineN; ++k) {
        const auto& p = t_PLine[size_t(k)];
        S_Line(p.x1, p.y1, p.x2, p.y2);
    }
    S_PLineEnd();
}

void TJGdata::S_PLineReset() {
    t_PLineN = 0;
    t_PLine.clear();
}

void TJGdata::S_Ten(double x, double y) {
    if (!PlaceUsable(x, y)) return;
    SendMem(Reals(line_, u"pt", {x, y}));
}

void TJGdata::S_Mark(double x, double y, double bai, double ang, int cod) {
    // Checked before the repairs, because a NAN size fails the comparison in RepairedMarkSize and
    // would pass through unchanged.
    if (!PlaceUsable(x, y) || !AllFinite({bai, ang})) return;
    cod = RepairedMarkCode(cod);
    bai = RepairedMarkSize(bai);
    std::u16string& s = Reals(line_, u"pt", {x, y, bai, ang});
    AddInt(s, cod);
    SendMem(s);
}

void TJGdata::S_Circle(double x, double y, double r) {
    if (!CircleUsable(x, y, r)) return;
    SendMem(Reals(line_, u"ci", {x, y, r}));
}

void TJGdata::S_Arc(double x, double y, double r, double sa, double ea, double h, double ka) {
    // The ratio is not repaired here: an h of 0 refuses the arc, whereas the appenders store it as
    // a circular one.
    if (!ArcUsable(x, y, r, sa, ea, h, ka)) return;
    SendMem(Reals(line_, u"ci", {x, y, r, sa, ea, h, ka}));
}

void TJGdata::S_Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m) {
    if (!TextUsable(x1, y1, x2, y2, m)) return;
    std::u16string& s = Reals(line_, TextWord(no), {x1, y1, x2, y2});
    // The quote is left open on purpose: the reader takes the whole rest of the line as text, so a
    // closing quote would become part of it.
    s += u" \"";
    s += m;
    SendMem(s);
}

void TJGdata::S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
    if (!DimensionUsable(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2)) return;
    std::u16string text(m);
    // A blank text is replaced by the rounded length of the measuring line, so a dimension is not
    // refused for lack of a text.
    if (StripBlanks(m).empty()) text = FloatToText(RoundToGrid(PointDistance(lx1, ly1, lx2, ly2)));
    // The three lines belong together in this order: "msg" announces the dimension, the bare
    // segment is its measuring line, and "cs" completes it. A "pl" or "#" in between would end the
    // dimension for the reader.
    SendMem(u"msg");
    SendMem(Segment(line_, lx1, ly1, lx2, ly2));
    std::u16string& s = Reals(line_, u"cs", {tx1, ty1, tx2, ty2});
    s += u" \"";
    s += text;
    SendMem(s);
}

void TJGdata::S_Solid2(double x1, double y1, double x2, double y2) {
    if (!SegmentUsable(x1, y1, x2, y2)) return;
    // The record carries no colour; the solid takes the one set by the last "lc10" line, so S_SCol
    // or S_SColRGB goes first.
    SendMem(Reals(line_, u"sl", {x1, y1, x2, y2}));
}

void TJGdata::S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!TriangleUsable(x1, y1, x2, y2, x3, y3)) return;
    SendMem(Reals(line_, u"sl", {x1, y1, x2, y2, x3, y3}));
}

void TJGdata::S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
    const double xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    int k[3];
    // Corners (0,0), (4,0), (4,3), (4,3) keep 0, 1 and 2 and go out as a triangle. S_Solid3 checks
    // them again, so a figure with two repeated corners is still refused. Result 4 leaves the
    // switch for the full record.
    switch (ReduceSolid4(xs, ys, k)) {
        case 0:
            return;
        case 3:
            return S_Solid3(xs[k[0]], ys[k[0]], xs[k[1]], ys[k[1]], xs[k[2]], ys[k[2]]);
    }
    SendMem(Reals(line_, u"sl", {x1, y1, x2, y2, x3, y3, x4, y4}));
}

void TJGdata::S_SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                       int cod) {
    if (!SolidCUsable(x, y, r, h, ka, sa, da, cod)) return;
    // The ratio h comes right after the radius, unlike in S_Arc, where it follows both angles; the
    // reader expects this order.
    std::u16string& s = Reals(line_, u"sc", {x, y, r, h, ka, sa, da});
    AddInt(s, cod);
    SendMem(s);
}

void TJGdata::S_SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                       int cod) {
    if (!SolidDUsable(x, y, r, h, ka, sa, da, cod)) return;
    std::u16string& s = Reals(line_, u"se", {x, y, r, h, ka, sa, da});
    AddInt(s, cod);
    SendMem(s);
}

void TJGdata::S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
    // The inner radius must lie more than kFigureTol below the outer one: r = 5 with ri = 5 sends
    // nothing.
    if (!RingSolidUsable(x, y, r, h, ka, sa, da, ri)) return;
    SendMem(Reals(line_, u"so", {x, y, r, h, ka, sa, da, ri}));
}

void TJGdata::S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
    if (!RingSolidUsable(x, y, r, h, ka, sa, da, ri)) return;
    SendMem(Reals(line_, u"sg", {x, y, r, h, ka, sa, da, ri}));
}

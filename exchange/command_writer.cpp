/*
 * Turns attribute and entity calls into lines of command text, gathers them in lines_ in the order
 * of the calls, and writes them to a file in Commit. Attribute methods compare the value with
 * state_ and send a line only if it differs or its Flg marker is set, so a marker means that the
 * value must be sent again. Entity methods test their geometry first and send nothing for input
 * that fails. An attribute therefore has to be set before the entities it is meant for.
 */
#include "exchange/command_writer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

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
void AddInt(std::u16string& s, int v) {
    s += u' ';
    AppendIntText(s, v);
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

// The conversion to unsigned makes the shift end for negative numbers too. The loop body runs at
// least once, so 0 gives "0" and not an empty text; 26 gives "1A".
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

namespace mivo {

// ---- Output buffer and commit ------------------------------------------------

void CommandWriter::Send(std::u16string_view s) {
    ++count_;
    if (count_ % 1000 == 1 || lines_.size() < size_t(count_))
        lines_.resize((size_t(count_ - 1) / 1000 + 1) * 1000);
    lines_.assign(size_t(count_) - 1, s);
}

void CommandWriter::Send(const TextArray& from, size_t first, size_t count) {
    // With nothing sent yet, a count of 0 would make `after - 1` below wrap round to a huge
    // length.
    if (count == 0) return;
    // With 998 lines present and 5 to add, `after` is 1003; 1002 / 1000 exceeds 998 / 1000, so the
    // array grows to 2000 before the copy.
    const size_t before = size_t(count_), after = before + count;
    count_ = int(after);
    // The length the Sends one by one leave: grown to the next thousand when
    // a line starts one (or the length is short).
    if (before % 1000 == 0 || (after - 1) / 1000 > before / 1000 || lines_.size() < after)
        lines_.resize(((after - 1) / 1000 + 1) * 1000);
    lines_.assign(before, from, first, count);
}

// Empties the buffer only. state_ is left alone, so which attributes count as already sent does
// not change here.
void CommandWriter::Clear() {
    count_ = 0;
    lines_.clear();
}

// Sets every marker, so the first call for an attribute is sent even if it equals the default
// below: Layer(0) sends "ly0" once, and a second Layer(0) sends nothing.
void AttributeState::StartWriting() {
    FlgLGrp = FlgLay = FlgCol = FlgLtp = FlgWid = true;
    FlgMjs = FlgMbs = FlgFont = FlgPCol = FlgSCol = true;
    LGrp = 0;
    Lay = 0;
    Col = 1;
    Ltp = 1;
    Wid = 0;
    Mjs = 1;
    MjsW = 2.0;
    MjsH = 2.0;
    MjsD = 0.0;
    MjsC = 1;
    Mbs = 0;
    Font = u"<ＭＳ ゴシック>";
    PtCol = 1;
    SlCol = 0;
}

void CommandWriter::Area(double x1, double y1, double x2, double y2) {
    Send(Reals(line_, u"hn", {x1, y1, x2, y2}));
}

bool CommandWriter::Commit(const std::filesystem::path& fn, bool utf8) const {
    // The views point into lines_, which stays unchanged until the write is done, so no text is
    // copied.
    std::vector<std::u16string_view> lines;
    lines.reserve(size_t(std::max(count_, 1)));
    for (int k = 0; k < count_; ++k) lines.push_back(lines_[size_t(k)]);
    // The file is never written without a line: an empty buffer gives the single command "hq".
    if (count_ == 0) lines.push_back(u"hq");
    bool ok = WriteLinesReplacing(fn, lines, utf8);
    // The host must never execute its own input as commands.
    if (!ok && TextFileExists(fn)) RemoveFile(fn);
    return ok;
}

// ---- Attribute commands --------------------------------------------------------

void CommandWriter::LayerGroup(int lgrp) {
    // Group 10 is sent as "lgA". After a change of group even an unchanged layer number goes out
    // again, because its marker is set below.
    if (!state_.FlgLGrp && lgrp == state_.LGrp) return;
    Send(u"lg" + Hex(lgrp));
    state_.LGrp = lgrp;
    state_.FlgLGrp = false;
    state_.FlgLay = true;  // a layer number counts within its group
}

void CommandWriter::Layer(int lay) {
    if (!state_.FlgLay && lay == state_.Lay) return;
    Send(u"ly" + Hex(lay));
    state_.Lay = lay;
    state_.FlgLay = false;
}

void CommandWriter::LineColour(int col) {
    if (!state_.FlgCol && col == state_.Col) return;
    Send(u"lc" + IntToText(col));
    state_.Col = col;
    state_.FlgCol = false;
    state_.FlgSCol = false;
}

void CommandWriter::LineType(int ltp) {
    if (!state_.FlgLtp && ltp == state_.Ltp) return;
    Send(u"lt" + IntToText(ltp));
    state_.Ltp = ltp;
    state_.FlgLtp = false;
}

void CommandWriter::Width(int wid) {
    if (!state_.FlgWid && wid == state_.Wid) return;
    Send(u"lw" + IntToText(wid));
    state_.Wid = wid;
    state_.FlgWid = false;
}

void CommandWriter::TextStyle(int mjs, double mw, double mh, double md, int col) {
    // Sizes, spacing and colour count only for style 0. A numbered style is sent by its number
    // alone, so other sizes with the same number send nothing, and state_ keeps the sizes of the
    // last style 0.
    bool freeChanged = mjs == 0 && (mw != state_.MjsW || mh != state_.MjsH || md != state_.MjsD ||
                                    col != state_.MjsC);
    if (!state_.FlgMjs && mjs == state_.Mjs && !freeChanged) return;
    if (mjs != 0) {
        Send(u"cn" + IntToText(mjs));
    } else {
        Send(Reals(line_, u"cn0", {mw, mh, md, double(col)}));
        state_.MjsW = mw, state_.MjsH = mh, state_.MjsD = md, state_.MjsC = col;
    }
    state_.Mjs = mjs;
    state_.FlgMjs = false;
}

void CommandWriter::BasePoint(int mbs) {
    // Corrected before the comparison, so that 9 following 0 counts as no change.
    if (mbs < 0 || mbs > 8) mbs = 0;
    if (!state_.FlgMbs && mbs == state_.Mbs) return;
    Send(u"cc" + IntToText(mbs));
    state_.Mbs = mbs;
    state_.FlgMbs = false;
}

void CommandWriter::Font(std::u16string_view fnt) {
    // One copy serves the comparison, the line and the state; it can be moved into state_ only
    // after the line has been built from it.
    std::u16string name(fnt);
    if (!state_.FlgFont && name == state_.Font) return;
    Send(u"cn\"$" + name);
    state_.Font = std::move(name);
    state_.FlgFont = false;
}

void CommandWriter::PointColour(int col) {
    if (!state_.FlgPCol && col == state_.PtCol) return;
    Send(u"pn" + IntToText(col));
    state_.PtCol = col;
    state_.FlgPCol = false;
}

void CommandWriter::SolidColour(int col) {
    if (col < 0 || col > 0xFFFFFF) col = 0;
    // The same colour is skipped only while the line colour is still 10. After LineColour(3) it is
    // sent again, since that command took the line colour away from 10.
    if (!state_.FlgCol && state_.Col == 10 && !state_.FlgSCol && col == state_.SlCol) return;
    Send(u"lc10 " + IntToText(col));
    state_.SlCol = col;
    state_.FlgSCol = false;
    state_.Col = 10;  // a solid-colour line sets the line colour to 10 as well
    state_.FlgCol = false;
}

void CommandWriter::SolidColourRGB(int v) {
    if (!state_.FlgSCol && v == state_.SlCol) return;
    Send(u"lc10 " + IntToText(v));
    state_.SlCol = v;
    state_.FlgSCol = false;
}

// Keeps no state: the bits are sent at each call, even if they repeat. With all five set the lines
// are z1, z2, z3 and z5.
void CommandWriter::AttributeBits(bool at1, bool at2, bool at3, bool at4, bool at5) {
    if (at1) Send(u"z1");
    if (at2) Send(u"z2");
    if (at3) Send(u"z3");
    if (at4 && !at5) Send(u"z4");
    if (at5) Send(u"z5");
}

// ---- Entity commands -----------------------------------------------------------

void CommandWriter::Line(double x1, double y1, double x2, double y2) {
    if (!SegmentUsable(x1, y1, x2, y2)) return;
    Send(Segment(line_, x1, y1, x2, y2));
}

void CommandWriter::Point(double x, double y) {
    if (!PlaceUsable(x, y)) return;
    Send(Reals(line_, u"pt", {x, y}));
}

void CommandWriter::Mark(double x, double y, double bai, double ang, int cod) {
    if (!PlaceUsable(x, y) || !AllFinite({bai, ang})) return;
    // Uses the same repairs as A_Mark, so a mark is written with the code and size that the
    // appender would store.
    cod = RepairedMarkCode(cod);
    bai = RepairedMarkSize(bai);
    std::u16string& s = Reals(line_, u"pt", {x, y, bai, ang});
    // The code is added as an integer, apart from the list of reals before it.
    AddInt(s, cod);
    Send(s);
}

void CommandWriter::Circle(double x, double y, double r) {
    if (!CircleUsable(x, y, r)) return;
    Send(Reals(line_, u"ci", {x, y, r}));
}

void CommandWriter::Arc(double x, double y, double r, double sa, double ea, double h, double ka) {
    if (!ArcUsable(x, y, r, sa, ea, h, ka)) return;
    // Shares the word "ci" with Circle; the four further operands tell an arc from a circle.
    Send(Reals(line_, u"ci", {x, y, r, sa, ea, h, ka}));
}

void CommandWriter::Text(int no, double x1, double y1, double x2, double y2,
                         std::u16string_view m) {
    if (!TextUsable(x1, y1, x2, y2, m)) return;
    // The text goes last on the line, after an opening quote with no closing one.
    std::u16string& s = Reals(line_, TextWord(no), {x1, y1, x2, y2});
    s += u" \"";
    s += m;
    Send(s);
}

void CommandWriter::Dimension(double lx1, double ly1, double lx2, double ly2, double tx1,
                              double ty1, double tx2, double ty2, std::u16string_view m) {
    // Tested before anything is sent, because a dimension takes three lines in a row: "msg", the
    // segment and the text. A rejection further down would leave "msg" without the lines that
    // belong to it.
    if (!DimensionUsable(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2)) return;
    std::u16string text(m);
    if (StripBlanks(m).empty()) text = FloatToText(RoundToGrid(PointDistance(lx1, ly1, lx2, ly2)));
    Send(u"msg");
    Send(Segment(line_, lx1, ly1, lx2, ly2));
    std::u16string& s = Reals(line_, u"cs", {tx1, ty1, tx2, ty2});
    s += u" \"";
    s += text;
    Send(s);
}

void CommandWriter::Solid2(double x1, double y1, double x2, double y2) {
    if (!SegmentUsable(x1, y1, x2, y2)) return;
    Send(Reals(line_, u"sl", {x1, y1, x2, y2}));
}

void CommandWriter::Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!TriangleUsable(x1, y1, x2, y2, x3, y3)) return;
    Send(Reals(line_, u"sl", {x1, y1, x2, y2, x3, y3}));
}

void CommandWriter::Solid4(double x1, double y1, double x2, double y2, double x3, double y3,
                           double x4, double y4) {
    const double xs[] = {x1, x2, x3, x4}, ys[] = {y1, y2, y3, y4};
    int k[3];
    // Works as in A_Solid4: no usable corners send nothing, three go on to Solid3, which tests
    // them again, and otherwise all four are written in the order given.
    switch (ReduceSolid4(xs, ys, k)) {
        case 0:
            return;
        case 3:
            return Solid3(xs[k[0]], ys[k[0]], xs[k[1]], ys[k[1]], xs[k[2]], ys[k[2]]);
    }
    Send(Reals(line_, u"sl", {x1, y1, x2, y2, x3, y3, x4, y4}));
}

void CommandWriter::SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                           int cod) {
    if (!SolidCUsable(x, y, r, h, ka, sa, da, cod)) return;
    std::u16string& s = Reals(line_, u"sc", {x, y, r, h, ka, sa, da});
    AddInt(s, cod);
    Send(s);
}

void CommandWriter::SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                           int cod) {
    // Differs from SolidC in its test as well as its word, so the two cannot be merged by passing
    // the word alone.
    if (!SolidDUsable(x, y, r, h, ka, sa, da, cod)) return;
    std::u16string& s = Reals(line_, u"se", {x, y, r, h, ka, sa, da});
    AddInt(s, cod);
    Send(s);
}

void CommandWriter::SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                           double ri) {
    if (!RingSolidUsable(x, y, r, h, ka, sa, da, ri)) return;
    Send(Reals(line_, u"so", {x, y, r, h, ka, sa, da, ri}));
}

void CommandWriter::SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                           double ri) {
    // Same test and operands as SolidO; the word alone tells the two solids apart.
    if (!RingSolidUsable(x, y, r, h, ka, sa, da, ri)) return;
    Send(Reals(line_, u"sg", {x, y, r, h, ka, sa, da, ri}));
}

}  // namespace mivo

// TJGdata's output commands: each resolves what the drawing decides (list
// positions to host codes, the host's current values) and hands the rest to
// the command writer (command_writer.h), which builds and buffers the lines.
#include "exchange/JwwGaibu.h"
#include "exchange/command_writer.h"
#include "exchange/figures.h"

// ---- Output buffer and commit ------------------------------------------------

void TJGdata::SendMem(std::u16string_view s) { writer_->Send(s); }

void TJGdata::SendMem(const mivo::TextArray& lines, size_t first, size_t count) {
    writer_->Send(lines, first, count);
}

void TJGdata::StopJwwGaibu() { writer_->Clear(); }

void TJGdata::S_Init() { w_.StartWriting(); }

void TJGdata::S_Comment(std::u16string_view s) { SendMem(u"h#" + std::u16string(s)); }

// Writes back the area that the reader took from the hn record.
void TJGdata::S_Area() { writer_->Area(AreaX1, AreaY1, AreaX2, AreaY2); }

// MojiCode is the flag set by the last read, so a caller that reads first passes on what that
// input was.
bool TJGdata::SaveTempFile(const std::filesystem::path& fn) {
    return writer_->Commit(fn, MojiCode);
}

// ---- Attribute commands --------------------------------------------------------

void TJGdata::S_LGrp(int lgrp) { writer_->LayerGroup(lgrp); }

void TJGdata::S_Lay(int lay) { writer_->Layer(lay); }

// With mode 1 col is a list position and is mapped to the host's code; with any other mode it
// already is the code. S_Ltp, S_PCol and S_Mjs treat their mode alike.
void TJGdata::S_Col(int col, int mode) { writer_->LineColour(mode == 1 ? MapColCode(col) : col); }

void TJGdata::S_Ltp(int ltp, int mode) { writer_->LineType(mode == 1 ? MapLtpCode(ltp) : ltp); }

void TJGdata::S_Wid(int wid) {
    if (!WidF) return;  // the host gave no width: leave its own in force
    // -1 stands for the host's current width and must be replaced before the clamp, which would
    // turn it into 0. A width of 40000 also becomes 0, not 30000.
    writer_->Width(ClampedWidth(wid == -1 ? CurWid : wid));
}

void TJGdata::S_Mjs(int mjs, double mw, double mh, double md, int col, int mode) {
    // Mapped ahead of ResolveStyle, which thus receives a host code in either mode.
    if (mode == 1) col = MapColCode(col);
    ResolveStyle(mjs, mw, mh, md, col);
    writer_->TextStyle(mjs, mw, mh, md, col);
}

void TJGdata::S_Mbs(int mbs) { writer_->BasePoint(mbs); }

void TJGdata::S_Font(std::u16string_view fnt) {
    // An empty name and "<>" both ask for the host's current font, the first one the reader met in
    // a cn$ record.
    writer_->Font(fnt.empty() || fnt == u"<>" ? std::u16string_view(CurFont) : fnt);
}

void TJGdata::S_PCol(int col, int mode) { writer_->PointColour(mode == 1 ? MapColCode(col) : col); }

void TJGdata::S_SCol(int col) { writer_->SolidColour(col); }

void TJGdata::S_SColRGB(int r, int g, int b) {
    // A component out of range becomes 0, not the nearest limit: 300 gives 0. Red is the lowest
    // byte, so 255, 128, 0 makes 255 + 32768 = 33023.
    auto clamp = [](int c) { return (c < 0 || c > 255) ? 0 : c; };
    writer_->SolidColourRGB(clamp(r) + 256 * clamp(g) + 65536 * clamp(b));
}

// Bit 0 is the first attribute, the same order as the reader's z1..z5: 5 switches on the first and
// the third.
void TJGdata::S_Attr(int att) {
    S_Attr((att & 1) != 0, (att & 2) != 0, (att & 4) != 0, (att & 8) != 0, (att & 16) != 0);
}

void TJGdata::S_Attr(bool at1, bool at2, bool at3, bool at4, bool at5) {
    writer_->AttributeBits(at1, at2, at3, at4, at5);
}

void TJGdata::S_Attr(int at1, int at2, int at3, int at4, int at5) {
    // The comparisons turn all five arguments into bool and so select the bool overload; plain
    // ints would call this function again without end.
    S_Attr(at1 != 0, at2 != 0, at3 != 0, at4 != 0, at5 != 0);
}

// ---- Entity commands -----------------------------------------------------------

void TJGdata::S_Line(double x1, double y1, double x2, double y2) { writer_->Line(x1, y1, x2, y2); }

void TJGdata::S_PLineStart() { SendMem(u"pl"); }

void TJGdata::S_PLineEnd() { SendMem(u"#"); }

void TJGdata::S_PLineSet(double px1, double py1, double px2, double py2) {
    // t_PLineN, not the vector's size, is the count that holds: entries beyond it are cut off
    // before the new segment is added.
    t_PLine.resize(size_t(t_PLineN));
    t_PLine.push_back(TJwwPLine{px1, py1, px2, py2});
    ++t_PLineN;
}

// A single segment is written as a plain line, without the pl and # around it. The list is kept
// afterwards, so S_PLineReset must run before the next polyline is collected.
void TJGdata::S_PLine() {
    if (t_PLineN <= 0) return;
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

void TJGdata::S_Ten(double x, double y) { writer_->Point(x, y); }

void TJGdata::S_Mark(double x, double y, double bai, double ang, int cod) {
    writer_->Mark(x, y, bai, ang, cod);
}

void TJGdata::S_Circle(double x, double y, double r) { writer_->Circle(x, y, r); }

void TJGdata::S_Arc(double x, double y, double r, double sa, double ea, double h, double ka) {
    writer_->Arc(x, y, r, sa, ea, h, ka);
}

// no is the text kind that TextWord turns into a record word. By the rule in figures.h, x2, y2 is
// a direction with some length, not a second point.
void TJGdata::S_Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m) {
    writer_->Text(no, x1, y1, x2, y2, m);
}

// The l values are the two ends of the measuring line, the t values the text's place and
// direction.
void TJGdata::S_Dim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                    double tx2, double ty2, std::u16string_view m) {
    writer_->Dimension(lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, m);
}

void TJGdata::S_Solid2(double x1, double y1, double x2, double y2) {
    writer_->Solid2(x1, y1, x2, y2);
}

void TJGdata::S_Solid3(double x1, double y1, double x2, double y2, double x3, double y3) {
    writer_->Solid3(x1, y1, x2, y2, x3, y3);
}

// Coinciding corners follow ReduceSolid4: P1 = P2 leaves the triangle P1, P3, P4, while P1 = P3
// leaves nothing to write.
void TJGdata::S_Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                       double y4) {
    writer_->Solid4(x1, y1, x2, y2, x3, y3, x4, y4);
}

// Codes other than -1, 0, 5 and 100 are refused by SolidCUsable; S_SolidD has 0 and 100 alone.
void TJGdata::S_SolidC(double x, double y, double r, double h, double ka, double sa, double da,
                       int cod) {
    writer_->SolidC(x, y, r, h, ka, sa, da, cod);
}

void TJGdata::S_SolidD(double x, double y, double r, double h, double ka, double sa, double da,
                       int cod) {
    writer_->SolidD(x, y, r, h, ka, sa, da, cod);
}

// ri is the inner radius and must lie below r: with r = 10 an ri of 10 is refused. S_SolidG takes
// the same values.
void TJGdata::S_SolidO(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
    writer_->SolidO(x, y, r, h, ka, sa, da, ri);
}

void TJGdata::S_SolidG(double x, double y, double r, double h, double ka, double sa, double da,
                       double ri) {
    writer_->SolidG(x, y, r, h, ka, sa, da, ri);
}

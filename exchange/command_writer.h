// The writer of command lines behind TJGdata's S_ commands (not installed):
// it keeps the attribute values it wrote last, builds each line, and appends
// it to the output buffer. Codes reach it resolved (a list position already
// mapped to a host code, the host's current value already put in); it knows
// nothing of the drawing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/textarray.h"

namespace mivo {

// The attribute state that the reader, the appenders and, after StartWriting,
// the writer use in turn: the values in force (or last written) and the
// writer's first-use flags. The reader takes a first record of a kind as the
// host's current value while its flag is still up.
struct AttributeState {
    bool FlgLGrp, FlgLay, FlgCol, FlgLtp, FlgWid, FlgMjs, FlgMbs, FlgFont, FlgPCol, FlgSCol;
    int IPNo, LGrp, Lay, Col, Ltp, Wid, Mjs;
    double MjsW, MjsH, MjsD;
    int MjsC, Mbs;
    std::u16string Font;
    int Attr, CrvNo;
    bool CrvFl, DimFl;
    int PtCol, SlCol;

    // Every attribute line is written at its first use from now on, the
    // values back at the host's defaults (S_Init).
    void StartWriting();
};

class CommandWriter {
public:
    // Appends to `lines`, whose first `count` entries are in use.
    CommandWriter(TextArray& lines, int& count) : lines_(lines), count_(count) {}
    CommandWriter(const CommandWriter&) = delete;
    CommandWriter& operator=(const CommandWriter&) = delete;

    AttributeState& State() { return state_; }

    // ---- The buffer ----
    void Send(std::u16string_view line);
    // `count` lines of another buffer, from line `first` on, as many Sends.
    void Send(const TextArray& from, size_t first, size_t count);
    void Clear();
    // Replaces the file's content with the buffered lines ("hq" when none),
    // in UTF-8 with a byte-order mark or in the ANSI code page. On failure no
    // partly written file remains and the file is removed.
    bool Commit(const std::filesystem::path& file, bool utf8) const;

    // ---- Attribute lines: each only when its value differs from the last
    // one written, or at its first use ----
    void LayerGroup(int lgrp);
    void Layer(int lay);
    void LineColour(int code);
    void LineType(int code);
    void Width(int width);  // within 0..30000
    // A numbered style (1..10), or the free style 0 with its sizes and colour.
    void TextStyle(int mjs, double mw, double mh, double md, int col);
    void BasePoint(int mbs);  // within 0..8
    void Font(std::u16string_view name);
    void PointColour(int code);
    void SolidColour(int value);  // within 0..0xFFFFFF
    void SolidColourRGB(int value);
    // "z1".."z5" for the attribute bits given, "z4" only without "z5".
    void AttributeBits(bool at1, bool at2, bool at3, bool at4, bool at5);

    // ---- Entity lines: each only for a figure the host can draw ----
    void Area(double x1, double y1, double x2, double y2);
    void Line(double x1, double y1, double x2, double y2);
    void Point(double x, double y);
    void Mark(double x, double y, double bai, double ang, int cod);
    void Circle(double x, double y, double r);
    void Arc(double x, double y, double r, double sa, double ea, double h, double ka);
    void Text(int no, double x1, double y1, double x2, double y2, std::u16string_view m);
    void Dimension(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                   double tx2, double ty2, std::u16string_view m);
    void Solid2(double x1, double y1, double x2, double y2);
    void Solid3(double x1, double y1, double x2, double y2, double x3, double y3);
    void Solid4(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                double y4);
    void SolidC(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    void SolidD(double x, double y, double r, double h, double ka, double sa, double da, int cod);
    void SolidO(double x, double y, double r, double h, double ka, double sa, double da, double ri);
    void SolidG(double x, double y, double r, double h, double ka, double sa, double da, double ri);

private:
    TextArray& lines_;
    int& count_;
    AttributeState state_{};
    // The line being built, kept to reuse its storage: building one costs no
    // allocation, and each is sent before the next is built.
    std::u16string line_;
};

}  // namespace mivo

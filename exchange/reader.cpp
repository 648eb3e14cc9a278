// Reader of the exchange file: one record per line, recognised by its first token.
#include <cmath>

#include "exchange/JwwGaibu.h"
#include "exchange/command_writer.h"
#include "exchange/figures.h"
#include "util/encoding.h"
#include "util/platform.h"
#include "util/text.h"
#include "util/textfile.h"

namespace {

// Turns the bytes of an exchange file into the attributes, entity lists and host values held by
// TJGdata. OpenTempFile and ReadTempData both feed ReadLines, which passes each line to
// ReadTempLine; a line of four plain numbers goes straight to ReadLineRecord, the rest are cut by
// LineTokens::Split and matched by first token and token count. Attribute records change the state
// w_, and entity records store a figure under the state then in force, so the order of the lines
// matters. Polylines and dimensions span several lines and are held together by the flags CrvFl
// and DimFl.
constexpr int kMaxTokens = 400;
// Corners of an "sl" record closer than this (in both coordinates) are one
// corner, and the solid is stored with fewer: the host writes a triangle or a
// line as a quadrilateral with repeated corners. Finer than kFigureTol,
// because the host's own coordinates repeat exactly.
constexpr double kSolidTol = 1e-12;

// substr shortens the count to what s has, so an s shorter than the prefix compares unequal
// instead of being read past its end.
bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

struct Pt {
    double x, y;
};

// A difference of exactly kSolidTol still counts as the same corner; a NAN coordinate compares
// false and so equals no other.
bool Same(Pt a, Pt b) {
    return std::fabs(a.x - b.x) <= kSolidTol && std::fabs(a.y - b.y) <= kSolidTol;
}

// The tokens of a line made of nothing but digits, signs, points, blanks and
// tabs, cut as LineTokens::Split cuts them (a blank at the end leaves an
// empty last token), and their count; -1 for any other line or for more than
// four tokens.
int PlainTokens(std::u16string_view line, std::u16string_view (&t)[4]) {
    auto blank = [](char16_t u) { return u == u' ' || u == u'\t'; };
    auto plain = [](char16_t u) {
        return (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+';
    };
    const size_t len = line.size();
    int n = 0;  // tokens ended by a blank
    for (size_t k = 0; k < len;) {
        if (blank(line[k])) {
            ++k;
            continue;
        }
        size_t e = k;
        while (e < len && plain(line[e])) ++e;
        // Also catches a character that cannot start a token: e is then still k, so no empty token
        // is stored. A number such as 1e-5 ends here too and leaves the line to Split.
        if (e < len && !blank(line[e])) return -1;
        if (n == 4) return -1;
        t[n++] = line.substr(k, e - k);
        if (e == len) return n;
        k = e;
    }
    // The empty token after a closing blank would be the fifth, and t has room for four.
    if (n == 4) return -1;
    t[n] = {};
    return n + 1;
}

}  // namespace

namespace mivo {

// Splits a line into tokens; the table is kept from line to line of a file.
class LineTokens {
public:
    // Splits the line into tokens 0..n-1 and returns n.
    int Split(std::u16string_view line);
    const std::vector<std::u16string>& tokens() const { return tokens_; }

private:
    std::vector<std::u16string> tokens_;
};

}  // namespace mivo

// Cuts at blanks and tabs until the first quote or equals sign; what follows, blanks included,
// belongs to the current token. The quote is dropped, the equals sign kept: ch 0 0 5 0 "Room 1
// gives six tokens, the last being Room 1. A text that is empty after its quote still counts,
// because the result is i + 1.
int mivo::LineTokens::Split(std::u16string_view line) {
    // The table grows to the most tokens a line has had, up to kMaxTokens.
    if (tokens_.empty()) tokens_.resize(16);
    for (auto& t : tokens_) {
        if (t.empty()) break;  // tokens are filled in order: the rest are empty
        t.clear();
    }
    int i = 0;
    bool splitting = true;
    auto append = [&](char16_t u) {
        if (i < kMaxTokens) tokens_[size_t(i)] += u;  // tokens past the table are dropped
    };
    const size_t len = line.size();
    for (size_t k = 0; k < len; ++k) {
        char16_t u = line[k];
        // Runs of ordinary characters go into the token in one append.
        if (u > u' ' && u != u'"' && u != u'=' && u < 0xD800) {
            // The run stops before a quote, an equals sign, a blank or a control character, whose
            // meaning depends on splitting, and before surrogates.
            size_t e = k + 1;
            while (e < len && line[e] > u' ' && line[e] != u'"' && line[e] != u'=' &&
                   line[e] < 0xD800)
                ++e;
            if (i < kMaxTokens) tokens_[size_t(i)].append(line.data() + k, e - k);
            // The loop's own ++k then lands on e, the first unit outside the run.
            k = e - 1;
            continue;
        }
        if (u < 0x20 || IsHalfWidthUnit(u)) {
            if (splitting) {
                if (u == u'"') {
                    // Nothing sets splitting back to true within a line, so a second quote is kept
                    // as part of the text.
                    splitting = false;
                    continue;
                }
                if (u == u'=') {
                    append(u);
                    splitting = false;
                    continue;
                }
                if (u == u' ' || u == u'\t') {
                    // Moves on only from a filled token, so leading and repeated blanks make no
                    // empty tokens in between. Past the table i is held at kMaxTokens, the index
                    // for which append drops its input.
                    if (i < kMaxTokens ? !tokens_[size_t(i)].empty() : true) ++i;
                    if (i > kMaxTokens) i = kMaxTokens;
                    // One new slot is enough, because i grows by one at a time.
                    if (i < kMaxTokens && size_t(i) >= tokens_.size()) tokens_.emplace_back();
                    continue;
                }
            }
            if (u < 0x20) continue;  // control characters, and tabs inside a quoted text
            append(u);
        } else {
            append(u);
            // Both halves of a surrogate pair are taken in one step, so that the low half is not
            // classified on its own.
            if (u >= 0xD800 && u <= 0xDBFF && k + 1 < len && line[k + 1] >= 0xDC00 &&
                line[k + 1] <= 0xDFFF)
                append(line[++k]);
        }
    }
    // With i held at kMaxTokens, i + 1 would be 401; the limit keeps the result within the table,
    // so callers may index 0..n-1.
    return std::min(i + 1, kMaxTokens);
}

// MojiCode is cleared before the tests, so a file that is absent or cannot be opened leaves it
// false and the other fields as they were.
bool TJGdata::OpenTempFile(const std::filesystem::path& fn) {
    MojiCode = false;
    if (!mivo::TextFileExists(fn)) return false;
    auto reader = mivo::LineReader::Open(fn);
    if (!reader) return false;
    ReadLines(*reader);
    return true;
}

void TJGdata::ReadTempData(std::string_view bytes) {
    mivo::LineReader reader(bytes);
    ReadLines(reader);
}

void TJGdata::ReadLines(mivo::LineReader& reader) {
    // SaveTempFile hands this flag on to Commit, so what was read last decides it for the output
    // too.
    MojiCode = reader.encoding() == TextEncoding::Utf8Bom;
    mivo::LineTokens tokens;
    std::u16string line;
    while (reader.Next(line)) ReadTempLine(line, tokens);
}

// Closes an entity: the z1..z5 bits and the hhp number serve one entity, and a curve or dimension
// in progress ends. Colour, layer, width and text style stay in force. ReadLineRecord does not
// call this, because its lines must keep the two flags.
void TJGdata::EndEntity() {
    w_.Attr = 0;
    w_.IPNo = 0;
    w_.CrvFl = false;
    w_.DimFl = false;
}

// Styles 1..10 come from the table filled by hcw, hch, hcd and hcc, as it stands at this moment;
// any other number takes the free sizes of the last cn0 record that carried them. The colour is
// the style's, so the call follows SetEntAttr for a dimension's text.
void TJGdata::FillTextStyle(TJwwEntText& t) const {
    t.cc = w_.Mbs;
    t.cn = w_.Mjs;
    if (t.cn >= 1 && t.cn <= 10) {
        const auto& m = Mojisyu[size_t(t.cn)];
        t.mw = m.MjsW, t.mh = m.MjsH, t.md = m.MjsD;
        t.att.Col = m.MjsC;
    } else {
        t.mw = w_.MjsW, t.mh = w_.MjsH, t.md = w_.MjsD;
        t.att.Col = w_.MjsC;
    }
    t.fo = w_.Font;
}

void TJGdata::ReadTempLine(std::u16string_view line, mivo::LineTokens& tokens) {
    if (line.empty()) return;
    // Most lines of a plan are four numbers: read without the token table.
    std::u16string_view plain[4];
    if (PlainTokens(line, plain) == 4)
        return ReadLineRecord(TextToFloat(plain[0]), TextToFloat(plain[1]), TextToFloat(plain[2]),
                              TextToFloat(plain[3]));
    const int n = tokens.Split(line);
    const auto& t = tokens.tokens();
    const std::u16string& t0 = t[0];
    // Split leaves a token only once it is filled, so t0 can be empty only when it is the sole
    // token. After this return t0[0] exists.
    if (n == 1 && t0.empty()) return;
    auto f = [&](int k) { return TextToFloat(t[size_t(k)]); };
    auto iv = [&](int k) { return TextToInt(t[size_t(k)]); };
    // Puts a name back together that Split has cut at its blanks: lgnGround floor gives "Ground
    // floor". A run of blanks comes back as one.
    auto nameFromTokens = [&] {
        std::u16string name = TextFrom(t0, 3);
        for (int k = 1; k < n; ++k) name += u' ', name += t[size_t(k)];
        return name;
    };
    // Layer digits are one hexadecimal digit after the keyword.
    auto hexDigit = [&] {
        // The "$" marks the digit as hexadecimal, so lga gives 10. The range test keeps the result
        // usable as an index for the sixteen groups or layers.
        int v = TextToInt(u"$" + CharAt(t0, 2));
        return (v < 0 || v > 15) ? 0 : v;
    };

    // Every keyword starts with a letter or "#": a first token that does not
    // can only be a drawing file name or a line's first coordinate.
    const bool keyword =
        (t0[0] >= u'a' && t0[0] <= u'z') || (t0[0] >= u'A' && t0[0] <= u'Z') || t0[0] == u'#';

    // ---- Header records ----
    if (TextPos(u"file=", t0) >= 0) {
        // A name with blanks is still whole in t0, because Split stops cutting at the equals sign.
        ZumenFile = TextFrom(t0, 5);
    } else if (!keyword) {
        // Reached by coordinates that PlainTokens turns down, for instance those written with an
        // exponent.
        if (n == 4) ReadLineRecord(f(0), f(1), f(2), f(3));
    } else if (t0 == u"hk" && n >= 2) {
        Jikukaku = f(1);
    } else if (t0 == u"hs" && n >= 17) {
        // n counts the keyword as well, so sixteen scales need seventeen tokens; the same holds
        // for the other counts below.
        for (int g = 0; g < 16; ++g) LGrpScale[size_t(g)] = f(g + 1);
    } else if (t0 == u"hzs" && n >= 3) {
        ZumenXsize = f(1);
        ZumenYsize = f(2);
    } else if (t0 == u"hcw" && n >= 11) {
        for (int k = 1; k <= 10; ++k) Mojisyu[size_t(k)].MjsW = f(k);
    } else if (t0 == u"hch" && n >= 11) {
        for (int k = 1; k <= 10; ++k) Mojisyu[size_t(k)].MjsH = f(k);
    } else if (t0 == u"hcd" && n >= 11) {
        for (int k = 1; k <= 10; ++k) Mojisyu[size_t(k)].MjsD = f(k);
    } else if (t0 == u"hcc" && n >= 11) {
        for (int k = 1; k <= 10; ++k) Mojisyu[size_t(k)].MjsC = iv(k);
    } else if (t0 == u"bz") {
        Zusun = true;
    } else if (t0 == u"hn" && n >= 5) {
        AreaX1 = f(1), AreaY1 = f(2), AreaX2 = f(3), AreaY2 = f(4);
    } else if (t0 == u"hrgb" && n >= 9) {
        for (int k = 1; k < n && k < int(RGB.size()); ++k)
            RGB[size_t(k)] = iv(k);  // excess ignored

        // ---- Layers, attributes and grouping ----
    } else if (StartsWith(t0, u"lgn")) {
        // The attribute state may hold any number an appender stored; only
        // existing slots are written.
        if (w_.LGrp >= 0 && w_.LGrp < 16) LGrpName[size_t(w_.LGrp)] = nameFromTokens();
    } else if (StartsWith(t0, u"lyn")) {
        // Layer names lie in one table of sixteen per group: layer 3 of group 2 is slot 35. The
        // lgn and lyn tests must stay ahead of lg and ly, which would match these records too.
        int slot = w_.LGrp * 16 + w_.Lay;
        if (w_.LGrp >= 0 && w_.LGrp < 16 && w_.Lay >= 0 && w_.Lay < 16)
            LayName[size_t(slot)] = nameFromTokens();
    } else if (StartsWith(t0, u"lg")) {
        int g = hexDigit();
        // The first lg read while the flag is set also becomes the host's current group; later
        // ones move only the reading state. Layer, colour, line type, width and text style follow
        // the same pattern.
        if (w_.FlgLGrp) CurLGrp = g, w_.FlgLGrp = false;
        w_.LGrp = g;
        if (n >= 2) LGrpStat[size_t(g)] = iv(1);
        // An attribute change ends a curve, so later lines get curve number 0 until the next pl.
        // DimFl is left alone: the line and the text of a dimension may differ in attributes.
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"ly")) {
        int l = hexDigit();
        if (w_.FlgLay) CurLay = l, w_.FlgLay = false;
        w_.Lay = l;
        // The slot depends on the group in force, so the lg record has to come before its ly
        // records.
        if (n >= 2 && w_.LGrp >= 0 && w_.LGrp < 16) LayStat[size_t(w_.LGrp * 16 + l)] = iv(1);
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"lc")) {
        int c = TextToInt(TextFrom(t0, 2));
        if (w_.FlgCol) CurCol = c, w_.FlgCol = false;
        w_.Col = c;
        // Colour 10 carries the solids' own colour as its second token: lc10 255 sets Col to 10
        // and SlCol to 255.
        if (c == 10 && n >= 2) w_.SlCol = iv(1);
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"lt")) {
        int v = TextToInt(TextFrom(t0, 2));
        if (w_.FlgLtp) CurLtp = v, w_.FlgLtp = false;
        w_.Ltp = v;
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"lw")) {
        int w = TextToInt(TextFrom(t0, 2));
        if (w_.FlgWid) CurWid = w, w_.FlgWid = false;
        w_.Wid = w;
        w_.CrvFl = false;
        // S_Wid writes nothing unless this flag is set.
        WidF = true;
    } else if (StartsWith(t0, u"cn$")) {
        std::u16string font = TextFrom(t0, 3);
        // An empty CurFont serves as the "not yet read" flag here. The cn$ test must precede cn,
        // which would take the font name for a style number.
        if (CurFont.empty()) CurFont = font;
        w_.Font = font;
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"cn")) {
        int s = TextToInt(TextFrom(t0, 2));
        // Sizes count only for style 0 with all four values, as in cn0 3 3 0.5 2; otherwise the
        // earlier free sizes stay.
        bool sizes = s == 0 && n >= 5;
        if (w_.FlgMjs) {
            CurMjs = s;
            if (sizes) CurMjsW = f(1), CurMjsH = f(2), CurMjsD = f(3), CurMjsC = iv(4);
            w_.FlgMjs = false;
        }
        w_.Mjs = s;
        if (sizes) w_.MjsW = f(1), w_.MjsH = f(2), w_.MjsD = f(3), w_.MjsC = iv(4);
        w_.CrvFl = false;
    } else if (StartsWith(t0, u"cc")) {
        int b = TextToInt(CharAt(t0, 2));  // only the first digit counts
        w_.Mbs = (b < 0 || b > 8) ? 0 : b;
        w_.CrvFl = false;
    } else if (t0.size() == 2 && t0[0] == u'z' && t0[1] >= u'1' && t0[1] <= u'5') {
        // z1..z5 set bits 0..4, so z3 adds 4. The bits gather over several records until the next
        // entity or line clears them.
        w_.Attr |= 1 << (t0[1] - u'1');
    } else if (StartsWith(t0, u"pn")) {
        w_.PtCol = TextToInt(TextFrom(t0, 2));
        w_.CrvFl = false;
    } else if (t0 == u"pl") {
        // A fresh number for each pl keeps two polylines in a row apart.
        ++w_.CrvNo;
        w_.CrvFl = true;
        w_.DimFl = false;
    } else if (t0 == u"msg") {
        // From here the next line record goes to EntSunLine, and a following cs text completes the
        // dimension.
        w_.DimFl = true;
        w_.CrvFl = false;
    } else if (t0 == u"#") {
        w_.CrvFl = false;
        w_.DimFl = false;

        // ---- Indicated points ----
    } else if (StartsWith(t0, u"hp") && n >= 3) {
        std::u16string number = TextFrom(t0, 2);
        int sta = 0;
        static constexpr std::u16string_view kSuffix[] = {u"-", u"ln", u"ci", u"ch"};
        for (int k = 0; k < 4; ++k) {
            // For hp12ln the suffix lies at position 4, which leaves the two characters "12" as
            // the number and gives state 2. Without a suffix the state stays 0.
            int p = TextPos(kSuffix[k], t0);
            if (p >= 0) number = TextCopy(t0, 2, p - 2), sta = k + 1;
        }
        int k = TextToInt(number);
        // Numbers outside 1..99 are dropped before they can index IPoints.
        if (k >= 1 && k <= 99) {
            IPoints[size_t(k)] = TJwwIndPoint{true, f(1), f(2), sta};
            ++IPointN;
        }
    } else if (StartsWith(t0, u"hhp")) {
        int L = TextLength(t0);
        for (auto suffix : {u"ln", u"ci", u"ch"}) {
            // Cuts the suffix off the number: hhp12ci has it at position 5, so L becomes 2 and
            // IPNo 12.
            int p = TextPos(suffix, t0);
            if (p >= 3) L = p - 3;
        }
        w_.IPNo = TextToInt(TextCopy(t0, 3, L));

        // ---- Entities ----
    } else if (t0 == u"ci" && n == 4) {
        auto& e = NewEntity(kEntCirc, EntCirc, EntCircN);
        e.cx = f(1), e.cy = f(2), e.cr = f(3);
        EndEntity();
    } else if (t0 == u"ci" && n >= 8) {
        auto& e = NewEntity(kEntArc, EntArc, EntArcN);
        e.cx = f(1), e.cy = f(2), e.cr = f(3), e.sa = f(4), e.ea = f(5), e.he = f(6), e.ka = f(7);
        EndEntity();
    } else if (int kind = TextKindOf(t0); kind >= 0 && n >= 6) {
        TJwwEntText* text;
        // Kind 2 is the word cs. Outside a dimension it is an ordinary text; inside one it takes
        // the measuring line kept by ReadLineRecord, and EndEntity then closes the dimension.
        if (kind == 2 && w_.DimFl) {
            auto& d = NewEntity(kEntDim, EntDim, EntDimN);
            d.lin = EntSunLine;
            d.lin.CrvNo = 0;
            SetEntAttr(d.txt.att);
            text = &d.txt;
        } else {
            text = &NewEntity(kEntText, EntText, EntTextN);
        }
        text->no = kind;
        FillTextStyle(*text);
        text->x1 = f(1), text->y1 = f(2), text->x2 = f(3), text->y2 = f(4);
        // The text is a single token thanks to its opening quote; without one, t[5] ends at the
        // first blank.
        text->st = t[5];
        EndEntity();
    } else if (t0 == u"pt" && n == 3) {
        auto& e = NewEntity(kEntPnt, EntPnt, EntPntN);
        // Points and marks take their colour from the pn record, not from lc.
        e.att.Col = w_.PtCol;
        e.px = f(1), e.py = f(2);
        EndEntity();
    } else if (t0 == u"pt" && n >= 6) {
        auto& e = NewEntity(kEntMark, EntMark, EntMarkN);
        e.att.Col = w_.PtCol;
        e.px = f(1), e.py = f(2), e.bai = f(3), e.ang = f(4), e.cod = iv(5);
        EndEntity();
    } else if (t0 == u"BL" && n >= 4) {
        auto& e = NewEntity(kEntBlk, EntBlk, EntBlkN);
        e.px = f(1), e.py = f(2), e.nam = t[3];
        EndEntity();
    } else if (t0 == u"sl" && (n == 5 || n == 7 || n >= 9)) {
        // Five, seven or nine tokens stand for two, three or four corners, the keyword included;
        // ReadSolid relies on this test.
        ReadSolid(t, n);
        EndEntity();
    } else if ((t0 == u"sc" || t0 == u"se") && n >= 9) {
        auto& e = t0 == u"sc" ? NewEntity(kEntSldC, EntSldC, EntSldCN)
                              : NewEntity(kEntSldE, EntSldE, EntSldEN);
        e.Color = w_.SlCol;
        e.cx = f(1), e.cy = f(2), e.cr = f(3), e.he = f(4), e.ka = f(5), e.sa = f(6), e.da = f(7);
        e.fl = iv(8);
        EndEntity();
    } else if ((t0 == u"so" || t0 == u"sg") && n >= 9) {
        auto& e = t0 == u"so" ? NewEntity(kEntSldO, EntSldO, EntSldON)
                              : NewEntity(kEntSldG, EntSldG, EntSldGN);
        e.Color = w_.SlCol;
        e.cx = f(1), e.cy = f(2), e.cr = f(3), e.he = f(4), e.ka = f(5), e.sa = f(6), e.da = f(7);
        // In the same place where sc and se carry an integer code, so and sg carry a real number.
        e.ri = f(8);
        EndEntity();
    } else if (n == 4) {
        ReadLineRecord(f(0), f(1), f(2), f(3));
    }
}

// Four numbers: a line, or the measuring line of a dimension being read.
void TJGdata::ReadLineRecord(double x1, double y1, double x2, double y2) {
    TJwwEntLine* l;
    // A measuring line enters no list yet; it waits in EntSunLine with the attributes in force
    // now, not those of the later text.
    if (w_.DimFl) {
        l = &EntSunLine;
        SetEntAttr(l->att);
    } else {
        l = &NewEntity(kEntLine, EntLine, EntLineN);
    }
    l->CrvNo = (!w_.DimFl && w_.CrvFl) ? w_.CrvNo : 0;
    l->x1 = x1, l->y1 = y1, l->x2 = x2, l->y2 = y2;
    // Comes after the entity has been set up. CrvFl and DimFl stay, so that further lines join the
    // curve and the text finds its dimension.
    w_.Attr = 0;
    w_.IPNo = 0;
}

// Stores a solid under the kind that its distinct corners call for. n must be 5, 7 or at least 9,
// since the corners are read from t without a further check.
void TJGdata::ReadSolid(const std::vector<std::u16string>& t, int n) {
    auto f = [&](int k) { return TextToFloat(t[size_t(k)]); };
    Pt p1{f(1), f(2)}, p2{f(3), f(4)};
    auto sld2 = [&](Pt a, Pt b) {
        auto& e = NewEntity(kEntSld2, EntSld2, EntSld2N);
        e.Color = w_.SlCol;
        e.x1 = a.x, e.y1 = a.y, e.x2 = b.x, e.y2 = b.y;
    };
    auto sld3 = [&](Pt a, Pt b, Pt c) {
        auto& e = NewEntity(kEntSld3, EntSld3, EntSld3N);
        e.Color = w_.SlCol;
        e.x1 = a.x, e.y1 = a.y, e.x2 = b.x, e.y2 = b.y, e.x3 = c.x, e.y3 = c.y;
    };
    if (n == 5) return sld2(p1, p2);
    Pt p3{f(5), f(6)};
    if (n == 7) {
        if (Same(p1, p2)) return sld2(p1, p3);
        if (Same(p2, p3)) return sld2(p1, p2);
        return sld3(p1, p2, p3);
    }
    Pt p4{f(7), f(8)};
    // The three cases that leave two corners come first: with P1 = P2 = P3, the later test on P3
    // would store a triangle with P1 and P2 equal.
    if (Same(p1, p2) && Same(p1, p3)) return sld2(p1, p4);
    if (Same(p2, p3) && Same(p2, p4)) return sld2(p1, p2);
    if (Same(p1, p2) && Same(p3, p4)) return sld2(p1, p3);
    // A triangle written as 0,0 4,0 4,3 0,0 has P4 equal to P1 and is stored from its first three
    // corners.
    if (Same(p4, p1) || Same(p4, p2) || Same(p4, p3)) return sld3(p1, p2, p3);
    if (Same(p3, p1) || Same(p3, p2)) return sld3(p1, p2, p4);
    if (Same(p2, p1)) return sld3(p1, p3, p4);
    auto& e = NewEntity(kEntSld4, EntSld4, EntSld4N);
    e.Color = w_.SlCol;
    e.x1 = p1.x, e.y1 = p1.y, e.x2 = p2.x, e.y2 = p2.y;
    e.x3 = p3.x, e.y3 = p3.y, e.x4 = p4.x, e.y4 = p4.y;
}

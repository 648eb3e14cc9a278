// The exchange-file library for other programs: appenders and whole-drawing output.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "exchange/JwwGaibu.h"
#include "tests/test_util.h"
#include "util/platform.h"
#include "util/text.h"

namespace {

// The expected strings below show the buffered lines in order, joined by '|'.
std::string Lines(const TJGdata& jg) { return BufferedLines(jg); }

void Read(TJGdata& jg, std::initializer_list<std::u16string_view> lines) { ReadInto(jg, lines); }

// The attributes the next appended line and text take from the state in force.
TJwwEntAttr NextLineAttr(TJGdata& jg) {
    // The probe appends a real line, so every call raises the entity counts. Its length of 1 keeps
    // it from being refused, which would leave the index below pointing at an older line or at -1.
    jg.A_Line(0, 0, 1, 0);
    return jg.EntLine[size_t(jg.EntLineN - 1)].att;
}
TJwwEntText NextText(TJGdata& jg) {
    jg.A_Text(0, 0, 0, 1, 0, u"t");
    // Returned by value, so the result stays valid when a later probe makes the array grow.
    return jg.EntText[size_t(jg.EntTextN - 1)];
}
int NextSolidColour(TJGdata& jg) {
    jg.A_Solid3(0, 0, 1, 0, 0, 1);
    return jg.EntSld3[size_t(jg.EntSld3N - 1)].Color;
}

}  // namespace

TEST(Appenders, RejectAndRepair) {
    TJGdata jg;
    jg.A_Line(1, 1, 1, 1);
    EXPECT_EQ(jg.EntN, 0);
    // A length of 1e-9 is still a line; the next test shows 5e-11 being refused, so the limit lies
    // between the two.
    jg.A_Line(0, 0, 1e-9, 0);
    EXPECT_EQ(jg.EntLineN, 1);
    jg.A_Circle(0, 0, 5e-11);
    // A negative radius is refused, not taken by its absolute value.
    jg.A_Circle(0, 0, -5);
    EXPECT_EQ(jg.EntCircN, 0);
    jg.A_Circle(0, 0, 1e-9);
    EXPECT_EQ(jg.EntCircN, 1);
    jg.A_Arc(0, 0, 5, 0, 90, 0, 0);
    // The flatness was given as 0 and is stored as 1, so the arc is repaired where other figures
    // are refused.
    EXPECT_EQ(jg.EntArc[0].he, 1.0);
    jg.A_PCol(7, 0);
    jg.A_Mark(1, 2, 0, 0, 12);
    // Code 12 is out of range and becomes -3, and the size 0 becomes 1; the colour is the one set
    // by A_PCol, not the line colour.
    EXPECT_EQ(jg.EntMark[0].cod, -3);
    EXPECT_EQ(jg.EntMark[0].bai, 1.0);
    EXPECT_EQ(jg.EntMark[0].att.Col, 7);
    jg.A_Text(10, 0, 0, 1, 0, u"x");
    // Kind 10 is out of range and is stored as 0, but the text itself is kept.
    EXPECT_EQ(jg.EntText[0].no, 0);
    jg.A_Text(1, 0, 0, 1, 0, u" \u3000 ");
    jg.A_Text(1, 0, 0, 0, 0, u"x");
    // Neither the text of plain and ideographic spaces nor the one whose direction is (0, 0) was
    // added.
    EXPECT_EQ(jg.EntTextN, 1);
    jg.A_Dim(0, 0, 3, 4, 1, 1, 1, 0, u"  ");
    // A blank dimension text is replaced by the measured length: from (0, 0) to (3, 4) gives 5.
    EXPECT_EQ(jg.EntDim[0].txt.st, u"5");
    EXPECT_EQ(jg.EntDim[0].txt.no, 2);
    jg.A_Solid4(0, 0, 1, 0, 0, 0, 1, 1);  // P3 = P1: nothing
    EXPECT_EQ(jg.EntSld3N + jg.EntSld4N, 0);
    jg.A_Solid4(0, 0, 0, 0, 1, 0, 1, 1);  // P2 = P1: P1, P3, P4
    ASSERT_EQ(jg.EntSld3N, 1);
    // The corners left are (0, 0), (1, 0) and (1, 1), so x2 = 1 and y3 = 1 prove that P2 was the
    // corner dropped and that the others kept their order.
    EXPECT_EQ(jg.EntSld3[0].x2, 1.0);
    EXPECT_EQ(jg.EntSld3[0].y3, 1.0);
    // The last argument decides here. A_SolidC takes 5 and refuses 1; for the ring solids it is
    // the inner radius, so 5 inside a radius of 5 leaves no ring while 4 does. The A_SolidG call
    // fails on its flatness of 0, which an arc would have had repaired.
    jg.A_SolidC(0, 0, 5, 1, 0, 0, 90, 5);
    jg.A_SolidC(0, 0, 5, 1, 0, 0, 90, 1);
    jg.A_SolidD(0, 0, 5, 1, 0, 0, 90, 5);
    jg.A_SolidD(0, 0, 5, 1, 0, 0, 90, 100);
    jg.A_SolidO(0, 0, 5, 1, 0, 0, 90, 5);
    jg.A_SolidO(0, 0, 5, 1, 0, 0, 90, 4);
    jg.A_SolidG(0, 0, 5, 0, 0, 0, 90, 4);
    EXPECT_EQ(jg.EntSldCN, 1);
    EXPECT_EQ(jg.EntSldEN, 1);
    EXPECT_EQ(jg.EntSldON, 1);
    EXPECT_EQ(jg.EntSldGN, 0);
    // One each of line, circle, arc, mark, text, dimension and three-point solid, and one from
    // each of A_SolidC, A_SolidD and A_SolidO, make 10. A refused call must leave no entry in the
    // order list either, so the last entry, index 9, is the A_SolidO figure.
    EXPECT_EQ(jg.EntN, 10);
    EXPECT_EQ(jg.EntNo[9].yn, kEntSldO);
}

// One rule for both ways of writing a figure: the entity command (S_...) and
// the appender with the whole-drawing output (A_... then S_EntAll) write the
// same figure line, or both nothing at all, not even attribute lines.
TEST(Appenders, RefuseWhatTheCommandsRefuse) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        const char* what;
        // Cases that use nan or inf capture them by reference, so these functions may run only
        // while this test body is active.
        std::function<void(TJGdata&)> command, append;
        // Whether both ways must write the figure; if false, both must write nothing for it.
        bool written;
    } cases[] = {
        {"line", [](TJGdata& j) { j.S_Line(0, 0, 1, 0); }, [](TJGdata& j) { j.A_Line(0, 0, 1, 0); },
         true},
        {"line without length", [](TJGdata& j) { j.S_Line(1, 1, 1, 1 + 5e-11); },
         [](TJGdata& j) { j.A_Line(1, 1, 1, 1 + 5e-11); }, false},
        {"line to NaN", [&](TJGdata& j) { j.S_Line(0, 0, nan, 0); },
         [&](TJGdata& j) { j.A_Line(0, 0, nan, 0); }, false},
        {"point at infinity", [&](TJGdata& j) { j.S_Ten(inf, 0); },
         [&](TJGdata& j) { j.A_Ten(inf, 0); }, false},
        {"mark of size NaN", [&](TJGdata& j) { j.S_Mark(0, 0, nan, 0, 1); },
         [&](TJGdata& j) { j.A_Mark(0, 0, nan, 0, 1); }, false},
        {"mark repaired", [](TJGdata& j) { j.S_Mark(0, 0, 0, 0, 99); },
         [](TJGdata& j) { j.A_Mark(0, 0, 0, 0, 99); }, true},
        {"circle", [](TJGdata& j) { j.S_Circle(0, 0, 5); }, [](TJGdata& j) { j.A_Circle(0, 0, 5); },
         true},
        {"circle without radius", [](TJGdata& j) { j.S_Circle(0, 0, 1e-11); },
         [](TJGdata& j) { j.A_Circle(0, 0, 1e-11); }, false},
        {"circle at NaN", [&](TJGdata& j) { j.S_Circle(nan, 0, 5); },
         [&](TJGdata& j) { j.A_Circle(nan, 0, 5); }, false},
        {"arc of infinite span", [&](TJGdata& j) { j.S_Arc(0, 0, 5, 0, inf, 1, 0); },
         [&](TJGdata& j) { j.A_Arc(0, 0, 5, 0, inf, 1, 0); }, false},
        {"text", [](TJGdata& j) { j.S_Text(0, 0, 0, 1, 0, u"t"); },
         [](TJGdata& j) { j.A_Text(0, 0, 0, 1, 0, u"t"); }, true},
        {"text of direction NaN", [&](TJGdata& j) { j.S_Text(0, 0, 0, nan, 0, u"t"); },
         [&](TJGdata& j) { j.A_Text(0, 0, 0, nan, 0, u"t"); }, false},
        {"text without direction", [](TJGdata& j) { j.S_Text(0, 0, 0, 0, 0, u"t"); },
         [](TJGdata& j) { j.A_Text(0, 0, 0, 0, 0, u"t"); }, false},
        {"text at infinity", [&](TJGdata& j) { j.S_Text(0, inf, 0, 1, 0, u"t"); },
         [&](TJGdata& j) { j.A_Text(0, inf, 0, 1, 0, u"t"); }, false},
        {"blank text", [](TJGdata& j) { j.S_Text(0, 0, 0, 1, 0, u" \u3000"); },
         [](TJGdata& j) { j.A_Text(0, 0, 0, 1, 0, u" \u3000"); }, false},
        {"text of kind 7", [](TJGdata& j) { j.S_Text(7, 0, 0, 1, 0, u"t"); },
         [](TJGdata& j) { j.A_Text(7, 0, 0, 1, 0, u"t"); }, true},
        {"dimension", [](TJGdata& j) { j.S_Dim(0, 0, 3, 4, 1, 1, 1, 0, u""); },
         [](TJGdata& j) { j.A_Dim(0, 0, 3, 4, 1, 1, 1, 0, u""); }, true},
        {"dimension of direction NaN",
         [&](TJGdata& j) { j.S_Dim(0, 0, 3, 4, 1, 1, nan, nan, u"x"); },
         [&](TJGdata& j) { j.A_Dim(0, 0, 3, 4, 1, 1, nan, nan, u"x"); }, false},
        {"dimension without line", [](TJGdata& j) { j.S_Dim(3, 4, 3, 4, 1, 1, 1, 0, u"x"); },
         [](TJGdata& j) { j.A_Dim(3, 4, 3, 4, 1, 1, 1, 0, u"x"); }, false},
        {"solid of two corners at NaN", [&](TJGdata& j) { j.S_Solid2(0, 0, nan, 1); },
         [&](TJGdata& j) { j.A_Solid2(0, 0, nan, 1); }, false},
        {"flat solid", [](TJGdata& j) { j.S_Solid3(0, 0, 1, 0, 1, 0); },
         [](TJGdata& j) { j.A_Solid3(0, 0, 1, 0, 1, 0); }, false},
        {"quadrilateral with NaN", [&](TJGdata& j) { j.S_Solid4(0, 0, 1, 0, 1, 1, nan, 1); },
         [&](TJGdata& j) { j.A_Solid4(0, 0, 1, 0, 1, 1, nan, 1); }, false},
        {"quadrilateral as triangle", [](TJGdata& j) { j.S_Solid4(0, 0, 0, 0, 1, 0, 1, 1); },
         [](TJGdata& j) { j.A_Solid4(0, 0, 0, 0, 1, 0, 1, 1); }, true},
        {"circular solid of code 5", [](TJGdata& j) { j.S_SolidC(0, 0, 5, 1, 0, 0, 90, 5); },
         [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 5); }, true},
        {"circular solid of unknown code", [](TJGdata& j) { j.S_SolidC(0, 0, 5, 1, 0, 0, 90, 1); },
         [](TJGdata& j) { j.A_SolidC(0, 0, 5, 1, 0, 0, 90, 1); }, false},
        {"circular solid of span NaN", [&](TJGdata& j) { j.S_SolidD(0, 0, 5, 1, 0, 0, nan, 0); },
         [&](TJGdata& j) { j.A_SolidD(0, 0, 5, 1, 0, 0, nan, 0); }, false},
        {"ring solid", [](TJGdata& j) { j.S_SolidO(0, 0, 5, 1, 0, 0, 90, 4); },
         [](TJGdata& j) { j.A_SolidO(0, 0, 5, 1, 0, 0, 90, 4); }, true},
        {"ring solid without a ring", [](TJGdata& j) { j.S_SolidG(0, 0, 5, 1, 0, 0, 90, 5); },
         [](TJGdata& j) { j.A_SolidG(0, 0, 5, 1, 0, 0, 90, 5); }, false},
    };
    for (const auto& c : cases) {
        // Fresh objects for each case, so that no attribute or entity of an earlier case can hide
        // a missing or an extra line.
        TJGdata direct, stored;
        direct.S_Init();
        c.command(direct);
        stored.S_Init();
        c.append(stored);
        const std::string before = Lines(stored);
        stored.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
        std::string all = Lines(stored);
        if (!c.written) {
            EXPECT_EQ(Lines(direct), "") << c.what;
            EXPECT_EQ(stored.EntN, 0) << c.what;
            // Even an empty drawing writes its layer group and layer, so these two lines are what
            // remains when the figure was refused.
            EXPECT_EQ(all, "lg0|ly0") << c.what;  // no attribute line of a figure
            continue;
        }
        const std::string figure = Lines(direct);
        ASSERT_NE(figure, "") << c.what;
        // Only the figure line is compared, because the attribute lines before it may differ
        // between the two ways. With output such as "lc1|0 0 1 0" this keeps "0 0 1 0"; without a
        // '|' the whole string is the figure line.
        const std::string last =
            figure.substr(figure.rfind('|') == std::string::npos ? 0 : figure.rfind('|') + 1);
        // The subtraction below is unsigned and would wrap if the whole output were shorter than
        // the figure line.
        ASSERT_GE(all.size(), last.size()) << c.what;
        EXPECT_EQ(all.substr(all.size() - last.size()), last) << c.what << ": " << all;
    }
}

TEST(Appenders, AttributeSetters) {
    TJGdata jg;
    // These lines set the values the setters are measured against: line colour 6, width 9, font
    // Arial, and a free text style of width 2, height 3, spacing 0 and colour 4.
    Read(jg, {u"lc6", u"lw9", u"cn$Arial", u"cn0 2 3 0 4"});
    jg.A_Wid(-1);
    // A negative width brings back the 9 that was read, while 30001, beyond the range, gives 0.
    EXPECT_EQ(NextLineAttr(jg).Wid, 9);
    jg.A_Wid(30001);
    EXPECT_EQ(NextLineAttr(jg).Wid, 0);
    jg.A_Font(u"<>");
    // Neither an empty name nor an empty pair of brackets replaces the font that was read.
    EXPECT_EQ(NextText(jg).fo, u"Arial");
    jg.A_Font(u"");
    EXPECT_EQ(NextText(jg).fo, u"Arial");
    jg.A_Attr(24);
    // 24 is 16 + 8: when both bits are given only 16 stays, but 8 alone is kept.
    EXPECT_EQ(NextLineAttr(jg).Attr, 16);
    jg.A_Attr(8);
    EXPECT_EQ(NextLineAttr(jg).Attr, 8);
    jg.A_SColRGB(255, 300, 1);
    // The component 300 does not fit a byte and counts as 0, so the value is 255 + 0·256 + 1·65536
    // = 65791, with the first component in the lowest byte.
    EXPECT_EQ(NextSolidColour(jg), 65791);
    EXPECT_EQ(jg.aSCol, 65791);
    jg.A_SCol(0x1000000);
    // 0x1000000 is one past the largest 24-bit value and gives 0.
    EXPECT_EQ(jg.aSCol, 0);
    jg.A_SCol(255);
    EXPECT_EQ(jg.aSCol, 255);
    jg.A_Col(10, 1);
    EXPECT_EQ(NextLineAttr(jg).Col, 101);
    EXPECT_EQ(jg.aCol, 0);
    jg.A_Col(0, 1);
    // Colour 0 goes back to the 6 that was read, whatever the second argument.
    EXPECT_EQ(NextLineAttr(jg).Col, 6);
    jg.A_Col(1, 0);
    EXPECT_EQ(jg.aCol, 12632064);
    jg.A_Mjs(12, 9, 9, 9, 9, 0);  // out of range: the host's free style
    const TJwwEntText text = NextText(jg);
    EXPECT_EQ(text.cn, 0);
    // Width 2 and colour 4 come from the "cn0" line; none of the 9s passed with the bad style
    // number is used.
    EXPECT_EQ(text.mw, 2);
    EXPECT_EQ(text.att.Col, 4);
    jg.A_Mbs(9);
    EXPECT_EQ(NextText(jg).cc, 0);
    // The writer compares against what the setters stored.
    jg.S_Init();
    jg.A_Col(3, 0);
    jg.S_Col(3, 0);
    EXPECT_EQ(Lines(jg), "lc3");  // the first-use flag still writes it
    // The value is unchanged and has now been written once, so this call adds no line.
    jg.S_Col(3, 0);
    EXPECT_EQ(jg.t_MemN, 1);
}

TEST(Appenders, ExplicitAttributesAndStyles) {
    TJGdata jg;
    Read(jg, {u"hcc 1 2 3 4 5 6 7 8 9 10", u"cn3"});
    jg.A_Attr(5);
    jg.A_Text(0, 0, 0, 1, 0, u"a");
    // "hcc" gives style 3 the colour 3, and "cn3" puts that style in force.
    EXPECT_EQ(jg.EntText[0].att.Col, 3);  // the style's colour
    EXPECT_EQ(jg.EntText[0].att.Attr, 5);
    // Its group 2, colour 9 and line type 4 differ from what is in force, so each check below
    // tells which source a value came from.
    TJwwEntAttr at{0, 2, 3, 9, 4, 5, 1};
    jg.A_Text(at, 0, 0, 0, 1, 0, u"b");
    // An explicit attribute wins over the colour of the text style.
    EXPECT_EQ(jg.EntText[1].att.Col, 9);
    jg.A_Line(0, 0, 1, 1);
    EXPECT_EQ(jg.EntLine[0].att.Attr, 5);  // appenders keep the bits in force
    jg.A_Dim(at, 0, 0, 3, 4, 0, 0, 1, 0, u"");
    EXPECT_EQ(jg.EntDim[0].att.Col, 9);
    EXPECT_EQ(jg.EntDim[0].lin.att.Ltp, 4);
    // The dimension's own attribute and its line follow `at`, but its text follows the style in
    // force, unlike the plain text above.
    EXPECT_EQ(jg.EntDim[0].txt.att.Col, 3);  // style 3 keeps its colour
    jg.A_Ten(at, 1, 1);
    EXPECT_EQ(jg.EntPnt[0].att.Col, 9);
    jg.A_Solid4(at, 0, 0, 1, 0, 1, 1, 1, 1);  // becomes a three-point solid, with `at`
    ASSERT_EQ(jg.EntSld3N, 1);
    EXPECT_EQ(jg.EntSld3[0].att.LGrp, 2);
    jg.A_Line(at, 5, 5, 5, 5);  // rejected: nothing changes
    EXPECT_EQ(jg.EntLineN, 1);
}

// Each appender given an attribute or a text of its own array, at the moment
// that array grows to its next block (which moves every element).
TEST(Appenders, ArgumentsFromTheirOwnArraysSurviveGrowth) {
    const TJwwEntAttr at{0, 2, 3, 9, 4, 5, 1};
    struct Case {
        const char* name;
        std::function<void(TJGdata&, const TJwwEntAttr&)> append;
        // Must return a reference into the array, hence the explicit return type on each lambda:
        // without it the lambda would return a copy, and the test would no longer pass an element
        // of the growing array.
        std::function<const TJwwEntAttr&(const TJGdata&, size_t)> attr;
    };
    const Case cases[] = {
        {"line", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Line(a, 0, 0, 1, 0); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntLine[i].att; }},
        {"point", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Ten(a, 1, 2); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntPnt[i].att; }},
        {"mark", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Mark(a, 1, 2, 1, 0, 3); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntMark[i].att; }},
        {"circle", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Circle(a, 0, 0, 5); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntCirc[i].att; }},
        {"arc", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Arc(a, 0, 0, 5, 0, 90, 1, 0); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntArc[i].att; }},
        {"text", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Text(a, 0, 0, 0, 1, 0, u"t"); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntText[i].att; }},
        {"dimension",
         [](TJGdata& j, const TJwwEntAttr& a) { j.A_Dim(a, 0, 0, 5, 0, 0, 1, 1, 0, u"5"); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntDim[i].att; }},
        {"solid 2", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Solid2(a, 0, 0, 1, 0); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSld2[i].att; }},
        {"solid 3", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Solid3(a, 0, 0, 1, 0, 0, 1); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSld3[i].att; }},
        {"solid 4", [](TJGdata& j, const TJwwEntAttr& a) { j.A_Solid4(a, 0, 0, 1, 0, 1, 1, 0, 1); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSld4[i].att; }},
        {"solid circle",
         [](TJGdata& j, const TJwwEntAttr& a) { j.A_SolidC(a, 0, 0, 5, 1, 0, 0, 360, 0); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSldC[i].att; }},
        {"solid circle D",
         [](TJGdata& j, const TJwwEntAttr& a) { j.A_SolidD(a, 0, 0, 5, 1, 0, 0, 360, 0); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSldE[i].att; }},
        {"solid ring O",
         [](TJGdata& j, const TJwwEntAttr& a) { j.A_SolidO(a, 0, 0, 5, 1, 0, 0, 360, 2); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSldO[i].att; }},
        {"solid ring G",
         [](TJGdata& j, const TJwwEntAttr& a) { j.A_SolidG(a, 0, 0, 5, 1, 0, 0, 360, 2); },
         [](const TJGdata& j, size_t i) -> const TJwwEntAttr& { return j.EntSldG[i].att; }},
    };
    for (const auto& c : cases) {
        TJGdata jg;
        // Fills indices 0 to 999, so that the next append is the one that needs a new block.
        for (int k = 0; k < 1000; ++k) c.append(jg, at);
        // The argument refers to element 999 of the array about to move. An appender that grows
        // the array before copying its argument would read freed memory.
        c.append(jg, c.attr(jg, 999));
        EXPECT_EQ(c.attr(jg, 1000), at) << c.name;
    }

    TJGdata jg;
    // Each text is different, so a value taken from the wrong element shows in the comparison.
    for (int k = 0; k < 1000; ++k) jg.A_Text(0, 0, 0, 1, 0, u"text " + IntToText(k));
    jg.A_Text(0, 5, 5, 1, 0, jg.EntText[999].st);
    // Attribute and text come from two different elements of the same array in one call.
    jg.A_Text(jg.EntText[1000].att, 0, 5, 5, 1, 0, jg.EntText[999].st);
    for (int k = 0; k < 1000; ++k) jg.A_Dim(0, 0, 5, 0, 0, 1, 1, 0, u"dim " + IntToText(k));
    jg.A_Dim(0, 0, 5, 0, 0, 1, 1, 0, jg.EntDim[999].txt.st);
    EXPECT_EQ(U8(jg.EntText[1000].st), "text 999");
    EXPECT_EQ(U8(jg.EntText[1001].st), "text 999");
    EXPECT_EQ(U8(jg.EntDim[1000].txt.st), "dim 999");

    // The output buffer takes one of its own lines as well.
    for (int k = 0; k < 1000; ++k) jg.SendMem(u"h#line " + IntToText(k));
    jg.SendMem(jg.t_Mem[999]);
    EXPECT_EQ(U8(jg.t_Mem[1000]), "h#line 999");
}

TEST(WholeDrawing, Examples) {
    auto out = [](std::initializer_list<std::u16string_view> input,
                  const std::function<void(TJGdata&)>& ops) {
        TJGdata jg;
        Read(jg, input);
        // Comes after reading, so the output starts with no attribute counted as written and the
        // expected strings show each first use.
        jg.S_Init();
        ops(jg);
        return Lines(jg);
    };
    // -1 in each of the eight places means no override: every entity keeps its own attributes.
    auto all = [](TJGdata& j) { j.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1); };
    EXPECT_EQ(out({}, all), "lg0|ly0");
    EXPECT_EQ(out({u"bz"}, all), "bz|lg0|ly0");
    // Attributes are written only when they change: the second line shares them all with the first
    // and adds just its coordinates.
    EXPECT_EQ(out({u"lg2", u"0 0 1 0", u"0 0 2 0"}, all), "lg2|ly0|lc1|lt1|0 0 1 0|0 0 2 0");
    // The "z1" bits are repeated before each line they apply to, whereas the width "lw3" is
    // written once and stays in force.
    EXPECT_EQ(out({u"lw3", u"z1", u"0 0 1 0", u"z1", u"0 0 2 0"}, all),
              "lg0|ly0|lc1|lt1|lw3|z1|0 0 1 0|z1|0 0 2 0");
    // Overrides: a colour on a solid of colour 10; a solid colour value; a text colour.
    EXPECT_EQ(out({u"lc10 77", u"sl 0 0 1 0 1 1"},
                  [](TJGdata& j) { j.S_EntAll(-1, -1, 5, -1, -1, -1, -1, -1); }),
              "lg0|ly0|lc5|sl 0 0 1 0 1 1");
    // The colour 10 and the solid colour value 255 go out together as "lc10 255", once for both
    // solids.
    EXPECT_EQ(out({u"sl 0 0 1 0 1 1", u"sl 0 0 2 0 2 2"},
                  [](TJGdata& j) { j.S_EntAll(-1, -1, 10, -1, -1, -1, -1, 255); }),
              "lg0|ly0|lc10 255|sl 0 0 1 0 1 1|sl 0 0 2 0 2 2");
    // Style 2 cannot carry the foreign colour 3, so the text goes out in the free style "cn0" with
    // the size 2 by 2 and spacing 0 of style 2. The output has moved to group 3 and layer 4, so it
    // ends by going back to the current group and layer.
    EXPECT_EQ(
        out({u"hcw 1 2 3 4 5 6 7 8 9 10", u"hch 1 2 3 4 5 6 7 8 9 10", u"cn2", u"ch 0 0 1 0 t"},
            [](TJGdata& j) { j.S_EntAll(3, 4, -1, -1, -1, 3, 5, -1); }),
        "lg3|ly4|cn0 2 2 0 3|cc5|cn\"$<ＭＳ ゴシック>|ch 0 0 1 0 \"t|lg0|ly0");
    // A block insertion writes nothing and disturbs nothing.
    EXPECT_EQ(out({u"BL 0 0 door", u"pt 1 2"}, all), "lg0|ly0|pn1|pt 1 2");
    // Curves last, in their own order, framed; a curve of zero-length lines keeps its frame.
    EXPECT_EQ(out({u"pl", u"0 0 1 0", u"ci 0 0 5", u"pl", u"1 1 1 1", u"#", u"2 2 3 3"},
                  [](TJGdata& j) { j.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1); }),
              "lg0|ly0|lc1|lt1|ci 0 0 5|2 2 3 3|pl|0 0 1 0|#|pl|#");
}

TEST(WholeDrawing, CurvesInterleavedWithOtherEntities) {
    TJGdata jg;
    // Curve 2's lines come before and after curve 1's; other entities between.
    Read(jg, {u"pl", u"pl", u"0 0 1 0", u"#", u"pt 5 5", u"pl", u"0 0 3 0", u"0 0 4 0", u"#",
              u"lc2", u"9 9 8 8"});
    jg.EntLine[0].CrvNo = 2;
    jg.EntLine[1].CrvNo = 1;
    jg.EntLine[2].CrvNo = 2;
    jg.S_Init();
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1);
    // Other entities come first, then the curves by number, each gathered into a single frame.
    // "lc1" appears again because the loose line before the curves had switched the colour to 2.
    EXPECT_EQ(Lines(jg),
              "lg0|ly0|pn1|pt 5 5|lc2|lt1|9 9 8 8|lc1|pl|0 0 3 0|#|pl|0 0 1 0|0 0 4 0|#");
}

TEST(WholeDrawing, EscapeDiscardsTheBuffer) {
    int calls = 0;
    mivo::SetEscProbe([&] { return ++calls == 2; });  // held on the second poll: entity 100
    TJGdata jg;
    // 150 entities reach the poll at entity 100 but no further one, so two calls are expected in
    // all.
    for (int k = 0; k < 150; ++k) jg.A_Line(0, 0, 1 + k, 0);
    jg.S_Init();
    jg.S_Comment(u"before");
    jg.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
    // The comment written before the drawing is thrown away too: the stop clears the whole buffer,
    // not just the drawing's part.
    EXPECT_EQ(Lines(jg), "");  // layer group and layer were written already
    EXPECT_EQ(calls, 2);

    calls = 0;
    mivo::SetEscProbe([&] { return ++calls == 1; });  // held at the start
    jg.StopJwwGaibu();
    jg.S_Init();
    jg.S_Comment(u"before");
    jg.S_EntAllp(-1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(Lines(jg), "lg0|ly0");  // nothing written before the stop: both lines follow
    // Once stopped, the output does not poll again.
    EXPECT_EQ(calls, 1);
    // The probe is set by a free function and holds a reference to the local `calls`, so it must
    // be removed before this test returns, or a later whole-drawing output would call it with a
    // dead reference.
    mivo::SetEscProbe(nullptr);
}

// What the whole-drawing output writes reads back as the same drawing.
TEST(WholeDrawing, RoundTrip) {
    // Scales and text styles are not part of what the whole-drawing output writes, so the same
    // header is put before the input and before the output that is read back. Otherwise "cn2"
    // would mean another size and colour in the second drawing.
    const std::string header =
        "hs 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\r\nhcw 1 2 3 4 5 6 7 8 9 10\r\nhch 1 2 3 4 5 6 7 8 9 "
        "10\r\n"
        "hcd 0 0 0 0 0 0 0 0 0 0\r\nhcc 1 2 3 4 5 6 7 8 9 10\r\n";
    const std::string body =
        "lgA\r\nly3\r\nlc5\r\nlt2\r\nlw4\r\nz1\r\n0 0 10 0\r\npl\r\n10 0 10 10\r\n10 10 0 "
        "10\r\n#\r\n"
        "ci 5 5 3\r\nci 5 5 3 0 90 1 15\r\nlg1\r\nly0\r\ncn2\r\ncc4\r\ncn\"$ＭＳ 明朝\r\n"
        "ch 1 2 1 0 \"部屋 A\r\ncs 1 2 0 1 \"縦書き\r\ncn0 2.5 2.5 0.5 7\r\nc2 3 4 1 1 \" spaced "
        "\r\n"
        "pn6\r\npt 1 1\r\npt 2 2 1.5 45 -4\r\nmsg\r\n0 0 30 0\r\ncs 15 1 1 0 \"30\r\n"
        "BL 0 0 door\r\nlc10 255\r\nsl 0 0 1 0\r\nsl 0 0 1 0 1 1\r\nsl 0 0 1 0 1 1 0 1\r\n"
        "sc 0 0 5 1 0 0 90 5\r\nse 0 0 5 1 0 0 90 0\r\nso 0 0 5 1 0 0 90 2\r\nsg 0 0 5 1 0 0 90 "
        "2\r\n"
        "lc3\r\nz5\r\nsl 5 5 6 5 6 6\r\n";
    TempDir dir;
    WriteBytes(dir / "in.txt", "\xEF\xBB\xBF" + header + body);
    TJGdata a;
    ASSERT_TRUE(a.OpenTempFile(dir / "in.txt"));
    a.S_Init();
    // S_EntAllp would move the curve's lines behind everything else, and the comparison of the
    // order at the end would fail.
    a.S_EntAll(-1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_TRUE(a.SaveTempFile(dir / "out.txt"));
    // substr(3) drops the three-byte mark at the start of the saved file, so the joined file has
    // one mark, at its very beginning, and the header's lines come before the first entity.
    WriteBytes(dir / "again.txt", "\xEF\xBB\xBF" + header + ReadBytes(dir / "out.txt").substr(3));
    TJGdata b;
    ASSERT_TRUE(b.OpenTempFile(dir / "again.txt"));

    // Block insertions are not written, so the second drawing lacks just those. The array lookups
    // by index below rely on this count.
    ASSERT_EQ(b.EntN, a.EntN - a.EntBlkN);
    auto sameAttr = [](const TJwwEntAttr& x, const TJwwEntAttr& y, bool line) {
        EXPECT_EQ(x.LGrp, y.LGrp);
        EXPECT_EQ(x.Lay, y.Lay);
        EXPECT_EQ(x.Attr, y.Attr);
        EXPECT_EQ(x.Col, y.Col);
        // Points, texts and solids are written without a line type, so theirs need not survive and
        // is compared for line-like figures only.
        if (line) {
            EXPECT_EQ(x.Ltp, y.Ltp);
        }
    };
    for (int k = 0; k < a.EntLineN; ++k) {
        sameAttr(a.EntLine[k].att, b.EntLine[k].att, true);
        EXPECT_EQ(a.EntLine[k].att.Wid, b.EntLine[k].att.Wid);
        EXPECT_EQ(a.EntLine[k].x2, b.EntLine[k].x2);
        EXPECT_EQ(a.EntLine[k].y2, b.EntLine[k].y2);
    }
    EXPECT_EQ(b.EntCirc[0].cr, 3.0);
    EXPECT_EQ(b.EntArc[0].ka, 15.0);
    sameAttr(a.EntArc[0].att, b.EntArc[0].att, true);
    for (int k = 0; k < a.EntTextN; ++k) {
        const auto &x = a.EntText[k], &y = b.EntText[k];
        sameAttr(x.att, y.att, false);
        EXPECT_EQ(x.no, y.no);
        EXPECT_EQ(x.cc, y.cc);
        EXPECT_EQ(x.cn, y.cn);
        EXPECT_EQ(x.mw, y.mw);
        EXPECT_EQ(x.md, y.md);
        EXPECT_EQ(x.fo, y.fo);
        EXPECT_EQ(x.st, y.st);
        EXPECT_EQ(x.y2, y.y2);
    }
    // The spaces around the word belong to the text and must survive both the writing and the
    // reading.
    EXPECT_EQ(b.EntText[2].st, u" spaced ");
    EXPECT_EQ(b.EntMark[0].bai, 1.5);
    sameAttr(a.EntMark[0].att, b.EntMark[0].att, false);
    sameAttr(a.EntPnt[0].att, b.EntPnt[0].att, false);
    // The "msg" line makes one dimension of the line and the text that follow it, so neither is
    // counted among the plain lines or texts.
    ASSERT_EQ(b.EntDimN, 1);
    EXPECT_EQ(b.EntDim[0].lin.x2, 30.0);
    EXPECT_EQ(b.EntDim[0].txt.st, u"30");
    sameAttr(a.EntDim[0].lin.att, b.EntDim[0].lin.att, true);
    // The value from "lc10 255" stays in force over several solids; it must come back on each, not
    // only on the first one after the attribute line.
    EXPECT_EQ(b.EntSld2[0].Color, 255);
    EXPECT_EQ(b.EntSld3[0].Color, 255);
    EXPECT_EQ(b.EntSld4[0].x4, 0.0);
    // The fourth corner was (0, 1), so x4 = 0 and y4 = 1 show that it was not swapped with the
    // third, (1, 1).
    EXPECT_EQ(b.EntSld4[0].y4, 1.0);
    EXPECT_EQ(b.EntSldC[0].fl, 5);
    EXPECT_EQ(b.EntSldEN, 1);
    EXPECT_EQ(b.EntSldO[0].ri, 2.0);
    EXPECT_EQ(b.EntSldGN, 1);
    sameAttr(a.EntSld3[1].att, b.EntSld3[1].att, false);  // colour 3, "z5"
    // The order of the entities across kinds must survive as well. Block insertions are left out
    // of the expected list, which makes it as long as the second drawing's, so the index below
    // stays in range.
    std::vector<int> kinds;
    for (int k = 0; k < a.EntN; ++k)
        if (a.EntNo[k].yn != kEntBlk) kinds.push_back(a.EntNo[k].yn);
    for (int k = 0; k < b.EntN; ++k) EXPECT_EQ(b.EntNo[k].yn, kinds[size_t(k)]) << k;
}

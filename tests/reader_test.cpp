/*
 * Feeds short runs of drawing-exchange text to a TJGdata and checks the fields, entity lists and
 * writer lines that result. Most tests pass lines straight in through ReadLines, while the
 * encoding and garbage tests write real bytes to a temporary directory and go through
 * OpenTempFile. Reading adds to what the object already holds, so later steps of a test count on
 * the entities and settings left by earlier ones, and their order matters. Each entity goes into
 * the list of its own kind and also into EntNo, which keeps the order across kinds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "exchange/JwwGaibu.h"
#include "tests/test_util.h"
#include "util/text.h"

namespace {

void ReadLines(TJGdata& jg, std::initializer_list<std::u16string_view> lines) {
    ReadInto(jg, lines);
}

// The line a writer command buffers, on a fresh writer state.
std::string Written(TJGdata& jg, void (TJGdata::*command)(int, int), int value) {
    jg.S_Init();
    jg.StopJwwGaibu();
    (jg.*command)(value, 1);
    // With nothing buffered the result is an empty string, which matches no expected "lc" or "lt"
    // line, so the comparison fails without reading a slot that was not filled.
    return jg.t_MemN ? U8(jg.t_Mem[0]) : "";
}

}  // namespace

TEST(DataModel, Defaults) {
    TJGdata jg;
    EXPECT_EQ(jg.EntN, 0);
    EXPECT_EQ(jg.IPoints.size(), 100u);
    for (auto s : jg.LGrpScale) EXPECT_EQ(s, 1.0);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(jg.Mojisyu[k].MjsW, 3.0);
        EXPECT_EQ(jg.Mojisyu[k].MjsC, 2);
    }
    jg.A_Text(0, 0, 0, 1, 0, u"x");  // takes the font in force
    EXPECT_EQ(jg.EntText[0].fo, u"<ＭＳ ゴシック>");
    EXPECT_EQ(jg.EntSunLine.x2, 1.0);
    EXPECT_EQ(jg.EntSunLine.att.Col, 1);
    // 256 is 16 groups of 16 layers; a layer's slot is group * 16 + layer, so layer 5 of group 3
    // is slot 53.
    EXPECT_EQ(jg.LayName.size(), 256u);
    jg.RGB[5] = 7;
    jg.DataInit();
    EXPECT_EQ(jg.RGB[5], 7);  // DataInit keeps RGB
}

// The lists grow in steps of 1000 slots, and only when an entry no longer fits: 1000 lines leave
// the size at 1000, the 1001st takes it to 2000. The size is therefore no count of entities;
// EntLineN and EntN are.
TEST(DataModel, GrowthRuleAndOrderList) {
    TJGdata jg;
    jg.SetEntNo(3, 0);
    EXPECT_EQ(jg.EntN, 1);
    EXPECT_EQ(jg.EntNo[0].yn, 3);
    EXPECT_EQ(jg.EntNo.size(), 1000u);
    ReadInto(jg, std::vector<std::u16string>(1000, u"0 0 1 1"));
    EXPECT_EQ(jg.EntLine.size(), 1000u);
    ReadLines(jg, {u"0 0 1 1"});
    EXPECT_EQ(jg.EntLine.size(), 2000u);
    EXPECT_EQ(jg.EntLineN, 1001);
    EXPECT_EQ(jg.EntLine[1500].x2, 0.0);  // zero-filled slot
}

TEST(DataModel, CodeMapping) {
    TJGdata jg;
    // These become the current codes, 7 and 4, which rows such as -3 and 0 fall back to. They have
    // to outlast the S_Init call that Written makes before each command.
    ReadLines(jg, {u"lc7", u"lt4"});
    struct {
        int in, col, ltp;
    } cases[] = {{-3, 7, 4},    {0, 7, 4},     {9, 9, 9},         {10, 101, 11}, {14, 105, 15},
                 {15, 106, 16}, {18, 109, 19}, {19, 110, 31},     {50, 141, 62}, {51, 142, 4},
                 {265, 356, 4}, {266, 7, 4},   {2147483647, 7, 4}};  // past a list: the current one
    // The mapped codes as the writer's colour and line-type lines show them.
    for (auto c : cases) {
        // Colour 9 stays as it is, while 10 becomes 101 and 265 becomes 356, both 91 higher. Line
        // types move in two steps: 18 becomes 19, one higher, but 19 becomes 31, twelve higher.
        EXPECT_EQ(Written(jg, &TJGdata::S_Col, c.in), "lc" + std::to_string(c.col)) << c.in;
        EXPECT_EQ(Written(jg, &TJGdata::S_Ltp, c.in), "lt" + std::to_string(c.ltp)) << c.in;
    }
    jg.StopJwwGaibu();
    EXPECT_EQ(TJGdata::SxfColorRGB(1), 12632064);
    EXPECT_EQ(TJGdata::SxfColorRGB(102), 255);
    EXPECT_EQ(TJGdata::SxfColorRGB(115), 12632256);
    for (int c : {10, 100, 117, -1, 2, 101, 108}) EXPECT_EQ(TJGdata::SxfColorRGB(c), 0) << c;
}

TEST(Reader, FileEncodingAndMissingFile) {
    TempDir dir;
    TJGdata jg;
    EXPECT_FALSE(jg.OpenTempFile(dir / "JWC_TEMP.TXT"));
    EXPECT_FALSE(jg.MojiCode);

    WriteBytes(dir / "a.txt",
               "\xEF\xBB\xBF"
               "ch 1 2 1 0 \"\xE3\x81\x82\r\n");
    EXPECT_TRUE(jg.OpenTempFile(dir / "a.txt"));
    EXPECT_TRUE(jg.MojiCode);
    ASSERT_EQ(jg.EntTextN, 1);
    EXPECT_EQ(jg.EntText[0].st, u"あ");

    // No byte order mark here, so the bytes 82 A0 are read as Shift_JIS. The blank lines add
    // nothing, and the text joins the one from a.txt because opening a second file does not clear
    // the lists.
    WriteBytes(dir / "b.txt", "ch 1 2 1 0 \"\x82\xA0\r\n\r\n\n");
    EXPECT_TRUE(jg.OpenTempFile(dir / "b.txt"));
    EXPECT_FALSE(jg.MojiCode);
    ASSERT_EQ(jg.EntTextN, 2);
    EXPECT_EQ(jg.EntText[1].st, u"あ");

    std::u16string utf16 =
        u"\uFEFF"
        u"ci 0 0 5\r\n";
    WriteBytes(dir / "c.txt",
               std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2));
    EXPECT_TRUE(jg.OpenTempFile(dir / "c.txt"));
    // MojiCode is set for UTF-8 with its mark, not for Unicode in general: a UTF-16 file is read
    // correctly and still leaves it false.
    EXPECT_FALSE(jg.MojiCode);
    EXPECT_EQ(jg.EntCircN, 1);

    std::filesystem::create_directory(dir / "d");
    EXPECT_FALSE(jg.OpenTempFile(dir / "d"));
}

TEST(Reader, TokenizerRules) {
    TJGdata jg;
    ReadLines(jg, {u"ci 0 0 5 ", u"ci\t1\t2  3", u"  ci 4 5 6"});
    EXPECT_EQ(jg.EntCircN, 2);  // the trailing blank opened a fifth token
    EXPECT_EQ(jg.EntCirc[0].cr, 3.0);
    EXPECT_EQ(jg.EntCirc[1].cx, 4.0);

    // One leading quote is taken off the text, while a later quote, an equals sign and blanks
    // stay. A tab inside the text is dropped, so z, tab, w reads as "zw".
    ReadLines(jg, {u"ch 10 20 1 0 \"A B", u"ch 1 2 3 4 \"x\"y=z\tw", u"ch 1 2 3 4 あ\u3000い"});
    ASSERT_EQ(jg.EntTextN, 3);
    EXPECT_EQ(jg.EntText[0].st, u"A B");
    EXPECT_EQ(jg.EntText[0].x1, 10.0);
    EXPECT_EQ(jg.EntText[1].st, u"x\"y=zw");
    EXPECT_EQ(jg.EntText[2].st, u"あ\u3000い");  // a full-width blank never splits

    ReadLines(jg, {u"file=C:\\My Drawings\\a b.jww"});
    EXPECT_EQ(jg.ZumenFile, u"C:\\My Drawings\\a b.jww");

    // Surrogate pairs and half-width katakana stay in their token.
    ReadLines(jg, {u"ch 0 0 1 0 𝄞ｱ", u"\t \t", u""});
    EXPECT_EQ(jg.EntText[3].st, u"𝄞ｱ");
    // Two circles and four texts; the file= record and the blank lines make no entity.
    EXPECT_EQ(jg.EntN, 6);
}

// Lines of plain numbers take a shorter way than other records: each must
// read as the same line with a control character in it, which the tokenizer
// drops and which sends it the long way.
TEST(Reader, PlainNumberLinesReadAsTokenized) {
    const std::u16string lines[] = {
        u"1 2 3 4",
        u" -1.5\t+2. .25  3000000",
        u"1 2 3 4 ",
        u"1 2 3 ",
        u"1 2 3",
        u"1 2 3 4 5",
        u"1-2 3 4 5",
        u"- + . 4",
        u"007 0.10 1e3 4",
        u"12345678901234567890 0.1000000000000000055511151231257827 -0 4",
        u"   ",
        u"\t1\t\t2\t3\t4\t"};
    for (const auto& line : lines) {
        TJGdata fast, tokenized;
        ReadLines(fast, {line});
        // The control character goes at the end so that the numbers and blanks before it are the
        // same in both readings.
        ReadLines(tokenized, {line + u"\x01"});
        SCOPED_TRACE(U8(line));
        ASSERT_EQ(fast.EntLineN, tokenized.EntLineN);
        ASSERT_EQ(fast.EntN, tokenized.EntN);
        for (int k = 0; k < fast.EntLineN; ++k) {
            const auto &a = fast.EntLine[size_t(k)], &b = tokenized.EntLine[size_t(k)];
            EXPECT_EQ(std::signbit(a.x1), std::signbit(b.x1));
            EXPECT_EQ(a.x1, b.x1);
            EXPECT_EQ(a.y1, b.y1);
            EXPECT_EQ(a.x2, b.x2);
            EXPECT_EQ(a.y2, b.y2);
        }
    }
    TJGdata jg;
    ReadLines(jg, {u"1 2 3 4", u"1 2 3 ", u"1 2 3 4 "});
    ASSERT_EQ(jg.EntLineN, 2);  // a blank at the end opens a token: "1 2 3 " is four
    EXPECT_EQ(jg.EntLine[1].x2, 3.0);
    // The empty fourth token reads as 0. By the same rule "1 2 3 4 " has five tokens and gives no
    // line, hence two lines from three records.
    EXPECT_EQ(jg.EntLine[1].y2, 0.0);
}

TEST(Reader, HeaderRecords) {
    TJGdata jg;
    // Operand k of hs lands in slot k - 1, but operand k of hcw, hch, hcc and hrgb lands in slot
    // k. Extra operands are ignored, as in hch with eleven, while a record that is too short, as
    // hcd with nine, changes nothing.
    ReadLines(
        jg, {u"hk 30", u"hs 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", u"hzs 420 297",
             u"hcw 1 2 3 4 5 6 7 8 9 10", u"hch 1 2 3 4 5 6 7 8 9 10 11", u"hcd 1 2 3 4 5 6 7 8 9",
             u"hcc 1 2 3 4 5 6 7 8 9 10", u"bz 1", u"hn 1 2 3 4", u"hrgb 1 2 3 4 5 6 7 8"});
    EXPECT_EQ(jg.Jikukaku, 30.0);
    EXPECT_EQ(jg.LGrpScale[15], 16.0);
    EXPECT_EQ(jg.ZumenXsize, 420.0);
    EXPECT_EQ(jg.Mojisyu[10].MjsW, 10.0);
    EXPECT_EQ(jg.Mojisyu[10].MjsH, 10.0);
    EXPECT_EQ(jg.Mojisyu[1].MjsD, 0.0);  // only nine operands: ignored
    EXPECT_EQ(jg.Mojisyu[4].MjsC, 4);
    EXPECT_TRUE(jg.Zusun);
    EXPECT_EQ(jg.AreaY2, 4.0);
    EXPECT_EQ(jg.RGB[8], 8);

    std::u16string big = u"hrgb";
    for (int k = 1; k <= 500; ++k) big += u" " + IntToText(k);
    ReadLines(jg, {big});
    EXPECT_EQ(jg.RGB[356], 356);  // values past 356 are ignored

    TJGdata jg2;
    ReadLines(jg2, {u"hs 1 2 3"});  // too few operands: not a scale record
    EXPECT_EQ(jg2.LGrpScale[0], 1.0);
    ReadLines(jg2, {u"hs 1 2 3 4"});  // four tokens: a line from (0, 1)
    // The one line comes from "hs 1 2 3": it has four tokens, and "hs" read as a number gives 0,
    // so it runs from (0, 1) to (2, 3). "hs 1 2 3 4" has five tokens and adds nothing.
    ASSERT_EQ(jg2.EntLineN, 1);
    EXPECT_EQ(jg2.EntLine[0].x1, 0.0);
    EXPECT_EQ(jg2.EntLine[0].y1, 1.0);
}

TEST(Reader, LayersAndFirstUse) {
    TJGdata jg;
    ReadLines(jg, {u"lgA 2", u"lg3", u"lgn first floor", u"ly5 7", u"lyn walls", u"lgZ"});
    // CurLGrp keeps the first group selected, 10, although lg3 follows. The names and the layer
    // state go by the latest one, so they land in group 3.
    EXPECT_EQ(jg.CurLGrp, 10);
    EXPECT_EQ(jg.LGrpStat[10], 2);
    EXPECT_EQ(jg.LGrpName[3], u" first floor");
    EXPECT_EQ(jg.CurLay, 5);
    EXPECT_EQ(jg.LayStat[3 * 16 + 5], 7);
    EXPECT_EQ(jg.LayName[3 * 16 + 5], u" walls");
    ReadLines(jg, {u"0 0 1 1"});
    EXPECT_EQ(jg.EntLine[0].att.LGrp, 0);  // "lgZ": not a hexadecimal digit

    ReadLines(
        jg, {u"lc10 255", u"lc3", u"lt2", u"lt5", u"lw4", u"lw9", u"pn6", u"cc25", u"sl 0 0 1 1"});
    // The Cur fields hold the first value read, while an entity takes the latest: CurCol is 10 but
    // the solid's own colour is 3. Its Color of 255 still comes from the earlier lc10 record,
    // which lc3 does not clear.
    EXPECT_EQ(jg.CurCol, 10);
    EXPECT_EQ(jg.CurLtp, 2);
    EXPECT_EQ(jg.CurWid, 4);
    EXPECT_TRUE(jg.WidF);
    ASSERT_EQ(jg.EntSld2N, 1);
    EXPECT_EQ(jg.EntSld2[0].Color, 255);
    EXPECT_EQ(jg.EntSld2[0].att.Col, 3);
    EXPECT_EQ(jg.EntSld2[0].att.Ltp, 5);
    EXPECT_EQ(jg.EntSld2[0].att.Wid, 9);
    ReadLines(jg, {u"ch 0 0 1 0 a", u"cc9", u"ch 0 0 1 0 b"});
    // cc25 counts by its first digit and stays in force across the solid, until cc9 puts the value
    // back to 0.
    EXPECT_EQ(jg.EntText[0].cc, 2);
    EXPECT_EQ(jg.EntText[1].cc, 0);
}

TEST(Reader, TextStylesAndFonts) {
    TJGdata jg;
    ReadLines(jg, {u"cn0 2.5 2.5 0.5 3", u"ch 0 0 1 0 a", u"cn4", u"ch 0 0 1 0 b", u"cn0 9 9 9 9"});
    EXPECT_EQ(jg.CurMjs, 0);
    EXPECT_EQ(jg.CurMjsW, 2.5);
    EXPECT_EQ(jg.CurMjsD, 0.5);
    EXPECT_EQ(jg.CurMjsC, 3);
    EXPECT_EQ(jg.EntText[0].mw, 2.5);
    EXPECT_EQ(jg.EntText[0].att.Col, 3);
    // cn4 takes size and colour from slot 4 of the style table, whereas cn0 carries its own in the
    // record.
    EXPECT_EQ(jg.EntText[1].mw, jg.Mojisyu[4].MjsW);
    EXPECT_EQ(jg.EntText[1].att.Col, jg.Mojisyu[4].MjsC);
    EXPECT_EQ(jg.CurMjsW, 2.5);  // later style records leave the current one

    // With a quote before the $ the font name runs to the end of the line, blanks included;
    // without it the name stops at the first blank, so "Arial Black" gives "Arial".
    ReadLines(jg, {u"cn\"$ＭＳ 明朝 x", u"cn$Arial Black", u"ch 0 0 1 0 c"});
    EXPECT_EQ(jg.CurFont, u"ＭＳ 明朝 x");
    EXPECT_EQ(jg.EntText[2].fo, u"Arial");
}

TEST(Reader, IndicatedPoints) {
    TJGdata jg;
    ReadLines(jg, {u"hp3ci 10 20", u"hp0 1 1", u"hp100 1 1", u"hp4 5", u"hp1- 7 8", u"hp2ln 1 2",
                   u"hp5ch 3 4", u"hp1 9 9"});
    EXPECT_TRUE(jg.IPoints[3].flg);
    EXPECT_EQ(jg.IPoints[3].x, 10.0);
    // The letters after the number choose sta: ln gives 2, ci 3, ch 4, and none gives 0.
    EXPECT_EQ(jg.IPoints[3].sta, 3);
    EXPECT_FALSE(jg.IPoints[4].flg);
    EXPECT_EQ(jg.IPoints[1].x, 9.0);  // repeated number overwrites
    EXPECT_EQ(jg.IPoints[1].sta, 0);
    EXPECT_EQ(jg.IPoints[2].sta, 2);
    EXPECT_EQ(jg.IPoints[5].sta, 4);
    EXPECT_EQ(jg.IPointN, 5);

    // An hhp number belongs to the next entity alone: the first circle gets 12, the second is back
    // to 0.
    ReadLines(jg, {u"hhp12ln", u"ci 0 0 1", u"ci 0 0 2", u"hhp7", u"0 0 1 1", u"0 0 2 2"});
    EXPECT_EQ(jg.EntCirc[0].att.IPNo, 12);
    EXPECT_EQ(jg.EntCirc[1].att.IPNo, 0);
    EXPECT_EQ(jg.EntLine[0].att.IPNo, 7);
    EXPECT_EQ(jg.EntLine[1].att.IPNo, 0);
}

TEST(Reader, EntitiesAttributesAndGroups) {
    TJGdata jg;
    ReadLines(jg, {u"z1", u"z1", u"z4", u"0 0 1 0", u"0 0 2 0", u"pl", u"1 1 2 2", u"2 2 3 3", u"#",
                   u"3 3 4 4", u"pl", u"5 5 6 6", u"lc2", u"6 6 7 7"});
    // Digit n of a z record sets bit n - 1, so z1 and z4 give 1 + 8 = 9. The repeated z1 sets the
    // same bit again instead of adding, and the next entity uses the marks up.
    EXPECT_EQ(jg.EntLine[0].att.Attr, 9);
    EXPECT_EQ(jg.EntLine[1].att.Attr, 0);
    // Each pl opens a group with the next number. "#" closes it, and so does an attribute record
    // such as lc2, which is why the last line has 0.
    int crv[] = {0, 0, 1, 1, 0, 2, 0};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(jg.EntLine[k].CrvNo, crv[k]) << k;

    ReadLines(jg, {u"ci 0 0 5 0 90 1 0", u"pt 1 2", u"pn5", u"pt 1 2 3 45 -4", u"pt 1 2 3",
                   u"BL 1 2 door", u"sc 0 0 5 1 0 0 90 5", u"se 0 0 5 1 0 0 90 0",
                   u"so 0 0 5 1 0 0 90 2", u"sg 0 0 5 1 0 0 90 2", u"ci 0 0 5 0 90"});
    EXPECT_EQ(jg.EntArcN, 1);
    EXPECT_EQ(jg.EntArc[0].ea, 90.0);
    EXPECT_EQ(jg.EntPntN, 1);
    // Points and marks take their colour from pn, not lc: this one was read before pn5 and has 1,
    // although lc2 was in force.
    EXPECT_EQ(jg.EntPnt[0].att.Col, 1);
    EXPECT_EQ(jg.EntMark[0].att.Col, 5);
    EXPECT_EQ(jg.EntMark[0].cod, -4);
    EXPECT_EQ(jg.EntLine[7].x1, 0.0);  // "pt" with three operands is a line
    EXPECT_EQ(jg.EntBlk[0].nam, u"door");
    EXPECT_EQ(jg.EntSldC[0].fl, 5);
    EXPECT_EQ(jg.EntSldEN, 1);
    EXPECT_EQ(jg.EntSldO[0].ri, 2.0);
    EXPECT_EQ(jg.EntSldGN, 1);
    // Kinds in reading order: seven lines, arc, point, mark, the line made from "pt 1 2 3", block,
    // then four curved solids. The last ci has five operands, neither a circle's three nor an
    // arc's six, and leaves no entry.
    int order[] = {1, 1, 1, 1, 1, 1, 1, 3, 5, 6, 1, 8, 12, 13, 14, 15};
    ASSERT_EQ(jg.EntN, 16);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(jg.EntNo[k].yn, order[k]) << k;
    EXPECT_EQ(jg.EntNo[10].no, 7);
}

TEST(Reader, Dimensions) {
    TJGdata jg;
    ReadLines(jg, {u"msg", u"0 0 10 0", u"cs 5 1 1 0 10"});
    ASSERT_EQ(jg.EntDimN, 1);
    // The line after msg is held inside the dimension together with its text, so it does not count
    // in EntLineN.
    EXPECT_EQ(jg.EntLineN, 0);
    EXPECT_EQ(jg.EntNo[0].yn, 7);
    EXPECT_EQ(jg.EntDim[0].lin.x2, 10.0);
    EXPECT_EQ(jg.EntDim[0].txt.st, u"10");
    EXPECT_EQ(jg.EntDim[0].txt.no, 2);

    // A text directly after msg, where a line was needed, ends the attempt: both records become
    // ordinary texts and no dimension is added.
    ReadLines(jg, {u"msg", u"ch 0 0 1 0 plain", u"cs 0 0 1 0 after"});
    EXPECT_EQ(jg.EntDimN, 1);
    EXPECT_EQ(jg.EntTextN, 2);
}

// The number of different corners decides the kind. Repeated corners are dropped and the others
// keep their order: 0 0 0 0 1 1 2 0 leaves three, and the second of them is (1, 1).
TEST(Reader, SolidCases) {
    struct Case {
        const char16_t* line;
        int kind;
        double x2, y2;
    } cases[] = {
        {u"sl 0 0 0 0 5 5", kEntSld2, 5, 5},     {u"sl 0 0 1 1 1 1", kEntSld2, 1, 1},
        {u"sl 0 0 1 0 1 1", kEntSld3, 1, 0},     {u"sl 0 0 0 0 0 0 5 5", kEntSld2, 5, 5},
        {u"sl 0 0 1 1 1 1 1 1", kEntSld2, 1, 1}, {u"sl 0 0 0 0 3 3 3 3", kEntSld2, 3, 3},
        {u"sl 0 0 1 0 0 0 1 1", kEntSld3, 1, 0}, {u"sl 0 0 1 0 1 1 0 0", kEntSld3, 1, 0},
        {u"sl 0 0 0 0 1 1 2 0", kEntSld3, 1, 1}, {u"sl 0 0 1 0 1 1 0 1", kEntSld4, 1, 0},
    };
    for (auto& c : cases) {
        TJGdata jg;
        ReadLines(jg, {c.line});
        ASSERT_EQ(jg.EntN, 1) << U8(c.line);
        EXPECT_EQ(jg.EntNo[0].yn, c.kind) << U8(c.line);
        // Each kind has its own list, so the second corner must be read from the list of the
        // expected kind; the others hold nothing for this record.
        double x2 = c.kind == kEntSld2   ? jg.EntSld2[0].x2
                    : c.kind == kEntSld3 ? jg.EntSld3[0].x2
                                         : jg.EntSld4[0].x2;
        double y2 = c.kind == kEntSld2   ? jg.EntSld2[0].y2
                    : c.kind == kEntSld3 ? jg.EntSld3[0].y2
                                         : jg.EntSld4[0].y2;
        EXPECT_EQ(x2, c.x2) << U8(c.line);
        EXPECT_EQ(y2, c.y2) << U8(c.line);
    }
    TJGdata jg;
    ReadLines(jg, {u"sl 0 0 1 0 0 0 1 1"});  // P3 = P1: P1, P2, P4
    EXPECT_EQ(jg.EntSld3[0].x3, 1.0);
    EXPECT_EQ(jg.EntSld3[0].y3, 1.0);
}

// Any bytes at all are read without a crash; this runs under the sanitizers too.
TEST(Reader, SurvivesHostileInput) {
    TempDir dir;
    std::string garbage;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, which matters under the sanitizers.
    uint32_t seed = 1;
    for (int k = 0; k < 200000; ++k) {
        seed = seed * 1103515245u + 12345u;
        garbage += char(seed >> 16);
    }
    std::string manyTokens(200000, ' ');
    for (size_t k = 0; k < manyTokens.size(); k += 2) manyTokens[k] = '1';
    std::string longLine(10 * 1024 * 1024, 'x');
    // The leading marks send the same garbage through the UTF-8 and both UTF-16 decoders. The
    // extra "x" makes the byte count odd, leaving half a code unit at the end, and E3 81 is a
    // character cut off before its third byte.
    const std::string inputs[] = {
        garbage,
        "\xEF\xBB\xBF" + garbage,
        "\xFF\xFE" + garbage + "x",
        "\xFE\xFF" + garbage,
        "\xEF\xBB\xBF\xE3\x81",
        "hrgb" + manyTokens,
        "sl" + manyTokens,
        longLine,
        "ci 1E400 NaN -0\r\nhp1 1e999 1\r\nlg\r\nly\r\ncc\r\nhp\r\nhhpln\r\nlgn\r\n",
    };
    for (const auto& bytes : inputs) {
        WriteBytes(dir / "JWC_TEMP.TXT", bytes);
        TJGdata jg;
        jg.OpenTempFile(dir / "JWC_TEMP.TXT");
        // Holds for any input because each stored line also takes an entry in EntNo.
        EXPECT_LE(jg.EntLineN, jg.EntN);
    }
    TJGdata jg;
    // Index 8 is the last input, so one inserted before it shifts this number.
    WriteBytes(dir / "JWC_TEMP.TXT", inputs[8]);
    jg.OpenTempFile(dir / "JWC_TEMP.TXT");
    ASSERT_EQ(jg.EntCircN, 1);
    // 1E400 is too large for a double and reads as 0 rather than infinity, and the circle is still
    // stored; the point's 1e999 is treated alike.
    EXPECT_EQ(jg.EntCirc[0].cx, 0.0);
    EXPECT_EQ(jg.IPoints[1].x, 0.0);
}

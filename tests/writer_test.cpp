/*
 * Drives TJGdata through its drawing calls and compares the lines it buffers, then the bytes that
 * SaveTempFile writes from that buffer. The Writer tables run each case on a new object, as the
 * writer remembers the attributes it has written and leaves out repeats, so the order of the calls
 * within a case matters. Later tests use the object directly to check how the buffer grows, how a
 * batch of lines is appended and what a failed save leaves behind. Saving does not empty the
 * buffer; StopJwwGaibu does.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>

#include "exchange/JwwGaibu.h"
#include "tests/test_util.h"
#include "util/text.h"
#include "util/textarray.h"

namespace {

// The lines buffered by `ops` on a fresh object after S_Init, joined with "|".
std::string Out(const std::function<void(TJGdata&)>& ops,
                std::initializer_list<std::u16string_view> input = {}) {
    // A new object for each run keeps an attribute remembered from one case from suppressing a
    // line in the next. The host's lines are read before S_Init and the calls under test, so that
    // these find the host's current values.
    TJGdata jg;
    ReadInto(jg, input);
    jg.S_Init();
    ops(jg);
    return BufferedLines(jg);
}

}  // namespace

TEST(Writer, AttributeLinesAreWrittenOnlyOnChange) {
    struct Case {
        const char* name;
        std::function<void(TJGdata&)> ops;
        const char* lines;
    } cases[] = {
        {"col",
         [](TJGdata& j) {
             j.S_Col(3, 0);
             j.S_Col(3, 0);
             j.S_Col(5, 0);
         },
         "lc3|lc5"},
        {"layer after group",
         [](TJGdata& j) {
             // Choosing a layer group makes the writer forget the layer, so ly0 is written again
             // after lg2. The last call repeats it and adds nothing.
             j.S_Lay(0);
             j.S_LGrp(2);
             j.S_Lay(0);
             j.S_Lay(0);
         },
         "ly0|lg2|ly0"},
        {"hex",
         [](TJGdata& j) {
             // Group numbers are written as upper-case hexadecimal of the 32-bit value, so -1
             // becomes FFFFFFFF and is not refused.
             j.S_LGrp(11);
             j.S_LGrp(16);
             j.S_LGrp(-1);
         },
         "lgB|lg10|lgFFFFFFFF"},
        {"width without lw",
         [](TJGdata& j) {
             // No width line comes out when the host's file had none; the next test gives it lw5
             // and gets widths written.
             j.S_Wid(5);
             j.S_Wid(-1);
         },
         ""},
        {"style numbers",
         [](TJGdata& j) {
             // For a numbered style only the number is written and compared, so other sizes with
             // the same style 1 count as no change.
             j.S_Mjs(1, 9, 9, 9, 3, 0);
             j.S_Mjs(1, 2, 2, 0, 7, 0);
         },
         "cn1"},
        {"free style",
         [](TJGdata& j) {
             // Style 0 carries its own numbers, and a change in one of them, here 0 to 0.5, writes
             // the whole line again.
             j.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
             j.S_Mjs(0, 2.5, 2.5, 0, 1, 0);
             j.S_Mjs(0, 2.5, 2.5, 0.5, 1, 0);
         },
         "cn0 2.5 2.5 0 1|cn0 2.5 2.5 0.5 1"},
        {"base point",
         [](TJGdata& j) {
             // 9 writes nothing. The cc0 after it shows that 0 is not taken as already set at the
             // start.
             j.S_Mbs(9);
             j.S_Mbs(0);
             j.S_Mbs(3);
         },
         "cc0|cc3"},
        {"empty font",
         [](TJGdata& j) {
             // The empty name is a font like others: it is written once, then counts as current.
             j.S_Font(u"");
             j.S_Font(u"");
         },
         "cn\"$"},
        {"font",
         [](TJGdata& j) {
             // Font names are compared exactly, so a difference in case alone writes a new line.
             j.S_Font(u"ＭＳ 明朝");
             j.S_Font(u"ＭＳ 明朝");
             j.S_Font(u"ｍｓ 明朝");
         },
         "cn\"$ＭＳ 明朝|cn\"$ｍｓ 明朝"},
        {"solid colour and line colour",
         [](TJGdata& j) {
             // Solid and line colour share the lc line. After lc3 the solid colour has to be
             // written again although it is still 0, while S_Col(10, 0) following lc10 adds
             // nothing. A negative colour is ignored.
             j.S_SCol(0);
             j.S_Col(3, 0);
             j.S_SCol(0);
             j.S_Col(10, 0);
             j.S_SCol(-5);
         },
         "lc10 0|lc3|lc10 0"},
        {"solid colour rgb",
         [](TJGdata& j) {
             // Blue is the highest byte: 255 * 65536 = 16711680. A component above 255 drops the
             // whole call rather than being clamped.
             j.S_SColRGB(255, 0, 0);
             j.S_SColRGB(0, 0, 255);
             j.S_SColRGB(300, 0, 0);
             j.S_SColRGB(0, 0, 0);
         },
         "lc10 255|lc10 16711680|lc10 0"},
        {"rgb leaves the line colour",
         [](TJGdata& j) {
             // The remembered line colour stays 3 through the RGB call, so the second S_Col(3, 0)
             // writes nothing.
             j.S_Col(3, 0);
             j.S_SColRGB(1, 0, 0);
             j.S_Col(3, 0);
         },
         "lc3|lc10 1"},
        {"point colour",
         [](TJGdata& j) {
             j.S_PCol(1, 0);
             j.S_PCol(1, 0);
             j.S_PCol(0, 1);
         },
         "pn1"},
        {"attribute bits",
         [](TJGdata& j) {
             // Bits 1, 2 and 4 give z1, z2 and z3; 8 gives z4 and 16 gives z5, which replaces z4
             // when both are set: 24 writes only z5. Unlike the colours, these lines are repeated
             // on every call, as the two z4 at the end show.
             j.S_Attr(24);
             j.S_Attr(31);
             j.S_Attr(0);
             j.S_Attr(8);
             j.S_Attr(8);
         },
         "z5|z1|z2|z3|z5|z4|z4"},
        {"attribute forms",
         [](TJGdata& j) {
             // The separate arguments follow the same rule, with any nonzero number counting as
             // set: the fourth and fifth together give z5 alone.
             j.S_Attr(true, false, true, true, false);
             j.S_Attr(0, 2, 0, 1, 1);
         },
         "z1|z3|z4|z2|z5"},
    };
    for (auto& c : cases) EXPECT_EQ(Out(c.ops), c.lines) << c.name;
}

TEST(Writer, AttributeLinesThatDependOnTheHostFile) {
    // -1 takes the host's width 5 and writes it, although the file already had it. Then 40000 and
    // -7 give a single lw0 between them, and 7 is written as it is.
    EXPECT_EQ(Out(
                  [](TJGdata& j) {
                      j.S_Wid(-1);
                      j.S_Wid(40000);
                      j.S_Wid(-7);
                      j.S_Wid(7);
                  },
                  {u"lw5"}),
              "lw5|lw0|lw7");
    // A style outside 0..10 takes the host's current free style.
    EXPECT_EQ(Out([](TJGdata& j) { j.S_Mjs(11, 9, 9, 9, 9, 0); }, {u"cn0 2 3 0.5 4"}),
              "cn0 2 3 0.5 4");
    // The name <> stands for the host's current font.
    EXPECT_EQ(Out(
                  [](TJGdata& j) {
                      j.S_Font(u"<>");
                      j.S_Font(u"Arial");
                  },
                  {u"cn$Courier"}),
              "cn\"$Courier|cn\"$Arial");
    // Mode 1 maps dialog positions through the host's current colour and type.
    EXPECT_EQ(Out(
                  [](TJGdata& j) {
                      // Position 0 is the host's current value. Later positions are shifted to the
                      // file's numbers: colour 10 becomes 101 and point colour 265 becomes 356,
                      // both 91 higher, and line type 19 becomes 31.
                      j.S_Col(0, 1);
                      j.S_Ltp(0, 1);
                      j.S_Col(10, 1);
                      j.S_Ltp(19, 1);
                      j.S_PCol(265, 1);
                  },
                  {u"lc6", u"lt3"}),
              "lc6|lt3|lc101|lt31|pn356");
    // A hand-edited position beyond the lists is no selection: the current
    // colour and type, without overflowing on the way.
    EXPECT_EQ(Out(
                  [](TJGdata& j) {
                      // 266 is the first colour position past the last valid one, 265. Adding an
                      // offset such as 91 to 2147483647 would exceed an int. The repeated
                      // fallbacks are no change and write nothing, and A_Col and A_Ltp add no line
                      // either, not even at the S_Line that follows.
                      j.S_Col(266, 1);
                      j.S_Ltp(51, 1);
                      j.S_Col(2147483647, 1);
                      j.S_Ltp(2147483647, 1);
                      j.A_Col(2147483647, 1);
                      j.A_Ltp(2147483647, 1);
                      j.S_Line(0, 0, 1, 0);
                  },
                  {u"lc6", u"lt3"}),
              "lc6|lt3|0 0 1 0");
}

TEST(Writer, EntityLines) {
    struct Case {
        const char* name;
        std::function<void(TJGdata&)> ops;
        const char* lines;
    } cases[] = {
        {"line",
         [](TJGdata& j) {
             // A line whose ends are equal is dropped, but a length of 1e-10 is still a line.
             j.S_Line(0, 0, 10, 5);
             j.S_Line(3, 4, 3, 4);
             j.S_Line(0, 0, 1e-10, 0);
         },
         "0 0 10 5|0 0 1E-10 0"},
        {"point", [](TJGdata& j) { j.S_Ten(1.5, -2); }, "pt 1.5 -2"},
        {"marks",
         [](TJGdata& j) {
             // A third argument of 0 is written as 1 and a last one of 99 as -3; the values of the
             // second call pass unchanged.
             j.S_Mark(10, 20, 0, 0, 99);
             j.S_Mark(10, 20, 2, 45, -7);
         },
         "pt 10 20 1 0 -3|pt 10 20 2 45 -7"},
        {"circles",
         [](TJGdata& j) {
             // Only a positive radius writes a circle.
             j.S_Circle(0, 0, 0);
             j.S_Circle(0, 0, 5);
             j.S_Circle(0, 0, -5);
         },
         "ci 0 0 5"},
        {"arcs",
         [](TJGdata& j) {
             // The sixth argument must not be 0: the first arc is dropped for it.
             j.S_Arc(0, 0, 5, 0, 90, 0, 0);
             j.S_Arc(1, 2, 5, 0, 90, 1, 0);
         },
         "ci 1 2 5 0 90 1 0"},
        {"text words",
         [](TJGdata& j) {
             // The text runs from its opening quote to the end of the line, so quotes and blanks
             // inside are written as they are. Style 9 is written as c2, while 0, 12 and -1 give
             // the plain ch. A text of blanks only, or a direction of 0 0, writes nothing.
             j.S_Text(0, 10, 20, 1, 0, u"a");
             j.S_Text(9, 0, 0, 1, 0, u" b ");
             j.S_Text(12, 0, 0, 0, 1, u"c\"d");
             j.S_Text(-1, 0, 0, 1, 0, u"e");
             j.S_Text(2, 0, 0, 1, 0, u" \u3000\t");
             j.S_Text(3, 0, 0, 0, 0, u"f");
         },
         "ch 10 20 1 0 \"a|c2 0 0 1 0 \" b |ch 0 0 0 1 \"c\"d|ch 0 0 1 0 \"e"},
        {"dimension",
         [](TJGdata& j) {
             // An empty text is replaced by the measured length: from (0, 0) to (3, 4) it is 5. A
             // text given is used as it stands.
             j.S_Dim(0, 0, 3, 4, 1, 1, 1, 0, u"");
             j.S_Dim(0, 0, 1, 0, 0, 0, 1, 0, u"x y");
         },
         "msg|0 0 3 4|cs 1 1 1 0 \"5|msg|0 0 1 0|cs 0 0 1 0 \"x y"},
        {"degenerate dimension",
         [](TJGdata& j) {
             // Equal end points or a text direction of 0 0 drop the dimension whole, without
             // leaving its msg line behind.
             j.S_Dim(1, 1, 1, 1, 0, 0, 1, 0, u"");
             j.S_Dim(0, 0, 1, 0, 0, 0, 0, 0, u"");
         },
         ""},
        {"solids",
         [](TJGdata& j) {
             j.S_Solid2(0, 0, 1, 1);
             j.S_Solid3(0, 0, 1, 0, 0, 0);
             j.S_Solid4(0, 0, 0, 0, 1, 0, 1, 1);
             j.S_Solid4(0, 0, 1, 0, 0, 0, 1, 1);
             j.S_Solid4(0, 0, 1, 0, 1, 1, 0, 1);
         },
         "sl 0 0 1 1|sl 0 0 1 0 1 1|sl 0 0 1 0 1 1 0 1"},
        {"solid4 cases",
         [](TJGdata& j) {
             // Equal neighbouring corners reduce the four points to a triangle. When P4 equals P2,
             // two opposite corners, no area is left and nothing is written, hence three lines for
             // four calls.
             j.S_Solid4(0, 0, 1, 0, 1, 1, 0, 0);  // P4 = P1
             j.S_Solid4(0, 0, 1, 0, 1, 0, 0, 1);  // P3 = P2
             j.S_Solid4(0, 0, 1, 0, 2, 2, 1, 0);  // P4 = P2
             j.S_Solid4(0, 0, 1, 0, 1, 1, 1, 1);  // P4 = P3
         },
         "sl 0 0 1 0 1 1|sl 0 0 1 0 0 1|sl 0 0 1 0 1 1"},
        {"circular solids",
         [](TJGdata& j) {
             // The last argument decides whether a line is written: S_SolidC drops 1 and takes 5,
             // S_SolidD drops 5 and takes 100, S_SolidO writes nothing for 5 or 0, and S_SolidG
             // takes 4.
             j.S_SolidC(0, 0, 5, 1, 0, 0, 90, 1);
             j.S_SolidC(0, 0, 5, 1, 0, 0, 90, 5);
             j.S_SolidD(0, 0, 5, 1, 0, 0, 90, 5);
             j.S_SolidD(0, 0, 5, 1, 0, 0, 90, 100);
             j.S_SolidO(0, 0, 5, 1, 0, 0, 90, 5);
             j.S_SolidO(0, 0, 5, 1, 0, 0, 90, 0);
             j.S_SolidG(0, 0, 5, 1, 0, 0, 90, 4);
         },
         "sc 0 0 5 1 0 0 90 5|se 0 0 5 1 0 0 90 100|sg 0 0 5 1 0 0 90 4"},
        {"polyline",
         [](TJGdata& j) {
             // No segment writes nothing, and a single one is written as a plain line without pl
             // and #. The segment of zero length is not collected. S_PLine keeps what it wrote, so
             // the second call in a row repeats the polyline; only S_PLineReset clears it.
             j.S_PLine();
             j.S_PLineSet(0, 0, 1, 0);
             j.S_PLine();
             j.S_PLineSet(1, 0, 1, 0);
             j.S_PLineSet(1, 0, 1, 1);
             j.S_PLine();
             j.S_PLine();
             j.S_PLineReset();
             j.S_PLine();
         },
         "0 0 1 0|pl|0 0 1 0|1 0 1 1|#|pl|0 0 1 0|1 0 1 1|#"},
        {"comments",
         [](TJGdata& j) {
             // An empty comment still writes its h#.
             j.S_Comment(u"");
             j.S_Comment(u"設定を行いました。");
             j.S_Area();
         },
         "h#|h#設定を行いました。|hn 0 0 0 0"},
    };
    for (auto& c : cases) EXPECT_EQ(Out(c.ops), c.lines) << c.name;
}

TEST(Writer, BufferGrowsInBlocksAndStopDiscards) {
    TJGdata jg;
    for (int k = 0; k < 1000; ++k) jg.SendMem(IntToText(k));
    // t_Mem is sized in blocks of 1000 and t_MemN counts the lines in use, so the length of t_Mem
    // is not the number of lines: the 1001st line makes it 2000.
    EXPECT_EQ(jg.t_Mem.size(), 1000u);
    jg.SendMem(u"x");
    EXPECT_EQ(jg.t_Mem.size(), 2000u);
    EXPECT_EQ(jg.t_MemN, 1001);
    EXPECT_EQ(jg.t_Mem[999], u"999");
    // Resetting the count is enough to discard the lines, as the next one goes to index 0 again.
    jg.StopJwwGaibu();
    EXPECT_EQ(jg.t_MemN, 0);
    jg.SendMem(u"y");
    EXPECT_EQ(jg.t_Mem[0], u"y");
}

// A batch of another buffer's lines: what sending each gives, the texts and
// the buffer's length, wherever the batch starts and ends (past the other's
// stored lines too, which are empty).
TEST(Writer, BatchOfLinesAsEachSent) {
    mivo::TextArray from;
    // Every seventh line is empty, so empty lines among stored ones are covered as well as the 100
    // added by the resize below.
    for (int k = 0; k < 1500; ++k) from.assign(size_t(k), k % 7 ? IntToText(k) : u"");
    from.resize(1600);
    struct Case {
        int before;
        size_t first, count;
        size_t grown = 0;  // the buffer's length set by hand before the batch
    } cases[] = {{0, 0, 0},       {0, 0, 1},        {0, 10, 999},      {0, 0, 1000},
                 {1, 5, 999},     {999, 0, 1},      {999, 3, 2},       {1000, 0, 1},
                 {1001, 7, 1500}, {0, 1490, 100},   {5, 1550, 30},     {2500, 0, 1600},
                 {0, 0, 3, 5000}, {10, 0, 3, 5000}, {1000, 0, 3, 5000}};
    // The cases end just before, on and just after a multiple of 1000, where the buffer has to
    // grow: 1 + 999 fills a block exactly, 999 + 2 crosses into the next. A start of 1490 with 100
    // lines runs from stored lines into the empty tail.
    for (const auto& c : cases) {
        TJGdata each, batch;
        for (int k = 0; k < c.before; ++k) each.SendMem(u"a"), batch.SendMem(u"a");
        if (c.grown) each.t_Mem.resize(c.grown), batch.t_Mem.resize(c.grown);
        // Sending line by line is the reference; the batch must leave the same state.
        for (size_t k = 0; k < c.count; ++k) each.SendMem(from[c.first + k]);
        batch.SendMem(from, c.first, c.count);
        const std::string what = std::to_string(c.before) + " " + std::to_string(c.first) + " " +
                                 std::to_string(c.count);
        ASSERT_EQ(batch.t_MemN, each.t_MemN) << what;
        EXPECT_EQ(batch.t_Mem.size(), each.t_Mem.size()) << what;
        EXPECT_EQ(batch.t_Mem.chars(), each.t_Mem.chars()) << what;
        for (size_t k = 0; k < each.t_Mem.size(); ++k)
            ASSERT_EQ(batch.t_Mem[k], each.t_Mem[k]) << what << " line " << k;
        batch.SendMem(u"after");  // the buffer goes on as after single sends
        each.SendMem(u"after");
        EXPECT_EQ(batch.t_Mem[size_t(batch.t_MemN - 1)], u"after") << what;
        EXPECT_EQ(batch.t_Mem.size(), each.t_Mem.size()) << what;
    }
}

TEST(Commit, WritesEveryLineOnceInTheFileEncoding) {
    TempDir dir;
    auto fn = dir / "JWC_TEMP.TXT";
    TJGdata jg;
    // With nothing buffered the file still gets a single hq line.
    EXPECT_TRUE(jg.SaveTempFile(fn));
    EXPECT_EQ(ReadBytes(fn), "hq\r\n");
    jg.MojiCode = true;
    EXPECT_TRUE(jg.SaveTempFile(fn));
    EXPECT_EQ(ReadBytes(fn), "\xEF\xBB\xBFhq\r\n");

    jg.S_Comment(u"設定を行いました。");
    EXPECT_TRUE(jg.SaveTempFile(fn));
    EXPECT_EQ(ReadBytes(fn),
              "\xEF\xBB\xBFh#\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x82\x92\xE8\xA1\x8C\xE3\x81\x84"
              "\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82\r\n");
    // The encoding is chosen at each save, so the same buffered comment comes out once as UTF-8
    // with a byte-order mark and once as Shift_JIS without one.
    jg.MojiCode = false;
    EXPECT_TRUE(jg.SaveTempFile(fn));
    EXPECT_EQ(ReadBytes(fn),
              "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n");

    jg.StopJwwGaibu();
    jg.S_Text(0, 0, 0, 1, 0, u"ends in a quote\"");
    // Line breaks inside a line are not split or escaped: this one entry becomes two lines in the
    // file, so 4 buffered lines give 5 line ends.
    jg.SendMem(u"a\r\nb");
    jg.SendMem(u"");
    jg.SendMem(u"last");
    EXPECT_TRUE(jg.SaveTempFile(fn));
    EXPECT_EQ(ReadBytes(fn), "ch 0 0 1 0 \"ends in a quote\"\r\na\r\nb\r\n\r\nlast\r\n");
    EXPECT_EQ(jg.t_MemN, 4);  // the buffer is kept
    // The target is the only entry, so no temporary file outlived the saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Commit, FailuresLeaveNoPartialOrTemporaryFile) {
    TempDir dir;
    TJGdata jg;
    jg.S_Comment(u"x");
    // The target is a folder: it stays, nothing else appears.
    std::filesystem::create_directory(dir / "JWC_TEMP.TXT");
    EXPECT_FALSE(jg.SaveTempFile(dir / "JWC_TEMP.TXT"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "JWC_TEMP.TXT"));
    // The folder does not exist.
    EXPECT_FALSE(jg.SaveTempFile(dir / "missing" / "JWC_TEMP.TXT"));
    // A read-only target in a writable folder is removed, never executed again.
    auto ro = dir / "ro.txt";
    WriteBytes(ro, "hp1 0 0\r\n");
    MakeReadOnly(ro);
    EXPECT_FALSE(jg.SaveTempFile(ro));
    EXPECT_FALSE(std::filesystem::exists(ro));
    // The one entry left is the folder named JWC_TEMP.TXT: the failed saves created neither the
    // missing folder nor a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Permissions bind only an unprivileged user; as root the cases run in a child
// that drops to "nobody".
TEST(Commit, ReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "needs POSIX permissions and setuid: Windows folders have no read-only bit";
#else
    TempDir dir;
    auto sub = dir / "host";
    std::filesystem::create_directory(sub);
    // The modes below let "nobody" enter both folders and write this file, while the folder
    // refuses creating, replacing and deleting entries and RO.TXT refuses writing.
    WriteBytes(sub / "JWC_TEMP.TXT", "hp1 0 0\r\n");
    WriteBytes(sub / "RO.TXT", "keep\r\n");
    ::chmod((sub / "RO.TXT").c_str(), 0444);
    ::chmod((sub / "JWC_TEMP.TXT").c_str(), 0666);
    ::chmod(sub.c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    // The privileges are dropped in a child because the test process could not take them back.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused. Code 3
        // means that dropping failed and 4 that a save gave the wrong result. Leaving by _exit
        // runs no destructors, so the child does not delete the folder its parent still checks.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        TJGdata jg;
        jg.S_Comment(u"done");
        // Writable target in a read-only folder: written in place.
        bool a = jg.SaveTempFile(sub / "JWC_TEMP.TXT");
        // Read-only target in a read-only folder: fails, cannot be removed, stays.
        bool b = jg.SaveTempFile(sub / "RO.TXT");
        ::_exit(a && !b ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(sub.c_str(), 0755);
    // The skip comes only after the folder is writable again.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop privileges";
    // A child ended by a signal has no exit code to compare, so it fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(sub / "JWC_TEMP.TXT"), "h#done\r\n");
    EXPECT_EQ(ReadBytes(sub / "RO.TXT"), "keep\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 2);
#endif
}

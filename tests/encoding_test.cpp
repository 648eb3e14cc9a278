#include "util/encoding.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <new>

#include "tests/test_util.h"
#include "util/encoding.h"
#include "util/platform.h"
#include "util/textfile.h"

namespace {
// The lines of the bytes, read from memory and from a file; both must agree.
std::vector<std::u16string> Lines(std::string_view bytes) {
    std::vector<std::u16string> out, fromFile;
    mivo::LineReader r(bytes);
    std::u16string l;
    while (r.Next(l)) out.push_back(l);
    TempDir dir;
    WriteBytes(dir / "f", bytes);
    auto f = mivo::LineReader::Open(dir / "f");
    while (f && f->Next(l)) fromFile.push_back(l);
    EXPECT_EQ(out, fromFile);
    return out;
}
}  // namespace

TEST(Encoding, DetectsByteOrderMarks) {
    struct Case {
        std::string bytes;
        TextEncoding enc;
        size_t bom;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a",
         TextEncoding::Utf8Bom, 3},
        {"\xFF\xFE"
         "a\0",
         TextEncoding::Utf16LE, 2},
        {"\xFE\xFF"
         "\0a",
         TextEncoding::Utf16BE, 2},
        {"abc", TextEncoding::Ansi, 0},
        {"\xEF\xBB", TextEncoding::Ansi, 0},
        {"", TextEncoding::Ansi, 0},
    };
    for (auto& c : cases) {
        size_t bom = 99;
        EXPECT_EQ(DetectEncoding(c.bytes, &bom), c.enc);
        EXPECT_EQ(bom, c.bom);
    }
}

TEST(Encoding, Utf8InvalidSequencesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"a\xE3\x81\x82z", u"aあz"},
        {"\xF0\x9D\x84\x9E", u"𝄞"},
        {"\xE3\x81", u"\uFFFD"},                  // truncated at the end
        {"\xE3\x81z", u"\uFFFDz"},                // truncated before a new character
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"\x80", u"\uFFFD"},
    };
    for (auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xEF\xBF\xBDz");  // a lone surrogate
    EXPECT_EQ(Utf16ToUtf8(u"𝄞あ"), "\xF0\x9D\x84\x9E\xE3\x81\x82");
}

// Code page 932 as Windows converts it, without best fit: the same table of
// cases runs in the Linux and the Windows build.
TEST(Encoding, Cp932FollowsTheWindowsTable) {
    struct Decoding {
        std::string bytes;
        std::u16string text;
    } decodings[] = {
        {"\x82\xA0\x93\xFA\x96\x7B\xB1\x5C~", u"あ日本ｱ\\~"},
        {"\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},  // single bytes beyond JIS
        {"\x81\x60\x81\x61\x81\x7C\x81\x91\x81\xCA", u"～∥－￠￢"},   // the Windows forms
        {"\x87\x54\xFA\x4A\xED\x40\xFA\x5C", u"ⅠⅠ纊纊"},              // NEC and IBM extensions
        {"\xF0\x40\xF9\xFC", u"\uE000\uE757"},                        // user-defined characters
        {"\x85\x40", u"\u30FB"},     // an unassigned pair: the default character
        {"a\x82", u"a\u30FB"},       // a lead byte without its trail byte
        {"\x82\x20z", u"\u30FB z"},  // a lead byte before a byte that cannot trail
        {"\x82\x0D", u"\u30FB\r"},
    };
    for (const auto& d : decodings) {
        std::u16string out;
        DecodeAnsi(d.bytes, out);
        EXPECT_EQ(out, d.text) << ::testing::PrintToString(d.bytes);
    }
    struct Encoding {
        std::u16string text;
        std::string bytes;
    } encodings[] = {
        {u"h#設定を行いました。",
         "h#\x90\xDD\x92\xE8\x82\xF0\x8D\x73\x82\xA2\x82\xDC\x82\xB5\x82\xBD\x81\x42"},
        {u"a€😀\uF8F0\u0080ｱ", "a??\xA0\x80\xB1"},  // neither € nor the emoji has a form
        // Characters with a look-alike in the table are not substituted.
        {u"¥‾〜‖−¢¬—", "????????"},
        {u"～∥－￠￢―", "\x81\x60\x81\x61\x81\x7C\x81\x91\x81\xCA\x81\x5C"},
        // Of several codes for one character, the one Windows writes.
        {u"≒∵Ⅰⅰ纊￢", "\x81\xE0\x81\xE6\x87\x54\xFA\x40\xFA\x5C\x81\xCA"},
        {u"\u30FB\uE000", "\x81\x45\xF0\x40"},
        {u"\xD800x\xDC00", "?x?"},  // lone surrogates
    };
    for (const auto& e : encodings) {
        std::string out;
        EncodeAnsi(e.text, out);
        EXPECT_EQ(out, e.bytes) << U8(e.text);
    }
}

TEST(Encoding, Utf16OddLengthEndsInAReplacementCharacter) {
    std::u16string out;
    DecodeUtf16(std::string("a\0b", 3), false, out);
    EXPECT_EQ(out, u"a\uFFFD");
    DecodeUtf16(std::string("\0a\0b", 4), true, out);
    EXPECT_EQ(out, u"ab");
}

TEST(LineReader, SplitsAtEveryKindOfBreak) {
    EXPECT_EQ(Lines(""), std::vector<std::u16string>{});
    EXPECT_EQ(Lines("a\r\nb\rc\nd"), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(Lines("a\r\n"), (std::vector<std::u16string>{u"a"}));
    EXPECT_EQ(Lines("a\n\nb\n"), (std::vector<std::u16string>{u"a", u"", u"b"}));
    EXPECT_EQ(Lines("\r\n"), (std::vector<std::u16string>{u""}));
    EXPECT_EQ(Lines("\n\r"), (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(Lines("\xEF\xBB\xBF"
                    "\xE3\x81\x82\r\nx"),
              (std::vector<std::u16string>{u"あ", u"x"}));
    EXPECT_EQ(Lines(std::string("\xFF\xFE"
                                "a\0\r\0\n\0b\0\n\0",
                                12)),
              (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(Lines(std::string("\xFE\xFF\0a\0\r\0b\0", 9)),
              (std::vector<std::u16string>{u"a", u"b\uFFFD"}));
    EXPECT_EQ(Lines("\x82\xA0\r\n\x83\x5C"), (std::vector<std::u16string>{u"あ", u"ソ"}));
}

// Lines, CR LF pairs and UTF-16 units that straddle the reader's chunks.
TEST(LineReader, ChunkBoundaries) {
    TempDir dir;
    for (size_t pad : {(size_t(1) << 20) - 5, (size_t(1) << 20) - 4, (size_t(1) << 20) - 3,
                       (size_t(1) << 20) - 1, (size_t(1) << 20)}) {
        std::string a(pad, 'x');
        std::string bytes =
            "\xEF\xBB\xBF" + a + "\r\n" + "b\r" + std::string(3 << 20, 'y') + "\n\nz";
        WriteBytes(dir / "f", bytes);
        auto r = mivo::LineReader::Open(dir / "f");
        ASSERT_TRUE(r);
        std::vector<size_t> sizes;
        std::u16string l;
        while (r->Next(l)) sizes.push_back(l.size());
        EXPECT_EQ(sizes, (std::vector<size_t>{pad, 1, 3 << 20, 0, 1})) << pad;

        std::u16string wide = u"\uFEFF" + std::u16string(pad / 2, u'あ') + u"\r\nq\r\n";
        WriteBytes(dir / "g",
                   std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
        auto w = mivo::LineReader::Open(dir / "g");
        ASSERT_TRUE(w);
        sizes.clear();
        while (w->Next(l)) sizes.push_back(l.size());
        EXPECT_EQ(sizes, (std::vector<size_t>{pad / 2, 1})) << pad;
    }
    EXPECT_FALSE(mivo::LineReader::Open(dir / "missing"));
    EXPECT_FALSE(mivo::LineReader::Open(dir.path()));
}

// A limited reader cuts overlong lines, whatever the chunks they span, and
// goes on with the next line intact.
TEST(LineReader, LimitedLineLength) {
    TempDir dir;
    for (size_t length : {size_t(10), size_t(3) << 20}) {
        WriteBytes(dir / "f", "ab\r\n" + std::string(length, 'x') + "\r\ncd");
        auto r = mivo::LineReader::Open(dir / "f");
        ASSERT_TRUE(r);
        r->LimitLineLength(4);
        std::u16string l;
        std::vector<std::u16string> lines;
        while (r->Next(l)) lines.push_back(l);
        EXPECT_EQ(lines, (std::vector<std::u16string>{u"ab", u"xxxx", u"cd"})) << length;
    }
}

// A moved reader goes on with the lines it holds, in the middle of its file
// and after its end, once the one it was moved from is gone.
TEST(LineReader, MovedAfterTheEnd) {
    TempDir dir;
    WriteBytes(dir / "f", "a\r\nb\r\nc");
    auto first = mivo::LineReader::Open(dir / "f");
    ASSERT_TRUE(first);
    std::u16string l;
    ASSERT_TRUE(first->Next(l));  // the whole small file is in the buffer now
    auto moved = std::make_unique<mivo::LineReader>(std::move(*first));
    first.reset();
    std::vector<std::u16string> rest;
    while (moved->Next(l)) rest.push_back(l);
    EXPECT_EQ(rest, (std::vector<std::u16string>{u"b", u"c"}));
    // Read to the end (the file closed), then moved again.
    mivo::LineReader again(std::move(*moved));
    moved.reset();
    EXPECT_FALSE(again.Next(l));
}

TEST(TextFile, EncodesLinesWithCrLf) {
    using V = std::vector<std::u16string>;
    EXPECT_EQ(mivo::EncodeLines(V{u"a", u"あ"}, true),
              "\xEF\xBB\xBF"
              "a\r\n\xE3\x81\x82\r\n");
    EXPECT_EQ(mivo::EncodeLines(V{u"a", u"あ"}, false), "a\r\n\x82\xA0\r\n");
    EXPECT_EQ(mivo::EncodeLines(V{}, true), "\xEF\xBB\xBF");
    // Many lines are encoded in runs side by side: the same bytes, in order,
    // around the runs' ends and with long and empty lines among them.
    for (bool bom : {false, true})
        for (size_t n : {4095, 4096, 4097, 70001}) {
            V lines;
            std::string expected = bom ? "\xEF\xBB\xBF" : "";
            for (size_t k = 0; k < n; ++k) {
                const std::u16string line = k % 7 == 0   ? u""
                                            : k % 5 == 0 ? u"あ" + Utf8ToUtf16(std::to_string(k))
                                                         : std::u16string(k % 300, u'x');
                lines.push_back(line);
                expected += mivo::EncodeLines(V{line}, bom).substr(bom ? 3 : 0);
            }
            EXPECT_EQ(mivo::EncodeLines(lines, bom), expected) << n << " " << bom;
        }
}

TEST(TextFile, ReplacesContentThroughATemporaryFile) {
    TempDir dir;
    auto target = dir / "f.txt";
    ASSERT_TRUE(mivo::WriteFileReplacing(target, "new"));
    EXPECT_EQ(ReadBytes(target), "new");
    WriteBytes(target, "old content");
    ASSERT_TRUE(mivo::WriteFileReplacing(target, "x"));
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A folder at the target's place is a failure and stays.
    std::filesystem::create_directory(dir / "d");
    EXPECT_FALSE(mivo::WriteFileReplacing(dir / "d", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "d"));
    // A missing folder is a failure.
    EXPECT_FALSE(mivo::WriteFileReplacing(dir / "missing" / "f.txt", "x"));
    // A read-only target is a failure and keeps its bytes.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    EXPECT_FALSE(mivo::WriteFileReplacing(target, "y"));
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// An exception while the content is produced leaves the old file and no
// temporary one, and reaches the caller.
TEST(TextFile, AnExceptionWhileWritingLeavesTheOldFile) {
    TempDir dir;
    auto target = dir / "f.txt";
    WriteBytes(target, "old");
    EXPECT_THROW(mivo::ReplaceFileContent(target,
                                          [](const mivo::ByteSink& sink) -> bool {
                                              sink("part");
                                              throw std::bad_alloc();
                                          }),
                 std::bad_alloc);
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The room made for the expected size never shows: the file holds what was
// written, more or less than expected, and a failed write leaves the target.
TEST(TextFile, ExpectedSizeLeavesExactlyWhatWasWritten) {
    TempDir dir;
    auto target = dir / "f.txt";
    std::string content;
    for (int k = 0; content.size() < 300000; ++k) content += std::to_string(k) + "\r\n";
    const struct {
        size_t written;
        std::uint64_t expected;
    } cases[] = {{100000, 0}, {100000, 250000}, {250000, 100000}, {0, 100000}, {70000, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " written, " << c.expected << " expected");
        const std::string_view bytes = std::string_view(content).substr(0, c.written);
        EXPECT_TRUE(mivo::ReplaceFileContent(
            target,
            [&](const mivo::ByteSink& sink) {
                return sink(bytes.substr(0, bytes.size() / 3)) &&
                       sink(bytes.substr(bytes.size() / 3));
            },
            c.expected));
        EXPECT_EQ(ReadBytes(target), bytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
    EXPECT_FALSE(mivo::ReplaceFileContent(
        target, [&](const mivo::ByteSink& sink) { return sink(content) && false; }, 1 << 20));
    EXPECT_EQ(ReadBytes(target), content.substr(0, 70000));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TextFile, EmptiesOnlyAWritableRegularFile) {
    TempDir dir;
    WriteBytes(dir / "f", "content");
    EXPECT_TRUE(mivo::EmptyFile(dir / "f"));
    EXPECT_EQ(ReadBytes(dir / "f"), "");
    WriteBytes(dir / "ro", "content");
    MakeReadOnly(dir / "ro");
    EXPECT_FALSE(mivo::EmptyFile(dir / "ro"));
    EXPECT_EQ(ReadBytes(dir / "ro"), "content");
    EXPECT_FALSE(mivo::EmptyFile(dir / "missing"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(mivo::EmptyFile(dir.path()));
}

#ifndef _WIN32
// A termination request in the middle of a replacement takes the temporary
// file with it; the target keeps its old content.
TEST(TextFileDeathTest, TerminationRemovesTheTemporaryFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    auto target = dir / "f.txt";
    WriteBytes(target, "old");
    EXPECT_EXIT(
        {
            mivo::GuardAgainstInterruption();
            mivo::ReplaceFileContent(target, [](const mivo::ByteSink& sink) {
                sink("part");
                std::raise(SIGTERM);
                return true;
            });
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(ReadBytes(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
#endif

#ifdef _WIN32
#include <windows.h>

// The built-in table against the system's own conversion of code page 932,
// without best fit: every double-byte code and every character of the BMP.
TEST(Encoding, Cp932TableIsTheSystems) {
    int compared = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const char bytes[2] = {char(lead), char(trail)};
            wchar_t wide[4];
            int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, 2, wide, 4);
            if (n != 1) continue;  // unassigned: our own rule, pinned by the table of cases
            std::u16string ours;
            DecodeAnsi(std::string_view(bytes, 2), ours);
            ASSERT_EQ(ours, std::u16string(1, char16_t(wide[0])))
                << std::hex << lead << " " << trail;
            ++compared;
        }
    }
    EXPECT_GT(compared, 7000);
    for (int c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const wchar_t wide = wchar_t(c);
        char bytes[4];
        BOOL defaulted = FALSE;
        int n =
            ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 4, "?", &defaulted);
        std::string ours;
        EncodeAnsi(std::u16string(1, char16_t(c)), ours);
        ASSERT_EQ(ours, defaulted ? std::string("?") : std::string(bytes, size_t(n)))
            << std::hex << c;
    }
}
#endif

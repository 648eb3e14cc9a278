#include "util/encoding.h"

#include <array>

#include "util/platform.h"
#include "util/utf.h"

namespace {

// ---- Code page 932, the same on every platform ----
//
// Windows' table, without best-fit substitution. One rule for bytes that do not
// form a character: a lead byte followed by a trail byte whose pair has no
// character gives U+30FB, the code page's default character, as Windows does;
// a lead byte followed by a byte that cannot be a trail byte (or by nothing)
// gives U+30FB alone, and that byte is decoded on its own, so that a broken
// text never swallows the blank or the digit after it.

#include "util/cp932_table.inc"

constexpr char16_t kCp932Default = 0x30FB;

// Row of kCp932Double for a lead byte, or -1.
int LeadRow(unsigned char b) {
    if (b >= 0x81 && b <= 0x9F) return b - 0x81;
    if (b >= 0xE0 && b <= 0xFC) return b - 0xE0 + 0x1F;
    return -1;
}

// Column of kCp932Double for a trail byte, or -1.
int TrailColumn(unsigned char b) {
    if (b >= 0x40 && b <= 0x7E) return b - 0x40;
    if (b >= 0x80 && b <= 0xFC) return b - 0x80 + 0x3F;
    return -1;
}

// The single bytes above ASCII: half-width katakana, and the five that the
// Windows table maps one to one onto U+0080 and the private use area.
constexpr int Cp932SingleByteToUnit(unsigned char b) {
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
    switch (b) {
        case 0x80:
            return 0x0080;
        case 0xA0:
            return 0xF8F0;
        case 0xFD:
            return 0xF8F1;
        case 0xFE:
            return 0xF8F2;
        case 0xFF:
            return 0xF8F3;
    }
    return -1;
}

void DecodeCp932(std::string_view in, std::u16string& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        if (b < 0x80) {
            i = AppendAsciiRun(in, i, out);
            continue;
        }
        int row = LeadRow(b);
        if (row < 0) {
            out += char16_t(Cp932SingleByteToUnit(b));  // every other byte is mapped
            ++i;
            continue;
        }
        int col = i + 1 < n ? TrailColumn(s[i + 1]) : -1;
        if (col < 0) {
            out += kCp932Default;
            ++i;
            continue;
        }
        char16_t u = kCp932Double[row][col];
        out += u ? u : kCp932Default;
        i += 2;
    }
}

// Unicode to code page 932: 0 for "none", a byte below 0x100, or a lead byte
// times 256 plus a trail byte. Built by the compiler: a run that writes a few
// Japanese characters reads a few pages of it, and builds nothing.
constexpr std::array<uint16_t, 0x10000> BuildCp932EncodeTable() {
    std::array<uint16_t, 0x10000> t{};
    // Where several codes decode to one character, a single byte wins,
    // then the highest-ranked lead, then the first pair within it.
    std::array<uint8_t, 0x10000> rankOf{};
    for (int b = 1; b < 0x100; ++b) {
        int u = b < 0x80 ? b : Cp932SingleByteToUnit(uint8_t(b));
        if (u < 0) continue;
        t[size_t(u)] = uint16_t(b);
        rankOf[size_t(u)] = 0xFF;
    }
    for (int r = 0; r < kCp932Leads; ++r) {
        for (int c = 0; c < kCp932Trails; ++c) {
            char16_t u = kCp932Double[r][c];
            if (!u) continue;
            uint8_t rank = uint8_t(kCp932Rank[r] + 1);
            if (t[u] && rankOf[u] >= rank) continue;
            int trail = c < 0x3F ? 0x40 + c : 0x80 + (c - 0x3F);
            t[u] = uint16_t(kCp932Lead[r] << 8 | trail);
            rankOf[u] = rank;
        }
    }
    return t;
}

constexpr std::array<uint16_t, 0x10000> kCp932Encode = BuildCp932EncodeTable();

void EncodeCp932(std::u16string_view in, std::string& out) {
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t c = in[i];
        if (c < 0x80) {
            i = AppendAsciiRun(in, i, out) - 1;
            continue;
        }
        // A surrogate pair is one character the code page cannot hold: one "?".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
            ++i;
        uint16_t code = (c >= 0xD800 && c <= 0xDFFF) ? 0 : kCp932Encode[c];
        if (code == 0) {
            out += '?';
        } else if (code < 0x100) {
            out += char(code);
        } else {
            out += char(code >> 8);
            out += char(code & 0xFF);
        }
    }
}

bool AnsiIsCp932() { return mivo::AnsiCodePage() == 932; }

}  // namespace

TextEncoding DetectEncoding(std::string_view b, size_t* bomLength) {
    size_t len = 0;
    TextEncoding enc = TextEncoding::Ansi;
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") {
        enc = TextEncoding::Utf8Bom, len = 3;
    } else if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") {
        enc = TextEncoding::Utf16LE, len = 2;
    } else if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") {
        enc = TextEncoding::Utf16BE, len = 2;
    }
    if (bomLength) *bomLength = len;
    return enc;
}

void DecodeAnsi(std::string_view in, std::u16string& out) {
    out.clear();
    if (AnsiIsCp932()) {
        DecodeCp932(in, out);
        return;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            i = AppendAsciiRun(in, i, out);
            continue;
        }
        // A run of non-ASCII bytes (with their ASCII trail bytes) through the system.
        size_t end = i;
        while (end < n && (s[end] >= 0x80 || (end > i && s[end - 1] >= 0x80))) ++end;
        mivo::SystemDecodeAnsi(in.substr(i, end - i), out);
        i = end;
    }
}

void Decode(std::string_view in, TextEncoding enc, std::u16string& out) {
    switch (enc) {
        case TextEncoding::Utf8Bom:
            DecodeUtf8(in, out);
            break;
        case TextEncoding::Utf16LE:
            DecodeUtf16(in, false, out);
            break;
        case TextEncoding::Utf16BE:
            DecodeUtf16(in, true, out);
            break;
        case TextEncoding::Ansi:
            DecodeAnsi(in, out);
            break;
    }
}

void EncodeAnsi(std::u16string_view in, std::string& out) {
    if (AnsiIsCp932()) {
        EncodeCp932(in, out);
        return;
    }
    size_t n = in.size();
    for (size_t i = 0; i < n;) {
        i = AppendAsciiRun(in, i, out);
        size_t end = i;
        while (end < n && in[end] >= 0x80) ++end;
        if (end > i) mivo::SystemEncodeAnsi(in.substr(i, end - i), out);
        i = end;
    }
}

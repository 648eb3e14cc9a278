/*
 * Converts text between UTF-8 and UTF-16, substituting U+FFFD for malformed input instead of
 * reporting an error. The decoders clear their output first, while the encoder and the ASCII
 * helpers append to what is there. Both UTF-8 directions hand stretches of ASCII to AppendAsciiRun
 * and resume at the index it returns, so only other characters go through the bit work. No state
 * is kept between calls, so a sequence split across two inputs is not rejoined.
 */
#include "util/utf.h"

#include <cstdint>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Expects cp to be at most 0x10FFFF, which DecodeUtf8's range checks ensure. For 0x1F600 the
// subtraction leaves 0xF600, whose high and low ten bits give the pair D83D DE00.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

size_t AppendAsciiRun(std::u16string_view in, size_t i, std::string& out) {
    size_t end = i;
    while (end < in.size() && in[end] < 0x80) ++end;
    const size_t at = out.size();
    // Growing once for the whole run avoids a capacity check per character.
    out.resize(at + (end - i));
    for (size_t k = i; k < end; ++k) out[at + (k - i)] = char(in[k]);
    return end;
}

size_t AppendAsciiRun(std::string_view in, size_t i, std::u16string& out) {
    size_t end = i;
    while (end < in.size() && static_cast<unsigned char>(in[end]) < 0x80) ++end;
    const size_t at = out.size();
    out.resize(at + (end - i));
    for (size_t k = i; k < end; ++k) out[at + (k - i)] = char16_t(in[k]);
    return end;
}

void DecodeUtf8(std::string_view in, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            i = AppendAsciiRun(in, i, out);
            continue;
        }
        int need;
        // These bounds apply to the second byte only. Narrowing them rejects overlong forms (E0
        // 80, F0 80) and values above U+10FFFF (F4 90) before any later byte is read.
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || s[j] < lo || s[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            lo = 0x80, hi = 0xBF;
        }
        if (ok) {
            AppendCodePoint(out, cp);
        } else {
            out += kReplacement;  // one replacement per maximal invalid prefix
        }
        // On failure j is at the byte that did not fit, which is then read afresh as a possible
        // lead: E2 82 41 gives one U+FFFD, then 'A'.
        i = j;
    }
}

void DecodeUtf16(std::string_view in, bool bigEndian, std::u16string& out) {
    out.clear();
    size_t n = in.size() / 2;
    out.resize(n);
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    for (size_t k = 0; k < n; ++k) {
        unsigned a = s[2 * k], b = s[2 * k + 1];
        out[k] = char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (in.size() % 2) out += kReplacement;  // a dangling odd byte
}

void EncodeUtf8(std::u16string_view in, std::string& out) {
    size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = in[i];
        if (c < 0x80) {
            // Minus one because the loop's ++i follows; the run holds at least in[i], so this
            // cannot step back.
            i = AppendAsciiRun(in, i, out) - 1;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // Consumes the low surrogate too: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x800) {
            out += char(0xC0 | c >> 6);
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
        }
        // The final continuation byte is shared by the two-, three- and four-byte forms.
        out += char(0x80 | (c & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    DecodeUtf8(in, out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    EncodeUtf8(in, out);
    return out;
}

#include "util/encoding.h"

#include <errno.h>
#include <iconv.h>

#include <cstring>

#ifndef MIVO_ANSI_CODEPAGE
#define MIVO_ANSI_CODEPAGE "CP932"
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

bool AnsiIsCp932() {
    return std::strcmp(MIVO_ANSI_CODEPAGE, "CP932") == 0 ||
           std::strcmp(MIVO_ANSI_CODEPAGE, "WINDOWS-31J") == 0;
}

// Single bytes that the Windows table of code page 932 maps but iconv rejects.
int Cp932ExtraByteToUnit(unsigned char b) {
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

int Cp932ExtraUnitToByte(char16_t u) {
    switch (u) {
        case 0x0080:
            return 0x80;
        case 0xF8F0:
            return 0xA0;
        case 0xF8F1:
            return 0xFD;
        case 0xF8F2:
            return 0xFE;
        case 0xF8F3:
            return 0xFF;
    }
    return -1;
}

// iconv descriptors are opened on first use only: most exchange files are
// plain ASCII and never need them.
iconv_t Converter(bool toAnsi) {
    static iconv_t dec = iconv_open("UTF-16LE", MIVO_ANSI_CODEPAGE);
    static iconv_t enc = iconv_open(MIVO_ANSI_CODEPAGE, "UTF-16LE");
    return toAnsi ? enc : dec;
}

bool Valid(iconv_t cd) { return cd != iconv_t(-1); }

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

void DecodeUtf8(std::string_view in, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        int need;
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

void DecodeAnsi(std::string_view in, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            out += char16_t(s[i++]);
            continue;
        }
        // A run of non-ASCII bytes (with their ASCII trail bytes) through iconv.
        size_t end = i;
        while (end < n && (s[end] >= 0x80 || (end > i && s[end - 1] >= 0x80))) ++end;
        iconv_t cd = Converter(false);
        if (!Valid(cd)) {
            for (; i < end; ++i) out += kReplacement;
            continue;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        while (i < end) {
            char buf[256];
            char* src = const_cast<char*>(in.data() + i);
            size_t srcLeft = end - i;
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            for (char* p = buf; p + 1 < dst; p += 2)
                out += char16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
            i = size_t(src - in.data());
            if (r == size_t(-1) && errno != E2BIG) {  // EILSEQ or a truncated character
                int extra = AnsiIsCp932() ? Cp932ExtraByteToUnit(s[i]) : -1;
                out += extra >= 0 ? char16_t(extra) : kReplacement;
                ++i;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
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

void EncodeUtf8(std::u16string_view in, std::string& out) {
    size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = in[i];
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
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
        out += char(0x80 | (c & 0x3F));
    }
}

void EncodeAnsi(std::u16string_view in, std::string& out) {
    size_t n = in.size();
    for (size_t i = 0; i < n;) {
        char16_t c = in[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // One character (a surrogate pair counts as one) at a time, so that an
        // unmappable one becomes exactly one "?".
        size_t units =
            (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
                ? 2
                : 1;
        int extra = AnsiIsCp932() ? Cp932ExtraUnitToByte(c) : -1;
        iconv_t cd = Converter(true);
        bool done = false;
        if (extra >= 0) {
            out += char(extra);
            done = true;
        } else if (Valid(cd)) {
            char src[4];
            for (size_t k = 0; k < units; ++k) {
                src[2 * k] = char(in[i + k] & 0xFF);
                src[2 * k + 1] = char(in[i + k] >> 8);
            }
            char buf[16];
            char* sp = src;
            size_t sl = 2 * units;
            char* dp = buf;
            size_t dl = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &sp, &sl, &dp, &dl) != size_t(-1) && sl == 0) {
                char* fp = dp;  // flush any shift state
                iconv(cd, nullptr, nullptr, &fp, &dl);
                out.append(buf, size_t(fp - buf));
                done = true;
            }
        }
        if (!done) out += '?';
        i += units;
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

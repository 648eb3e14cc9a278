/*
 * Converts booleans, 32-bit integers and floating-point numbers between UTF-16 text and values,
 * and adds small searching, slicing and character tests. Both number parsers skip leading spaces
 * and one sign, then need the whole rest to be a number, else they give 0. IntToText and
 * FloatToText wrap their appending counterparts. Fractional values are written through a Decimal,
 * whose digits d and exponent E stand for 0.d1d2... times 10^E, so 123.45 has E = 3. The functions
 * keep no state between calls.
 */
#include "util/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "util/decimal.h"
#include "util/platform.h"

namespace {

// ASCII digits only: a full-width digit makes a number invalid, and TextToFloat relies on this
// when it narrows units to char.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Widened a unit at a time into the text's own storage: appending through
// char iterators would build a temporary text first.
void AppendAscii(std::u16string& out, std::string_view s) {
    const size_t at = out.size();
    out.resize(at + s.size());
    // The plain cast suits ASCII only; where char is signed, a byte above 127 would widen to
    // 0xFF80 or more.
    for (size_t k = 0; k < s.size(); ++k) out[at + k] = char16_t(s[k]);
}

// For non-finite values only. TextToFloat does not read these words back: they give 0.
std::u16string SpecialText(double x) {
    if (std::isnan(x)) return u"NAN";
    return x > 0 ? u"INF" : u"-INF";
}

// d1[.d2...]E[-]exp, the scientific form shared by FloatToText and FormatFixed.
std::u16string Scientific(bool negative, const Decimal& dec, char16_t point) {
    // Needs at least one digit, so callers keep zero away. Digits "15" with E = 19 give "1.5E18";
    // a positive exponent gets no plus sign.
    std::u16string out;
    if (negative) out += u'-';
    out += char16_t(dec.d[0]);
    if (dec.len > 1) {
        out += point;
        out.append(dec.d + 1, dec.d + dec.len);
    }
    out += u'E';
    AppendAscii(out, std::to_string(dec.E - 1));
    return out;
}

}  // namespace

bool TextToBool(std::u16string_view s) {
    // Only ASCII letters can upper-case into the accepted words, so ASCII casing
    // answers the same as any locale's.
    std::u16string u(s);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    // The whole text must match: the shortened forms of TRUE count, but " 1" with a space does
    // not.
    static constexpr std::u16string_view kTrue[] = {u"T",  u"TR", u"TRU", u"TRUE", u"1",
                                                    u"１", u"○",  u"ON",  u"真",   u"正"};
    for (auto t : kTrue)
        if (u == t) return true;
    return false;
}

std::u16string BoolToText(bool b) { return b ? u"1" : u"0"; }

int TextToInt(std::u16string_view s) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    if (i >= n) return 0;

    // 0 means no prefix was found; a real prefix takes at least one unit, so its digits start at 1
    // or later.
    size_t hexStart = 0;
    if (s[i] == u'$' || s[i] == u'x' || s[i] == u'X') {
        hexStart = i + 1;
    } else if (s[i] == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hexStart = i + 2;
    }
    if (hexStart) {
        if (hexStart >= n) return 0;
        uint32_t v = 0;
        int significant = 0;
        for (size_t k = hexStart; k < n; ++k) {
            int h = HexValue(s[k]);
            if (h < 0) return 0;
            // Leading zeros are not counted, so "$000000001" is still 1, while a ninth significant
            // digit would not fit 32 bits and gives 0.
            if (significant > 0 || h != 0) ++significant;
            if (significant > 8) return 0;
            v = (v << 4) | uint32_t(h);
        }
        // The digits are a bit pattern: "$FFFFFFFF" is -1. Negating while unsigned wraps instead
        // of overflowing.
        return int(negative ? 0u - v : v);
    }

    int64_t v = 0;
    for (size_t k = i; k < n; ++k) {
        if (!IsDigit(s[k])) return 0;
        v = v * 10 + (s[k] - u'0');
        // Checked at each digit, so v cannot overflow however long the text is. 2147483648 itself
        // passes here because "-2147483648" is valid; without the minus sign the check after the
        // loop turns it down.
        if (v > 2147483648LL) return 0;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return 0;
    return int(v);
}

void AppendIntText(std::u16string& out, int v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    AppendAscii(out, std::string_view(buf, size_t(r.ptr - buf)));
}

std::u16string IntToText(int v) {
    std::u16string out;
    AppendIntText(out, v);
    return out;
}

double TextToFloat(std::u16string_view s) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    const size_t start = i;
    // Digits gathered on the way for the exact fast path below.
    uint64_t mantissa = 0;
    int digits = 0, fractionDigits = 0;
    size_t mantissaDigits = 0;
    auto take = [&](char16_t c) {
        // Counts from the first nonzero digit on. Past 19 digits the mantissa stops growing, as a
        // 64-bit value could overflow; the fast path takes 15 at most, so the cut value is never
        // used.
        if (digits > 0 || c != u'0') ++digits;
        if (digits <= 19) mantissa = mantissa * 10 + uint64_t(c - u'0');
    };
    while (i < n && IsDigit(s[i])) take(s[i++]), ++mantissaDigits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && IsDigit(s[i])) take(s[i++]), ++mantissaDigits, ++fractionDigits;
    }
    // "5." and ".5" pass, a lone "." does not.
    if (mantissaDigits == 0) return 0;
    int exponent = 0;
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) expNegative = s[i++] == u'-';
        size_t expDigits = 0;
        while (i < n && IsDigit(s[i])) {
            // Stops growing once it reaches 100000, so it stays at 999999 or less and cannot
            // overflow. The remaining digits are still consumed, to keep the syntax check
            // complete.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - u'0');
            ++i, ++expDigits;
        }
        if (expDigits == 0) return 0;
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return 0;

    // Exact when the digits fit a double's mantissa and the power of ten is
    // exact too: one rounding, the correct one.
    int power = exponent - fractionDigits;
    if (digits <= 15 && power >= -22 && power <= 22) {
        static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        double v = double(mantissa);
        // "0.25" arrives as mantissa 25 and power -2, giving 25 / 100. Dividing by 100 is exact in
        // its operands; multiplying by 0.01 would bring in a second rounding.
        v = power < 0 ? v / kPow10[-power] : v * kPow10[power];
        return negative ? -v : v;
    }

    // The syntax is checked; every unit from `start` on is ASCII.
    char small[64];
    std::string large;
    char* ascii = small;
    size_t len = n - start + (negative ? 1 : 0);
    if (len > sizeof small) {
        large.resize(len);
        ascii = large.data();
    }
    char* p = ascii;
    // from_chars accepts a minus sign but no leading plus, so only the minus is put back.
    if (negative) *p++ = '-';
    for (size_t k = start; k < n; ++k) *p++ = char(s[k]);
    double v = 0;
    auto r = std::from_chars(ascii, p, v);
    if (r.ec != std::errc() || r.ptr != p) return 0;  // out of range: "1E400"
    return v;
}

void AppendFloatText(std::u16string& out, double x) {
    // Also true for negative zero, which is thus written without a sign.
    if (x == 0) {
        out += u'0';
        return;
    }
    if (!std::isfinite(x)) {
        out += SpecialText(x);
        return;
    }
    // A whole number below 10^15 (the host's own coordinates, mostly) is its
    // digits: what the rounding below would give, without it.
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
        AppendAscii(out, std::string_view(buf, size_t(r.ptr - buf)));
        return;
    }
    bool negative = x < 0;
    Decimal dec = Digits15(std::fabs(x));
    StripTrailingZeros(dec);
    // 0.0001 has E = -3 and stays plain; 0.00001 has E = -4 and becomes "1E-5". At the other end
    // 1E15 has E = 16 and is scientific.
    if (dec.E < -3 || dec.E > 15) {
        out += Scientific(negative, dec, u'.');
        return;
    }
    char16_t buf[48];
    char16_t* p = buf;
    if (negative) *p++ = u'-';
    if (dec.E <= 0) {
        *p++ = u'0';
    } else {
        // Zeros stripped from the whole part are put back: digits "12" with E = 4 give 1200.
        for (int k = 0; k < dec.E; ++k) *p++ = k < dec.len ? char16_t(dec.d[k]) : u'0';
    }
    if (dec.len > dec.E) {
        *p++ = u'.';
        // Zeros between the point and the first digit: 0.00123 has E = -2, so two of them precede
        // "123".
        for (int k = dec.E; k < 0; ++k) *p++ = u'0';
        for (int k = std::max(dec.E, 0); k < dec.len; ++k) *p++ = char16_t(dec.d[k]);
    }
    out.append(buf, size_t(p - buf));
}

std::u16string FloatToText(double x) {
    std::u16string out;
    AppendFloatText(out, x);
    return out;
}

std::u16string FormatFixed(double x, int n) {
    return FormatFixed(x, n, mivo::RegionalSeparators());
}

std::u16string FormatFixed(double x, int n, mivo::NumberSeparators sep) {
    // A count outside 0 to 18 falls back to 2 decimals, which also keeps the result within the
    // buffer below.
    if (n < 0 || n > 18) n = 2;
    if (!std::isfinite(x)) return SpecialText(x);
    bool negative = x < 0;
    double ax = std::fabs(x);
    Decimal dec{};
    dec.len = 0;
    dec.E = 0;
    if (ax != 0) {
        dec = Digits18(ax);
        // Too large for the plain form: n is ignored and the scientific form is used.
        if (ax >= 1e18) {
            StripTrailingZeros(dec);
            return Scientific(negative, dec, sep.decimal);
        }
        // E digits stand before the point, so E + n are kept: 1234.567 with n = 2 keeps six,
        // 123457, and ends as 1234.57 plus grouping.
        RoundHalfUp(dec, dec.E + n);
    }
    StripTrailingZeros(dec);
    // Must follow the rounding: -0.001 with n = 2 becomes "0.00".
    if (dec.len == 0) negative = false;  // rounded to zero: no sign

    // Below 1e18 with at most 18 decimals: the sign, 18 digits, 5 separators,
    // the point and 18 decimals fit.
    char16_t buf[64];
    char16_t* p = buf;
    if (negative) *p++ = u'-';
    // At least one whole digit, so values below 1 start with "0".
    const int whole = std::max(dec.E, 1);
    for (int k = 0; k < whole; ++k) {
        // A separator goes in where the digits left are a multiple of three; k > 0 prevents a
        // leading one. A zero separator turns grouping off.
        if (k > 0 && sep.thousands && (whole - k) % 3 == 0) *p++ = sep.thousands;
        *p++ = dec.E > 0 && k < dec.len ? char16_t(dec.d[k]) : u'0';
    }
    if (n > 0) {
        *p++ = sep.decimal;
        for (int j = 0; j < n; ++j) {
            // Negative for zeros right after the point: 0.05 has E = -1, so the first decimal is 0
            // and the second is d[0].
            int k = dec.E + j;
            *p++ = (k >= 0 && k < dec.len) ? char16_t(dec.d[k]) : u'0';
        }
    }
    return std::u16string(buf, size_t(p - buf));
}

int TextLength(std::u16string_view s) { return int(s.size()); }

std::u16string CharAt(std::u16string_view s, int i) {
    if (i < 0 || i >= int(s.size())) return {};
    return std::u16string(1, s[size_t(i)]);
}

int TextPos(std::u16string_view part, std::u16string_view s) {
    // An empty part counts as not found, where find alone would return 0.
    if (part.empty() || s.empty()) return -1;
    auto p = s.find(part);
    return p == std::u16string_view::npos ? -1 : int(p);
}

std::u16string TextFrom(std::u16string_view s, int i) {
    if (i < 0) i = 0;
    if (i >= int(s.size())) return {};
    return std::u16string(s.substr(size_t(i)));
}

std::u16string TextCopy(std::u16string_view s, int i, int n) {
    // A negative start moves to 0 without shortening n: copying 2 units of "abc" from -1 gives
    // "ab".
    if (i < 0) i = 0;
    if (n < 0 || i >= int(s.size())) return {};
    return std::u16string(s.substr(size_t(i), size_t(n)));
}

std::u16string StripBlanks(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    // Control units such as tabs and line breaks go too, along with the ideographic space.
    for (char16_t c : s)
        if (c != u' ' && c != u'\u3000' && c >= 0x20) out += c;
    return out;
}

// The first differing unit decides, so a half-width first letter can carry full-width ones after
// it, while "~a" sorts after "~" and fails. An empty text is false.
bool IsHalfWidth(std::u16string_view s) {
    // Ordering of whole texts, as the definition is a range comparison.
    return (s >= u" " && s <= u"~") || (s >= u"\uFF61" && s <= u"\uFF9F");
}

// Looks at the first unit only: 1 for a high surrogate, 2 for a low one, 0 otherwise.
int SurrogateKind(std::u16string_view s) {
    if (s.empty()) return 0;
    char16_t u = s[0];
    if (u >= 0xD800 && u <= 0xDBFF) return 1;
    if (u >= 0xDC00 && u <= 0xDFFF) return 2;
    return 0;
}

// Red is the lowest byte. Components are not clamped: a red of 256 gives the same value as a green
// of 1.
int MakeRGB(int r, int g, int b) {
    // 32-bit arithmetic that wraps instead of overflowing.
    return int(uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u);
}

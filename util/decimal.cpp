#include "util/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Digits and exponent of to_chars' scientific form "d.ddde±XX".
Decimal ParseScientific(const char* p, const char* end) {
    Decimal dec{};
    dec.len = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') dec.d[dec.len++] = *p;
    bool negative = p + 1 < end && p[1] == '-';
    int e = 0;
    for (p += 2; p < end; ++p) e = e * 10 + (*p - '0');
    dec.E = (negative ? -e : e) + 1;
    return dec;
}

// The 18 significant digits from the exact value m·2^e, with m·10^p held in
// 128 bits: for 1e-4 <= ax < 1e18, nearly every coordinate and area, without
// to_chars' long way for a fixed precision. `q` holds them as an integer,
// ax ≈ q·10^(e10 − 17); false outside that range.
bool Exact18(double ax, uint64_t& q18, int& e10) {
    if (!(ax >= 1e-4 && ax < 1e18)) return false;
    __extension__ typedef unsigned __int128 U;
    static constexpr auto kPow10 = [] {
        std::array<U, 23> p{};
        p[0] = 1;
        for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
        return p;
    }();
    int e2;
    const double f = std::frexp(ax, &e2);  // ax = f·2^e2, 0.5 <= f < 1
    const uint64_t m = uint64_t(std::ldexp(f, 53));
    const int e = e2 - 53;  // ax = m·2^e exactly
    static constexpr uint64_t kTen17 = 100000000000000000ull, kTen18 = 10 * kTen17;
    // floor(log10 ax), or one off: put right below.
    e10 = int(std::floor((e2 - 1) * 0.30102999566398120));
    for (;;) {
        const int p = 17 - e10;
        if (p < 0 || p > 22) return false;  // m·10^p would not fit
        const U n = U(m) * kPow10[size_t(p)];
        U q, rest = 0, half = 0;
        if (e >= 0) {
            q = n << e;
        } else {
            q = n >> -e;
            rest = n - (q << -e);
            half = U(1) << (-e - 1);
        }
        if (q >= kTen18) {
            ++e10;
            continue;
        }
        if (q < kTen17) {
            --e10;
            continue;
        }
        // Nearest, ties to even: as to_chars rounds.
        if (rest > half || (rest == half && half != 0 && (q & 1))) ++q;
        if (q == kTen18) q = kTen17, ++e10;
        q18 = uint64_t(q);
        return true;
    }
}

// The digits of q, `count` of them (q < 10^count), for the value 0.q × 10^E.
Decimal FromInteger(uint64_t q, int count, int E) {
    Decimal dec;
    for (int k = count - 1; k >= 0; --k, q /= 10) dec.d[k] = char('0' + q % 10);
    dec.len = count;
    dec.E = E;
    return dec;
}

}  // namespace

Decimal Digits18(double ax) {
    uint64_t q;
    int e10;
    if (Exact18(ax, q, e10)) return FromInteger(q, 18, e10 + 1);
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 17);
    return ParseScientific(buf, r.ptr);
}

// Keeps the first `keep` digits, rounding half up (away from zero) on the next one.
void RoundHalfUp(Decimal& dec, int keep) {
    if (keep >= dec.len) return;
    if (keep < 0) {
        dec.len = 0;
        return;
    }
    bool up = dec.d[keep] >= '5';
    dec.len = keep;
    if (!up) return;
    int i = keep - 1;
    while (i >= 0 && dec.d[i] == '9') dec.d[i--] = '0';
    if (i >= 0) {
        ++dec.d[i];
    } else {  // 99..9 became 100..0: one more integer digit
        dec.d[0] = '1';
        dec.len = keep > 0 ? keep : 1;
        for (int k = 1; k < dec.len; ++k) dec.d[k] = '0';
        ++dec.E;
    }
}

// |x| rounded half up to 15 significant digits, from the 18: on the 16th
// digit, as RoundHalfUp does. When the shortest digits that read back as x
// are at most 15, they are that rounding: x lies within half an ulp (1.2e-16
// relative) of them, far inside half a unit of the 15th digit. Outside the
// exact range the shortest digits are tried first, and subnormal numbers,
// which have fewer bits, take the long way.
Decimal Digits15(double ax) {
    uint64_t q;
    int e10;
    if (Exact18(ax, q, e10)) {
        q = (q + 500) / 1000;
        if (q == 1000000000000000ull) q /= 10, ++e10;  // 99..9 became 100..0
        return FromInteger(q, 15, e10 + 1);
    }
    if (ax >= std::numeric_limits<double>::min()) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
        Decimal dec = ParseScientific(buf, r.ptr);
        if (dec.len <= 15) return dec;
    }
    Decimal dec = Digits18(ax);
    RoundHalfUp(dec, 15);
    return dec;
}

void StripTrailingZeros(Decimal& dec) {
    while (dec.len > 0 && dec.d[dec.len - 1] == '0') --dec.len;
}

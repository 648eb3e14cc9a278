// The decimal digits of a double, exact: what the texts of numbers are made of.
#pragma once

// A finite non-zero magnitude as decimal digits: value = 0.d1 d2 ... × 10^E.
struct Decimal {
    char d[20];
    int len;
    int E;
};

// The 18 significant digits of ax > 0, rounded to nearest (ties to even).
Decimal Digits18(double ax);

// ax rounded half up to 15 significant digits (trailing zeros possible).
Decimal Digits15(double ax);

// Keeps the first `keep` digits, rounding half up (away from zero) on the next one.
void RoundHalfUp(Decimal& dec, int keep);

void StripTrailingZeros(Decimal& dec);

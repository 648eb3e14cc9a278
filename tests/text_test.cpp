/*
 * Checks the conversions between UTF-16 text and numbers, the fixed-decimals format and the small
 * string helpers. Table tests pin the accepted syntax and the edge values; the random ones compare
 * 200,000 or more generated values with the C and C++ libraries' own conversions. The number tests
 * build on each other: Digits18 gives the digits, Digits15 shortens them, and FloatToText is
 * checked by reading its text back with TextToFloat. The generators have fixed seeds, so a failing
 * value comes up again on the next run.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/test_util.h"
#include "util/decimal.h"

// Only upper-casing is applied before the comparison: blanks around a word are not trimmed, and
// full-width ｔｒｕｅ fails although full-width １ is listed as a word of its own.
TEST(TextToBool, AcceptsTheTenWordsAfterUpperCasing) {
    for (auto s : {u"true", u"True", u"t", u"on", u"TR", u"tru", u"1", u"１", u"○", u"真", u"正"})
        EXPECT_TRUE(TextToBool(s)) << U8(s);
    for (auto s : {u" TRUE", u"yes", u"0", u"ｔｒｕｅ", u"", u"2", u"TRUE "})
        EXPECT_FALSE(TextToBool(s)) << U8(s);
    EXPECT_EQ(BoolToText(true), u"1");
    EXPECT_EQ(BoolToText(false), u"0");
}

// A text that is no number gives 0, so a caller cannot tell it from a real zero. Leading blanks
// are skipped, but a trailing blank or a leading tab spoils the text. Hexadecimal is limited by
// its value in 32 bits, not by its digit count: $000000010 is 16, $FFFFFFFF wraps to -1 and
// $100000000 gives 0.
TEST(TextToInt, Syntax) {
    struct Case {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"42", 42},
        {u"  42", 42},
        {u"42 ", 0},
        {u"+7", 7},
        {u"-7", -7},
        {u"01", 1},
        {u"$1F", 31},
        {u"x1f", 31},
        {u"0x1F", 31},
        {u"X1f", 31},
        {u"0X1f", 31},
        {u"2147483647", 2147483647},
        {u"2147483648", 0},
        {u"-2147483648", -2147483647 - 1},
        {u"-2147483649", 0},
        {u"1.5", 0},
        {u"１", 0},
        {u"-", 0},
        {u"", 0},
        {u"$FFFFFFFF", -1},
        {u"$000000010", 16},
        {u"$100000000", 0},
        {u"-$10", -16},
        {u"$", 0},
        {u"0x", 0},
        {u"\t1", 0},
        {u"99999999999999999999", 0},
        {u" -0", 0},
        {u"$g", 0},
    };
    for (auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << U8(c.text);
    EXPECT_EQ(IntToText(-5), u"-5");
    // The smallest int is written as a difference because 2147483648 alone does not fit an int
    // before the minus sign is applied.
    EXPECT_EQ(IntToText(-2147483647 - 1), u"-2147483648");
}

// Overflow gives 0 rather than an infinity, and the names NaN and inf are refused. A point may
// stand first or last, but needs a digit on one side. The values are compared exactly, so 0.1 must
// come out as the nearest double.
TEST(TextToFloat, Syntax) {
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"1.5", 1.5},     {u"  -2.5e3", -2500},
        {u"1E+2", 100},    {u".5", 0.5},
        {u"3.", 3},        {u"1,5", 0},
        {u"1.5 ", 0},      {u"1e", 0},
        {u"", 0},          {u".", 0},
        {u"+.5e-1", 0.05}, {u"1E400", 0},
        {u"-1E400", 0},    {u"NaN", 0},
        {u"inf", 0},       {u"0x10", 0},
        {u"１", 0},        {u"1e+", 0},
        {u"--1", 0},       {u"1.2.3", 0},
        {u"0.1", 0.1},     {u"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (auto& c : cases) EXPECT_EQ(TextToFloat(c.text), c.value) << U8(c.text);
}

// At most 15 significant digits are kept, so 0.1 + 0.2, which is 0.30000000000000004, prints as
// 0.3. Plain notation runs from 0.0001 to below 1E15 and the exponent form takes over outside it.
// Negative zero loses its sign.
TEST(FloatToText, Forms) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {12345678901234567.0, "1.23456789012346E16"},
        {100, "100"},
        {1234567, "1234567"},
        {-1234567, "-1234567"},
        {-999999999999999.0, "-999999999999999"},
        {-1e15, "-1E15"},
        {123456789012345.0, "123456789012345"},
        {4503599627370497.0, "4.5035996273705E15"},
        {-2.5, "-2.5"},
        {1234567890123445.0, "1.23456789012345E15"},  // a tie rounds up, not to even
        {0.000123, "0.000123"},
        {9.9999999999999999e22, "1E23"},
        {5e-324, "4.94065645841247E-324"},
        {1.7976931348623157e308, "1.79769313486232E308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
        {10.0 / 3, "3.33333333333333"},
        {20.0 / 3, "6.66666666666667"},
    };
    for (auto& c : cases) EXPECT_EQ(U8(FloatToText(c.value)), c.text) << c.value;
}

// Outside exact ties at the 16th digit, the 15-digit rounding agrees with printf.
TEST(FloatToText, AgreesWithPrintfOnRandomDoubles) {
    std::mt19937_64 rng(12345);
    for (int k = 0; k < 200000; ++k) {
        uint64_t bits = rng();
        double x;
        // Random bit patterns reach every exponent, subnormals included, which a uniform
        // distribution of values would hardly do.
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x) || x == 0) continue;
        char d18[40];
        std::snprintf(d18, sizeof d18, "%.17e", std::fabs(x));
        // printf writes one digit, the point and 17 more digits, so leaving out index 1 yields 18
        // digits in a row.
        std::string digits = std::string(d18, 1) + std::string(d18 + 2, 17);
        if (digits.substr(15) == "500") continue;  // a tie: printf rounds it to even
        char ref[40];
        std::snprintf(ref, sizeof ref, "%.14e", x);
        double expected = std::strtod(ref, nullptr);
        // Both 15-digit texts are compared as doubles, so only the value counts here, not the
        // notation.
        ASSERT_EQ(TextToFloat(FloatToText(x)), expected) << ref << " " << U8(FloatToText(x));
    }
}

// The 18 digits every number's text starts from, against printf's exact
// conversion: magnitudes across the exact range and beyond its ends, and
// dyadic fractions whose 19th digit is an exact 5 (ties, rounded to even).
TEST(Digits18, AgreesWithPrintf) {
    std::mt19937_64 rng(2027);
    std::vector<double> values = {1e-4, 1e18, 0x1p-14, 1e17, 99999999999999999.0, 0.1, 5e-324};
    // Drawing the exponent uniformly spreads the values evenly over the powers of ten instead of
    // crowding them near the largest.
    std::uniform_real_distribution<double> exponent(-8, 20);
    for (int k = 0; k < 200000; ++k) values.push_back(std::pow(10.0, exponent(rng)));
    // An odd number divided by 2^shift has exactly shift decimals and ends in 5, as 1/8 = 0.125
    // does. Those whose last digit is the 19th significant one are the ties.
    for (int shift = 1; shift < 64; ++shift)
        for (int k = 0; k < 200; ++k)
            values.push_back(std::ldexp(double(rng() % (1u << 20) | 1), -shift));
    int ties = 0;
    for (double x : values) {
        char ref[40];
        std::snprintf(ref, sizeof ref, "%.17e", x);
        const std::string digits = std::string(ref, 1) + std::string(ref + 2, 17);
        // Decimal places the point before its first digit, so E is one more than printf's
        // exponent: 1e-4 prints as 1.0...e-04 and has E = -3.
        const int e = std::atoi(std::strchr(ref, 'e') + 1) + 1;
        const Decimal dec = Digits18(x);
        ASSERT_EQ(std::string(dec.d, size_t(dec.len)), digits) << ref;
        ASSERT_EQ(dec.E, e) << ref;
        char exact[80];  // 60 digits after the point hold every value here exactly
        std::snprintf(exact, sizeof exact, "%.60e", x);
        const std::string rest(exact + 20, 60 - 18);
        // Index 19 holds the 19th digit, as the point takes index 1. A 5 there with only zeros
        // behind it is an exact tie.
        ties += exact[19] == '5' && rest.find_first_not_of('0') == std::string::npos;
    }
    // Without this the test could pass with no tie drawn, leaving the rounding to even unchecked.
    EXPECT_GT(ties, 0);
}

// The 15 digits of a number's text: the shortest digits that read back,
// when they are at most 15, else the 18 rounded half up on the 16th.
TEST(Digits15, ShortestOrTheEighteenRoundedHalfUp) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-8, 20);
    std::vector<double> values = {0.1, 1e-4, 999999999999999.5, 99999999999999.95, 1e17 - 8};
    for (int k = 0; k < 200000; ++k) values.push_back(std::pow(10.0, exponent(rng)));
    for (int k = 0; k < 20000; ++k)  // short decimals, as drawings hold them
        values.push_back(double(rng() % 100000000) / std::pow(10.0, double(rng() % 8)));
    for (double x : values) {
        if (x == 0) continue;
        char shortest[40];
        // Without a precision, to_chars gives the fewest digits that read back as x. It writes no
        // terminator, which strchr and atoi need below.
        const auto r =
            std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::scientific);
        *r.ptr = 0;
        std::string expected(shortest, 1);
        for (const char* c = shortest + 1; c < r.ptr && *c != 'e'; ++c)
            if (*c != '.') expected += *c;
        int e = std::atoi(std::strchr(shortest, 'e') + 1) + 1;
        // Rounding starts from the 18 digits, not from the shortest ones. E is taken again because
        // a carry can raise it: 999999999999999.5 has E = 15 and becomes a single 1 with E = 16.
        if (expected.size() > 15) {
            Decimal d18 = Digits18(x);
            RoundHalfUp(d18, 15);
            expected.assign(d18.d, size_t(d18.len));
            e = d18.E;
        }
        Decimal dec = Digits15(x);
        StripTrailingZeros(dec);
        while (expected.size() > 1 && expected.back() == '0') expected.pop_back();
        ASSERT_EQ(std::string(dec.d, size_t(dec.len)), expected) << shortest;
        ASSERT_EQ(dec.E, e) << shortest;
    }
}

// Exact ties go up: 0.03125 gives 0.0313, where rounding to even would give 0.0312. A minus sign
// disappears when all digits round to zero. A count of 18 decimals is still used, while 19 falls
// back to 2. From 1E18 on the exponent form is written, without decimals or grouping.
TEST(FormatFixed, RoundsHalfUpAndGroups) {
    mivo::NumberSeparators sep{u'.', u','};
    struct Case {
        double value;
        int n;
        const char* text;
    } cases[] = {
        {1234567.891, 4, "1,234,567.8910"},
        {2.5, 4, "2.5000"},
        {0.03125, 4, "0.0313"},
        {-0.00004, 4, "0.0000"},
        {-0.00006, 4, "-0.0001"},
        {1234.5, 0, "1,235"},
        {1234.5, 4, "1,234.5000"},
        {100, 4, "100.0000"},
        {0, 4, "0.0000"},
        {999.99995, 4, "1,000.0000"},
        {0.00005, 4, "0.0001"},
        {0.000049, 4, "0.0000"},
        {1e-300, 4, "0.0000"},
        {123, 19, "123.00"},
        {999999, 0, "999,999"},
        {1e18, 4, "1E18"},
        {1.5e20, 2, "1.5E20"},
        {-123456.78, 1, "-123,456.8"},
        {1e17, 2, "100,000,000,000,000,000.00"},
        {0.1, 18, "0.100000000000000006"},
    };
    for (auto& c : cases) EXPECT_EQ(U8(FormatFixed(c.value, c.n, sep)), c.text) << c.value;
    EXPECT_EQ(U8(FormatFixed(1234567.5, 2, mivo::NumberSeparators{u',', u'.'})), "1.234.567,50");
    // A group separator of 0 turns grouping off.
    EXPECT_EQ(U8(FormatFixed(1234567.5, 2, mivo::NumberSeparators{u'.', 0})), "1234567.50");
}

// Indexes outside the text are clamped instead of failing. A negative start counts as 0 without
// shortening the count, so TextCopy from -1 with count 2 gives "ab". An empty needle is never
// found.
TEST(StringAccess, ZeroBasedHelpers) {
    EXPECT_EQ(TextPos(u" L=", u"C=3 L=5 W=20"), 3);
    EXPECT_EQ(TextPos(u"x", u""), -1);
    EXPECT_EQ(TextPos(u"", u"abc"), -1);
    EXPECT_EQ(TextPos(u"z", u"abc"), -1);
    EXPECT_EQ(TextCopy(u"abcdef", 2, 3), u"cde");
    EXPECT_EQ(TextCopy(u"abc", -1, 2), u"ab");
    EXPECT_EQ(TextCopy(u"abc", 1, 10), u"bc");
    EXPECT_EQ(TextCopy(u"abc", 1, -1), u"");
    EXPECT_EQ(TextCopy(u"abc", 3, 1), u"");
    EXPECT_EQ(TextFrom(u"abcdef", 4), u"ef");
    EXPECT_EQ(TextFrom(u"abc", 3), u"");
    EXPECT_EQ(TextFrom(u"abc", -2), u"abc");
    EXPECT_EQ(StripBlanks(u"a b\u3000c\td"), u"abcd");
    // Lengths count UTF-16 units, so one character outside the basic plane counts as 2;
    // SurrogateKind tells its first half from its second.
    EXPECT_EQ(TextLength(u"𝄞"), 2);
    EXPECT_EQ(CharAt(u"abc", 1), u"b");
    EXPECT_TRUE(IsHalfWidth(u"A"));
    EXPECT_TRUE(IsHalfWidth(u"ｱ"));
    EXPECT_FALSE(IsHalfWidth(u"あ"));
    EXPECT_FALSE(IsHalfWidth(u"\t"));
    EXPECT_FALSE(IsHalfWidth(u""));
    EXPECT_EQ(SurrogateKind(u"\xD834"), 1);
    EXPECT_EQ(SurrogateKind(u"\xDD1E"), 2);
    EXPECT_EQ(SurrogateKind(u"a"), 0);
    // Red is the lowest byte: 255 + 128 * 256 = 33023.
    EXPECT_EQ(MakeRGB(255, 128, 0), 33023);
    EXPECT_EQ(MakeRGB(255, 255, 255), 16777215);
}

// The exact fast path and the general one agree with a correctly rounding parser.
TEST(TextToFloat, AgreesWithStrtodOnRandomTexts) {
    std::mt19937_64 rng(5);
    for (int k = 0; k < 200000; ++k) {
        char buf[64];
        // With dot equal to digits no point is written, and with 0 the text starts with it. Up to
        // 20 digits go past what a double holds exactly, so rounding is exercised too.
        int digits = 1 + int(rng() % 20), dot = int(rng() % (digits + 1)),
            exp = int(rng() % 50) - 25;
        std::string t = (rng() % 2) ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == dot) t += '.';
            t += char('0' + rng() % 10);
        }
        if (rng() % 2) t += "e" + std::to_string(exp);
        std::snprintf(buf, sizeof buf, "%s", t.c_str());
        double want = std::strtod(buf, nullptr);
        ASSERT_EQ(TextToFloat(U16(t)), want) << t;
    }
}

// Text and number conversions shared by every part of the tool.
//
// Texts are UTF-16; lengths and indexes count code units from 0. Nothing here
// throws: a text that is not a valid number converts to 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/platform.h"

static_assert(sizeof(int) == 4, "the exchange format uses 32-bit integers");

bool TextToBool(std::u16string_view s);
std::u16string BoolToText(bool b);

int TextToInt(std::u16string_view s);
std::u16string IntToText(int v);
// The same digits appended to `out`, without a temporary text.
void AppendIntText(std::u16string& out, int v);

double TextToFloat(std::u16string_view s);
// Shortest general form with at most 15 significant digits; always "." as the
// decimal point, because the exchange file is read back with "." only.
std::u16string FloatToText(double x);
// The same digits appended to `out`, without a temporary text.
void AppendFloatText(std::u16string& out, double x);
// Fixed form with exactly n decimals and thousands grouping, for texts a person
// reads. The first overload takes the user's regional separators.
std::u16string FormatFixed(double x, int n);
std::u16string FormatFixed(double x, int n, mivo::NumberSeparators sep);

int TextLength(std::u16string_view s);
std::u16string CharAt(std::u16string_view s, int i);
int TextPos(std::u16string_view part, std::u16string_view s);
std::u16string TextFrom(std::u16string_view s, int i);
std::u16string TextCopy(std::u16string_view s, int i, int n);
std::u16string StripBlanks(std::u16string_view s);
bool IsHalfWidth(std::u16string_view s);
int SurrogateKind(std::u16string_view s);

inline bool IsHalfWidthUnit(char16_t u) {
    return (u >= 0x20 && u <= 0x7E) || (u >= 0xFF61 && u <= 0xFF9F);
}

// The width the host gives a text: each character the style's width w, a
// half-width one half of it, and the spacing d between characters.
inline double HostTextWidth(std::u16string_view s, double w, double d) {
    double units = 0;
    for (char16_t c : s) units += IsHalfWidthUnit(c) ? 0.5 : 1.0;
    return units * w + (s.empty() ? 0 : double(s.size() - 1) * d);
}

int MakeRGB(int r, int g, int b);

// UTF-8 and UTF-16, converted by the program's own code: the same bytes on
// every platform, and no call into the system.
#pragma once

#include <string>
#include <string_view>

// Each decoder replaces `out`; invalid bytes become U+FFFD, one for each
// maximal invalid prefix (UTF-8) or dangling odd byte (UTF-16).
void DecodeUtf8(std::string_view in, std::u16string& out);
void DecodeUtf16(std::string_view in, bool bigEndian, std::u16string& out);
// Appends to `out`; a lone surrogate becomes U+FFFD.
void EncodeUtf8(std::u16string_view in, std::string& out);

std::u16string Utf8ToUtf16(std::string_view in);
std::string Utf16ToUtf8(std::u16string_view in);

// Appends the run of ASCII characters that starts at in[i] as bytes, at
// once; returns where the run ends. For encoders that pass ASCII through.
size_t AppendAsciiRun(std::u16string_view in, size_t i, std::string& out);
// The same for decoders: the run of ASCII bytes from in[i] on, widened.
size_t AppendAsciiRun(std::string_view in, size_t i, std::u16string& out);

// Byte encodings of text files: UTF-8, UTF-16 and the host's legacy ANSI code
// page. Decoding never fails: invalid bytes become U+FFFD; encoding to the
// code page writes "?" for characters it cannot hold.
#pragma once

#include <string>
#include <string_view>

#include "util/utf.h"

enum class TextEncoding { Utf8Bom, Utf16LE, Utf16BE, Ansi };

// The encoding announced by a byte-order mark (Ansi without one) and the
// mark's length in bytes.
TextEncoding DetectEncoding(std::string_view bytes, size_t* bomLength);

// Each decoder replaces `out` (UTF-8 and UTF-16: util/utf.h).
void DecodeAnsi(std::string_view in, std::u16string& out);
void Decode(std::string_view in, TextEncoding enc, std::u16string& out);

// Appends to `out`.
void EncodeAnsi(std::u16string_view in, std::string& out);

// Whole-file reading and writing of text files.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/encoding.h"

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

struct TextLines {
    TextEncoding encoding = TextEncoding::Ansi;
    std::vector<std::u16string> lines;
};

// Reads a text file with byte-order-mark detection and splits it into lines.
std::optional<TextLines> ReadTextLines(const std::filesystem::path& path);

// Every line followed by CR LF, in UTF-8 after a byte-order mark or in the
// ANSI code page without one.
std::string EncodeLines(std::span<const std::u16string> lines, bool utf8Bom);

// Replaces the file's content so that a reader never sees a partly written
// file: the bytes go to a temporary file in the same folder, renamed over the
// target. A folder that refuses the temporary file gets an in-place write. A
// target that may not be written (read-only, a folder) is a failure and is left
// as it is. False on any failure; no temporary file is ever left behind.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// Whole-file reading and writing of text files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/encoding.h"
#include "util/platform.h"

namespace mivo {

// Splits text into decoded lines after the byte-order mark, which decides the
// encoding. Lines end at CR LF, a lone CR or a lone LF; a break at the very
// end adds no empty line. Reads either bytes in memory or a file in chunks, so
// that a large file never has to be held whole.
class LineReader {
public:
    explicit LineReader(std::string_view bytes);
    // A reader over a regular file; nothing when it cannot be opened.
    static std::optional<LineReader> Open(const std::filesystem::path& path);
    LineReader(LineReader&& other) noexcept;
    LineReader& operator=(LineReader&&) = delete;
    ~LineReader();

    TextEncoding encoding() const { return enc_; }
    // The next line; false at the end (or when reading fails).
    bool Next(std::u16string& line);
    // From now on a line keeps only its first `bytes` bytes; the rest is
    // skipped without being held, so that reading needs bounded memory.
    void LimitLineLength(size_t bytes) { limit_ = bytes; }

private:
    LineReader() = default;
    bool Fill();  // reads the next chunk; false when the file has no more
    size_t FindBreak(size_t from) const;

    std::string buf_;         // streaming: the unread part of the file
    std::string_view bytes_;  // what is split: buf_, or the caller's bytes
    size_t pos_ = 0;
    std::optional<InputFile> file_;  // streaming: open until the end is read
    bool eof_ = true;
    TextEncoding enc_ = TextEncoding::Ansi;
    size_t limit_ = 0;        // 0: no limit
    bool streaming_ = false;  // bytes_ views buf_ (a file), not the caller's bytes
};

struct TextLines {
    TextEncoding encoding = TextEncoding::Ansi;
    std::vector<std::u16string> lines;
};

// Reads a text file with byte-order-mark detection and splits it into lines.
std::optional<TextLines> ReadTextLines(const std::filesystem::path& path);
// The first `count` lines of a small settings file, each cut at 64 KiB: a huge
// hand-edited file costs no more than a small one. Nothing when the path is
// not a regular file (a pipe must not block) or cannot be opened.
std::optional<std::vector<std::u16string>> ReadLeadingLines(const std::filesystem::path& path,
                                                            size_t count);

// Every line followed by CR LF, in UTF-8 after a byte-order mark or in the
// ANSI code page without one.
std::string EncodeLines(std::span<const std::u16string_view> lines, bool utf8Bom);
std::string EncodeLines(const std::vector<std::u16string>& lines, bool utf8Bom);

// Replaces the file's content so that a reader never sees a partly written
// file (ReplaceFileContent gives the rules). False on any failure.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);
// True when the file exists and holds exactly these bytes.
bool FileHolds(const std::filesystem::path& path, std::string_view bytes);

// The same for encoded lines, written in pieces without one big buffer.
bool WriteLinesReplacing(const std::filesystem::path& path,
                         std::span<const std::u16string_view> lines, bool utf8Bom);

}  // namespace mivo

#include "util/textfile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "util/parallel.h"

namespace mivo {

std::optional<TextLines> ReadTextLines(const std::filesystem::path& path) {
    auto reader = LineReader::Open(path);
    if (!reader) return std::nullopt;
    TextLines out;
    out.encoding = reader->encoding();
    std::u16string line;
    while (reader->Next(line)) out.lines.push_back(line);
    return out;
}

std::optional<std::vector<std::u16string>> ReadLeadingLines(const std::filesystem::path& path,
                                                            size_t count) {
    auto reader = LineReader::Open(path);
    if (!reader) return std::nullopt;
    reader->LimitLineLength(65536);  // no number text comes near this length
    std::vector<std::u16string> lines;
    std::u16string line;
    while (lines.size() < count && reader->Next(line)) lines.push_back(line);
    return lines;
}

// ---- LineReader ----

namespace {
constexpr size_t kChunk = 1 << 20;
}

LineReader::LineReader(std::string_view bytes) : bytes_(bytes) {
    enc_ = DetectEncoding(bytes_, &pos_);
}

std::optional<LineReader> LineReader::Open(const std::filesystem::path& path) {
    auto file = InputFile::Open(path);
    if (!file) return std::nullopt;
    LineReader r;
    r.file_ = std::move(file);
    r.eof_ = false;
    r.streaming_ = true;
    while (r.buf_.size() < 3 && r.Fill()) {
    }
    r.enc_ = DetectEncoding(r.bytes_, &r.pos_);
    return r;
}

LineReader::LineReader(LineReader&& o) noexcept
    : buf_(std::move(o.buf_)),
      pos_(o.pos_),
      file_(std::move(o.file_)),
      eof_(o.eof_),
      enc_(o.enc_),
      limit_(o.limit_),
      streaming_(o.streaming_) {
    // A reader of a file splits its own buffer, which has just moved (a short
    // string's characters move with it), whether or not the file is still open.
    bytes_ = streaming_ ? std::string_view(buf_) : o.bytes_;
    o.file_.reset();
    o.bytes_ = {};
}

LineReader::~LineReader() = default;

bool LineReader::Fill() {
    if (eof_) return false;
    buf_.erase(0, pos_);  // keeps an even offset: UTF-16 units stay aligned
    pos_ = 0;
    size_t old = buf_.size();
    // A small file gets a small buffer: zero-filling a whole chunk costs more
    // than reading it.
    size_t want = kChunk;
    std::int64_t left = file_->Remaining();
    if (left >= 0 && uint64_t(left) < kChunk)
        want = std::clamp(size_t(left) + 1, size_t(4096), kChunk);
    buf_.resize(old + want);
    std::int64_t r = file_->Read(buf_.data() + old, want);
    buf_.resize(old + size_t(r > 0 ? r : 0));
    bytes_ = buf_;
    if (r <= 0) {
        eof_ = true;
        file_.reset();
        return false;
    }
    return true;
}

// The offset of the next CR or LF from `from`, or the end.
size_t LineReader::FindBreak(size_t from) const {
    const size_t n = bytes_.size();
    if (enc_ == TextEncoding::Utf16LE || enc_ == TextEncoding::Utf16BE) {
        const size_t hi = enc_ == TextEncoding::Utf16BE ? 0 : 1;
        for (size_t p = from; p + 1 < n; p += 2)
            if (bytes_[p + hi] == 0 && (bytes_[p + 1 - hi] == '\r' || bytes_[p + 1 - hi] == '\n'))
                return p;
        return n;
    }
    // Neither UTF-8 nor code page 932 uses CR or LF inside a character.
    const char* base = bytes_.data();
    const void* lf = std::memchr(base + from, '\n', n - from);
    size_t end = lf ? size_t(static_cast<const char*>(lf) - base) : n;
    const void* cr = std::memchr(base + from, '\r', end - from);
    return cr ? size_t(static_cast<const char*>(cr) - base) : end;
}

bool LineReader::Next(std::u16string& line) {
    const bool wide = enc_ == TextEncoding::Utf16LE || enc_ == TextEncoding::Utf16BE;
    const size_t unit = wide ? 2 : 1;
    size_t from = pos_;
    size_t brk;
    for (;;) {
        brk = FindBreak(from);
        bool found = brk + unit <= bytes_.size();
        // A CR may be the first half of CR LF: the break is final once the
        // unit after it is known too, or the file has ended.
        if ((found && brk + 2 * unit <= bytes_.size()) || eof_) break;
        size_t scanned = (found ? brk : bytes_.size()) - pos_;
        scanned -= scanned % unit;
        if (limit_ && !found && scanned > limit_) {  // an overlong line: drop its middle
            const size_t keep = limit_ - limit_ % unit;
            buf_.erase(pos_ + keep, scanned - keep);
            bytes_ = buf_;
            scanned = keep;
        }
        Fill();  // moves the unread part to the front: pos_ becomes 0
        from = pos_ + scanned;
    }
    if (pos_ >= bytes_.size()) return false;
    if (brk + unit > bytes_.size()) brk = bytes_.size();  // the last line, or a dangling byte
    size_t length = brk - pos_;
    if (limit_ && length > limit_) length = limit_ - limit_ % unit;
    Decode(bytes_.substr(pos_, length), enc_, line);
    size_t next = brk;
    if (next < bytes_.size()) {
        auto unitIs = [&](size_t p, char c) {
            return wide ? bytes_[p + (enc_ == TextEncoding::Utf16BE)] == c &&
                              bytes_[p + (enc_ == TextEncoding::Utf16LE)] == 0
                        : bytes_[p] == c;
        };
        bool cr = unitIs(next, '\r');
        next += unit;
        if (cr && next + unit <= bytes_.size() && unitIs(next, '\n')) next += unit;
    }
    pos_ = next;
    return true;
}

namespace {

// Encodes the lines into pieces of about kPiece bytes, each handed to `sink`
// in turn; stops early when the sink fails. Many lines are encoded side by
// side, a few runs of them at a time, each run a piece of its own.
constexpr size_t kPiece = 1 << 20;
constexpr size_t kRunLines = 2048;

void EncodeRun(std::span<const std::u16string_view> lines, bool utf8Bom, std::string& out) {
    for (auto l : lines) {
        if (utf8Bom) {
            EncodeUtf8(l, out);
        } else {
            EncodeAnsi(l, out);
        }
        out += "\r\n";
    }
}

bool EncodeLinesTo(std::span<const std::u16string_view> lines, bool utf8Bom,
                   const std::function<bool(std::string_view)>& sink) {
    if (lines.size() >= 2 * kRunLines) {
        if (utf8Bom && !sink("\xEF\xBB\xBF")) return false;
        constexpr size_t kRunsAtOnce = 32;
        std::vector<std::string> runs(kRunsAtOnce);
        for (size_t first = 0; first < lines.size(); first += kRunsAtOnce * kRunLines) {
            const size_t count =
                std::min(kRunsAtOnce, (lines.size() - first + kRunLines - 1) / kRunLines);
            auto runLines = [&](size_t r) {
                const size_t from = first + r * kRunLines;
                return lines.subspan(from, std::min(kRunLines, lines.size() - from));
            };
            // Room made here, from this thread's memory: in the usual ASCII
            // lines one byte a character, so the runs need no more.
            for (size_t r = 0; r < count; ++r) {
                size_t bytes = 0;
                for (auto l : runLines(r)) bytes += l.size() + 2;
                runs[r].reserve(bytes);
            }
            // The runs are encoded side by side, and this thread hands each
            // to the sink as soon as it is ready (encoding others itself while
            // its next is not), so that writing goes on beside encoding.
            std::vector<std::atomic<bool>> done(count);
            std::atomic<size_t> next{0};
            std::atomic<bool> stop{false};
            bool written = true;
            auto encode = [&](size_t r) {
                runs[r].clear();
                EncodeRun(runLines(r), utf8Bom, runs[r]);
                done[r].store(true, std::memory_order_release);
            };
            RunOnThreads(std::min(ParallelThreads(), count), [&](size_t t) {
                try {
                    if (t != 0) {
                        for (size_t r; !stop && (r = next++) < count;) encode(r);
                        return;
                    }
                    for (size_t r = 0; r < count && written; ++r) {
                        while (!done[r].load(std::memory_order_acquire)) {
                            if (stop) return;  // another thread failed
                            const size_t mine = next++;
                            if (mine < count) {
                                encode(mine);
                            } else {
                                std::this_thread::yield();
                            }
                        }
                        written = sink(runs[r]);
                    }
                    if (!written) stop = true;
                } catch (...) {
                    stop = true;
                    throw;
                }
            });
            if (!written) return false;
        }
        return true;
    }
    // Room for a piece, or for the whole text when that is smaller: a small
    // file touches no more memory than it needs.
    size_t estimate = 3;
    for (auto l : lines) {
        estimate += l.size() + 2;
        if (estimate >= kPiece) break;
    }
    std::string out;
    out.reserve(std::min(estimate, kPiece) + 4096);
    if (utf8Bom) out = "\xEF\xBB\xBF";
    for (auto l : lines) {
        EncodeRun({&l, 1}, utf8Bom, out);
        if (out.size() >= kPiece) {
            if (!sink(out)) return false;
            out.clear();
        }
    }
    return out.empty() || sink(out);
}

}  // namespace

std::string EncodeLines(std::span<const std::u16string_view> lines, bool utf8Bom) {
    std::string all;
    EncodeLinesTo(lines, utf8Bom, [&](std::string_view piece) {
        all += piece;
        return true;
    });
    return all;
}

std::string EncodeLines(const std::vector<std::u16string>& lines, bool utf8Bom) {
    std::vector<std::u16string_view> views(lines.begin(), lines.end());
    return EncodeLines(views, utf8Bom);
}

bool FileHolds(const std::filesystem::path& path, std::string_view bytes) {
    auto file = InputFile::Open(path);
    if (!file || file->Remaining() != std::int64_t(bytes.size())) return false;
    std::string buf(bytes.size() + 1, '\0');  // one more: a file that grew meanwhile differs
    size_t got = 0;
    while (got < buf.size()) {
        std::int64_t r = file->Read(buf.data() + got, buf.size() - got);
        if (r <= 0) break;
        got += size_t(r);
    }
    return got == bytes.size() && std::string_view(buf.data(), got) == bytes;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    return ReplaceFileContent(
        path, [&](const ByteSink& sink) { return sink(bytes); }, bytes.size());
}

bool WriteLinesReplacing(const std::filesystem::path& path,
                         std::span<const std::u16string_view> lines, bool utf8Bom) {
    // A byte a character in the usual ASCII lines.
    std::uint64_t bytes = utf8Bom ? 3 : 0;
    for (auto line : lines) bytes += line.size() + 2;
    return ReplaceFileContent(
        path, [&](const ByteSink& sink) { return EncodeLinesTo(lines, utf8Bom, sink); }, bytes);
}

}  // namespace mivo

#include "util/textfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        left -= size_t(w);
    }
    return true;
}

}  // namespace

std::optional<TextLines> ReadTextLines(const std::filesystem::path& path) {
    auto reader = LineReader::Open(path);
    if (!reader) return std::nullopt;
    TextLines out;
    out.encoding = reader->encoding();
    std::u16string line;
    while (reader->Next(line)) out.lines.push_back(line);
    return out;
}

// ---- LineReader ----

namespace {
constexpr size_t kChunk = 1 << 20;
}

LineReader::LineReader(std::string_view bytes) : bytes_(bytes) {
    enc_ = DetectEncoding(bytes_, &pos_);
}

std::optional<LineReader> LineReader::Open(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    LineReader r;
    r.fd_ = fd;
    r.eof_ = false;
    while (r.buf_.size() < 3 && r.Fill()) {
    }
    r.enc_ = DetectEncoding(r.bytes_, &r.pos_);
    return r;
}

LineReader::LineReader(LineReader&& o) noexcept
    : buf_(std::move(o.buf_)), pos_(o.pos_), fd_(o.fd_), eof_(o.eof_), enc_(o.enc_) {
    bytes_ = fd_ >= 0 ? std::string_view(buf_) : o.bytes_;
    o.fd_ = -1;
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::Fill() {
    if (eof_) return false;
    buf_.erase(0, pos_);  // keeps an even offset: UTF-16 units stay aligned
    pos_ = 0;
    size_t old = buf_.size();
    // A small file gets a small buffer: zero-filling a whole chunk costs more
    // than reading it.
    size_t want = kChunk;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && st.st_size >= 0) {
        off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at >= 0 && st.st_size >= at)
            want = std::clamp(size_t(st.st_size - at) + 1, size_t(4096), kChunk);
    }
    buf_.resize(old + want);
    ssize_t r;
    do {
        r = ::read(fd_, buf_.data() + old, want);
    } while (r < 0 && errno == EINTR);
    buf_.resize(old + size_t(r > 0 ? r : 0));
    bytes_ = buf_;
    if (r <= 0) {
        eof_ = true;
        ::close(fd_);
        fd_ = -1;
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
        Fill();  // moves the unread part to the front: pos_ becomes 0
        from = pos_ + scanned;
    }
    if (pos_ >= bytes_.size()) return false;
    if (brk + unit > bytes_.size()) brk = bytes_.size();  // the last line, or a dangling byte
    Decode(bytes_.substr(pos_, brk - pos_), enc_, line);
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

// Encodes the lines into pieces of about kPiece bytes, each handed to `sink`;
// stops early when the sink fails.
constexpr size_t kPiece = 1 << 20;

bool EncodeLinesTo(std::span<const std::u16string_view> lines, bool utf8Bom,
                   const std::function<bool(std::string_view)>& sink) {
    std::string out;
    out.reserve(kPiece + 4096);
    if (utf8Bom) out = "\xEF\xBB\xBF";
    for (auto l : lines) {
        if (utf8Bom) {
            size_t k = 0;
            while (k < l.size()) {  // ASCII runs copied directly
                size_t e = k;
                while (e < l.size() && l[e] < 0x80) ++e;
                out.append(l.begin() + k, l.begin() + e);
                k = e;
                while (e < l.size() && l[e] >= 0x80) ++e;
                if (e > k) EncodeUtf8(l.substr(k, e - k), out);
                k = e;
            }
        } else {
            EncodeAnsi(l, out);
        }
        out += "\r\n";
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

namespace {

// Replaces the file's content with what `produce` writes to a descriptor.
bool ReplaceFile(const std::filesystem::path& path, const std::function<bool(int)>& produce) {
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    mode_t mode = 0;
    if (exists) {
        // A target we may not write stays as it is, whatever the folder allows.
        // No write bit at all counts as read-only even for a privileged user.
        if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)
            return false;
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // A short name, so that the temporary file's path is never longer than
    // the target's, even for a folder near the length limit.
    std::string tmp = (path.parent_path() / "~XXXXXX").string();
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS) return false;
        // The folder refuses new files: write the target in place.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        bool ok = produce(fd);
        return (::close(fd) == 0) && ok;
    }
    bool ok = produce(fd) && ::fchmod(fd, mode) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

}  // namespace

bool FileHolds(const std::filesystem::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == bytes.size();
    std::string buf(same ? bytes.size() + 1 : 0, '\0');
    size_t got = 0;
    while (same && got < buf.size()) {
        ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    return same && got == bytes.size() && std::string_view(buf.data(), got) == bytes;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    return ReplaceFile(path, [&](int fd) { return WriteAll(fd, bytes); });
}

bool WriteLinesReplacing(const std::filesystem::path& path,
                         std::span<const std::u16string_view> lines, bool utf8Bom) {
    return ReplaceFile(path, [&](int fd) {
        return EncodeLinesTo(lines, utf8Bom,
                             [&](std::string_view piece) { return WriteAll(fd, piece); });
    });
}

#include "util/textfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

bool WriteInPlace(const std::filesystem::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(size_t(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(got + 65536);  // the file may have grown
        ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (r == 0) break;
        got += size_t(r);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::optional<TextLines> ReadTextLines(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    TextLines out;
    LineReader reader(*bytes);
    out.encoding = reader.encoding();
    std::u16string line;
    while (reader.Next(line)) out.lines.push_back(line);
    return out;
}

std::string EncodeLines(std::span<const std::u16string> lines, bool utf8Bom) {
    std::string out;
    size_t estimate = 3;
    for (const auto& l : lines) estimate += l.size() + 2;
    out.reserve(estimate);
    if (utf8Bom) out = "\xEF\xBB\xBF";
    for (const auto& l : lines) {
        if (utf8Bom) {
            EncodeUtf8(l, out);
        } else {
            EncodeAnsi(l, out);
        }
        out += "\r\n";
    }
    return out;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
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

    std::string tmp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return WriteInPlace(path, bytes);  // the folder refuses new files
        return false;
    }
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

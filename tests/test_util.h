// Small helpers shared by the tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "exchange/JwwGaibu.h"
#include "measure/fields.h"
#include "util/encoding.h"

inline std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }
inline std::u16string U16(std::string_view s) { return Utf8ToUtf16(s); }

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Takes every write permission away: on Windows this sets the read-only attribute.
inline void MakeReadOnly(const std::filesystem::path& p) {
    namespace fs = std::filesystem;
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        static std::mt19937_64 random(
            std::random_device{}() ^
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("mivo-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Read-only files and folders a test left must not keep it from going.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Lines of a file joined with "|" after the CR LF check, for compact comparisons.
inline std::string CrLfLines(std::string bytes, bool* allCrLf = nullptr) {
    std::string out;
    bool ok = true;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t e = bytes.find('\n', pos);
        if (e == std::string::npos) {
            ok = false;
            e = bytes.size();
        }
        std::string line = bytes.substr(pos, e - pos);
        if (line.empty() || line.back() != '\r')
            ok = false;
        else
            line.pop_back();
        if (!out.empty() || pos > 0) out += '|';
        out += line;
        pos = e + 1;
    }
    if (allCrLf) *allCrLf = ok;
    return out;
}

// Reads the lines as an exchange file's content, through the public reader.
// They go in as UTF-8 after a byte-order mark, so that any text arrives
// unchanged; the encoding flag is then that of a file without the mark.
template <class Lines>
void ReadInto(TJGdata& jg, const Lines& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    for (const auto& l : lines) bytes += Utf16ToUtf8(l) + "\r\n";
    jg.ReadTempData(bytes);
    jg.MojiCode = false;
}
inline void ReadInto(TJGdata& jg, std::initializer_list<std::u16string_view> lines) {
    ReadInto<std::initializer_list<std::u16string_view>>(jg, lines);
}

// The buffered output lines joined with "|", for compact comparisons.
inline std::string BufferedLines(const TJGdata& jg) {
    std::string out;
    for (int k = 0; k < jg.t_MemN; ++k) out += (k ? "|" : "") + Utf16ToUtf8(jg.t_Mem[size_t(k)]);
    return out;
}

// A closed ring through the points given: the first repeated at the end.
inline std::vector<T1paField> ClosedRing(const std::vector<std::pair<double, double>>& pts) {
    std::vector<T1paField> r;
    for (auto [x, y] : pts) {
        T1paField p;
        p.x = x, p.y = y;
        r.push_back(p);
    }
    if (!r.empty()) r.push_back(r[0]);
    return r;
}

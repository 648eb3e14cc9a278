// Small helpers shared by the tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mivo-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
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
        if (e == std::string::npos) { ok = false; e = bytes.size(); }
        std::string line = bytes.substr(pos, e - pos);
        if (line.empty() || line.back() != '\r') ok = false; else line.pop_back();
        if (!out.empty() || pos > 0) out += '|';
        out += line;
        pos = e + 1;
    }
    if (allCrLf) *allCrLf = ok;
    return out;
}

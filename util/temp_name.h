// The names of the temporary files that replace a file's content:
// "~mivo-PID-N.tmp", the writing process's id and a count within it, so that
// a later run can tell its own leftovers (from a run ended by force) from
// every other file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivo {

inline std::string TempFileName(std::uint64_t pid, unsigned count) {
    return "~mivo-" + std::to_string(pid) + "-" + std::to_string(count) + ".tmp";
}

// The process id in such a name; nothing for any other name.
inline std::optional<std::uint64_t> TempFileProcess(std::string_view name) {
    constexpr std::string_view kStart = "~mivo-", kEnd = ".tmp";
    if (name.size() <= kStart.size() + kEnd.size() || name.substr(0, kStart.size()) != kStart ||
        name.substr(name.size() - kEnd.size()) != kEnd)
        return std::nullopt;
    name = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 19 || dash + 1 == name.size() ||
        name.size() - dash - 1 > 10)
        return std::nullopt;
    std::uint64_t pid = 0;
    for (size_t k = 0; k < name.size(); ++k) {
        if (k == dash) continue;
        if (name[k] < '0' || name[k] > '9') return std::nullopt;
        if (k < dash) pid = pid * 10 + std::uint64_t(name[k] - '0');
    }
    return pid;
}

}  // namespace mivo

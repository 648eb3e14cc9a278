#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string_view>

#include "util/encoding.h"
#include "util/platform.h"

namespace {

std::function<bool()>& EscProbe() {
    static std::function<bool()> probe;
    return probe;
}

// One UTF-16 unit from a locale string, or `fallback` when it is not exactly one.
char16_t SingleUnit(const char* s, char16_t fallback) {
    if (!s) return fallback;
    std::u16string u = Utf8ToUtf16(s);
    return u.size() == 1 ? u[0] : fallback;
}

}  // namespace

namespace {
// The C locale's numeric conventions need no locale files: skip loading them.
bool NumericLocaleIsC() {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        name = std::getenv(var);
        if (name && *name) break;
    }
    if (!name || !*name) return true;
    std::string_view n(name);
    return n == "C" || n == "POSIX" || n.substr(0, 2) == "C.";
}
}  // namespace

NumberSeparators RegionalSeparators() {
    static const NumberSeparators sep = [] {
        NumberSeparators r;
        if (NumericLocaleIsC()) return NumberSeparators{u'.', 0};
        // A program that never calls setlocale sees only the C locale; ask for
        // the environment's numeric conventions explicitly.
        locale_t loc = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
        if (!loc) return r;
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        const char* thousands = nl_langinfo_l(THOUSEP, loc);
        r.decimal = SingleUnit(radix, u'.');
        r.thousands = (thousands && *thousands) ? SingleUnit(thousands, u',') : 0;
        freelocale(loc);
        return r;
    }();
    return sep;
}

bool EscPressed() {
    auto& probe = EscProbe();
    return probe ? probe() : false;
}

void SetEscProbe(std::function<bool()> probe) { EscProbe() = std::move(probe); }

std::filesystem::path ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return p;
}

bool TextFileExists(const std::filesystem::path& path) {
    if (path.empty()) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::filesystem::path& path) {
    if (path.empty()) return false;
    return ::unlink(path.c_str()) == 0;
}

namespace {
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
std::size_t RoundToHugePage(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kLargeBlock) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = ::mmap(nullptr, RoundToHugePage(bytes), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, RoundToHugePage(bytes), MADV_HUGEPAGE);
#endif
    return p;
}

void FreeBlock(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < kLargeBlock) {
        std::free(p);
    } else {
        ::munmap(p, RoundToHugePage(bytes));
    }
}

// The platform layer on POSIX systems (Linux).
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "util/platform.h"
#include "util/temp_name.h"
#include "util/utf.h"

extern char** environ;

namespace mivo {

#ifndef MIVO_ANSI_CODEPAGE
#define MIVO_ANSI_CODEPAGE "CP932"
#endif

// ---- Regional settings and the keyboard ----------------------------------------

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
        if (NumericLocaleIsC()) return NumberSeparators{u'.', 0};
        // A program that never calls setlocale sees only the C locale: take
        // the environment's numeric conventions for a moment, then go back,
        // so that nothing else in the program depends on the locale.
        // (nl_langinfo_l of a newlocale answers no thousands separator in a
        // statically linked program; localeconv answers correctly.)
        // A locale that cannot be opened means the C locale's conventions.
        NumberSeparators r{u'.', 0};
        if (!::setlocale(LC_NUMERIC, "")) return r;
        const struct lconv* conv = ::localeconv();
        r.decimal = SingleUnit(conv->decimal_point, u'.');
        const char* thousands = conv->thousands_sep;
        r.thousands = (thousands && *thousands) ? SingleUnit(thousands, u',') : 0;
        ::setlocale(LC_NUMERIC, "C");
        return r;
    }();
    return sep;
}

bool EscPressed() {
    auto& probe = EscProbe();
    return probe ? probe() : false;
}

void SetEscProbe(std::function<bool()> probe) { EscProbe() = std::move(probe); }

// ---- The exchange file's code page -----------------------------------------------

int AnsiCodePage() {
    static const int cp = std::strcmp(MIVO_ANSI_CODEPAGE, "CP932") == 0 ||
                                  std::strcmp(MIVO_ANSI_CODEPAGE, "WINDOWS-31J") == 0
                              ? 932
                              : 0;
    return cp;
}

namespace {

bool Valid(iconv_t cd) { return cd != iconv_t(-1); }

struct Iconv {
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (Valid(cd)) iconv_close(cd);
    }
    iconv_t cd;
};

// iconv descriptors are opened on first use only: code page 932, the usual
// one, never needs them. A descriptor holds state while it converts, so
// each thread has its own (texts are encoded side by side).
iconv_t Converter(bool toAnsi) {
    if (toAnsi) {
        static thread_local const Iconv enc(MIVO_ANSI_CODEPAGE, "UTF-16LE");
        return enc.cd;
    }
    static thread_local const Iconv dec("UTF-16LE", MIVO_ANSI_CODEPAGE);
    return dec.cd;
}

}  // namespace

void SystemDecodeAnsi(std::string_view in, std::u16string& out) {
    iconv_t cd = Converter(false);
    size_t i = 0, n = in.size();
    if (!Valid(cd)) {
        for (; i < n; ++i) out += in[i] & 0x80 ? u'\uFFFD' : char16_t(in[i]);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (i < n) {
        char buf[256];
        char* src = const_cast<char*>(in.data() + i);
        size_t srcLeft = n - i;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        for (char* p = buf; p + 1 < dst; p += 2)
            out += char16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
        i = size_t(src - in.data());
        if (r == size_t(-1) && errno != E2BIG) {  // EILSEQ or a truncated character
            out += u'\uFFFD';
            ++i;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

void SystemEncodeAnsi(std::u16string_view in, std::string& out) {
    iconv_t cd = Converter(true);
    size_t n = in.size();
    for (size_t i = 0; i < n;) {
        // One character (a surrogate pair counts as one) at a time, so that an
        // unmappable one becomes exactly one "?".
        char16_t c = in[i];
        size_t units =
            (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
                ? 2
                : 1;
        bool done = false;
        if (Valid(cd)) {
            char src[4];
            for (size_t k = 0; k < units; ++k) {
                src[2 * k] = char(in[i + k] & 0xFF);
                src[2 * k + 1] = char(in[i + k] >> 8);
            }
            char buf[16];
            char* sp = src;
            size_t sl = 2 * units;
            char* dp = buf;
            size_t dl = sizeof buf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &sp, &sl, &dp, &dl) != size_t(-1) && sl == 0) {
                char* fp = dp;  // flush any shift state
                iconv(cd, nullptr, nullptr, &fp, &dl);
                out.append(buf, size_t(fp - buf));
                done = true;
            }
        }
        if (!done) out += '?';
        i += units;
    }
}

// ---- Files -----------------------------------------------------------------------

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

bool LockedOut() { return false; }
bool HeldOut(const std::filesystem::path&) { return false; }

bool RemoveFile(const std::filesystem::path& path) {
    if (path.empty()) return false;
    return ::unlink(path.c_str()) == 0;
}

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
    // Not blocking: a FIFO must not hang the reader before the type check.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return InputFile(fd);
}

void InputFile::Close() {
    if (handle_ >= 0) ::close(int(handle_));
    handle_ = -1;
}

std::int64_t InputFile::Read(char* buf, std::size_t n) {
    if (handle_ < 0) return -1;
    ssize_t r;
    do {
        r = ::read(int(handle_), buf, n);
    } while (r < 0 && errno == EINTR);
    return r;
}

std::int64_t InputFile::Remaining() const {
    struct stat st;
    if (handle_ < 0 || ::fstat(int(handle_), &st) != 0) return -1;
    off_t at = ::lseek(int(handle_), 0, SEEK_CUR);
    if (at < 0 || st.st_size < at) return -1;
    return std::int64_t(st.st_size - at);
}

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

namespace {

// The temporary file of the replacement under way, for the signal handler.
char g_tmpPath[4096];
volatile sig_atomic_t g_tmpActive = 0;

void RemoveTempAndEnd(int sig) {
    if (g_tmpActive) ::unlink(g_tmpPath);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// A new temporary file in a folder, removed again (even when an exception
// passes) unless it was renamed into place.
// It is named after this process; one of that name already there is a
// leftover of an ended process that had this id (no other has it now).
class TempFile {
public:
    explicit TempFile(const std::filesystem::path& folder) {
        static std::atomic<unsigned> count{0};
        for (int attempt = 0; attempt < 4; ++attempt) {
            path_ = (folder / TempFileName(std::uint64_t(::getpid()), count++)).native();
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0 || errno != EEXIST) break;
            ::unlink(path_.c_str());
        }
        if (fd_ < 0 && errno == ENAMETOOLONG) {
            // A folder at the length limit: a name no longer than the
            // target's, at the cost of not being known as ours later.
            path_ = (folder / "~XXXXXX").native();
            fd_ = ::mkstemp(path_.data());
        }
        if (fd_ >= 0 && path_.size() < sizeof g_tmpPath) {
            std::memcpy(g_tmpPath, path_.c_str(), path_.size() + 1);
            g_tmpActive = 1;
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ < 0) return;
        if (open_) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
        g_tmpActive = 0;
    }
    int fd() const { return fd_; }
    bool Close() {
        open_ = false;
        return ::close(fd_) == 0;
    }
    bool RenameTo(const std::filesystem::path& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool open_ = true, renamed_ = false;
};

thread_local std::string replaceFailure;

// ReplaceFileContent's answer, with the reason of a failure in errno.
bool FailedWith(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            replaceFailure = "the disk is full";
            break;
        case EACCES:
        case EPERM:
            replaceFailure = "access is denied";
            break;
        case EROFS:
            replaceFailure = "the file system is read-only";
            break;
        case EFBIG:
            replaceFailure = "the file is larger than allowed";
            break;
        case 0:
            replaceFailure = "the content could not be made";
            break;
        default:
            replaceFailure = "error " + std::to_string(error);
    }
    return false;
}

bool Truncate(int fd) { return ::ftruncate(fd, 0) == 0; }

// Writes the file in place; whatever goes wrong, it is left empty rather than
// holding part of the content.
bool WriteInPlace(const std::filesystem::path& path,
                  const std::function<bool(const ByteSink&)>& produce) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = false;
    try {
        ok = produce([fd](std::string_view b) { return WriteAll(fd, b); });
    } catch (...) {
        Truncate(fd);
        ::close(fd);
        throw;
    }
    if (!ok) Truncate(fd);
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (::truncate(path.c_str(), 0) != 0) return false;
    }
    return ok;
}

}  // namespace

std::string ReplaceFailure() { return replaceFailure; }

bool ReplaceFileContent(const std::filesystem::path& path,
                        const std::function<bool(const ByteSink&)>& produce,
                        std::uint64_t expectedSize) {
    replaceFailure.clear();
    struct stat st;
    bool exists = ::stat(path.c_str(), &st) == 0;
    mode_t mode = 0;
    if (exists) {
        // A target we may not write stays as it is, whatever the folder allows.
        // No write bit at all counts as read-only even for a privileged user.
        if (S_ISDIR(st.st_mode)) {
            replaceFailure = "it is a folder";
            return false;
        }
        if ((st.st_mode & 0222) == 0) {
            replaceFailure = "the file is read-only";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) return FailedWith(errno);
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    TempFile tmp(path.parent_path());
    if (tmp.fd() < 0) {
        const int error = errno;
        if (error != EACCES && error != EPERM && error != EROFS) return FailedWith(error);
        // The folder refuses new files.
        return WriteInPlace(path, produce) || FailedWith(errno);
    }
    const int fd = tmp.fd();
    // Blocks found at once instead of page by page as the file grows; and
    // with none left to find, replacing the target does not start writing
    // the file out first. Below some size it gains nothing. The file is cut
    // to what was written even when the room was not made: a disk that
    // filled up part way may have left the file longer.
    const bool roomAsked =
        expectedSize >= (std::uint64_t(64) << 10) && expectedSize <= std::uint64_t(INT64_MAX);
    if (roomAsked) ::fallocate(fd, 0, 0, off_t(expectedSize));
    std::uint64_t written = 0;
    errno = 0;
    bool ok = produce([fd, &written](std::string_view b) {
        written += b.size();
        return WriteAll(fd, b);
    });
    ok = ok && (!roomAsked || ::ftruncate(fd, off_t(written)) == 0) && ::fchmod(fd, mode) == 0;
    ok = tmp.Close() && ok;
    return (ok && tmp.RenameTo(path)) || FailedWith(errno);
}

int RemoveLeftoverTempFiles(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto pid = TempFileProcess(entry.path().filename().native());
        if (!pid || *pid == std::uint64_t(::getpid()) || *pid > std::uint64_t(INT32_MAX) ||
            !entry.is_regular_file(ec))
            continue;
        // A process that still runs (or that we may not signal) keeps its file.
        if (::kill(pid_t(*pid), 0) == 0 || errno != ESRCH) continue;
        removed += RemoveFile(entry.path());
    }
    return removed;
}

bool EmptyFile(const std::filesystem::path& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & 0222) == 0)
        return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    ::close(fd);
    return ok;
}

void GuardAgainstInterruption() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = RemoveTempAndEnd;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the starting program told us to ignore stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::sigaction(sig, &sa, nullptr);
    }
}

// ---- Processes -------------------------------------------------------------------

namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

void ExecProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    const std::string& p = program.native();
    ::execv(p.c_str(), Argv(p, args).data());
}

ChildProcess StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::vector<std::string>& environment) {
    const std::string& p = program.native();
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, p.c_str(), nullptr, nullptr, Argv(p, args).data(),
                      environment.empty() ? environ : envp.data()) != 0)
        return {};
    return {pid, pid};
}

int WaitProgram(ChildProcess& child, int timeoutMs) {
    if (child.handle <= 0) return -1;
    pid_t pid = pid_t(child.handle);
    int status = 0;
    if (timeoutMs < 0) {
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
    } else {
        for (int waited = 0;; waited += 5) {
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0 && errno != EINTR) return -1;
            if (waited >= timeoutMs) return -2;
            struct timespec ts = {0, 5 * 1000 * 1000};
            ::nanosleep(&ts, nullptr);
        }
    }
    child.handle = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void KillProgram(ChildProcess& child) {
    if (child.handle > 0) ::kill(pid_t(child.handle), SIGKILL);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

// ---- Memory ----------------------------------------------------------------------

namespace {
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
void* heapFiller = nullptr;
std::uintptr_t reserveFrom = 0, reserveEnd = 0;  // the heap's reserve of huge pages
std::size_t RoundToHugePage(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
}  // namespace

void KeepFreedMemory() {
#ifdef __GLIBC__
    // Large blocks come from the heap, not from mappings of their own, and
    // the heap is not trimmed: the run ends soon and returns it all.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 30);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Where faults are costly (a virtual machine: some 10 us each), filling
    // fresh memory costs more than the work done in it. The heap grows once
    // by a large reserve (untouched pages cost nothing) that asks for huge
    // pages: one faults in 2 MB for what 15 to 20 small faults cost.
    //
    // The reserve starts at a 2 MB boundary, and a block that is never freed
    // fills the heap up to it, so that the run's first allocation already
    // lands in a huge page. The allocator writes only the block's header and
    // that of the free space after it, both below the boundary: a small page
    // touched inside a 2 MB range before the advice would keep the whole
    // range in small pages.
    constexpr std::size_t kReserve = std::size_t(128) << 20, kHeader = 2 * sizeof(std::size_t);
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (before == std::uintptr_t(-1)) return;
    const std::uintptr_t top = before - ::mallinfo2().keepcost;  // the free end of the heap
    std::uintptr_t from = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (from - top < 4 * kHeader) from += kHugePage;  // room for the block and a header
    ::mallopt(M_TOP_PAD, int(kReserve));
    // A block of n bytes spans n + one word, in steps of two words.
    void* filler = std::malloc(from - top - kHeader - sizeof(std::size_t));
    // Later growth, and the heaps of threads that allocate (made when a
    // thread first does): 32 MB at once, untouched until used. Growing a
    // page at a time, each step takes the address space's lock, which
    // threads faulting in pages wait for.
    ::mallopt(M_TOP_PAD, 32 << 20);
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // Another allocator (a sanitizer's, valgrind's) or a heap that did not
    // grow in place: the block lies elsewhere, and nothing is advised.
    if (reinterpret_cast<std::uintptr_t>(filler) != top + kHeader || after <= from) {
        std::free(filler);
        return;
    }
    heapFiller = filler;  // kept for good, and in reach for leak checkers
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
#endif
    reserveFrom = from, reserveEnd = after;
#endif
}

void WarmMainHeap(std::size_t from, std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // Past the first huge page, which the main thread is already using. A
    // kernel without the advice says so, and nothing happens.
    const std::uintptr_t start = reserveFrom + kHugePage + from;
    if (reserveEnd < start + bytes || start < reserveFrom) return;
    ::madvise(reinterpret_cast<void*>(start), bytes, MADV_POPULATE_WRITE);
#else
    (void)from, (void)bytes;
#endif
}

void WarmThreadHeap(std::size_t heap, std::size_t from, std::size_t bytes) {
#ifdef __GLIBC__
    // A block from the top of the thread's heap, its pages written, goes back
    // to the top when freed (the heap is not trimmed), where the next
    // allocations come from.
    auto* block = static_cast<volatile char*>(std::malloc(heap));
    if (!block) return;
    for (std::size_t k = from; k < from + bytes && k < heap; k += 4096) block[k] = 0;
    std::free(const_cast<char*>(block));
#else
    (void)heap, (void)from, (void)bytes;
#endif
}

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

}  // namespace mivo

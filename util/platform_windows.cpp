// The platform layer on Windows. Paths are wide everywhere, and long ones
// (past the 260-character limit) take the "\\?\" form.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>

#include "util/platform.h"
#include "util/temp_name.h"
#include "util/utf.h"

namespace mivo {

namespace {

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
std::wstring Wide(std::string_view utf8) { return Wide(Utf8ToUtf16(utf8)); }
std::string Utf8(std::wstring_view s) {
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}

// The form a file function takes: absolute paths near or past MAX_PATH get the
// "\\?\" prefix, which lifts the limit but also every rewriting of the path,
// so it must be absolute, with backslashes and without "." or "..".
std::wstring Win32Path(const std::filesystem::path& p) {
    std::wstring s = p.native();
    // 248: the limit for folders, which are the tighter rule.
    if (s.size() < 248 || s.rfind(LR"(\\?\)", 0) == 0) return s;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    if (ec) return s;
    s = full.lexically_normal().native();
    for (auto& c : s)
        if (c == L'/') c = L'\\';
    if (s.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + s.substr(2);
    return LR"(\\?\)" + s;
}

std::function<bool()>& EscProbe() {
    static std::function<bool()> probe;
    return probe;
}

// One UTF-16 unit from a locale setting, or `fallback` when it is not exactly one.
char16_t LocaleUnit(LCTYPE type, char16_t fallback, bool emptyIsNone) {
    wchar_t buf[8];
    int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, 8);
    // Only the terminating zero, or no answer at all: none, as in the C locale.
    if (n <= 1 && emptyIsNone) return 0;
    return n == 2 ? char16_t(buf[0]) : fallback;
}

}  // namespace

// ---- Regional settings and the keyboard ----------------------------------------

NumberSeparators RegionalSeparators() {
    static const NumberSeparators sep = {LocaleUnit(LOCALE_SDECIMAL, u'.', false),
                                         LocaleUnit(LOCALE_STHOUSAND, u',', true)};
    return sep;
}

bool EscPressed() {
    auto& probe = EscProbe();
    if (probe) return probe();
    return (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void SetEscProbe(std::function<bool()> probe) { EscProbe() = std::move(probe); }

// ---- The exchange file's code page -----------------------------------------------

int AnsiCodePage() { return int(::GetACP()); }

void SystemDecodeAnsi(std::string_view in, std::u16string& out) {
    if (in.empty()) return;
    int n = ::MultiByteToWideChar(CP_ACP, 0, in.data(), int(in.size()), nullptr, 0);
    if (n <= 0) {
        out.append(in.size(), u'\uFFFD');
        return;
    }
    size_t at = out.size();
    out.resize(at + size_t(n));
    ::MultiByteToWideChar(CP_ACP, 0, in.data(), int(in.size()),
                          reinterpret_cast<wchar_t*>(out.data() + at), n);
}

void SystemEncodeAnsi(std::u16string_view in, std::string& out) {
    if (in.empty()) return;
    // A system whose ANSI code page is UTF-8 refuses both the flag and the
    // default character; it can hold every character anyway.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* defaultChar = utf8 ? nullptr : "?";
    auto src = reinterpret_cast<const wchar_t*>(in.data());
    int n =
        ::WideCharToMultiByte(CP_ACP, flags, src, int(in.size()), nullptr, 0, defaultChar, nullptr);
    if (n <= 0) {
        out.append(in.size(), '?');
        return;
    }
    size_t at = out.size();
    out.resize(at + size_t(n));
    ::WideCharToMultiByte(CP_ACP, flags, src, int(in.size()), out.data() + at, n, defaultChar,
                          nullptr);
}

// ---- Files -----------------------------------------------------------------------

std::filesystem::path ExecutablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
    return std::filesystem::path(buf);
}

bool TextFileExists(const std::filesystem::path& path) {
    if (path.empty()) return false;
    DWORD a = ::GetFileAttributesW(Win32Path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The time spent waiting for each file other programs hold, by its path as
// given (files are opened, replaced and deleted on one thread only).
constexpr int kLockBudgetMs = 2000;
std::map<std::wstring, int> lockWaitedMs;
std::set<std::wstring> heldOut;

bool HeldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Waits before try number `attempt` + 1 on the file `path` that another
// program holds; false, and that file held out, once its budget is spent.
bool WaitForHolder(const std::wstring& path, int attempt) {
    int& waited = lockWaitedMs[path];
    if (waited >= kLockBudgetMs) {
        heldOut.insert(path);
        return false;
    }
    const int ms = std::min(std::min(10 << std::min(attempt, 5), 320), kLockBudgetMs - waited);
    ::Sleep(DWORD(ms));
    waited += ms;
    return true;
}

thread_local std::string replaceFailure;

// ReplaceFileContent's answer, with the reason of a failure.
bool Failed(const char* why) {
    replaceFailure = why;
    return false;
}
bool FailedWith(DWORD error) {
    if (HeldByAnother(error)) return Failed("another program holds it open");
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return Failed("the disk is full");
    if (error == ERROR_ACCESS_DENIED) return Failed("access is denied");
    if (error == ERROR_WRITE_PROTECT) return Failed("the disk is write-protected");
    replaceFailure = "Windows error " + std::to_string(error);
    return false;
}

}  // namespace

bool LockedOut() { return !heldOut.empty(); }
bool HeldOut(const std::filesystem::path& path) { return heldOut.count(Win32Path(path)) > 0; }
std::string ReplaceFailure() { return replaceFailure; }

// As on POSIX, where a file's own permissions do not keep it from being
// deleted: a read-only file loses the attribute first (and gets it back when
// it still cannot be deleted).
bool RemoveFile(const std::filesystem::path& path) {
    if (path.empty()) return false;
    const std::wstring p = Win32Path(path);
    for (int attempt = 0;; ++attempt) {
        if (::DeleteFileW(p.c_str())) return true;
        if (!HeldByAnother(::GetLastError()) || !WaitForHolder(p, attempt)) break;
    }
    DWORD a = ::GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_READONLY) ||
        (a & FILE_ATTRIBUTE_DIRECTORY) ||
        !::SetFileAttributesW(p.c_str(), a & ~FILE_ATTRIBUTE_READONLY))
        return false;
    if (::DeleteFileW(p.c_str())) return true;
    ::SetFileAttributesW(p.c_str(), a);
    return false;
}

std::optional<InputFile> InputFile::Open(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    HANDLE h = INVALID_HANDLE_VALUE;
    const std::wstring p = Win32Path(path);
    for (int attempt = 0; h == INVALID_HANDLE_VALUE; ++attempt) {
        h = ::CreateFileW(
            p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE &&
            (!HeldByAnother(::GetLastError()) || !WaitForHolder(p, attempt)))
            return std::nullopt;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) {  // a device or a pipe
        ::CloseHandle(h);
        return std::nullopt;
    }
    return InputFile(reinterpret_cast<std::intptr_t>(h));
}

void InputFile::Close() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

std::int64_t InputFile::Read(char* buf, std::size_t n) {
    if (handle_ == -1) return -1;
    DWORD got = 0;
    DWORD want = DWORD(n < (std::size_t(1) << 30) ? n : (std::size_t(1) << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buf, want, &got, nullptr)) return -1;
    return got;
}

std::int64_t InputFile::Remaining() const {
    if (handle_ == -1) return -1;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER size, at, zero;
    zero.QuadPart = 0;
    if (!::GetFileSizeEx(h, &size) || !::SetFilePointerEx(h, zero, &at, FILE_CURRENT)) return -1;
    return size.QuadPart >= at.QuadPart ? size.QuadPart - at.QuadPart : -1;
}

namespace {

bool WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD want = DWORD(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        DWORD put = 0;
        if (!::WriteFile(h, bytes.data(), want, &put, nullptr) || put == 0) return false;
        bytes.remove_prefix(put);
    }
    return true;
}

// Cuts the file at its start.
bool Truncate(HANDLE h) {
    LARGE_INTEGER zero{};
    return ::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

// Writes and closes; a failure or an exception leaves the file empty (the
// caller deletes a temporary one).
bool WriteAndClose(HANDLE h, const std::function<bool(const ByteSink&)>& produce) {
    bool ok = false;
    try {
        ok = produce([h](std::string_view b) { return WriteAll(h, b); });
    } catch (...) {
        Truncate(h);
        ::CloseHandle(h);
        throw;
    }
    if (!ok) Truncate(h);
    return ::CloseHandle(h) && ok;
}

}  // namespace

bool ReplaceFileContent(const std::filesystem::path& path,
                        const std::function<bool(const ByteSink&)>& produce, std::uint64_t) {
    replaceFailure.clear();
    const std::wstring target = Win32Path(path);
    DWORD attrs = ::GetFileAttributesW(target.c_str());
    // A folder or a file with the read-only attribute stays as it is.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return Failed("it is a folder");
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        return Failed("the file is read-only");

    // The temporary file beside the target, named after this process. One of
    // that name already there is a leftover of an ended process that had
    // this id (no other has it now): it goes.
    static std::atomic<unsigned> count{0};
    const std::filesystem::path folder = path.parent_path();
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring tmp;
    for (int attempt = 0; attempt < 4 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = Win32Path(folder / TempFileName(::GetCurrentProcessId(), count++));
        h = ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        RemoveFile(tmp);
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED) return FailedWith(error);
        // The folder refuses new files: write the target in place.
        h = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return FailedWith(::GetLastError());
        return WriteAndClose(h, produce) || FailedWith(::GetLastError());
    }
    bool written = false;
    try {
        written = WriteAndClose(h, produce);
    } catch (...) {
        RemoveFile(tmp);
        throw;
    }
    if (!written) {
        const DWORD error = ::GetLastError();
        RemoveFile(tmp);
        return FailedWith(error);
    }
    // Windows refuses to replace a file that any program has open, and to
    // move one (our temporary file) that a scanner has just opened. A target
    // that shares writing with us is written in place; one held without
    // sharing cannot be touched at all: wait for its holder, and for the
    // scanner, each within its budget.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && !HeldByAnother(error)) {
            RemoveFile(tmp);
            return FailedWith(error);
        }
        h = ::CreateFileW(target.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            RemoveFile(tmp);
            return WriteAndClose(h, produce) || FailedWith(::GetLastError());
        }
        error = ::GetLastError();
        // The target held, or the temporary file (the target itself is free
        // when it opens with sharing, so a refused move waits on the scanner).
        const bool targetHeld = HeldByAnother(error);
        if (!targetHeld && error != ERROR_FILE_NOT_FOUND) {
            RemoveFile(tmp);
            return FailedWith(error);
        }
        if (!WaitForHolder(targetHeld ? target : tmp, attempt)) {
            RemoveFile(tmp);
            return FailedWith(ERROR_SHARING_VIOLATION);
        }
    }
}

int RemoveLeftoverTempFiles(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto pid = TempFileProcess(Utf8(entry.path().filename().native()));
        if (!pid || *pid == ::GetCurrentProcessId() || !entry.is_regular_file(ec)) continue;
        // A process that still runs (or that we may not ask) keeps its file.
        HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(*pid));
        if (p) {
            const bool running = ::WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
            ::CloseHandle(p);
            if (running) continue;
        } else if (::GetLastError() != ERROR_INVALID_PARAMETER) {
            continue;
        }
        removed += RemoveFile(entry.path());
    }
    return removed;
}

bool EmptyFile(const std::filesystem::path& path) {
    const std::wstring p = Win32Path(path);
    DWORD attrs = ::GetFileAttributesW(p.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES ||
        (attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)))
        return false;
    HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = ::GetFileType(h) == FILE_TYPE_DISK && Truncate(h);
    ::CloseHandle(h);
    return ok;
}

void GuardAgainstInterruption() {}

void KeepFreedMemory() {}

void WarmMainHeap(std::size_t, std::size_t) {}

void WarmThreadHeap(std::size_t, std::size_t, std::size_t) {}

// ---- Processes -------------------------------------------------------------------

namespace {

// One argument quoted as the C runtime splits a command line.
void AppendQuoted(std::wstring& cmd, const std::wstring& arg) {
    if (!cmd.empty()) cmd += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        cmd += arg;
        return;
    }
    cmd += L'"';
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
        if (i == arg.size()) {
            cmd.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            cmd.append(backslashes * 2 + 1, L'\\');
        } else {
            cmd.append(backslashes, L'\\');
        }
        cmd += arg[i];
    }
    cmd += L'"';
}

}  // namespace

ChildProcess StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::vector<std::string>& environment) {
    std::wstring cmd;
    AppendQuoted(cmd, program.native());
    for (const auto& a : args) AppendQuoted(cmd, Wide(a));
    std::wstring env;
    for (const auto& e : environment) env += Wide(e) + L'\0';
    env += L'\0';
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // Programs start from paths under MAX_PATH only, without the "\\?\" form.
    if (!::CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT, environment.empty() ? nullptr : env.data(),
                          nullptr, &si, &pi))
        return {};
    ::CloseHandle(pi.hThread);
    return {reinterpret_cast<std::intptr_t>(pi.hProcess), std::int64_t(pi.dwProcessId)};
}

int WaitProgram(ChildProcess& child, int timeoutMs) {
    if (child.handle == -1) return -1;
    HANDLE h = reinterpret_cast<HANDLE>(child.handle);
    DWORD r = ::WaitForSingleObject(h, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (r == WAIT_TIMEOUT) return -2;
    DWORD code = DWORD(-1);
    bool ok = r == WAIT_OBJECT_0 && ::GetExitCodeProcess(h, &code);
    ::CloseHandle(h);
    child.handle = -1;
    // Exception codes (0xC0000005 and its kin) are not exits.
    return ok && code < 0xC0000000u ? int(code) : -1;
}

void KillProgram(ChildProcess& child) {
    if (child.handle != -1) ::TerminateProcess(reinterpret_cast<HANDLE>(child.handle), 1);
}

void ExecProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    ChildProcess child = StartProgram(program, args);
    if (child.handle == -1) return;
    int code = WaitProgram(child);
    ::ExitProcess(UINT(code));
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return env;
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        if (*p != L'=') env.push_back(Utf8(p));  // "=C:=C:\..." entries are the shell's
    }
    ::FreeEnvironmentStringsW(block);
    return env;
}

// ---- Memory ----------------------------------------------------------------------

namespace {
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
}

void* AllocateBlock(std::size_t bytes) {
    if (bytes < kLargeBlock) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeBlock(void* p, std::size_t bytes) {
    if (!p) return;
    if (bytes < kLargeBlock) {
        std::free(p);
    } else {
        ::VirtualFree(p, 0, MEM_RELEASE);
    }
}

}  // namespace mivo

// The operating-system services the tool needs, behind one narrow layer:
// platform_posix.cpp and platform_windows.cpp each provide every function
// here, and no other file of the tool includes a system header.
//
// Paths are std::filesystem::path (UTF-16 on Windows, bytes on POSIX); texts
// crossing the layer are UTF-16 or UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The platform layer and the helpers of the installed headers live in
// namespace mivo; only the exchange contract (TJGdata and its records) is global.
namespace mivo {

// ---- Regional settings and the keyboard ----------------------------------------

// Regional number separators. thousands == 0 means "none".
struct NumberSeparators {
    char16_t decimal = u'.';
    char16_t thousands = u',';
};

// The user's regional decimal and thousands separators, looked up once
// (Windows: the user's locale; POSIX: LC_NUMERIC of the environment's locale).
NumberSeparators RegionalSeparators();

// True when the Escape key is held down now. Where there is no key state to
// ask (POSIX) the answer is false unless a probe is installed; tests and
// embedding programs install one.
bool EscPressed();
void SetEscProbe(std::function<bool()> probe);

// ---- The exchange file's code page -----------------------------------------------

// The system's ANSI code page: 932 for the Japanese one, which the tool
// converts with its own table on every platform; another number (or 0 for one
// known only by name) for a code page the system converts below.
int AnsiCodePage();
// Conversions in a code page other than 932. Decoding never fails: an invalid
// byte becomes U+FFFD. Encoding writes "?" for a character the code page cannot
// hold exactly (no best-fit substitution). Both append to `out`.
void SystemDecodeAnsi(std::string_view in, std::u16string& out);
void SystemEncodeAnsi(std::u16string_view in, std::string& out);

// ---- Files -----------------------------------------------------------------------

// Full path of the running executable, links resolved; empty when unknown.
std::filesystem::path ExecutablePath();

// A regular file exists at the path (links followed).
bool TextFileExists(const std::filesystem::path& path);
// Deletes a file; false for an empty path or when the deletion fails.
bool RemoveFile(const std::filesystem::path& path);

// Windows: virus scanners, indexers, backup and sync clients open a file for
// a moment, often without sharing writing or deleting. Opening, replacing and
// deleting a file wait for such a program, backing off from 10 ms up to
// 320 ms between tries, for 2 s in all for each file: long enough for a
// scanner's usual glance, short enough that the user who waits on the host
// notices little, and one held file never spends another's wait. True once
// a file stayed held beyond its budget. (POSIX has no such locks: always false.)
bool LockedOut();
// Whether this file (as the path names it) stayed held beyond its budget.
bool HeldOut(const std::filesystem::path& path);

// A regular file open for reading, in binary, with 64-bit sizes. Other
// processes may go on reading, writing and deleting it.
class InputFile {
public:
    // Nothing when the path is not a regular file or cannot be opened.
    static std::optional<InputFile> Open(const std::filesystem::path& path);
    InputFile(InputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    InputFile& operator=(InputFile&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = -1;
        }
        return *this;
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { Close(); }

    // Reads up to n bytes: the count, 0 at the end, -1 when reading fails.
    std::int64_t Read(char* buf, std::size_t n);
    // The bytes from the read position to the end; -1 when unknown.
    std::int64_t Remaining() const;

private:
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    void Close();  // each platform's; -1 is "no file"
    std::intptr_t handle_;
};

// Receives the new content piece by piece; false stops the write.
using ByteSink = std::function<bool(std::string_view)>;

// Replaces a file's content so that no reader ever sees a partly written
// file: `produce` writes into a temporary file in the same folder, which then
// replaces the target. A folder that refuses new files gets an in-place write.
// A target that may not be written (read-only, a folder, held open by another
// program) is a failure and is left as it is. False on any failure, and no
// temporary file is ever left behind; an in-place write that fails leaves the
// file empty. An exception from `produce` counts as a failure and goes on.
// `expectedSize`, when known (0: not), is what the content will about take:
// where the system allows, a large file gets its room at once, which costs
// less than growing it as it is written; the file holds what `produce` wrote
// either way.
bool ReplaceFileContent(const std::filesystem::path& path,
                        const std::function<bool(const ByteSink&)>& produce,
                        std::uint64_t expectedSize = 0);
// Why the last ReplaceFileContent of this thread failed, in a few English
// words ("the file is read-only", "the disk is full", ...); empty after success.
std::string ReplaceFailure();

// The temporary file of a replacement is named as util/temp_name.h says.
// Removes those in `folder` whose writing process has ended (a run ended by
// force leaves its own), and no other file: the number removed.
int RemoveLeftoverTempFiles(const std::filesystem::path& folder);

// Empties a regular file that may be written, in place and without flushing it
// to disk; a read-only file, a folder or anything else is left alone. True
// when the file is now empty.
bool EmptyFile(const std::filesystem::path& path);

// For a run that commits files: a write beyond the process's file-size limit
// fails as an error instead of ending the process, and an interrupt or a
// termination request first removes the temporary file of a replacement under
// way. (Windows ends a process without signals: there it does nothing.)
void GuardAgainstInterruption();

// ---- Processes -------------------------------------------------------------------

// Runs a program in this process's place, with the arguments (UTF-8) after
// its path; returns only when it could not be started. POSIX replaces the
// process image; Windows waits for the program and exits with its code.
void ExecProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

// A started program. `environment` holds "NAME=value" entries; empty means
// this process's environment.
struct ChildProcess {
    std::intptr_t handle = -1;
    std::int64_t id = -1;
};
ChildProcess StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::vector<std::string>& environment = {});
// The exit code; -1 when it did not exit normally or could not be started,
// -2 when `timeoutMs` (≥ 0) passed first (the program keeps running).
int WaitProgram(ChildProcess& child, int timeoutMs = -1);
void KillProgram(ChildProcess& child);
// This process's environment, as "NAME=value" entries in UTF-8.
std::vector<std::string> CurrentEnvironment();

// ---- Memory ----------------------------------------------------------------------

// For a short run that allocates and frees large blocks in turn: freed memory
// stays with the process for the next block instead of going back to the
// system and being faulted in again, and the heap asks for huge pages (POSIX).
// Where the allocator already keeps freed memory, Windows, it does nothing.
void KeepFreedMemory();

// Faults in the bytes [from, from + bytes) of the main heap's reserve that
// KeepFreedMemory made, past its first huge page (POSIX), from any thread:
// the main thread then finds them ready. Nothing on Windows.
void WarmMainHeap(std::size_t from, std::size_t bytes);

// Touches the pages [from, from + bytes) of the first `heap` bytes that this
// thread's next allocations will use, so that they are not fresh when used
// (POSIX, where each thread has a heap of its own). Nothing on Windows.
void WarmThreadHeap(std::size_t heap, std::size_t from, std::size_t bytes);

// Memory for large arrays. Big blocks come straight from the system (POSIX
// asks for huge pages, which makes filling them several times faster where
// page faults are costly); small ones from the heap. The size must be passed
// back.
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* p, std::size_t bytes);

// A standard allocator over AllocateBlock, for the entity arrays.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }
};

}  // namespace mivo

// The few operating-system services the tool needs, behind one narrow layer so
// that another platform only has to provide this file's functions.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "util/text.h"

// The user's regional decimal and thousands separators (POSIX: LC_NUMERIC of
// the environment's locale, looked up once).
NumberSeparators RegionalSeparators();

// True when the Escape key is held down now. The platform may have no key
// state to ask (POSIX): it then answers false unless a probe is installed,
// which tests and embedding programs use.
bool EscPressed();
void SetEscProbe(std::function<bool()> probe);

// Full path of the running executable, links resolved; empty when unknown.
std::filesystem::path ExecutablePath();

// A regular file exists at the path (links followed).
bool TextFileExists(const std::filesystem::path& path);
// Deletes a file; false for an empty path or when the deletion fails.
bool RemoveFile(const std::filesystem::path& path);

// Memory for large arrays. Big blocks come straight from the system with huge
// pages requested, which makes filling them several times faster where page
// faults are costly; small ones from the heap. The size must be passed back.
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

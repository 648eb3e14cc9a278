// Holds a file open the way a virus scanner does: reading, sharing reading
// only, so that nobody may write, replace or delete it meanwhile.
//   hold_file PATH MILLISECONDS [exclusive]   (-1: until killed)
// Writes PATH.held once the file is open, and removes it when letting go.
// "exclusive" shares nothing, as a backup or sync client may: nobody may
// even read it meanwhile.
//   hold_file --new FOLDER MILLISECONDS
// Watches the folder as a scanner does and holds, in the same way, every
// temporary file of a replacement ("~mivo-*") that appears there, each for
// the time given; runs until killed. Writes FOLDER\watching.held once it
// watches.
#include <windows.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

HANDLE Hold(const std::wstring& path, bool exclusive = false) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, exclusive ? 0 : FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Mark(const std::wstring& marker) {
    HANDLE m = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m != INVALID_HANDLE_VALUE) ::CloseHandle(m);
}

int WatchNew(const std::wstring& folder, int ms) {
    struct Held {
        HANDLE h;
        ULONGLONG until;
    };
    std::vector<Held> held;
    std::set<std::wstring> seen;
    Mark(folder + L"\\watching.held");
    for (;;) {
        WIN32_FIND_DATAW found;
        HANDLE find = ::FindFirstFileW((folder + L"\\~mivo-*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (!seen.insert(name).second) continue;
                HANDLE h = Hold(folder + L"\\" + name);
                if (h != INVALID_HANDLE_VALUE)
                    held.push_back({h, ::GetTickCount64() + ULONGLONG(ms)});
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        for (auto& k : held)
            if (k.h != INVALID_HANDLE_VALUE && ::GetTickCount64() >= k.until) {
                ::CloseHandle(k.h);
                k.h = INVALID_HANDLE_VALUE;
            }
        ::Sleep(1);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (std::wstring(argv[1]) == L"--new") return argc < 4 ? 2 : WatchNew(argv[2], _wtoi(argv[3]));
    const std::wstring path = argv[1];
    const int ms = _wtoi(argv[2]);
    HANDLE h = Hold(path, argc > 3 && std::wstring(argv[3]) == L"exclusive");
    if (h == INVALID_HANDLE_VALUE) return 1;
    const std::wstring marker = path + L".held";
    Mark(marker);
    ::Sleep(ms < 0 ? INFINITE : DWORD(ms));
    ::CloseHandle(h);
    ::DeleteFileW(marker.c_str());
    return 0;
}

// Holds a file open the way a virus scanner does: reading, sharing reading
// only, so that nobody may write, replace or delete it meanwhile.
//   hold_file PATH MILLISECONDS   (-1: until killed)
// Writes PATH.held once the file is open, and removes it when letting go.
#include <windows.h>

#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const std::wstring path = argv[1];
    const int ms = _wtoi(argv[2]);
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    const std::wstring marker = path + L".held";
    HANDLE m = ::CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m != INVALID_HANDLE_VALUE) ::CloseHandle(m);
    ::Sleep(ms < 0 ? INFINITE : DWORD(ms));
    ::CloseHandle(h);
    ::DeleteFileW(marker.c_str());
    return 0;
}

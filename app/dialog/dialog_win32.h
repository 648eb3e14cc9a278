// The settings dialog as a native Windows window: a thin view over TForm1's
// dialog logic, run in mivo.exe's own process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Shows the dialog until the user closes it; the close sequence then writes
// the files. Returns the process's exit code.
int RunWin32Dialog(const std::filesystem::path& exe, const std::vector<std::u16string>& args);

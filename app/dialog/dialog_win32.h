// The settings dialog as a native Windows window: a thin view over TForm1's
// dialog logic, run in mivo.exe's own process (the host waits on the process
// it started). The Qt view of the Linux build is its twin.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Shows the dialog until the user closes it; the close sequence then writes
// the files. Returns the process's exit code. Without a display nothing is
// shown and nothing is written.
int RunWin32Dialog(const std::filesystem::path& exe, const std::vector<std::u16string>& args);

// The captions that would not fit their controls when the dialog is laid out
// for `dpi` pixels per inch (96 is the design); empty when all fit.
std::vector<std::u16string> Win32ClippedCaptions(int dpi);

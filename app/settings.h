// The files beside the executable that carry the user's choices from one run
// to the next: the settings file (twelve lines), the attribute list and the
// area table's settings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_modes.h"

struct Settings {
    int left = 50, top = 50;  // the dialog window's normal position
    DrawSettings draw;
};

// Each reader sets *unreadable (when given) to whether the file is there but
// could not be read: held open by another program beyond the wait, a folder,
// a pipe. Its values then stand in for nothing, and it must never be written
// over with the defaults.

// Defaults where the file gives nothing; a line that is present but not a
// number gives 0 (false), not the default.
Settings ReadSettings(const std::filesystem::path& datFile, bool* unreadable = nullptr);
// Twelve lines, UTF-8 with byte-order mark, CR LF. A failed write leaves the
// previous file as it was.
bool WriteSettings(const std::filesystem::path& datFile, const Settings& s);

// One "C=… L=… W=…" item per line; empty when the file is missing or unreadable.
std::vector<std::u16string> ReadAttributeList(const std::filesystem::path& file,
                                              bool* unreadable = nullptr);
bool WriteAttributeList(const std::filesystem::path& file,
                        const std::vector<std::u16string>& items);

// The area table's settings: five lines, read with the settings file's rules;
// a value outside its choices means the default. Written as the settings file is.
TableSettings ReadTableSettings(const std::filesystem::path& tblFile, bool* unreadable = nullptr);
bool WriteTableSettings(const std::filesystem::path& tblFile, const TableSettings& t);

// The few operating-system services the tool needs, behind one narrow layer so
// that another platform only has to provide this file's functions.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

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

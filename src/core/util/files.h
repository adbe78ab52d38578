#pragma once
// Directories, file sizes and the system version tests.
#include <cstdint>
#include <string>

namespace sx {

bool DirectoryExistsIE(const std::string& path);

// Creates the directory and its missing parents ('/' separators). Raises
// EInOutError "Cannot Create Directory" for an empty path; a directory that
// cannot be created is not reported.
void ForceDirectories(const std::string& path);

// The file's size in bytes; -1 when it cannot be opened or is no file.
int64_t GetFileSizeIE(const std::string& name);

// The version tests of the original platform, answered for a system of
// Windows 2000's generation that is not XP.
inline bool IsWin2000OrMe() { return true; }
inline bool IsWindowsXP() { return false; }

} // namespace sx

#pragma once
// Clock, memory and temporary files.
#include <cstdint>
#include <optional>
#include <string>

namespace sx {

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();

// Available physical memory in bytes (MemAvailable), or nothing when unreadable.
std::optional<uint64_t> AvailablePhysicalMemory();

// The user's language as a lower-case code ("de", "pt"): the part before
// '_', '.' or '@' of the first set of LC_ALL, LC_MESSAGES and LANG; empty when
// none is set ("C" gives "c").
std::string UserLanguageCode();

// The folder for temporary files (TMPDIR or /tmp), with a trailing '/'.
std::string TempDirectory();

// Creates a new empty temporary file opened read/write; returns its descriptor
// and sets path. With unlinkNow the name is removed at once, so that a killed
// process leaves nothing behind. Returns -1 on failure.
int CreateTempFile(const std::string& prefix, bool unlinkNow, std::string* path = nullptr);

bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);

} // namespace sx

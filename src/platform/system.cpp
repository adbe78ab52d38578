/*
 * Answers questions about the clock, memory, language and temporary folder from the system and the
 * environment, and handles files by path. Failures come back as an empty value, false or -1, not
 * as exceptions of its own.
 */
#include "platform/system.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sx {

uint32_t GetTickCount() {
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits. An unsigned difference of two ticks stays right across one
    // wrap: 5 - 4294967290 gives 11.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

std::optional<uint64_t> AvailablePhysicalMemory() {
    std::ifstream f("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (f >> key >> value) {
        // Drops the rest of the line, so the next key is read from a line start whether or not a
        // unit follows. MemAvailable is in kB: 2048 gives 2097152 bytes.
        std::getline(f, unit);
        if (key == "MemAvailable:") return value * 1024u;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
    return std::nullopt;
}

std::string UserLanguageCode() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string code(v, std::strcspn(v, "_.@"));
        for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return code;
    }
    return {};
}

std::string TempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string d = (t && *t) ? t : "/tmp";
    if (d.back() != '/') d += '/';
    return d;
}

int CreateTempFile(const std::string& prefix, bool unlinkNow, std::string* path) {
    std::string templ = TempDirectory() + prefix + "XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return -1;
    if (unlinkNow) ::unlink(buf.data());
    if (path) *path = buf.data();
    return fd;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

} // namespace sx

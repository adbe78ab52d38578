#pragma once
// Runs an outside tool (ImageMagick in the comparisons) and returns what it
// printed; nullopt when it could not run or failed.
#include <cstdio>
#include <optional>
#include <string>

namespace coretest {

inline std::optional<std::string> Shell(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return std::nullopt;
    return out;
}

} // namespace coretest

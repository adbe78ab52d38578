#pragma once
// Bytes as lower-case hex pairs separated by blanks, for byte-exact checks.
#include <cstdint>
#include <string>
#include <vector>

namespace sx::test {

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

} // namespace sx::test

#pragma once
// ASCII lower case of file extensions and filter patterns.
#include <cctype>
#include <string>

namespace sx {

inline std::string AsciiLower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace sx

#pragma once
// Sets LANG (and clears LC_ALL and LC_MESSAGES, which would win over it) for
// the lifetime of the object, for tests of what follows the user's language.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sx::test {

class ScopedLang {
public:
    explicit ScopedLang(const char* lang) {
        for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(n);
            FSaved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(n);
        }
        ::setenv("LANG", lang, 1);
    }
    ~ScopedLang() {
        for (const auto& [name, value] : FSaved) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }
    ScopedLang(const ScopedLang&) = delete;
    ScopedLang& operator=(const ScopedLang&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
};

} // namespace sx::test

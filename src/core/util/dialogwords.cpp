/*
 * Holds the caption table and copies words out of it by language row and index, resolving the
 * user's locale anew for a system lookup. No function here takes LibraryLock, so the filling must
 * be over before other threads read.
 */
#include "core/util/dialogwords.h"

#include "platform/system.h"

namespace sx {

std::array<std::array<std::string, kDialogWordCount>, kDialogLanguages> DialogWords;

namespace {
bool ValidIndex(int index) { return index >= 0 && index < kDialogWordCount; }
} // namespace

void SetDialogWord(int language, int index, const std::string& text) {
    if (language < msEnglish || language > msUser || !ValidIndex(index)) return;
    DialogWords[static_cast<size_t>(language - 1)][static_cast<size_t>(index)] = text;
}

void GetDialogWord(int index, int language, std::string& text) {
    if (!ValidIndex(index) || language < msSystem || language > msUser) return;
    const auto w = static_cast<size_t>(index);
    if (language == msSystem) {
        // Returns without the English fallback that the explicit rows get below.
        text = DialogWords[static_cast<size_t>(SystemDialogLanguage() - 1)][w];
        return;
    }
    text = DialogWords[static_cast<size_t>(language - 1)][w];
    if (text.empty()) text = DialogWords[msEnglish - 1][w];
}

TMsgLanguage SystemDialogLanguage() {
    static const struct {
        const char* code;
        TMsgLanguage language;
    } rows[] = {{"de", msGerman}, {"el", msGreek},      {"es", msSpanish}, {"fr", msFrench},
                {"it", msItalian}, {"nl", msDutch}, {"pt", msPortuguese}, {"ru", msRussian}};
    // Swedish and Polish users get English here; those rows are reached only by passing their
    // number.
    const std::string code = UserLanguageCode();
    for (const auto& r : rows)
        if (code == r.code) return r.language;
    return msEnglish;
}

// Built on the first call, so it is usable even during static initialisation.
std::recursive_mutex& LibraryLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace sx

#pragma once
// The dialog words: the captions of the library's dialogs in twelve
// languages, filled once at start-up and only read afterwards; and the
// library-wide lock.
#include <array>
#include <mutex>
#include <string>

namespace sx {

// Rows of the word table; msSystem picks a row from the user's locale.
enum TMsgLanguage : int {
    msSystem = 0,
    msEnglish = 1,
    msItalian = 2,
    msGerman = 3,
    msSpanish = 4,
    msFrench = 5,
    msPortuguese = 6,
    msGreek = 7,
    msRussian = 8,
    msDutch = 9,
    msSwedish = 10,
    msPolish = 11,
    msUser = 12,
};

constexpr int kDialogLanguages = 12;
constexpr int kDialogWordCount = 124;

// Row language - 1, column word index; UTF-8, all empty at start.
extern std::array<std::array<std::string, kDialogWordCount>, kDialogLanguages> DialogWords;

// Stores a word; a language outside 1..12 or an index outside 0..123 is ignored.
void SetDialogWord(int language, int index, const std::string& text);

// The word of a language row, the English one when that is empty. msSystem
// takes the row of the user's language (SystemDialogLanguage) and keeps an
// empty word empty. Text is left as it was for an index outside 0..123 or a
// language outside 0..12.
void GetDialogWord(int index, int language, std::string& text);

// The row for the user's locale: German, Greek, Spanish, French, Italian,
// Dutch, Portuguese and Russian have their own; everything else is English.
TMsgLanguage SystemDialogLanguage();

// The library's one lock (the thumbnail loader queues take it). A thread
// that holds it may take it again.
std::recursive_mutex& LibraryLock();

} // namespace sx

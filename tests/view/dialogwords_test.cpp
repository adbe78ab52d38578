// The dialog words of the eleven languages: the slots every translation is
// held to, the English words where a language has none, and the one slot
// left for the reader's English fallback.
#include "view/dialogwords.h"

#include "viewtestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx {
namespace {

// The text starts as "unchanged", so a call that never writes its out argument shows up in a
// comparison instead of passing for an empty word.
std::string Word(int index, int language) {
    std::string text = "unchanged";
    GetDialogWord(index, language, text);
    return text;
}

// Reads the table itself, past the English fallback of GetDialogWord, so an unset slot is seen as
// empty. Languages count from 1 and rows from 0: msEnglish is row 0.
const std::string& Stored(int language, int index) {
    return DialogWords[static_cast<size_t>(language - 1)][static_cast<size_t>(index)];
}

class DialogWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::App();  // fills the words once, as start-up does
        // The rows are emptied first, so that a slot FillDialogWords does not write reads as empty
        // in the tests and keeps nothing from an earlier fill.
        for (auto& row : DialogWords) row.fill("");
        FillDialogWords();
    }
};

TEST_F(DialogWordsTest, EveryLanguageButTheUserRowIsFilled) {
    int stored = 0;
    for (int language = msEnglish; language <= msUser; ++language)
        for (int i = 0; i < kDialogWordCount; ++i) {
            // The only slots allowed to be empty are the whole user row and Polish 123.
            const bool unset = language == msUser || (language == msPolish && i == 123);
            EXPECT_EQ(Stored(language, i).empty(), unset) << language << " " << i;
            stored += !Stored(language, i).empty();
        }
    // Eleven languages of 124 slots, 0 to 123, make 1364, less the empty Polish one. The total
    // also catches a slot added to or dropped from the table, which the loop above would follow
    // without complaint.
    EXPECT_EQ(stored, 1363);
}

// Goes through GetDialogWord, so it sees the fallback that Stored leaves out: Polish 123 and the
// user row are empty in the table and still answer in English.
TEST_F(DialogWordsTest, ReaderAnswers) {
    struct Case {
        int index, language;
        std::string word;
    } cases[] = {
        {123, msPolish, "Rate"},     // the empty Polish slot falls back to English
        {123, msItalian, "Qualità"}, //
        {0, msUser, "Preview"},      // the user row is empty
        {11, msEnglish, "Value"},    {103, msEnglish, "Value"}, {56, msEnglish, "Horiz. Position (inch)"},
        {84, msEnglish, "Select the region to clean"},          {122, msEnglish, "Units"},
    };
    for (const Case& c : cases) EXPECT_EQ(Word(c.index, c.language), c.word) << c.index << " " << c.language;
}

TEST_F(DialogWordsTest, TellingSlotsInEveryLanguage) {
    // The words stand in the order of the language numbers, because the loop below picks them by
    // language - 1. A word out of place would be compared with another language's slot.
    const struct {
        int index;
        std::vector<std::string> words;  // English to Polish; an empty Polish word is unset
    } rows[] = {
        {0,
         {"Preview", "Anteprima", "Vorschau", "Vista Previa", "Prévisualisation", "Visualizar", "Προεπισκόπηση",
          "Просмотр", "Voorbeeld", "Granska", "Podgląd"}},
        {3, {"OK", "OK", "OK", "Aceptar", "Ok", "OK", "\u039F\u039A", "OK", "OK", "OK", "OK"}},
        {4,
         {"Cancel", "Annulla", "Abbrechen", "Cancelar", "Annuler", "Cancelar", "Άκυρο", "Отмена", "Annuleren",
          "Avbryt", "Anuluj"}},
        {5,
         {"Lock preview", "Blocca anteprima", "Vorschau einfrieren", "Bloquear Vista Previa",
          "Bloquer la prévisualisation", "Bloquear Visualização", "Κλείδωμα προεπισκόπησης", "Блокировать",
          "Voorbeeld op slot", "Lås granskning", "Zablokuj podgląd"}},
        {19,
         {"Presets", "Presettati", "Voreinstellungen", "Predefinidos", "Prédéfinis", "Pré-definidos",
          "Προρυθμίσεις", "Заданный", "Instellingen", "Presets", "Wartości domyślne"}},
        {62,
         {"Background", "Sottofondo", "Hintergrund", "Color de fondo", "Couleur de fonds", "Cor de fundo",
          "Χρώμα υποβάθρου", "Фон", "Achtergrond", "Bakgrund", "Tło"}},
        {87,
         {"Animate", "Animazione", "Abspielen", "Animado", "Animé", "Animate", "Animate", "Animate", "Animeren",
          "Animation", "Animuj"}},
        {123, {"Rate", "Qualità", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", "Rate", ""}},
    };
    for (const auto& r : rows)
        for (int language = msEnglish; language <= msPolish; ++language)
            EXPECT_EQ(Stored(language, r.index), r.words[static_cast<size_t>(language - 1)])
                << r.index << " " << language;
    // The Greek OK is two Greek capitals, not Latin letters.
    EXPECT_EQ(Stored(msGreek, 3), "\xCE\x9F\xCE\x9A");
}

TEST_F(DialogWordsTest, UntranslatedSlotsHoldTheEnglishWord) {
    // Both ends are included: range(120, 123) gives four slots.
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    };
    // Russian holds English words in 87 to 123 and in 3 and 18, 39 slots in all. Greek does so in
    // two runs of four, 87 to 90 and 120 to 123.
    std::vector<int> russian = range(87, 123), greek = range(87, 90);
    russian.insert(russian.end(), {3, 18});
    for (int i : range(120, 123)) greek.push_back(i);
    const struct {
        int language;
        std::vector<int> indexes;
    } rows[] = {
        {msRussian, russian},
        {msGreek, greek},
        {msGerman, {42, 49, 51, 59, 61, 66, 68, 70, 75, 76, 81, 83, 90, 96, 98, 123}},
        {msSwedish, {1, 3, 19, 20, 26, 42, 51, 55, 57, 59, 64, 66, 75, 76, 93, 96, 98, 121, 122, 123}},
    };
    for (const auto& r : rows)
        for (int i : r.indexes) EXPECT_EQ(Stored(r.language, i), Stored(msEnglish, i)) << r.language << " " << i;
    // Elsewhere the Russian and Greek rows have words of their own.
    EXPECT_NE(Stored(msRussian, 86), Stored(msEnglish, 86));
    // Slots 86 and 91 lie right beside the untranslated runs, so a run that grew by one slot at
    // that edge fails here.
    EXPECT_NE(Stored(msGreek, 91), Stored(msEnglish, 91));
}

} // namespace
} // namespace sx

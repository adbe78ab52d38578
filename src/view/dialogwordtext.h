#pragma once
// The caption of a dialog word, text as it is when the word is empty.
#include "core/util/dialogwords.h"

#include <QString>

#include <string>

namespace sx {

inline QString DialogWordText(int index, TMsgLanguage language) {
    std::string text;
    GetDialogWord(index, language, text);
    return QString::fromStdString(text);
}

} // namespace sx

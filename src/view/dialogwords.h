#pragma once
// The words of the library's dialogs in eleven languages, stored once at
// start-up into the dialog-word table, and the vector clipboard format's name.
#include "core/util/dialogwords.h"

namespace sx {

// Registered by name at start-up; nothing puts data on the clipboard in it.
inline constexpr const char* kVectorClipboardFormat = "IMAGING VECT";

// Stores the words of English to Polish, language by language, slot by
// slot; the user row stays empty for an application to fill.
void FillDialogWords();

} // namespace sx

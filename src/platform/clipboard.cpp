#include "platform/clipboard.h"

namespace sx {

namespace {
TClipboard* gClipboard = nullptr;
} // namespace

void SetClipboard(TClipboard* clipboard) { gClipboard = clipboard; }
TClipboard* GetClipboard() { return gClipboard; }

TClipboardSession::TClipboardSession() {
    if (gClipboard != nullptr && gClipboard->Open()) FOpen = gClipboard;
}

TClipboardSession::~TClipboardSession() {
    if (FOpen) FOpen->Close();
}

} // namespace sx

#include "platform/messages.h"

#include <cstdio>
#include <mutex>

namespace sx {
namespace {
std::mutex g_mutex;
MessageHooks g_hooks;

int DefaultAnswer(TMsgDlgButtons b) {
    if (b & mbYes) return mrYes;
    if (b & mbOK) return mrOk;
    if (b & mbNo) return mrNo;
    return mrCancel;
}
} // namespace

void SetMessageHooks(MessageHooks hooks) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hooks = std::move(hooks);
}

MessageHooks GetMessageHooks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_hooks;
}

void ShowMessage(const std::string& text) {
    auto h = GetMessageHooks().showMessage;
    if (h) h(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto h = GetMessageHooks().messageDlg;
    if (h) return h(text, type, buttons);
    std::fprintf(stderr, "%s\n", text.c_str());
    return DefaultAnswer(buttons);
}

void ProcessMessages() {
    auto h = GetMessageHooks().processMessages;
    if (h) h();
}

void OutputDebugString(const std::string& text) {
    auto h = GetMessageHooks().debugOutput;
    if (h) h(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace sx

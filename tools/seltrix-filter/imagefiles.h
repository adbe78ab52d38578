#pragma once
// Image files of the tool's commands.
#include "core/pxbitmap.h"

#include <string>

namespace sxtool {

// Any registered format, recognised by content; raises with the reader's message.
void LoadImage(sx::TPxBitmap& bmp, const std::string& name);
// In the format of the name's extension; raises with the writer's message.
void SaveImage(sx::TPxBitmap& bmp, const std::string& name);

} // namespace sxtool

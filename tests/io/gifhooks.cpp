// The io tests read and write GIF files as the workbench does, with the LZW
// routines installed at start.
#include "io/codecs/gif/giflzw.h"

namespace {

const bool installed = [] {
    sx::GIFLZWDecodeHook = sx::GIFLZWDecode;
    sx::GIFLZWEncodeHook = sx::GIFLZWEncode;
    sx::UpdateGIFFormatHooks();
    return true;
}();

} // namespace

#pragma once
// The two players behind metafile.h; false when progress's abort flag
// stopped them.
#include "io/metafile/metafile.h"

namespace sx::metafile {

bool IsWmf(const uint8_t* data, size_t size);
TMetafileInfo ReadWmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY);
bool PlayWmf(const uint8_t* data, size_t size, TMfPicture& picture, TPxProgressRec* progress);

bool IsEmf(const uint8_t* data, size_t size);
TMetafileInfo ReadEmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY);
bool PlayEmf(const uint8_t* data, size_t size, TMfPicture& picture, TPxProgressRec* progress);

} // namespace sx::metafile

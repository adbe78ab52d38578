#pragma once
// The two players behind metafile.h.
#include "io/metafile/metafile.h"

namespace sx::metafile {

bool IsWmf(const uint8_t* data, size_t size);
TMetafileInfo ReadWmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY);
void PlayWmf(const uint8_t* data, size_t size, TMfPicture& picture);

bool IsEmf(const uint8_t* data, size_t size);
TMetafileInfo ReadEmfInfo(const uint8_t* data, size_t size, int dpiX, int dpiY);
void PlayEmf(const uint8_t* data, size_t size, TMfPicture& picture);

} // namespace sx::metafile

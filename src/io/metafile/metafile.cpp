/*
 * Recognises a metafile by its bytes and hands it to the EMF or WMF code, either to measure it or
 * to turn it into drawing operations. Both entry points test for EMF first, and bytes that match
 * neither format throw EPxImageError.
 */
#include "io/metafile/metafile.h"

#include "io/metafile/players.h"
#include "io/metafile/playcore.h"

namespace sx::metafile {

TMetafilePaintHook MetafilePaintHook = nullptr;

TMetafileInfo ReadMetafileInfo(const uint8_t* data, size_t size, int dpiX, int dpiY) {
    if (size > MaxMetafileBytes) Fail("the file passes " + std::to_string(MaxMetafileBytes >> 20) + " MB");
    if (IsEmf(data, size)) return ReadEmfInfo(data, size, dpiX, dpiY);
    if (IsWmf(data, size)) return ReadWmfInfo(data, size, dpiX, dpiY);
    throw EPxImageError("Not a Windows metafile or enhanced metafile");
}

bool PlayMetafile(const uint8_t* data, size_t size, int width, int height, TMfPicture& picture,
                  TPxProgressRec* progress) {
    // The reset comes before the checks, so a reused picture loses its old operations even when
    // the call then throws.
    picture = TMfPicture{};
    picture.Width = width;
    picture.Height = height;
    if (width <= 0 || height <= 0) Fail("the raster is empty");
    if (IsEmf(data, size)) return PlayEmf(data, size, picture, progress);
    if (IsWmf(data, size)) return PlayWmf(data, size, picture, progress);
    throw EPxImageError("Not a Windows metafile or enhanced metafile");
}

} // namespace sx::metafile

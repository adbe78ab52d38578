#pragma once
// Windows metafiles (WMF, placeable or plain) and enhanced metafiles (EMF)
// turned into drawing operations for a raster of a chosen size. The players
// here are free of any toolkit; the painter that runs the operations is
// installed as MetafilePaintHook by the application (and by the tests).
#include "io/metafile/picture.h"

#include <cstddef>
#include <cstdint>

namespace sx {

class TPxBitmap;
struct TPxProgressRec;

namespace metafile {

enum class TMetafileKind : uint8_t { WMF, EMF };

struct TMetafileInfo {
    TMetafileKind Kind = TMetafileKind::WMF;
    // The natural size in pixels at dpiX x dpiY; 0 for an empty picture.
    int Width = 0, Height = 0;
};

// Largest metafile read (bytes).
inline constexpr size_t MaxMetafileBytes = size_t(256) << 20;

// The kind and natural size. Bytes that are no metafile (no placeable key,
// WMF header or EMF signature) throw EPxImageError.
TMetafileInfo ReadMetafileInfo(const uint8_t* data, size_t size, int dpiX, int dpiY);

// Plays every record onto a raster of width x height pixels (both above 0):
// the picture's frame is stretched over the raster. A malformed record, or
// a drawing record outside what the players draw, throws EPxImageError
// naming the record. With progress, the share of the bytes played is
// reported every few thousand records, and its abort flag stops the playing
// there: false.
bool PlayMetafile(const uint8_t* data, size_t size, int width, int height, TMfPicture& picture,
                  TPxProgressRec* progress = nullptr);

// Draws the operations over the raster (24-bit, width x height of the
// picture), reporting through progress every few hundred operations; false
// when its abort flag stopped the drawing part way.
using TMetafilePaintHook = bool (*)(const TMfPicture& picture, TPxBitmap& raster, TPxProgressRec& progress);
extern TMetafilePaintHook MetafilePaintHook;

} // namespace metafile
} // namespace sx

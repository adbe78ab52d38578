#pragma once
// The Qt half of the metafile import: runs the drawing operations the
// players made (io/metafile) with QPainter.
#include "io/metafile/picture.h"

namespace sx {

class TPxBitmap;
struct TPxProgressRec;

// Draws the picture over raster, a Pixel24RGB bitmap of the picture's size;
// progress hears every few hundred operations, and its abort flag stops the
// drawing there (false).
bool PaintMetafile(const metafile::TMfPicture& picture, TPxBitmap& raster, TPxProgressRec& progress);

// Makes PaintMetafile the painter of metafile imports.
void InstallMetafilePainter();

} // namespace sx

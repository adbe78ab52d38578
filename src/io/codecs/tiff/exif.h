#pragma once
// The EXIF block of a JPEG file (the data of its APP1 marker): "Exif", two
// zero bytes, then a TIFF structure whose first page holds the camera's
// fields and whose second page is the thumbnail.
#include <cstdint>

namespace sx {

class TIOParamsVals;

// Fills the EXIF fields of params and its thumbnail bitmap; 1 when the block
// is an EXIF block (at least 6 bytes beginning "Exif"), else 0 and nothing changes.
int ReadEXIFBlock(const uint8_t* data, int length, TIOParamsVals& params);

} // namespace sx

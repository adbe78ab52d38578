#pragma once
// TIFF writing: one page as a single strip, either a new little-endian file
// or a page linked into the chain of a TIFF already in the stream. The pixel
// data go uncompressed, through the CCITT coders, the LZW routine of the
// parameter record, PackBits or the JPEG writer.
#include "io/formats.h"

#include <cstdint>

namespace sx {

class TPxBitmap;

// Writes the page and returns the pages the file holds afterwards (1 for a
// new file; 0 when nothing was written). append False starts a TIFF at the
// stream's position; True links a page into the TIFF there, after page
// FTIFFImageIndex (or at the chain's end). Offsets written are stream
// positions. Corrects FBitsPerSample, FSamplesPerPixel, FTIFFPhotometric and
// FTIFFCompression in place to what was written. Failures set Aborting; a
// page whose data were cut short gets no IFD.
int WriteTIFFStream(TStream& stream, bool append, TPxBitmap& bitmap, TIOParamsVals& params,
                    TPxProgressRec& progress);

// Run lengths of PackBits: repeats of 4 to 128 bytes, literals of up to 128.
void PackBitsEncodeRow(const uint8_t* data, int length, std::vector<uint8_t>& out);

// The registry row's writer: a new file.
void WriteTIFFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress);

} // namespace sx

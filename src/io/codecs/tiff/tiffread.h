#pragma once
// TIFF reading: one page (IFD) into a bitmap, its fields into the parameter
// record, its alpha into the bitmap's alpha channel, and the page count.
// Strips and tiles share one row pipeline: decompress, unpack, predictor,
// row conversion, bounded by the strip's bytes.
#include "io/formats.h"

namespace sx {

class TPxBitmap;

// Reads page params->FTIFFImageIndex; bitmap nullptr or args.paramsOnly reads
// the fields only. Returns the number of IFDs in the chain, which also goes
// to FTIFFImageCount. Malformed data raise EPxImageError; a missing page or a
// first IFD offset of 0 end quietly. Without params only the pages are counted.
int ReadTIFFStream(TPxBitmap* bitmap, TStream& stream, TIOParamsVals* params, TPxProgressRec& progress,
                   const TPxReadArgs& args);

// The pages of the TIFF at the stream's position.
int CountTIFFPages(TStream& stream);

// The registry row's reader.
void ReadTIFFCodec(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TPxProgressRec& progress,
                   const TPxReadArgs& args);

} // namespace sx

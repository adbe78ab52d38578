#pragma once
// A WMF or EMF file turned back into the device calls it was written from,
// so that a picture read from a file draws as the recording it was saved
// from drew (edges, text and scaling by the device, not by a raster).
//
// What a caller may rely on:
// - Only what the metafile device (metafiledevice.h) writes is taken: its
//   placeable WMF or EMF frame at the origin, 96 units to the inch, and the
//   records it writes with the mapping, objects and clipping it gives them.
//   A file holding anything else gives nothing, and the caller draws it with
//   the players instead; so does a file whose records pass their bounds,
//   and one of more records than the players make drawing operations.
// - The recording's frame is the picture's box; its calls are in the
//   file's logical units, its clip regions in the picture's pixels.
// - What the file does not hold is not given back: text outside
//   Windows-1252 in a WMF, images' transparency, the arcs and glyphs of a
//   path (the files hold its polygons), a WMF pen's geometric bit (a pen
//   with caps or joins, or 2 units wide or more, comes back geometric, as
//   the chart makes such pens).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sx {

class TRecording;

std::shared_ptr<const TRecording> RecordingOfMetafile(const uint8_t* data, size_t size);

} // namespace sx

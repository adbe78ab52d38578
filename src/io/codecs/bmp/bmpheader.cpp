/*
 * Converts the two headers at the front of a BMP between little-endian bytes and named fields;
 * callers supply the buffers. The bitmap header's own size field picks, for reading and writing
 * alike, the 12-byte layout with 16-bit fields or the longer one with 32-bit fields.
 */
#include "io/codecs/bmp/bmpheader.h"

#include "io/codecutil.h"

#include <cstring>

namespace sx::bmp {

namespace {

using codec::Le16;
using codec::Le32;
using codec::PutLe16;
using codec::PutLe32;

} // namespace

void TBMPFileHeader::Read(const uint8_t* p) {
    Signature[0] = p[0];
    Signature[1] = p[1];
    FileSize = Le32(p + 2);
    PixelOffset = Le32(p + 10);
}

void TBMPFileHeader::Write(uint8_t* p) const {
    std::memset(p, 0, Size);
    p[0] = Signature[0];
    p[1] = Signature[1];
    PutLe32(p + 2, FileSize);
    PutLe32(p + 10, PixelOffset);
}

void TBMPInfoHeader::Read(const uint8_t* p) {
    HeaderSize = Le32(p);
    if (IsCore()) {
        Width = Le16(p + 4);
        Height = Le16(p + 6);
        Planes = Le16(p + 8);
        BitsPerPixel = Le16(p + 10);
        // The core layout ends here, so compression, resolution, colour counts and masks keep the
        // values they had: the defaults in a fresh struct.
        return;
    }
    Width = static_cast<int32_t>(Le32(p + 4));
    Height = static_cast<int32_t>(Le32(p + 8));
    Planes = Le16(p + 12);
    BitsPerPixel = Le16(p + 14);
    Compression = Le32(p + 16);
    ImageSize = Le32(p + 20);
    XPixelsPerMeter = static_cast<int32_t>(Le32(p + 24));
    YPixelsPerMeter = static_cast<int32_t>(Le32(p + 28));
    ColorsUsed = Le32(p + 32);
    ColorsImportant = Le32(p + 36);
    // Reaches byte 51 even for a 40-byte header, which is why the buffer must hold zeros behind a
    // short one.
    for (int i = 0; i < 3; ++i) Masks[i] = Le32(p + 40 + 4 * i);
}

void TBMPInfoHeader::Write(uint8_t* p) const {
    // Masks are never written: in a 64-byte header bytes 40 to 63 stay 0 from this clearing.
    std::memset(p, 0, HeaderSize);
    PutLe32(p, HeaderSize);
    if (IsCore()) {
        PutLe16(p + 4, static_cast<uint32_t>(Width));
        PutLe16(p + 6, static_cast<uint32_t>(Height));
        PutLe16(p + 8, Planes);
        PutLe16(p + 10, BitsPerPixel);
        return;
    }
    PutLe32(p + 4, static_cast<uint32_t>(Width));
    PutLe32(p + 8, static_cast<uint32_t>(Height));
    PutLe16(p + 12, Planes);
    PutLe16(p + 14, BitsPerPixel);
    PutLe32(p + 16, Compression);
    PutLe32(p + 20, ImageSize);
    PutLe32(p + 24, static_cast<uint32_t>(XPixelsPerMeter));
    PutLe32(p + 28, static_cast<uint32_t>(YPixelsPerMeter));
    PutLe32(p + 32, ColorsUsed);
    PutLe32(p + 36, ColorsImportant);
}

} // namespace sx::bmp

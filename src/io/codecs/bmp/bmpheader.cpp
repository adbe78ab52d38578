#include "io/codecs/bmp/bmpheader.h"

#include <cstring>

namespace sx::bmp {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF; }
void Put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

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
    Put32(p + 2, FileSize);
    Put32(p + 10, PixelOffset);
}

void TBMPInfoHeader::Read(const uint8_t* p) {
    HeaderSize = Le32(p);
    if (IsCore()) {
        Width = Le16(p + 4);
        Height = Le16(p + 6);
        Planes = Le16(p + 8);
        BitsPerPixel = Le16(p + 10);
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
    for (int i = 0; i < 3; ++i) Masks[i] = Le32(p + 40 + 4 * i);
}

void TBMPInfoHeader::Write(uint8_t* p) const {
    std::memset(p, 0, HeaderSize);
    Put32(p, HeaderSize);
    if (IsCore()) {
        Put16(p + 4, static_cast<uint32_t>(Width));
        Put16(p + 6, static_cast<uint32_t>(Height));
        Put16(p + 8, Planes);
        Put16(p + 10, BitsPerPixel);
        return;
    }
    Put32(p + 4, static_cast<uint32_t>(Width));
    Put32(p + 8, static_cast<uint32_t>(Height));
    Put16(p + 12, Planes);
    Put16(p + 14, BitsPerPixel);
    Put32(p + 16, Compression);
    Put32(p + 20, ImageSize);
    Put32(p + 24, static_cast<uint32_t>(XPixelsPerMeter));
    Put32(p + 28, static_cast<uint32_t>(YPixelsPerMeter));
    Put32(p + 32, ColorsUsed);
    Put32(p + 36, ColorsImportant);
}

} // namespace sx::bmp

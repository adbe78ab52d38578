#pragma once
// The headers of a BMP file as named fields. In the file every field is
// little-endian; Read and Write convert.
#include <cstdint>

namespace sx::bmp {

enum TBMPCompression : uint32_t { BmpRGB = 0, BmpRLE8 = 1, BmpRLE4 = 2, BmpBitFields = 3 };

// The 14 bytes in front of everything.
struct TBMPFileHeader {
    static constexpr int Size = 14;
    uint8_t Signature[2] = {'B', 'M'};
    uint32_t FileSize = 0;    // 0 in some files
    uint32_t PixelOffset = 0; // from the first byte of this header; 0: behind the colour table
    void Read(const uint8_t* p);
    void Write(uint8_t* p) const;
};

// The bitmap header: the OS/2 1.x core header (12 bytes, 16-bit sizes) or the
// Windows and OS/2 2.x header of 40 bytes or more, in the same fields.
struct TBMPInfoHeader {
    static constexpr uint32_t CoreSize = 12, InfoSize = 40, OS2Size = 64;
    // The part of a larger header that is read; the rest is skipped.
    static constexpr uint32_t ReadSize = 64;
    uint32_t HeaderSize = InfoSize;
    int32_t Width = 0;
    int32_t Height = 0; // negative: the top row is stored first
    uint16_t Planes = 1;
    uint16_t BitsPerPixel = 0;
    uint32_t Compression = BmpRGB;
    uint32_t ImageSize = 0;
    int32_t XPixelsPerMeter = 0;
    int32_t YPixelsPerMeter = 0;
    uint32_t ColorsUsed = 0;
    uint32_t ColorsImportant = 0;
    uint32_t Masks[3] = {}; // red, green, blue bit fields of headers of 52 bytes and more

    bool IsCore() const { return HeaderSize == CoreSize; }
    bool HasMasks() const { return HeaderSize >= 52; }
    // p holds the first min(HeaderSize, ReadSize) bytes of the header, zeros behind them.
    void Read(const uint8_t* p);
    // Writes HeaderSize bytes (CoreSize, InfoSize or OS2Size).
    void Write(uint8_t* p) const;
};

} // namespace sx::bmp

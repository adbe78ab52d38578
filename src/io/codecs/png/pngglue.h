#pragma once
// Thin layer over libpng. Every setjmp lives in pngglue.cpp; each call
// returns false with the library's message in `msg` instead of jumping.
#include <cstddef>
#include <cstdint>

namespace sx::pngglue {

// Stream callbacks: they must not throw. A read returning fewer bytes than
// asked, or a write returning false, ends the call with an error.
using ReadFn = size_t (*)(void* ctx, uint8_t* buf, size_t n);
using WriteFn = bool (*)(void* ctx, const uint8_t* buf, size_t n);

struct Job; // opaque

struct ReadInfo {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    bool interlaced = false;
    bool hasPhys = false;
    int physUnit = 0;
    uint32_t physX = 0, physY = 0;
    int paletteCount = 0;
    uint8_t palette[256 * 3] = {}; // red, green, blue
    // bKGD as the file has it: a palette index, a gray level or red, green,
    // blue, at the image's bit depth.
    bool hasBkgd = false;
    uint8_t bkIndex = 0;
    uint16_t bkGray = 0, bkR = 0, bkG = 0, bkB = 0;
    int channels = 0;               // after the transformations (1 for packed 1-bit)
    size_t rowBytes = 0;
    int passes = 1;
};

Job* ReadCreate(ReadFn fn, void* ctx);
// Reads the header and sets up the transformations: packed bits for 1-bit
// gray, otherwise 8-bit blue, green, red (and alpha when present).
bool ReadHeader(Job* job, ReadInfo& info);
bool ReadRow(Job* job, uint8_t* row);
bool ReadEnd(Job* job);

struct WriteInfo {
    uint32_t width = 0, height = 0;
    int bitDepth = 8;
    int colorType = 0; // the library's colour type codes
    bool interlaced = false;
    int paletteCount = 0;
    const uint8_t* palette = nullptr; // red, green, blue
    bool trnsIndex0 = false;
    uint32_t physX = 0, physY = 0;
    int filter = -1;      // -1: the library's choice, else a filter mask
    int compression = 5;
    bool hasBkgd = false;
    uint8_t bkIndex = 0;
    uint16_t bkR = 0, bkG = 0, bkB = 0;
    bool bgr = true;
    int passes = 1; // out
};

Job* WriteCreate(WriteFn fn, void* ctx);
bool WriteHeader(Job* job, WriteInfo& info);
bool WriteRow(Job* job, const uint8_t* row);
bool WriteEnd(Job* job);

const char* Message(const Job* job);
void Destroy(Job* job);

bool HasSignature(const uint8_t* bytes, size_t n);

} // namespace sx::pngglue

#pragma once
// Thin layer over libjpeg. Every setjmp lives in jpegglue.cpp; each call
// returns false with the library's message instead of jumping.
#include <cstddef>
#include <cstdint>

namespace sx::jpegglue {

// Stream callbacks: they must not throw. A read returns 0 at the end; a
// write returns false when the bytes did not all go out.
using ReadFn = size_t (*)(void* ctx, uint8_t* buf, size_t n);
using WriteFn = bool (*)(void* ctx, const uint8_t* buf, size_t n);

struct Job; // opaque

// Colour space codes are the library's own (J_COLOR_SPACE values).
struct HeaderInfo {
    int width = 0, height = 0;
    int colorSpace = 0;
    int components = 0;
    bool progressive = false;
    bool hasJFIF = false;
    int densityUnit = 0, xDensity = 0, yDensity = 0;
};

struct DecodeSetup {
    int inColorSpace = -1;  // -1 keeps what the library took from the stream
    int outColorSpace = -1; // -1 keeps the library's default
    int dctMethod = -1;     // 0 slow integer, 1 fast integer, 2 float; other values keep the default
    int scaleDenom = 1;
    // out
    int outWidth = 0, outHeight = 0, outComponents = 0;
};

Job* DecompressCreate(ReadFn fn, void* ctx);
// Reads the tables of an abbreviated stream from another source; the image
// itself then comes from the job's own.
bool ReadTables(Job* job, ReadFn fn, void* ctx);
bool ReadHeader(Job* job, HeaderInfo& info);
// Called while StartDecompress reads the scans of a file of several (a
// progressive one) into memory, with the part read (0 to 1); false stops the
// reading, and StartDecompress fails with Stopped() true.
using InputStepFn = bool (*)(void* ctx, double done);
void SetInputSteps(Job* job, InputStepFn fn, void* ctx);
bool StartDecompress(Job* job, DecodeSetup& setup);
bool Stopped(const Job* job);
// Reads one scanline into row; `got` is the number of lines delivered.
bool ReadScanline(Job* job, uint8_t* row, int& got);
int OutputScanline(const Job* job);
bool FinishDecompress(Job* job);
// True when the source gave no byte at all.
bool SourceWasEmpty(const Job* job);

// Markers saved while reading the header, in stream order.
int MarkerCount(const Job* job);
bool MarkerAt(const Job* job, int index, int& code, const uint8_t*& data, unsigned& length);

struct EncodeSetup {
    int width = 0, height = 0;
    int inComponents = 3;
    int inColorSpace = 0;
    int colorSpace = 0; // target
    int dpiX = 0, dpiY = 0;
    int dctMethod = -1;
    bool optimize = false;
    int smoothing = 0;
    int quality = 80;
    bool progressive = false;
};

Job* CompressCreate(WriteFn fn, void* ctx);
bool StartCompress(Job* job, const EncodeSetup& setup);
bool WriteMarker(Job* job, int code, const uint8_t* data, unsigned length);
bool WriteScanline(Job* job, const uint8_t* row);
int NextScanline(const Job* job);
bool FinishCompress(Job* job);

int WarningCount(const Job* job);
int LastWarningCode(const Job* job);
const char* Message(const Job* job);
void Destroy(Job* job);

} // namespace sx::jpegglue

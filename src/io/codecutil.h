#pragma once
// Helpers shared by the codecs: bounded reading of untrusted bytes, checked
// allocation, progress reporting and flagged writes.
#include "core/pxbitmap.h"
#include "io/formats.h"
#include "core/pxprogress.h"
#include "platform/streams.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sx::codec {

// Reads from a stream but never beyond `limit` bytes from where it started;
// any short read raises EPxImageError with the format's name in the message.
class BoundedReader {
public:
    BoundedReader(TStream& s, int64_t limit, const char* format);
    void Read(void* dst, int64_t n);
    // Reads up to n bytes; returns how many (0 at the end).
    int64_t ReadSome(void* dst, int64_t n);
    uint8_t U8() { uint8_t b; Read(&b, 1); return b; }
    uint16_t U16() { uint8_t b[2]; Read(b, 2); return static_cast<uint16_t>(b[0] | b[1] << 8); }
    uint32_t U32() { uint8_t b[4]; Read(b, 4); return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
    void Skip(int64_t n);
    // Absolute stream positions; seeking past the limit raises.
    int64_t Pos() const { return pos_; }
    void SeekTo(int64_t pos);
    int64_t Left() const { return end_ - pos_; }
    [[noreturn]] void Truncated() const;

private:
    TStream& s_;
    int64_t pos_;
    int64_t end_;
    const char* format_;
};

// The first bytes of another stream up to an end position, at that stream's
// own positions: a reader handed it cannot read past the end (an image whose
// length a stream header gives). Writing is refused.
class TStreamSlice : public TStream {
public:
    TStreamSlice(TStream& s, int64_t end) : s_(s), end_(end) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t) override {}
    int64_t Size() override { return end_; }

private:
    TStream& s_;
    int64_t end_;
};

// Refuses sizes that are not positive or whose buffer would pass IOMaxImageBytes.
void CheckImageSize(int64_t width, int64_t height, int bitsPerPixel, const char* format);
// Allocates after CheckImageSize and clears every row, so that a file that
// ends early never leaves uninitialised pixels behind.
void AllocateCleared(TPxBitmap& bmp, int width, int height, TPxBitmapPixelFormat pf, const char* format);
// The same without the clearing, for a reader that writes every row in full
// (padding included) from the top, keeping an UnwrittenRows up to date.
void AllocateChecked(TPxBitmap& bmp, int width, int height, TPxBitmapPixelFormat pf, const char* format);
void ClearRowsFrom(TPxBitmap& bmp, int firstRow);

// Clears the rows from `next` on when it goes out of scope, so that a reader
// that stops early or throws leaves no uninitialised pixels behind. A large
// image is not cleared up front: that pass costs about as much as decoding it.
struct UnwrittenRows {
    TPxBitmap& bmp;
    int next = 0;
    explicit UnwrittenRows(TPxBitmap& b) : bmp(b) {}
    UnwrittenRows(const UnwrittenRows&) = delete;
    UnwrittenRows& operator=(const UnwrittenRows&) = delete;
    ~UnwrittenRows();
};

// Little-endian fields of file headers.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(Le16(p)) | uint32_t(Le16(p + 2)) << 16; }
inline void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

// Row length of a packed row padded to 4 bytes.
inline int64_t PaddedRowLen(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// True when the user (or a worker) asked to stop.
inline bool Aborted(const TPxProgressRec& p) { return p.Aborting && *p.Aborting; }
inline void SetAborting(TPxProgressRec& p) { if (p.Aborting) *p.Aborting = true; }
void Report(TPxProgressRec& p, int percent);

// The stream's write; a short write sets Aborting (through the record), or
// raises EWriteError with the stream's message when the record has no flag.
bool WriteOrFlag(TStream& s, TPxProgressRec& p, const void* data, int64_t n);

// Stream callbacks for the C codec libraries; they never let an exception
// through. Reading stops after `left` bytes (-1: at the stream's end); a
// failed write sets Aborting and returns false.
struct TStreamReadCtx {
    TStream* stream;
    int64_t left;
};
size_t StreamReadCb(void* ctx, uint8_t* buf, size_t n);

struct TStreamWriteCtx {
    TStream* stream;
    TPxProgressRec* progress;
};
bool StreamWriteCb(void* ctx, const uint8_t* buf, size_t n);

} // namespace sx::codec

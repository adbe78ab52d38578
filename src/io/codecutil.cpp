/*
 * Keeps codecs inside their data and passes on their failures. Reads are bounded by a window or
 * slice of the stream, image sizes are checked before memory is taken, and rows that were not
 * decoded are cleared. Writes report through the progress record, and the two callbacks turn
 * exceptions into return values for their callers.
 */
#include "io/codecutil.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cstring>

namespace sx::codec {

void BoundedReader::Truncated() const {
    throw EPxImageError(std::string("Unexpected end of ") + format_ + " data (the file is truncated or damaged)");
}

// The window starts at the stream's current position; a limit of 0 or less leaves it empty.
BoundedReader::BoundedReader(TStream& s, int64_t limit, const char* format)
    : s_(s), pos_(s.Position()), end_(pos_ + (limit > 0 ? limit : 0)), format_(format) {}

// All or nothing: a short read raises. pos_ is counted here, so the stream must not be moved by
// others between calls.
void BoundedReader::Read(void* dst, int64_t n) {
    if (n < 0 || n > Left()) Truncated();
    if (n == 0) return;
    if (s_.Read(dst, n) != n) Truncated();
    pos_ += n;
}

// Cuts the request to the window and returns 0 at its end instead of raising.
int64_t BoundedReader::ReadSome(void* dst, int64_t n) {
    if (n > Left()) n = Left();
    if (n <= 0) return 0;
    int64_t got = s_.Read(dst, n);
    if (got < 0) got = 0;
    pos_ += got;
    return got;
}

void BoundedReader::SeekTo(int64_t pos) {
    if (pos < 0 || pos > end_) Truncated();
    s_.SetPosition(pos);
    pos_ = pos;
}

// Reads the bytes away in pieces, so a stream that ends early raises here: 10000 goes as 4096,
// 4096 and 1808.
void BoundedReader::Skip(int64_t n) {
    uint8_t buf[4096];
    while (n > 0) {
        int64_t k = n < int64_t(sizeof buf) ? n : int64_t(sizeof buf);
        Read(buf, k);
        n -= k;
    }
}

void CheckImageSize(int64_t width, int64_t height, int bitsPerPixel, const char* format) {
    if (width <= 0 || height <= 0)
        throw EPxImageError(std::string("Invalid ") + format + " image size " + std::to_string(width) + " x " +
                            std::to_string(height));
    // Divide rather than multiply: the product of two 31-bit sides and the
    // row padding can pass 64 bits.
    if (width > INT32_MAX || height > INT32_MAX || PaddedRowLen(width, bitsPerPixel) > IOMaxImageBytes / height)
        throw EPxImageError(std::string(format) + " image too large: " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
}

void AllocateCleared(TPxBitmap& bmp, int width, int height, TPxBitmapPixelFormat pf, const char* format) {
    AllocateChecked(bmp, width, height, pf, format);
    ClearRowsFrom(bmp, 0);
}

void AllocateChecked(TPxBitmap& bmp, int width, int height, TPxBitmapPixelFormat pf, const char* format) {
    // Formats other than 1-bit are measured at 24 bits a pixel.
    CheckImageSize(width, height, pf == Pixel1Bit ? 1 : 24, format);
    bmp.Allocate(width, height, pf);
}

UnwrittenRows::~UnwrittenRows() {
    // Runs on normal exit and while unwinding, so nothing may escape it.
    try {
        ClearRowsFrom(bmp, next);
    } catch (...) { // file storage that cannot map a row: nothing more to do
    }
}

void ClearRowsFrom(TPxBitmap& bmp, int firstRow) { bmp.ClearRows(firstRow, bmp.GetHeight()); }

void Report(TPxProgressRec& p, int percent) {
    if (p.OnProgress) p.OnProgress(p.Sender, percent);
}

bool WriteOrFlag(TStream& s, TPxProgressRec& p, const void* data, int64_t n) {
    if (n <= 0) return true;
    if (s.Write(data, n) == n) return true;
    // A flag nobody reads would let the failure pass: without one it raises.
    if (!p.Aborting) throw EWriteError(s.WriteFailure());
    SetAborting(p);
    return false;
}

int64_t TStreamSlice::Read(void* buffer, int64_t count) {
    const int64_t left = end_ - s_.Position();
    return left <= 0 || count <= 0 ? 0 : s_.Read(buffer, std::min(count, left));
}

int64_t TStreamSlice::Seek(int64_t offset, TSeekOrigin origin) {
    // End means the slice's end: with end_ at 500, an offset of -10 goes to 490. Other origins use
    // the stream's own positions.
    return origin == TSeekOrigin::End ? s_.Seek(end_ + offset, TSeekOrigin::Beginning) : s_.Seek(offset, origin);
}

size_t StreamReadCb(void* ctx, uint8_t* buf, size_t n) {
    auto* c = static_cast<TStreamReadCtx*>(ctx);
    try {
        // A negative left means no limit.
        if (c->left >= 0 && static_cast<int64_t>(n) > c->left) n = static_cast<size_t>(c->left);
        if (n == 0) return 0;
        int64_t got = c->stream->Read(buf, static_cast<int64_t>(n));
        if (got < 0) got = 0;
        if (c->left >= 0) c->left -= got;
        return static_cast<size_t>(got);
    } catch (...) {
        return 0;
    }
}

bool StreamWriteCb(void* ctx, const uint8_t* buf, size_t n) {
    auto* c = static_cast<TStreamWriteCtx*>(ctx);
    try {
        if (WriteOrFlag(*c->stream, *c->progress, buf, static_cast<int64_t>(n))) return true;
    } catch (...) {
    }
    // Reached after a failed write or an exception, so both end up as the flag and false.
    SetAborting(*c->progress);
    return false;
}

} // namespace sx::codec

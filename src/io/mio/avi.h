#pragma once
// Frames of RIFF "AVI " files, read without any video library: the first
// video stream's header, format and palette from the header list, the frame
// chunks of the movie list (also inside "rec " lists) from the index when
// there is one, else from a walk of the list. Frames decode as uncompressed
// DIBs (and the YUV layouts core knows) or as motion JPEG; any other
// compression is refused on opening, naming its four-character code.
//
// The file is untrusted: every chunk size and index entry is checked against
// the file, and the frame count never exceeds the frames actually found, so a
// caller may reserve space for FrameCount() frames of Width() x Height().
// Failures raise EPxImageError with a message naming the fault.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TStream;
class TPxBitmap;

class TAviReader {
public:
    // Reads the headers and builds the frame list. The stream stays the
    // caller's and must outlive the reader; frames are read from it on demand.
    explicit TAviReader(TStream& stream);
    ~TAviReader();
    TAviReader(const TAviReader&) = delete;
    TAviReader& operator=(const TAviReader&) = delete;

    int FrameCount() const;
    int Width() const;
    int Height() const;
    // Bits per pixel of the frames as stored (1, 4, 8, 16, 24, 32; 24 for
    // motion JPEG; the YUV layouts give their header's value).
    int BitCount() const;
    // trunc(1000 x scale / rate) of the stream header; with a rate of 0 the
    // main header's frame period, else 100.
    int DelayMs() const;
    // The stream's compression as its four characters ("MJPG", "YUY2"), or
    // "DIB " for uncompressed frames.
    std::string Compression() const;

    // Decodes frame index (0 .. FrameCount() - 1) into bitmap: Pixel24RGB, or
    // Pixel1Bit for a 1-bit DIB whose palette is black then white. An empty
    // frame chunk (a dropped frame) repeats the frame before it. Returns the
    // frame's bit count. On failure bitmap may hold a partial frame.
    int ReadFrame(int index, TPxBitmap& bitmap);

    // Frames first .. first + count - 1, each as ReadFrame gives it, handed
    // to take(index, frame, bits) on the calling thread in order; take
    // returns false to stop there. The chunks are read on the calling
    // thread and the frames decoded ahead on threads of the call's own (as
    // many as FilterThreadCount() less one), a window of some tens of
    // megabytes at most, so that take's work overlaps the decoding. A frame
    // that fails raises ReadFrame's error for it after every frame before it
    // was taken. frame stays the reader's (take may change it). Returns the
    // number of frames taken.
    using TTakeFrame = std::function<bool(int index, TPxBitmap& frame, int bits)>;
    int ReadFrames(int first, int count, const TTakeFrame& take);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace sx

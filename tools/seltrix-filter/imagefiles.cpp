/*
 * Reads and writes the caller's bitmap through a short-lived TImagingIO attached to it. That
 * object reports failure by its Aborting flag, which both functions turn into an exception naming
 * the file and the reason.
 */
#include "imagefiles.h"

#include "io/imagingio.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace sxtool {

namespace {
std::string Why(const sx::TImagingIO& io) { return io.LastError().empty() ? "unknown error" : io.LastError(); }
} // namespace

void LoadImage(sx::TPxBitmap& bmp, const std::string& name) {
    sx::TImagingIO io;
    io.AttachPxBitmap(&bmp);
    {
        // The inner block closes the input file before the outcome is checked.
        sx::TFileStream in(name, sx::TFileStream::fmOpenRead);
        io.LoadFromStream(in);
    }
    if (io.Aborting) throw sx::EInOutError("cannot read " + name + ": " + Why(io));
}

void SaveImage(sx::TPxBitmap& bmp, const std::string& name) {
    sx::TImagingIO io;
    io.AttachPxBitmap(&bmp);
    io.SaveToFile(name);
    if (io.Aborting) throw sx::EInOutError("cannot write " + name + ": " + Why(io));
}

} // namespace sxtool

/*
 * Round-trips a small 24-bit bitmap through a processor image IO object and checks that failures
 * surface as exceptions. One test saves from an attached view, then loads into a plain bitmap; the
 * other goes through the installed factory and clears it at the end.
 */
#include "io/procimageio.h"

#include "iotest.h"

#include "core/pxbitmap.h"
#include "platform/exceptions.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sx;
using iotest::PlainView;

namespace {

void Fill(TPxBitmap& b, int seed) {
    // Five pixels take 15 bytes, so a BMP row also needs a padding byte.
    b.Allocate(5, 3, Pixel24RGB);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.Scanline<TRGBTriple>(y)[x] = TRGBTriple{uint8_t(x * 40 + seed), uint8_t(y * 70), uint8_t(seed * 3)};
}

bool SamePixels(TPxBitmap& a, TPxBitmap& b) {
    // Sizes are compared first so that the loops stay inside both bitmaps.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (!(a.Scanline<TRGBTriple>(y)[x] == b.Scanline<TRGBTriple>(y)[x])) return false;
    return true;
}

} // namespace

TEST(ProcessorImageIO, SavesAndLoadsThroughTheInterface) {
    // The process id keeps parallel runs off each other's file.
    const std::string name = TempDirectory() + "seltrix_procio_" + std::to_string(getpid()) + ".bmp";
    auto io = NewProcessorImageIO();
    PlainView view;
    Fill(view.bitmap, 7);
    io->SetAttachedImaging(&view);
    io->AttachPxBitmap(nullptr); // ignored while a view is attached
    io->SaveToFile(name);

    TPxBitmap loaded;
    // An attached view takes precedence, so it must go before the bitmap counts.
    io->SetAttachedImaging(nullptr);
    io->AttachPxBitmap(&loaded);
    io->LoadFromFile(name);
    EXPECT_TRUE(SamePixels(loaded, view.bitmap));
    DeleteFile(name);

    EXPECT_THROW(io->LoadFromFile(name), Exception); // gone now
    EXPECT_THROW(io->SaveToFile(TempDirectory() + "seltrix_procio.unknownext"), EInOutError);
}

TEST(ProcessorImageIO, FactoryInstall) {
    InstallProcessorImageIO();
    auto io = NewImageIO();
    TPxBitmap b;
    Fill(b, 1);
    io->AttachPxBitmap(&b);
    EXPECT_THROW(io->SaveToFile("/nonexistent-dir/x.bmp"), Exception);
    SetImageIOFactory(nullptr);
}

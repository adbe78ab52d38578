#pragma once
// What must hold after every operation on an image held in a platform
// bitmap: size, format code, bit count, row length and rows are the platform
// bitmap's own, and an alpha channel is absent or of the image's size.
#include "core/pxbitmap.h"
#include "core/tbitmap.h"

#include <gtest/gtest.h>

namespace sx {

inline void ExpectFollowsPlatform(TPxBitmap& b, const char* step) {
    SCOPED_TRACE(step);
    if (TPxBitmap* alpha = b.HasAlphaChannel() ? b.GetAlphaChannel() : nullptr) {
        EXPECT_EQ(alpha->GetWidth(), b.GetWidth());
        EXPECT_EQ(alpha->GetHeight(), b.GetHeight());
    }
    TBitmap* t = b.GetTBitmap();
    if (b.GetLocation() != LocationTBitmap || !t) return;
    EXPECT_EQ(b.GetWidth(), t->Width());
    EXPECT_EQ(b.GetHeight(), t->Height());
    const int bits = TPixelFormatBits(t->PixelFormat());
    EXPECT_EQ(b.GetBitCount(), bits);
    // A format code claims rows of its own width; PixelNone claims none.
    if (b.GetPixelFormat() != PixelNone) {
        EXPECT_EQ(BitsPerPixelTable[b.GetPixelFormat()], bits);
    }
    EXPECT_EQ(b.GetRowLen(), static_cast<int>(RowLen(static_cast<uint32_t>(t->Width()), static_cast<uint32_t>(bits))));
    for (int y = 0; y < t->Height(); ++y) ASSERT_EQ(b.Scanline(y), t->ScanLine(y)) << "row " << y;
}

} // namespace sx

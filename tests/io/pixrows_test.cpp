// What the writers share: the 1-bit image they store.
#include "iotest.h"

#include "io/codecs/png/png.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace iotest;

namespace {

ReadResult ReadPng(const Bytes& bytes, TPxBitmap& b, TIOParamsVals& p) {
    return RunCodec([&](std::atomic<bool>& ab) {
        TMemoryStream ms(bytes);
        TPxProgressRec pr;
        pr.Aborting = &ab;
        TPxReadArgs args;
        ReadPNGCodec(ms, b, p, pr, args);
    });
}

} // namespace

// The 1-bit BMP, PBM and PNG files hold what the library's conversion to
// Pixel1Bit gives, by threshold at the mean gray and by ordered dither.
TEST(OneBitWriters, StoreTheLibrarysConversion) {
    TPxBitmap gradient;
    std::vector<uint32_t> px;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 19; ++x) px.push_back(uint32_t(x * 13 + y * 5) << 16 | uint32_t(x * 7) << 8 | uint32_t(y * 30));
    Make24(gradient, 19, 7, px);
    TPxBitmap three, gray131;
    Make24(three, 3, 1, {0xFFFFFF, 0x909090, 0x202020});
    Make24(gray131, 8, 8, std::vector<uint32_t>(64, 0x838383));
    struct Writer {
        const char* name;
        void (*write)(TStream&, TPxBitmap&, TIOParamsVals&, TPxProgressRec&);
        ReadResult (*read)(const Bytes&, TPxBitmap&, TIOParamsVals&);
    };
    const Writer writers[] = {{"BMP", WriteBMPStream, [](const Bytes& f, TPxBitmap& b, TIOParamsVals& p) { return ReadBmp(f, b, p); }},
                              {"PBM", WritePXMStream, ReadPxm},
                              {"PNG", WritePNGCodec, ReadPng}};
    for (TPxBitmap* image : {&gradient, &three, &gray131})
        for (uint8_t mode : {uint8_t(0), uint8_t(1)})
            for (const Writer& w : writers) {
                SCOPED_TRACE(testing::Message() << w.name << " " << image->GetWidth() << " mode " << int(mode));
                image->FBWConversion = mode;
                TPxBitmap want;
                want.AssignBitmap(*image);
                want.FBWConversion = mode;
                want.SetPixelFormat(Pixel1Bit);
                TIOParamsVals p;
                p.FBitsPerSample = 1;
                p.FSamplesPerPixel = 1;
                const Bytes file = WriteWith(w.write, *image, p);
                TPxBitmap back;
                TIOParamsVals q;
                ASSERT_FALSE(w.read(file, back, q).aborting);
                EXPECT_EQ(back.GetPixelFormat(), Pixel1Bit);
                EXPECT_EQ(Pixels(back), Pixels(want));
            }
    // The uniform gray 131 dithers to 32 white pixels of 64 (the matrix entries below 131 div 4).
    TPxBitmap dithered;
    dithered.AssignBitmap(gray131);
    dithered.FBWConversion = 0;
    dithered.SetPixelFormat(Pixel1Bit);
    int white = 0;
    for (uint32_t v : Pixels(dithered)) white += v == 0xFFFFFF;
    EXPECT_EQ(white, 32);
}

// An image of exactly two colours keeps them in the BMP's colour map, the
// darker as entry 0.
TEST(OneBitWriters, TwoColoursKeepTheirColoursInABmp) {
    TPxBitmap two;
    Make24(two, 5, 2, {0xF0E0D0, 0x2040A0, 0xF0E0D0, 0x2040A0, 0x2040A0, 0x2040A0, 0xF0E0D0, 0xF0E0D0, 0x2040A0, 0xF0E0D0});
    TIOParamsVals p;
    p.FBitsPerSample = 1;
    p.FSamplesPerPixel = 1;
    const Bytes file = WriteWith(WriteBMPStream, two, p);
    ASSERT_GT(file.size(), 62u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0xA0, 0x40, 0x20, 0, 0xD0, 0xE0, 0xF0, 0}));
    TPxBitmap back;
    TIOParamsVals q;
    ASSERT_FALSE(ReadBmp(file, back, q).aborting);
    std::vector<uint32_t> bits;
    for (uint32_t v : Pixels(two)) bits.push_back(v == 0x2040A0 ? 0 : 0xFFFFFF);
    EXPECT_EQ(Pixels(back), bits);
}

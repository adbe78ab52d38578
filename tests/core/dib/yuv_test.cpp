#include "core/dib/dibread.h"
#include "core/dib/rgbswap.h"
#include "core/dib/yuv.h"
#include "core/dib/dibtest.h"
#include "core/dib/yuv_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

namespace sx {
namespace {

using namespace dibtest;

using oracle::LiteralYUV;

TEST(YUVToRGB, BlackWhiteAndGray) {
    struct Case { int y, u, v; TRGBTriple rgb; };
    for (Case c : {Case{16, 128, 128, {0, 0, 0}}, Case{235, 128, 128, {255, 255, 255}},
                   Case{126, 128, 128, {128, 128, 128}}, Case{0, 0, 255, {0, 0, 184}}}) {
        TRGBTriple t{};
        YUVToRGB(c.y, c.u, c.v, t);
        EXPECT_EQ(t, c.rgb) << c.y << " " << c.u << " " << c.v;
    }
}

TEST(YUVToRGB, EqualsTheFormulaForEverySample) {
    for (int y = 0; y < 256; ++y)
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v) {
                TRGBTriple t{};
                YUVToRGB(y, u, v, t);
                if (t != LiteralYUV(y, u, v)) {
                    ADD_FAILURE() << y << " " << u << " " << v;
                    return;
                }
            }
}

// ---------------------------------------------------------------- frames

// Each layout restated from its description: the samples of one stored
// group in order, Yk the luma of the group's pixel k, U and V the chroma of
// its pixels (U4, V4 of pixels 4 and up).
struct LayoutCase {
    const char* code;
    int group;                 // pixels per stored group
    int chromaGroup;           // pixels sharing one chroma pair
    std::vector<std::string> samples; // empty: CLJR or planar
    int planarStep = 0;        // planar: chroma subsampling
    bool vFirst = false;       // planar: V plane before U
    bool flipped = false;      // rows stored the other way round
    bool pairedLuma = false;   // one stored Y for two pixels
};

const std::vector<LayoutCase>& Layouts() {
    static const std::vector<LayoutCase> cs = {
        {"YUY2", 2, 2, {"Y0", "U", "Y1", "V"}},
        {"YUNV", 2, 2, {"Y0", "U", "Y1", "V"}},
        {"UYVY", 2, 2, {"U", "Y0", "V", "Y1"}},
        {"UYNV", 2, 2, {"U", "Y0", "V", "Y1"}},
        {"cyuv", 2, 2, {"U", "Y0", "V", "Y1"}, 0, false, true},
        {"YVYU", 2, 2, {"Y0", "V", "Y1", "U"}},
        {"Y211", 4, 4, {"Y0", "U", "Y2", "V"}, 0, false, false, true},
        {"IYU1", 4, 4, {"U", "Y0", "Y1", "V", "Y2", "Y3"}},
        {"IYU2", 1, 1, {"U", "Y0", "V"}},
        {"Y41P", 8, 4, {"U", "Y0", "V", "Y1", "U4", "Y2", "V4", "Y3", "Y4", "Y5", "Y6", "Y7"}, 0, false, true},
        {"CLJR", 4, 4, {}},
        {"YVU9", 4, 4, {}, 4, true},
        {"YV12", 2, 2, {}, 2, true},
        {"I420", 2, 2, {}, 2, false},
        {"IYUV", 2, 2, {}, 2, false},
    };
    return cs;
}

// A frame of random samples and the image it stands for (top row first).
struct Frame {
    Bytes bits;
    std::vector<TRGBTriple> image;
};

Frame MakeFrame(const LayoutCase& l, int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    const bool cljr = std::string(l.code) == "CLJR";
    auto sample = [&] { return int(rng() % (cljr ? 32 : 256)); };
    const int groups = (w + l.group - 1) / l.group, pw = groups * l.group; // stored width
    const int cs = l.planarStep ? l.planarStep : l.chromaGroup;
    const int cw = (pw + cs - 1) / cs, ch = l.planarStep ? (h + cs - 1) / cs : h;
    std::vector<int> y(size_t(pw) * h), u(size_t(cw) * ch), v(size_t(cw) * ch);
    for (int& s : y) s = sample();
    for (int& s : u) s = cljr ? int(rng() % 64) : sample();
    for (int& s : v) s = cljr ? int(rng() % 64) : sample();
    if (l.pairedLuma)
        for (size_t i = 1; i < y.size(); i += 2) y[i] = y[i - 1];
    auto Y = [&](int r, int x) { return y[size_t(r) * pw + x]; };
    auto C = [&](const std::vector<int>& p, int r, int x) { return p[size_t(l.planarStep ? r / cs : r) * cw + x / cs]; };

    Frame f;
    if (l.planarStep) {
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) f.bits.push_back(uint8_t(Y(r, x)));
        // The planes are exactly ceil(W / s) wide: no stored column past the width.
        const int cwExact = (w + cs - 1) / cs;
        for (const std::vector<int>* p : l.vFirst ? std::array{&v, &u} : std::array{&u, &v})
            for (int r = 0; r < ch; ++r)
                for (int x = 0; x < cwExact; ++x) f.bits.push_back(uint8_t((*p)[size_t(r) * cw + x]));
    } else {
        for (int r = 0; r < h; ++r)
            for (int x0 = 0; x0 < pw; x0 += l.group) {
                if (cljr) {
                    uint32_t word = uint32_t(C(v, r, x0)) | uint32_t(C(u, r, x0)) << 6;
                    for (int k = 0; k < 4; ++k) word |= uint32_t(Y(r, x0 + k)) << (12 + 5 * k);
                    for (int k = 0; k < 4; ++k) f.bits.push_back(uint8_t(word >> (8 * k)));
                    continue;
                }
                for (const std::string& s : l.samples) {
                    const int k = s.size() > 1 ? s[1] - '0' : 0;
                    f.bits.push_back(uint8_t(s[0] == 'Y' ? Y(r, x0 + k) : C(s[0] == 'U' ? u : v, r, x0 + k)));
                }
            }
    }
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) f.image.push_back(LiteralYUV(Y(r, x), C(u, r, x), C(v, r, x)));
    return f;
}

std::vector<TRGBTriple> Triples(TPxBitmap& b) {
    std::vector<TRGBTriple> out;
    for (int y = 0; y < b.GetHeight(); ++y) {
        const auto* r = b.Scanline<TRGBTriple>(y);
        out.insert(out.end(), r, r + b.GetWidth());
    }
    return out;
}

// Every code, with widths that cut the last group, in both row orders; the
// frame buffers are exactly as long as needed, so an over-read faults.
TEST(YuvFrames, EveryCodeDecodesItsLayout) {
    for (const LayoutCase& l : Layouts()) {
        for (int w : {l.group, 2 * l.group + 1, 11}) {
            for (int height : {3, -3, 5}) {
                SCOPED_TRACE(std::string(l.code) + " " + std::to_string(w) + "x" + std::to_string(height));
                const int h = std::abs(height);
                const Frame f = MakeFrame(l, w, h, unsigned(w * 31 + h));
                DibLayout s;
                s.width = w; s.height = height; s.bits = 16;
                s.compression = MakeFourCC(l.code);
                const Bytes dib = MakeDib(s);
                const Bytes exact(f.bits); // a buffer of its own size
                TPxBitmap b;
                ReadDIBToPxBitmap(dib.data(), dib.size(), b, {exact.data(), exact.size()});
                ASSERT_EQ(b.GetPixelFormat(), Pixel24RGB);
                ASSERT_EQ(b.GetWidth(), w);
                ASSERT_EQ(b.GetHeight(), h);
                // Stored rows run from the top for a positive height, except
                // for the flipped codes.
                std::vector<TRGBTriple> want = f.image;
                if ((height > 0) == l.flipped)
                    for (int r = 0; r < h / 2; ++r)
                        std::swap_ranges(want.begin() + r * w, want.begin() + (r + 1) * w, want.begin() + (h - 1 - r) * w);
                ASSERT_EQ(Triples(b), want);
                // One byte short is refused.
                const Bytes shorter(f.bits.begin(), f.bits.end() - 1);
                EXPECT_THROW(ReadDIBToPxBitmap(dib.data(), dib.size(), b, {shorter.data(), shorter.size()}), EDibError);
            }
        }
    }
}

Bytes ReadFile(const std::string& name) {
    std::ifstream in(std::string(SELTRIX_TEST_DATA) + "/yuv/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Frames that ffmpeg wrote, against the RGB that ffmpeg decodes from them
// (tests/core/data/make_yuv_fixtures.sh); YV12 and YVU9 are ffmpeg's
// yuv420p and yuv410p with the chroma planes exchanged.
TEST(YuvFrames, MatchFfmpegWithinTwoLevels) {
    struct Case { const char* file; const char* code; int chromaPlane; };
    const Case cases[] = {
        {"yuyv422", "YUY2", 0}, {"uyvy422", "UYVY", 0}, {"yvyu422", "YVYU", 0}, {"yuv420p", "I420", 0},
        {"yuv420p", "YV12", 8 * 16}, {"yuv410p", "YVU9", 8 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Bytes frame = ReadFile(std::string(c.file) + ".yuv");
        const Bytes rgb = ReadFile(std::string(c.file) + ".rgb");
        ASSERT_EQ(rgb.size(), 32u * 16u * 3u);
        if (c.chromaPlane)
            std::swap_ranges(frame.begin() + 32 * 16, frame.begin() + 32 * 16 + c.chromaPlane,
                             frame.begin() + 32 * 16 + c.chromaPlane);
        DibLayout s;
        s.width = 32; s.height = 16;
        s.compression = MakeFourCC(c.code);
        const Bytes dib = MakeDib(s);
        TPxBitmap b;
        ReadDIBToPxBitmap(dib.data(), dib.size(), b, {frame.data(), frame.size()});
        int worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const TRGBTriple t = b.Scanline<TRGBTriple>(y)[x];
                const uint8_t* want = rgb.data() + (y * 32 + x) * 3;
                worst = std::max({worst, std::abs(t.rgbtRed - want[0]), std::abs(t.rgbtGreen - want[1]),
                                  std::abs(t.rgbtBlue - want[2])});
            }
        EXPECT_LE(worst, 2);
    }
}

// The production decoders against the pixel-by-pixel ones of the oracle.
TEST(YuvFrames, YUY2AndI420EqualTheLiteralDecoders) {
    std::mt19937 rng(5);
    for (auto [w, h] : {std::pair{64, 8}, std::pair{7, 5}}) {
        Bytes frame(YuvFrameBytes(TYuvLayout::YUY2, w, h)); // no less than I420 needs
        for (uint8_t& b : frame) b = uint8_t(rng());
        for (const char* code : {"YUY2", "I420"}) {
            SCOPED_TRACE(code);
            DibLayout s;
            s.width = w; s.height = h;
            s.compression = MakeFourCC(code);
            const Bytes dib = MakeDib(s);
            TPxBitmap ours, literal;
            ReadDIBToPxBitmap(dib.data(), dib.size(), ours, {frame.data(), frame.size()});
            literal.Allocate(w, h, Pixel24RGB);
            if (code[0] == 'Y') oracle::LiteralYUY2(frame.data(), literal);
            else oracle::LiteralI420(frame.data(), literal);
            EXPECT_EQ(Triples(ours), Triples(literal));
        }
    }
}

TEST(RgbSwap, ExchangesFirstAndThirdBytes) {
    const Bytes source{1, 2, 3, 4, 5, 6};
    Bytes dest(6);
    CopyRGBSwapped(dest.data(), source.data(), 2);
    EXPECT_EQ(dest, (Bytes{3, 2, 1, 6, 5, 4}));
    SwapRB(dest.data(), 1);
    EXPECT_EQ(dest, (Bytes{1, 2, 3, 6, 5, 4}));
}

} // namespace
} // namespace sx

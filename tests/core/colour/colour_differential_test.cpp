// Every colour kernel that is written for speed against its literal
// reference (../colour_oracle.h), byte for byte, on small random images in
// both storages: levels drawn from a short list (ties, the ends of the range,
// halves) and from the whole range, over whole, inner and clipped areas.
#include "core/colour/adjust.h"
#include "core/colour/equalize.h"
#include "core/colour/histogram.h"

#include "../colour_oracle.h"
#include "colourtest.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace sx;
using namespace colourtest;

namespace {

class ColourDifferentialTest : public StorageTest {};
COLOUR_STORAGE_SUITE(ColourDifferentialTest);

// The seed alone fixes the picture: EqualizeAcrossBlockWidths calls this again with the same
// arguments to get a fresh copy of its input for the next area.
std::unique_ptr<TPxBitmap> RandomImage(int w, int h, bool fewLevels, unsigned seed) {
    std::mt19937 gen(seed);
    static const uint8_t levels[] = {0, 1, 2, 63, 64, 127, 128, 129, 200, 254, 255};
    auto level = [&] { return fewLevels ? levels[gen() % std::size(levels)] : uint8_t(gen()); };
    return Image24(w, h, [&](int, int) { return Rgb(level(), level(), level()); });
}

// Half-open: x2 and y2 are one past the last pixel, so {0, 0, w, h} is the whole image. The values
// may lie outside the image or run backwards, and both kernels of a case must then agree on what
// is left.
struct Area { int x1, y1, x2, y2; };
using Kernel = std::function<void(TPxBitmap&, const Area&)>;

struct Case {
    const char* name;
    Kernel production, reference;
};

const TPxProgressEvent kNone;

// Pairs each kernel with its reference under the same fixed arguments. The merge entries hold a
// reference to other, so it must outlive the returned vector; the remaining entries carry their
// own values.
std::vector<Case> Cases(TPxBitmap& other) {
    const TRGBTriple black = Triple(0), white = Triple(Rgb(255, 255, 255));
    std::vector<Case> cases;
    // One list serves both models, so the third number is lightness for HSL and value for HSV. Hue
    // -400 lies more than a full turn below zero.
    for (auto [h, s, l] : {std::tuple{0, 0, 0}, {30, -20, 10}, {-400, 100, -100}, {359, 7, 60}}) {
        cases.push_back({"HSL",
                         [=](TPxBitmap& b, const Area& a) { HSLAdjustKernel(b, h, s, l, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                         [=](TPxBitmap& b, const Area& a) { oracle::HSLAdjust(b, h, s, l, a.x1, a.y1, a.x2, a.y2); }});
        cases.push_back({"HSV",
                         [=](TPxBitmap& b, const Area& a) { HSVAdjustKernel(b, h, s, l, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                         [=](TPxBitmap& b, const Area& a) { oracle::HSVAdjust(b, h, s, l, a.x1, a.y1, a.x2, a.y2); }});
    }
    for (int c : {-100, -37, 0, 1, 55, 100}) {
        cases.push_back({"contrast",
                         [=](TPxBitmap& b, const Area& a) { ContrastKernel(b, c, 100, 128, 3, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                         [=](TPxBitmap& b, const Area& a) { oracle::Contrast(b, c, 100, 128, 3, a.x1, a.y1, a.x2, a.y2); }});
    }
    // An offset of 300 takes even level 0 past 255, -1 takes level 0 just below the range, and 77
    // crosses the top from level 179 on (178 + 77 = 255).
    cases.push_back({"offsets",
                     [](TPxBitmap& b, const Area& a) { RGBAdjustKernel(b, 300, -1, 77, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                     [](TPxBitmap& b, const Area& a) { oracle::RGBAdjust(b, 300, -1, 77, a.x1, a.y1, a.x2, a.y2); }});
    cases.push_back({"gray", [](TPxBitmap& b, const Area& a) { GrayKernel(b, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                     [](TPxBitmap& b, const Area& a) { oracle::Gray(b, a.x1, a.y1, a.x2, a.y2); }});
    cases.push_back({"negative", [](TPxBitmap& b, const Area& a) { NegativeKernel(b, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                     [](TPxBitmap& b, const Area& a) { oracle::Negative(b, a.x1, a.y1, a.x2, a.y2); }});
    // 150 goes past the full 100, so both sides must also agree on a share outside the range. The
    // other picture is 5 by 3, a size that none of the test images has.
    for (int p : {0, 33, 50, 100, 150}) {
        cases.push_back({"merge",
                         [&other, p](TPxBitmap& b, const Area& a) { MergeKernel(b, other, p, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                         [&other, p](TPxBitmap& b, const Area& a) { oracle::Merge(b, other, p, a.x1, a.y1, a.x2, a.y2); }});
    }
    // The first set puts its first two limits on levels from RandomImage's short list (64, 1, 0
    // and 200, 127, 254), so pixels land exactly on a limit. The third has white before black, so
    // its first limit lies above its second.
    const TRGBTriple limits[][4] = {{Triple(Rgb(64, 1, 0)), Triple(Rgb(200, 127, 254)), Triple(Rgb(9, 255, 3)), Triple(Rgb(1, 0, 128))},
                                    {black, white, white, black},
                                    {white, black, Triple(Rgb(50, 60, 70)), Triple(Rgb(80, 90, 100))}};
    // t refers to a row of the local array, but [=] copies the whole row into the lambda, so the
    // case stays valid after Cases returns. A capture by reference would dangle.
    for (const auto& t : limits) {
        cases.push_back({"threshold",
                         [=](TPxBitmap& b, const Area& a) { ThresholdKernel(b, a.x1, a.y1, t[0], t[1], t[2], t[3], a.x2, a.y2, kNone, nullptr); },
                         [=](TPxBitmap& b, const Area& a) { oracle::Threshold(b, a.x1, a.y1, t[0], t[1], t[2], t[3], a.x2, a.y2); }});
    }
    // Besides the full range there is a blue range from 128 to 129, a set whose red and green run
    // backwards down to 0, and one where red alone is reversed (10 to 5).
    const TRGBTriple ranges[][2] = {{black, white}, {Triple(Rgb(55, 0, 128)), Triple(Rgb(255, 128, 129))},
                                    {Triple(Rgb(255, 254, 0)), black}, {Triple(Rgb(10, 20, 30)), Triple(Rgb(5, 200, 64))}};
    for (const auto& r : ranges) {
        cases.push_back({"range",
                         [=](TPxBitmap& b, const Area& a) { EqualizeRangeKernel(b, a.x1, a.y1, r[0], r[1], a.x2, a.y2, kNone, nullptr); },
                         [=](TPxBitmap& b, const Area& a) { oracle::EqualizeRange(b, a.x1, a.y1, r[0], r[1], a.x2, a.y2); }});
    }
    cases.push_back({"equalize", [](TPxBitmap& b, const Area& a) { EqualizeKernel(b, a.x1, a.y1, a.x2, a.y2, kNone, nullptr); },
                     [](TPxBitmap& b, const Area& a) { oracle::Equalize(b, a.x1, a.y1, a.x2, a.y2); }});
    return cases;
}

} // namespace

// Each instruction set's row bodies: rows of 200 pixels take the wide path
// (64 pixels at a time) and leave a rest for the plain loop.
TEST_P(ColourDifferentialTest, KernelsMatchTheirReferences) {
    // A failing ASSERT returns from the test at once; the destructor still lifts the limit, so
    // later tests don't stay on the narrow build.
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    auto other = RandomImage(5, 3, false, 99);
    const std::vector<Case> cases = Cases(*other);
    struct Image { int w, h; bool few; };
    // 200 is 3 blocks of 64 and a rest of 8. On the 1 by 1 image the inner area becomes {1, 1, 0,
    // 0}, which ends before it starts; on 3 by 3 it is the single middle pixel.
    const Image images[] = {{1, 1, false}, {3, 3, true}, {17, 13, true}, {40, 9, false}, {20, 20, true}, {200, 3, false}};
    // The storages differ in rows, not in instruction sets: the mapped one
    // (slow under the stale-row check) runs the widest build only.
    std::vector<TIsa> isas = {TIsa::Avx512};
    if (GetParam() == Storage::Heap) isas.push_back(TIsa::Sse2);
    for (const TIsa isa : isas) {
        LimitIsa(isa);
        for (const Image& im : images) {
            // The third area sticks out on the left, the right and below: on the 40 by 9 image
            // {-3, 4, 45, 18} leaves columns 0 to 39 of rows 4 to 8.
            const Area areas[] = {{0, 0, im.w, im.h}, {1, 1, im.w - 1, im.h - 1}, {-3, im.h / 2, im.w + 5, im.h + 9}};
            // Starting again at 1 gives both instruction sets the same pictures, while ++seed
            // below gives each pair of case and area its own.
            unsigned seed = 1;
            for (const Case& c : cases)
                for (const Area& a : areas) {
                    auto ours = RandomImage(im.w, im.h, im.few, ++seed);
                    auto theirs = HeapCopy(*ours);
                    c.production(*ours, a);
                    c.reference(*theirs, a);
                    // Whole rows are compared, so a stray write outside the area or into the
                    // padding shows up as well as a wrong pixel.
                    ASSERT_EQ(Bytes(*ours), Bytes(*theirs))
                        << c.name << " on " << im.w << "x" << im.h << " area " << a.x1 << "," << a.y1 << "-" << a.x2
                        << "," << a.y2 << (isa == TIsa::Sse2 ? " baseline" : " widest");
                }
            auto b = RandomImage(im.w, im.h, im.few, 5);
            for (const Area& a : areas)
                EXPECT_EQ(CountColorsKernel(*b, a.x1, a.y1, a.x2, a.y2), oracle::CountColors(*HeapCopy(*b), a.x1, a.y1, a.x2, a.y2));
        }
    }
}

// The equalisation and the gray histogram in every build, on widths around
// the widest build's 64-pixel blocks (odd ones, rests shorter than a block,
// areas starting at an odd pixel), on random levels, a few levels, and a
// smooth picture with noise: every pixel's choice (its only level, the left
// or the right level, the mean) comes up in each.
TEST_P(ColourDifferentialTest, EqualizeAcrossBlockWidths) {
    struct Restore {
        ~Restore() { LimitIsa(TIsa::Avx512); }
    } restore;
    // Red climbs 2 per column and green 9 per row, with one noise value of 0 to 8 shared by the
    // pixel's three channels. Rgb doesn't mask its arguments, so the remainders and the max keep a
    // level from spilling into the next channel.
    auto smooth = [](int w, int h, unsigned seed) {
        std::mt19937 gen(seed);
        return Image24(w, h, [&](int x, int y) {
            const int noise = int(gen() % 9);
            return Rgb((2 * x + noise) % 256, (9 * y + x / 2 + noise) % 256, std::max(0, 200 - x - noise));
        });
    };
    const std::function<std::unique_ptr<TPxBitmap>(int, int, unsigned)> pictures[] = {
        [](int w, int h, unsigned seed) { return RandomImage(w, h, false, seed); },
        [](int w, int h, unsigned seed) { return RandomImage(w, h, true, seed); }, smooth};
    std::vector<TIsa> isas = {TIsa::Avx512};
    if (GetParam() == Storage::Heap) isas.push_back(TIsa::Sse2);
    for (const TIsa isa : isas) {
        LimitIsa(isa);
        // One short of a block, exactly one, one over, and two blocks with a rest of 1 or 3. The
        // areas below shift these: from column 5, width 131 leaves 126 pixels, one block and 62
        // more.
        for (const int w : {63, 64, 65, 129, 131})
            for (size_t kind = 0; kind < std::size(pictures); ++kind) {
                const int h = 5;
                auto image = pictures[kind](w, h, unsigned(w));
                // counts may start unset because GrayHistogram clears the table itself; literal
                // must start at zero since the loop below adds to it.
                TGrayHistogram counts, literal{};
                GrayHistogram(*image, counts);
                for (const uint32_t c : Pixels(*image))
                    ++literal[((c >> 16 & 255) * 21 + (c >> 8 & 255) * 71 + (c & 255) * 8) / 100];
                EXPECT_EQ(counts, literal) << w << " picture " << kind;
                for (const Area a : {Area{0, 0, w, h}, Area{1, 1, w - 1, h - 1}, Area{5, 0, w, h}}) {
                    auto ours = pictures[kind](w, h, unsigned(w));
                    auto theirs = HeapCopy(*ours);
                    EqualizeKernel(*ours, a.x1, a.y1, a.x2, a.y2, kNone, nullptr);
                    oracle::Equalize(*theirs, a.x1, a.y1, a.x2, a.y2);
                    ASSERT_EQ(Bytes(*ours), Bytes(*theirs)) << w << " picture " << kind << " area from " << a.x1 << ","
                                                            << a.y1 << (isa == TIsa::Sse2 ? " baseline" : " widest");
                }
            }
    }
}

// Large areas compute each HSV colour once (the storage does not matter there).
TEST(ColourDifferential, LargeHSVArea) {
    auto ours = RandomImage(512, 512, false, 3);
    auto theirs = HeapCopy(*ours);
    HSVAdjustKernel(*ours, 17, -9, 4, 0, 0, 512, 512, kNone, nullptr);
    oracle::HSVAdjust(*theirs, 17, -9, 4, 0, 0, 512, 512);
    EXPECT_EQ(Bytes(*ours), Bytes(*theirs));
    EXPECT_EQ(CountColorsKernel(*ours, 0, 0, 512, 512), oracle::CountColors(*theirs, 0, 0, 512, 512));
}

// The 1-bit negative works on whole bytes between partial ones.
TEST_P(ColourDifferentialTest, OneBitNegative) {
    std::mt19937 gen(4);
    std::vector<std::string> rows(5);
    for (auto& r : rows)
        for (int x = 0; x < 37; ++x) r += char('0' + gen() % 2);
    // 37 columns are 4 whole bytes and 5 bits. {3, 1, 35, 4} has partial bytes at both ends, {9,
    // 0, 16, 5} stays inside the second byte and ends on its boundary, and {7, 2, 9, 3} takes the
    // last bit of one byte and the first of the next with no whole byte between.
    for (const Area a : {Area{0, 0, 37, 5}, Area{3, 1, 35, 4}, Area{9, 0, 16, 5}, Area{7, 2, 9, 3}, Area{-1, -1, 99, 99}}) {
        auto bitsOurs = Bits(rows);
        auto bitsTheirs = HeapCopy(*bitsOurs);
        NegativeKernel(*bitsOurs, a.x1, a.y1, a.x2, a.y2, kNone, nullptr);
        oracle::Negative(*bitsTheirs, a.x1, a.y1, a.x2, a.y2);
        EXPECT_EQ(Bytes(*bitsOurs), Bytes(*bitsTheirs)) << a.x1 << "," << a.y1 << "-" << a.x2 << "," << a.y2;
    }
}

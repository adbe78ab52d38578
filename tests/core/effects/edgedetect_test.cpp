// The Shen-Castan edge detector: what its margin, thresholds and progress
// make of simple images, and the processor's operation around it.
#include "core/effects/edgedetect.h"
#include "core/imagingproc.h"

#include "../bitmapstorage.h"
#include "effectstest.h"

#include <gtest/gtest.h>

using namespace sx;
using namespace effectstest;

namespace {

std::vector<std::string> Edges(TPxBitmap& source, int window = 7, double ratio = 0.99, double smoothing = 0.9,
                               int thin = 0, bool hysteresis = true, std::vector<int>* reports = nullptr) {
    TPxBitmap dest;
    TPxProgressRec progress;
    if (reports) progress.OnProgress = [reports](void*, int p) { reports->push_back(p); };
    EdgeDetectKernel(source, dest, window, ratio, smoothing, thin, hysteresis, progress);
    EXPECT_EQ(dest.GetPixelFormat(), Pixel1Bit);
    return BitRows(dest);
}

int Black(const std::vector<std::string>& rows, int x0 = 0, int x1 = INT32_MAX) {
    int n = 0;
    for (const std::string& r : rows)
        for (int x = x0; x < std::min<int>(x1, int(r.size())); ++x) n += r[size_t(x)] == '0';
    return n;
}

} // namespace

TEST(EdgeDetect, UniformImageIsAllWhite) {
    for (auto [w, h] : {std::pair{1, 1}, {9, 4}, {40, 30}}) {
        auto b = Image24(w, h, [](int, int) { return 0x336699u; });
        const auto rows = Edges(*b);
        ASSERT_EQ(int(rows.size()), h);
        EXPECT_EQ(Black(rows), 0) << w << "x" << h;
    }
}

TEST(EdgeDetect, FirstColumnAndLastRowAreWhite) {
    auto b = RandomImage(30, 20, 7, true);
    const auto rows = Edges(*b);
    EXPECT_GT(Black(rows), 0);
    for (const std::string& r : rows) EXPECT_EQ(r[0], '1');
    EXPECT_EQ(rows.back(), std::string(30, '1'));
}

// The margin wraps around: left and right borders that differ meet as an
// edge at the image's sides; a pattern that wraps smoothly gives none there.
TEST(EdgeDetect, WrapAroundMakesBorderEdges) {
    auto split = Image24(40, 24, [](int x, int) { return x < 20 ? Gray(255) : 0u; });
    auto stripe = Image24(40, 24, [](int x, int) { return x >= 14 && x < 26 ? Gray(255) : 0u; });
    const auto a = Edges(*split), b = Edges(*stripe);
    const int nearSidesA = Black(a, 1, 3) + Black(a, 37, 40), nearSidesB = Black(b, 1, 3) + Black(b, 37, 40);
    EXPECT_GT(nearSidesA, 10);
    EXPECT_EQ(nearSidesB, 0);
    EXPECT_GT(Black(b, 12, 28), 10);
}

// Without hysteresis only chain cells above the high threshold stay (low
// equals high), so the drawing loses the weak end it keeps with hysteresis.
TEST(EdgeDetect, HysteresisKeepsWeakerChainCells) {
    // One edge across the image whose contrast fades from left to right.
    auto b = Image24(100, 40, [](int x, int y) { return Gray(y < 20 ? 128 + 100 - x : 128 - 100 + x); });
    for (double ratio : {0.002, 0.006}) {
        const auto with = Edges(*b, 7, ratio, 0.9, 0, true), without = Edges(*b, 7, ratio, 0.9, 0, false);
        EXPECT_LT(Black(without) + 20, Black(with)) << ratio;
        for (size_t y = 0; y < with.size(); ++y)
            for (size_t x = 0; x < with[y].size(); ++x)
                if (without[y][x] == '0') { EXPECT_EQ(with[y][x], '0') << ratio << " at " << x << "," << y; }
    }
}

TEST(EdgeDetect, ThinningDropsChainCells) {
    auto b = RandomImage(40, 30, 3, false, true);
    EXPECT_LT(Black(Edges(*b, 7, 0.99, 0.9, 2)), Black(Edges(*b)));
}

TEST(EdgeDetect, ProgressAfterEachOfTheSixSteps) {
    auto b = RandomImage(12, 9, 1, true);
    std::vector<int> reports;
    Edges(*b, 7, 0.99, 0.9, 0, true, &reports);
    EXPECT_EQ(reports, (std::vector<int>{16, 33, 50, 66, 83, 100}));
}

// One edge of 4000 pixels is traced as one chain without running out of stack.
TEST(EdgeDetect, LongEdgeOnAWideImage) {
    auto b = Image24(4000, 50, [](int, int y) { return y < 25 ? 0u : Gray(255); });
    const auto rows = Edges(*b);
    size_t longest = 0;
    for (const std::string& r : rows) {
        size_t run = 0;
        for (char c : r) {
            run = c == '0' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GE(longest, size_t(3990));
}

TEST(EdgeDetect, OtherFormatsAreLeftAlone) {
    TPxBitmap gray, dest;
    gray.Allocate(8, 8, Pixel8Gray);
    dest.Allocate(3, 3, Pixel8Gray);
    TPxProgressRec progress;
    EdgeDetectKernel(gray, dest, 7, 0.99, 0.9, 0, true, progress);
    EXPECT_EQ(dest.GetWidth(), 3);
    EXPECT_EQ(dest.GetPixelFormat(), Pixel8Gray);
}

TEST(EdgeDetect, ProcessorReplacesTheImageWithOneUndoStep) {
    TImagingProc p;
    p.GetPxBitmap()->Assign(*RandomImage(20, 10, 4, true));
    p.EdgeDetect(7, 0, 0.99, 0.9, true);
    EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), Pixel1Bit);
    EXPECT_EQ(p.GetPxBitmap()->GetWidth(), 20);
    ASSERT_EQ(p.UndoCount(), 1);
    std::string caption;
    p.GetUndoCaption(0, caption);
    EXPECT_EQ(caption, "EdgeDetect");
    // Now 1-bit: a second call does nothing and pushes nothing.
    p.EdgeDetect(7, 0, 0.99, 0.9, true);
    EXPECT_EQ(p.UndoCount(), 1);
}

// The user filter and the morphology against ImageMagick on gray fixtures it
// draws: divisor-1 kernels equal its unscaled correlation, and the four
// morphology types its square-window dilation, erosion, opening and closing
// (both clamp windows at the edges).
#include "core/effects/morph.h"
#include "core/effects/userfilter.h"

#include "effectstest.h"

#include "../shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace sx;
using namespace effectstest;

namespace {

using coretest::Shell;

// The name doubles as the file name below dir_, and draw goes unquoted into a shell command, so
// the single quotes inside it group ImageMagick's own arguments.
struct Fixture {
    const char* name;
    const char* draw; // ImageMagick's arguments that make it
};
// The black bar of the second picture fills rows 25 to 28 of its 29 across the full width, so it
// touches three edges where windows are clamped. The single points vanish or grow under the
// morphology.
const Fixture kFixtures[] = {
    {"plasma.pgm", "-size 48x40 -seed 4 plasma:fractal -colorspace gray"},
    {"spots.pgm", "-size 37x29 xc:gray20 -fill white -draw 'point 3,4' -draw 'rectangle 10,10 14,12' "
                  "-fill black -draw 'point 30,20' -draw 'rectangle 0,25 36,28'"},
};

class EffectsImageMagickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaving early, here or when a fixture cannot be drawn, keeps ready_ false, and SetUp
        // then skips each test instead of failing it.
        if (!Shell("command -v convert")) return;
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("seltrix_effects_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        for (const Fixture& f : kFixtures)
            if (!Shell(std::string("convert ") + f.draw + " -depth 8 '" + Path(f.name) + "'")) return;
        ready_ = true;
    }
    static void TearDownTestSuite() {
        // dir_ is still empty when convert was not found, and then there is nothing to remove.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "ImageMagick is not installed";
    }
    static std::string Path(const char* name) { return (dir_ / name).string(); }
    // Gray bytes of what ImageMagick makes of the fixture, and its size.
    static std::string Magick(const char* name, const std::string& operations) {
        // The gray:- output is raw bytes without a header, one per pixel and row after row, which
        // is the layout Ours builds. Empty operations give the fixture itself.
        auto out = Shell("convert '" + Path(name) + "' " + operations + " -depth 8 gray:-");
        EXPECT_TRUE(out.has_value()) << operations;
        return out.value_or("");
    }
    static std::unique_ptr<TPxBitmap> Load(const char* name) {
        const auto size = Shell("identify -format '%w %h' '" + Path(name) + "'");
        int w = 0, h = 0;
        if (!size || std::sscanf(size->c_str(), "%d %d", &w, &h) != 2) return nullptr;
        const std::string gray = Magick(name, "");
        // Rows follow each other without padding: at width 48 pixel (5, 2) is byte 101. The cast
        // comes first because a signed char would turn level 200 into -56.
        return Image24(w, h, [&](int x, int y) { return Gray(uint8_t(gray[size_t(y) * w + x])); });
    }
    // One byte of each pixel is enough, since Load makes all three channels equal.
    static std::string Ours(TPxBitmap& b) {
        std::string s;
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x) s += char(b.Scanline(y)[3 * x]);
        return s;
    }

    static inline std::filesystem::path dir_;
    static inline bool ready_ = false;
};

} // namespace

TEST_F(EffectsImageMagickTest, UserFilterIsCorrelation) {
    // The third kernel is lopsided, so a convolution, which mirrors the weights, would give a
    // different picture. The second has divisor 0, which has to act like 1 to match the unscaled
    // sum.
    const TPxUserFilter kernels[] = {{{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
                                     {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0},
                                     {{1, 2, 0, 0, 1, -1, 0, 0, -2}, 1},
                                     {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 1}};
    for (const Fixture& f : kFixtures)
        for (const TPxUserFilter& k : kernels) {
            auto b = Load(f.name);
            ASSERT_TRUE(b);
            TPxProgressRec progress;
            UserFilterKernel(*b, k, 0, 0, b->GetWidth(), b->GetHeight(), progress);
            std::string weights;
            for (int i = 0; i < 9; ++i) weights += (i ? "," : "") + std::to_string(k.Weights[i]);
            EXPECT_EQ(Ours(*b), Magick(f.name, "-define convolve:scale=1 -morphology Correlate '3x3: " + weights + "'"))
                << f.name << " " << weights;
        }
}

TEST_F(EffectsImageMagickTest, MorphologyTypes) {
    // The position in this list is the filter type passed to the kernel.
    const char* const methods[] = {"Dilate", "Erode", "Open", "Close"};
    for (const Fixture& f : kFixtures)
        for (int type = 0; type < 4; ++type)
            for (int r : {1, 2}) {
                // Loaded afresh for each case because the kernel changes the bitmap in place.
                auto b = Load(f.name);
                ASSERT_TRUE(b);
                MorphKernel(*b, r, type, 0, 0, b->GetWidth(), b->GetHeight(), {}, nullptr);
                // Square:r is a window of side 2r + 1, so the radii 1 and 2 compare windows of 3
                // and 5 pixels.
                EXPECT_EQ(Ours(*b), Magick(f.name, std::string("-morphology ") + methods[type] + " Square:" +
                                                       std::to_string(r)))
                    << f.name << " " << methods[type] << " " << r;
            }
}

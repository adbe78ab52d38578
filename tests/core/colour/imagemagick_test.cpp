// Our colour kernels against ImageMagick on the fixtures it draws
// (../data/make_colour_fixtures.sh, run into a temporary directory):
// negative, channel split, colour count and channel histograms.
#include "core/colour/adjust.h"
#include "core/colour/histogram.h"
#include "core/imagingproc.h"

#include "colourtest.h"

#include "../shell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

using namespace sx;
using namespace colourtest;

namespace {

using coretest::Shell;

// The fixtures are drawn once for the whole suite and removed after its last test. When convert or
// identify is missing, or the drawing script fails, ready_ stays false and SetUp skips each test
// instead of failing it.
class ImageMagickTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Shell("command -v convert") || !Shell("command -v identify")) return;
        // The process id keeps two runs at the same time out of each other's directory. dir_ is
        // set before the script runs, so a half-drawn set is still removed at teardown.
        dir_ = std::filesystem::temp_directory_path() / ("seltrix_colour_" + std::to_string(getpid()));
        const std::string script = std::string(SELTRIX_TEST_DATA) + "/make_colour_fixtures.sh";
        if (Shell("'" + script + "' '" + dir_.string() + "'")) ready_ = true;
    }
    static void TearDownTestSuite() {
        // dir_ is still empty when the tools were missing, and then there is nothing to remove.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "ImageMagick is not installed";
    }

    static std::string Fixture(const char* name) { return (dir_ / name).string(); }
    // Raw 8-bit bytes of what ImageMagick makes of the fixture (rgb: or gray:).
    static std::string Magick(const char* name, const std::string& operations, const char* raw) {
        // The operations go in unquoted so that the shell splits them into separate options. Raw
        // output has no header, so its bytes line up one to one with those of Rgb24 and Gray.
        auto out = Shell("convert '" + Fixture(name) + "' " + operations + " -depth 8 " + raw + ":-");
        EXPECT_TRUE(out.has_value()) << operations;
        return out.value_or("");
    }
    // The fixture in a 24-bit bitmap.
    static std::unique_ptr<TPxBitmap> Load(const char* name) {
        const std::string rgb = Magick(name, "", "rgb");
        // The raw bytes carry no size: the width is taken as 256 and the height follows, so
        // 196,608 bytes give 256 rows.
        const int w = 256, h = int(rgb.size() / (3 * 256));
        return Image24(w, h, [&](int x, int y) {
            const size_t i = 3 * (size_t(y) * w + x);
            return Rgb(uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2]));
        });
    }
    static std::string Rgb24(TPxBitmap& b) {
        std::string s;
        // Red goes first, the order of ImageMagick's rgb: output; the cast to char cuts off the
        // higher channels.
        for (uint32_t c : Pixels(b)) s += {char(c >> 16), char(c >> 8), char(c)};
        return s;
    }
    static std::string Gray(TPxBitmap& b) {
        std::string s;
        for (uint32_t c : Pixels(b)) s += char(c & 0xFF);
        return s;
    }

    static inline std::filesystem::path dir_;
    static inline bool ready_ = false;
};

const char* const kFixtures[] = {"plasma.ppm", "ramp.ppm", "two.ppm"};

} // namespace

TEST_F(ImageMagickTest, NegativeAndChannelSplit) {
    for (const char* f : kFixtures) {
        auto b = Load(f);
        ASSERT_EQ(b->GetHeight(), 256) << f;
        TPxBitmap red, green, blue;
        RGBChannelsKernel(*b, red, green, blue, {}, nullptr);
        EXPECT_EQ(Gray(red), Magick(f, "-channel R -separate", "gray")) << f;
        EXPECT_EQ(Gray(green), Magick(f, "-channel G -separate", "gray")) << f;
        EXPECT_EQ(Gray(blue), Magick(f, "-channel B -separate", "gray")) << f;
        // The negative comes last because it overwrites b, which the channel split has to read
        // unchanged.
        NegativeKernel(*b, 0, 0, 256, 256, {}, nullptr);
        EXPECT_EQ(Rgb24(*b), Magick(f, "-negate", "rgb")) << f;
    }
}

TEST_F(ImageMagickTest, ColourCountAndHistograms) {
    for (const char* f : kFixtures) {
        TImagingProc p;
        p.GetPxBitmap()->Assign(*Load(f));
        auto count = Shell("identify -format %k '" + Fixture(f) + "'");
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(p.CountColors(), std::stoi(*count)) << f;

        TPxHistogram h;
        p.GetHistogram(h);
        // Pointers to members let one loop compare the three columns of the same histogram
        // entries.
        const std::pair<const char*, int32_t TPxHistogramEntry::*> channels[] = {
            {"R", &TPxHistogramEntry::Red}, {"G", &TPxHistogramEntry::Green}, {"B", &TPxHistogramEntry::Blue}};
        for (const auto& [channel, column] : channels) {
            // Lines "  count: (v,v,v) #VVVVVV gray(v)" for the levels present.
            auto out = Shell("convert '" + Fixture(f) + "' -channel " + channel + " -separate -format %c histogram:info:-");
            ASSERT_TRUE(out.has_value());
            std::map<int, int> theirs;
            std::istringstream lines(*out);
            std::string line;
            while (std::getline(lines, line)) {
                int n = 0, level = 0;
                // A line such as "12: (200,200,200)" stores 12 under level 200; a line without
                // both numbers is passed over.
                if (std::sscanf(line.c_str(), " %d: (%d", &n, &level) == 2) theirs[level] = n;
            }
            std::map<int, int> ours;
            // Empty levels are left out because ImageMagick lists only those present, and a zero
            // entry would make the maps differ.
            for (int k = 0; k < 256; ++k)
                if (h[size_t(k)].*column) ours[k] = h[size_t(k)].*column;
            EXPECT_EQ(ours, theirs) << f << " " << channel;
        }
    }
}

// The timing tests of the 3 x 3 vector median against the literal 3 x 3 L1
// median and the production VMF3x3 with L1, byte for byte.
#include "noise/testview.h"
#include "vector/vmf_oracle.h"

#include "noise/imagingprocnoise.h"
#include "noise/vmftiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace sx {
namespace {

using oracle::Image;

using oracle::RandomImage;

using Kernel = void (*)(int, int, int, const TTimingRows&, const TTimingPassDone&);
struct Timing {
    const char* name;
    Kernel run;
};
// Each test loops over this table, so a kernel added here goes through all of them.
const Timing kTimings[] = {{"bytes", VmfTimingBytes}, {"packed", VmfTimingPacked}};

// The kernel reaches img through the row callback, so the result lands in img itself and a done
// callback can look at it between passes.
void RunTiming(Kernel k, Image& img, int passes, const TTimingPassDone& done = {}) {
    k(img.Cols(), img.Rows(), passes, [&img](int y) { return img.Row(y); }, done);
}

// The production filter works on the bitmap of an attached view, so the pixels are copied in and
// back row by row. proc is given the view's address, so view is declared first and destroyed last.
void RunVmf3x3L1(Image& img, int passes) {
    TestView view;
    view.bitmap.Allocate(img.Cols(), img.Rows(), Pixel24RGB);
    for (int y = 0; y < img.Rows(); ++y) std::copy(img.Row(y), img.Row(y) + img.Cols(), view.bitmap.Scanline<TRGBTriple>(y));
    TImagingProcNoise proc;
    proc.SetAttachedImaging(&view);
    proc.VMF3x3(passes, NormL1, false, "");
    for (int y = 0; y < img.Rows(); ++y) {
        const TRGBTriple* row = view.bitmap.Scanline<TRGBTriple>(y);
        std::copy(row, row + img.Cols(), img.Row(y));
    }
}

// Two kernels, six sizes, three seeds and two pass counts give 72 runs, each filter starting from
// the same input. Sizes 1 x 1 and 2 x 2 have no pixel with a full neighbourhood, so they test the
// borders alone; three passes test that each pass builds on the one before.
TEST(VmfTiming, EqualsTheL1MedianAndVmf3x3) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 2}, {3, 3}, {9, 7}, {17, 5}, {4, 11}};
    for (const Timing& t : kTimings)
        for (Size s : sizes)
            for (uint32_t seed : {1u, 2u, 3u})
                for (int passes : {1, 3}) {
                    const bool few = seed != 1;
                    const Image input = RandomImage(s.w, s.h, seed, few);
                    Image want = input, production = input, got = input;
                    oracle::VMF3x3(want, passes, NormL1);
                    RunVmf3x3L1(production, passes);
                    RunTiming(t.run, got, passes);
                    const std::string what = std::string(t.name) + " " + std::to_string(s.w) + "x" +
                                             std::to_string(s.h) + " seed " + std::to_string(seed) + " passes " +
                                             std::to_string(passes);
                    ASSERT_TRUE(want == got) << what;
                    ASSERT_TRUE(production == got) << what;
                }
}

// Each pass is in the rows when its report comes; a report that throws ends
// the run there (the matrices freed, ASan would see a leak).
TEST(VmfTiming, ReportsEachPassAndStopsOnAThrow) {
    for (const Timing& t : kTimings) {
        SCOPED_TRACE(t.name);
        const Image input = RandomImage(9, 7, 4, true);
        Image img = input;
        std::vector<int> seen;
        RunTiming(t.run, img, 3, [&](int pass) {
            // Recomputed from the untouched input, so a report that came before its rows were
            // written would show as a difference here.
            Image want = input;
            oracle::VMF3x3(want, pass, NormL1);
            EXPECT_TRUE(want == img) << pass;
            seen.push_back(pass);
        });
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
        // img holds three passes by now, so it is reset before the run that throws.
        img = input;
        EXPECT_THROW(RunTiming(t.run, img, 5, [](int pass) {
                         if (pass == 2) throw std::runtime_error("Esc");
                     }),
                     std::runtime_error);
        // The throw comes from the second of five reports, after that pass is in the rows, so img
        // must equal exactly two passes.
        Image two = input;
        oracle::VMF3x3(two, 2, NormL1);
        EXPECT_TRUE(two == img);
    }
}

// An empty image or no passes reads no row and reports nothing.
TEST(VmfTiming, NothingToDo) {
    struct Case {
        int w, h, passes;
    };
    for (const Timing& t : kTimings)
        for (Case c : {Case{0, 5, 1}, Case{5, 0, 1}, Case{0, 0, 3}, Case{3, 3, 0}, Case{3, 3, -1}}) {
            int rows = 0, reports = 0;
            // The row callback returns null, so a kernel that asked for a row would have no pixels
            // to use. Both counts only grow, so a sum of 0 means that neither callback ran.
            t.run(c.w, c.h, c.passes, [&](int) -> TRGBTriple* {
                ++rows;
                return nullptr;
            }, [&](int) { ++reports; });
            EXPECT_EQ(rows + reports, 0) << t.name << " " << c.w << "x" << c.h << " passes " << c.passes;
        }
}

} // namespace
} // namespace sx

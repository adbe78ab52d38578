// The vector median members on small images: the documented edge cases,
// the run protocol's file names and captions.
#include "noise/filterfixture.h"
#include "noise/imagingprocnoise.h"

#include "core/imagingintf.h"
#include "noise/distances.h"
#include "noise/rowpool.h"
#include "noise/vector/vmfpasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sx::vmf_test {
namespace {

TRGBTriple Px(int r, int g, int b) { return TRGBTriple{uint8_t(b), uint8_t(g), uint8_t(r)}; }
const TRGBTriple kBlack = Px(0, 0, 0);

struct VmfMembers : FilterFixture {
    void Flat(int w, int h, TRGBTriple p) {
        view.bitmap.Allocate(w, h, Pixel24RGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) At(x, y) = p;
    }
    TRGBTriple& At(int x, int y) { return view.bitmap.Scanline<TRGBTriple>(y)[x]; }
    std::vector<TRGBTriple> Pixels() {
        std::vector<TRGBTriple> v;
        for (int y = 0; y < view.bitmap.GetHeight(); ++y)
            for (int x = 0; x < view.bitmap.GetWidth(); ++x) v.push_back(At(x, y));
        return v;
    }
    // The positions of black pixels, as "x,y".
    std::vector<std::string> BlackPixels() {
        std::vector<std::string> v;
        for (int y = 0; y < view.bitmap.GetHeight(); ++y)
            for (int x = 0; x < view.bitmap.GetWidth(); ++x)
                if (At(x, y) == kBlack) v.push_back(std::to_string(x) + "," + std::to_string(y));
        return v;
    }
};

TEST_F(VmfMembers, MaskSizeZeroLeavesTheImage) {
    view.bitmap.Allocate(5, 4, Pixel24RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) At(x, y) = Px(x * 50, y * 60, (x * y * 37) & 255);
    const auto before = Pixels();
    proc.VMF(2, NormL2, 0, false, "");
    EXPECT_EQ(Pixels(), before);
    proc.VMFRect(1, 1, 3, 2, 2, NormL1, 0, false, "");
    EXPECT_EQ(Pixels(), before);
}

// One impulse in a flat area disappears in one pass, with every member and norm.
TEST_F(VmfMembers, ImpulseIsRemoved) {
    for (int norm = 0; norm < kDistanceNormCount; ++norm) {
        for (int member = 0; member < 3; ++member) {
            Flat(7, 7, Px(128, 128, 128));
            At(3, 3) = Px(255, 0, 0);
            if (member == 0) proc.VMF(1, norm, 1, false, "");
            if (member == 1) proc.VMFRect(1, 1, 5, 5, 1, norm, 1, false, "");
            if (member == 2) proc.VMF3x3(1, norm, false, "");
            EXPECT_EQ(At(3, 3), Px(128, 128, 128)) << "norm " << norm << " member " << member;
        }
    }
}

// The black border outside the image wins where it fills most of a window.
TEST_F(VmfMembers, BlackBorderTakesTheCorners) {
    const std::vector<std::string> corners = {"0,0", "5,0", "0,4", "5,4"};
    for (int norm = 0; norm < kDistanceNormCount; ++norm) {
        Flat(6, 5, Px(200, 220, 240));
        proc.VMF(1, norm, 1, false, "");
        EXPECT_EQ(BlackPixels(), corners) << "VMF norm " << norm;
        Flat(6, 5, Px(200, 220, 240));
        proc.VMF3x3(1, norm, false, "");
        EXPECT_EQ(BlackPixels(), corners) << "VMF3x3 norm " << norm;
    }
    Flat(6, 5, Px(200, 220, 240));
    proc.VMF_ND(1, 3, 50, false, "");
    EXPECT_EQ(BlackPixels(), corners);

    // M = 2: black where 13 or more of the 25 positions are outside.
    Flat(6, 5, Px(200, 220, 240));
    proc.VMF(1, NormL1, 2, false, "");
    EXPECT_EQ(BlackPixels(), (std::vector<std::string>{"0,0", "1,0", "4,0", "5,0", "0,1", "5,1", "0,3", "5,3", "0,4",
                                                       "1,4", "4,4", "5,4"}));
}

TEST_F(VmfMembers, RectangleClampsAndKeepsAFlatArea) {
    for (int m : {1, 2, 3}) {
        Flat(6, 5, Px(200, 220, 240));
        proc.VMFRect(0, 0, 5, 4, 2, NormL2, static_cast<uint8_t>(m), false, "");
        EXPECT_TRUE(BlackPixels().empty()) << m;
    }
}

// Equal sums: the first candidate in scan order wins, row order for the
// window member, column order for the fast 3 x 3 bodies. At the centre of
// this 3 x 3 image the upper (U) and left (L) neighbours tie.
TEST_F(VmfMembers, TiesGoToTheFirstInScanOrder) {
    const TRGBTriple U = Px(110, 100, 100), L = Px(100, 100, 110);
    auto setUp = [&] {
        view.bitmap.Allocate(3, 3, Pixel24RGB);
        // Far pixels with red = blue are as far from U as from L.
        At(0, 0) = Px(110, 0, 110), At(1, 0) = U, At(2, 0) = Px(255, 255, 255);
        At(0, 1) = L, At(1, 1) = Px(100, 100, 100), At(2, 1) = Px(255, 0, 255);
        At(0, 2) = Px(110, 255, 110), At(1, 2) = Px(200, 20, 200), At(2, 2) = Px(130, 230, 130);
    };
    setUp();
    proc.VMF(1, NormL1, 1, false, "");
    EXPECT_EQ(At(1, 1), U);
    setUp();
    proc.VMFRect(0, 0, 2, 2, 1, NormL1, 1, false, "");
    EXPECT_EQ(At(1, 1), U);
    setUp();
    proc.VMF3x3(1, NormL1, false, "");
    EXPECT_EQ(At(1, 1), L);
}

// The fast 3 x 3 L2 body sums in single precision: in this window the lower
// neighbour's sum is below the centre's in Single (15.362175 < 15.3621759),
// while in Double, summed in the same order, the centre's is the smaller.
TEST_F(VmfMembers, Fast3x3L2SumsInSinglePrecision) {
    // Column order: window pixel 3a + b is (a, b).
    const TRGBTriple win[9] = {Px(106, 108, 108), Px(107, 108, 107), Px(105, 107, 105),
                               Px(106, 105, 107), Px(108, 107, 107), Px(107, 107, 108),
                               Px(106, 107, 106), Px(108, 107, 107), Px(108, 106, 108)};
    view.bitmap.Allocate(3, 3, Pixel24RGB);
    for (int i = 0; i < 9; ++i) At(i / 3, i % 3) = win[i];
    proc.VMF3x3(1, NormL2, false, "");
    EXPECT_EQ(At(1, 1), win[5]);
}

TEST_F(VmfMembers, NoiseDetection) {
    // An impulse has 8 far neighbours and is replaced; its neighbours have
    // one (n = 1 <= Kappa) and stay.
    Flat(7, 7, Px(90, 90, 90));
    At(3, 3) = Px(255, 255, 0);
    At(1, 1) = Px(95, 90, 90); // close to its neighbours: never replaced
    proc.VMF_ND(1, 3, 50, false, "");
    EXPECT_EQ(At(3, 3), Px(90, 90, 90));
    EXPECT_EQ(At(1, 1), Px(95, 90, 90));

    // Kappa 8: nothing changes, corners included.
    Flat(5, 4, Px(200, 200, 200));
    At(2, 2) = kBlack;
    const auto before = Pixels();
    proc.VMF_ND(2, 8, 0, false, "");
    EXPECT_EQ(Pixels(), before);

    // Kappa 0, Thr 0: a pixel that differs from a neighbour becomes the
    // window's vector median; a pixel in a flat window stays.
    Flat(7, 7, Px(90, 90, 90));
    At(3, 3) = Px(95, 90, 90);
    proc.VMF_ND(1, 0, 0, false, "");
    EXPECT_EQ(At(3, 3), Px(90, 90, 90));
    EXPECT_EQ(At(2, 2), Px(90, 90, 90));
}

TEST_F(VmfMembers, PassFilesAndCaptions) {
    struct Run {
        std::function<void()> call;
        std::string part, caption;
    };
    const std::vector<Run> runs = {
        {[&] { proc.VMF(3, NormL1, 1, true, "/out/lena.bmp"); }, "_A=1", "VMF"},
        {[&] { proc.VMFRect(0, 0, 2, 2, 3, NormL2, 2, true, "/out/lena.bmp"); }, "_A=2", "VMF"},
        {[&] { proc.VMF3x3(3, NormLmax, true, "/out/lena.bmp"); }, "_A=1", "VMF"},
        {[&] { proc.VMF_ND(3, 3, 50, true, "/out/lena.bmp"); }, "_A=1", "VMF_ND"},
    };
    for (const Run& r : runs) {
        Flat(4, 4, Px(10, 20, 30));
        proc.PushUndo(UndoBitmap);
        saved.clear();
        r.call();
        EXPECT_EQ(saved, (std::vector<std::string>{"/out/lena" + r.part + "_Iter=1.bmp", "/out/lena" + r.part + "_Iter=2.bmp",
                                                   "/out/lena" + r.part + "_Iter=3.bmp"}));
        EXPECT_EQ(Caption(), r.caption);
    }
}

TEST_F(VmfMembers, NormOutsideTheListDoesNothing) {
    Flat(4, 4, Px(10, 20, 30));
    At(1, 1) = Px(255, 0, 0);
    const auto before = Pixels();
    proc.VMF(1, 8, 1, false, "");
    proc.VMFRect(0, 0, 3, 3, 1, -1, 1, false, "");
    proc.VMF3x3(1, 8, false, "");
    EXPECT_EQ(Pixels(), before);
}

// A pass that stores its result into the area as it filters, stopped between
// rows once some rows are stored: the rows stored go back (from the rows the
// pass loaded as it went, or all loaded before), and the area holds the
// pass's input again, the last whole pass of a run stopped there.
TEST(VmfPasses, APassStoppedWhileItStoresPutsItsInputBack) {
    // Bands of 120 or 240 rows, chunks of 59: several chunks a band.
    const int w = 1100, h = 240;
    std::mt19937 gen(3);
    std::vector<TRGBTriple> image(static_cast<size_t>(w) * h);
    for (TRGBTriple& p : image) p = Px(int(gen() % 256), int(gen() % 4) * 60, int(gen() % 256));
    for (int threads : {1, 2})
        for (bool later : {true, false}) {
            ScopedFilterThreads scopedThreads(threads);
            const std::string what = std::to_string(threads) + (later ? " loaded as it goes" : " loaded before");
            std::vector<TRGBTriple> area = image;
            std::unique_ptr<std::atomic<int>[]> calls(new std::atomic<int>[h]());
            TRowStop stop;
            // A row's second call is its store: the first stored row asks for the stop.
            const TVmfPasses::TAreaRows rows = [&](int y) {
                if (calls[static_cast<size_t>(y)].fetch_add(1) == 1) stop.Request();
                return area.data() + static_cast<ptrdiff_t>(y) * w;
            };
            TVmfPasses work(VmfWindowKernel(NormL1, 1), w, h, false);
            if (later) work.LoadRowsLater();
            else work.LoadRows(rows);
            work.BeginPass();
            {
                const TRowStopScope scope(&stop);
                EXPECT_THROW(work.Rows(0, h, rows), ERowStop) << what;
            }
            ASSERT_TRUE(stop.Requested()) << what;
            EXPECT_TRUE(work.PassStored()) << what;
            EXPECT_TRUE(area != image) << what << ": nothing was stored before the stop";
            work.UnstorePass(rows);
            EXPECT_TRUE(area == image) << what;
        }
}

// A pass over the area's own rows has no input to put back: a stop asked for
// before or while it runs leaves it whole (the bytes of a pass through the
// copies), and stays for the run's next test.
TEST(VmfPasses, APassInPlaceGoesWholeWhenAStopIsRequested) {
    const int w = 300, h = 200;
    std::mt19937 gen(5);
    std::vector<TRGBTriple> image(static_cast<size_t>(w) * h);
    for (TRGBTriple& p : image) p = Px(int(gen() % 256), int(gen() % 4) * 60, int(gen() % 256));
    auto rowsOf = [](std::vector<TRGBTriple>& v) {
        return [&v](int y) { return v.data() + static_cast<ptrdiff_t>(y) * w; };
    };
    for (int threads : {1, 3}) {
        ScopedFilterThreads scopedThreads(threads);
        std::vector<TRGBTriple> want = image, got = image;
        TVmfPasses copies(VmfWindowKernel(NormL2, 2), w, h, false);
        copies.LoadRows(rowsOf(want));
        copies.RunPass();
        copies.StoreRows(rowsOf(want));
        TRowStop stop;
        stop.Request();
        const TRowStopScope scope(&stop);
        TVmfPasses work(VmfWindowKernel(NormL2, 2), w, h, false);
        EXPECT_NO_THROW(work.PassInPlace(rowsOf(got))) << threads;
        EXPECT_TRUE(got == want) << threads;
        EXPECT_THROW(CheckRowStop(), ERowStop) << threads;
    }
}

} // namespace
} // namespace sx::vmf_test

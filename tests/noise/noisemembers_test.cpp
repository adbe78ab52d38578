// The generators and measures as members of the noise processor: undo
// captions, the view's notice, reference roles, progress and the batch row.
#include "noise/testview.h"
#include "noise/imagingprocnoise.h"

#include "noise/measures.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "messagecheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace sx;

namespace {

using View = TestView;

void FillGray(TPxBitmap& b, int w, int h, uint8_t v) {
    b.Allocate(w, h, Pixel24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Scanline<TRGBTriple>(y)[x] = TRGBTriple{v, v, v};
}

// Attaches a noise processor to a view holding a 12 x 12 gray image of value 100, and collects
// messages and batch rows in vectors. Member order matters: the hooks and the sink refer to the
// vectors and the processor is given the view's address, so the vectors and the view are declared
// first and destroyed last.
struct NoiseMembers : ::testing::Test {
    View view;
    TImagingProcNoise proc;
    std::vector<std::string> messages;
    std::vector<std::string> rows;
    ScopedMessageHooks hooks{messagecheck::NewsAndErrors(messages)};
    ScopedBatchRowSink sink{[this](const std::string& r) { rows.push_back(r); }};

    void SetUp() override {
        FillGray(view.bitmap, 12, 12, 100);
        proc.SetAttachedImaging(&view);
        proc.SetUndoLimit(5);
    }
    std::string Caption() {
        std::string c;
        proc.GetUndoCaption(0, c);
        return c;
    }
};

} // namespace

TEST_F(NoiseMembers, GeneratorsCaptionTheUndoEntryAndNotifyTheView) {
    struct Case {
        const char* caption;
        std::function<void(TImagingProcNoise&)> run;
    };
    const Case cases[] = {
        {"Uniform Noise", [](TImagingProcNoise& p) { p.AddUniformNoise(ncColor, 0.5); }},
        {"Gaussian Noise", [](TImagingProcNoise& p) { p.AddGaussianNoise(ncAchromatic, 20.0); }},
        {"Impulsive Noise", [](TImagingProcNoise& p) { p.AddImpulsiveNoise(ncRed, 0.3, 0.3); }},
        {"Impulsive Noise 2", [](TImagingProcNoise& p) { p.AddImpulsiveNoise2(0.5, 0.2, 0.2, 0.2); }},
        // Modes a generator does not handle and empty boxes still caption.
        {"Gaussian Noise", [](TImagingProcNoise& p) { p.AddGaussianNoise(ncColor2, 20.0); }},
        {"Uniform Noise", [](TImagingProcNoise& p) { p.AddUniformNoiseRect(5, 5, 4, 8, 1.0, ncAchromatic); }},
    };
    for (const Case& k : cases) {
        // A fresh entry for each case keeps a caption left by the previous one from passing the
        // check, since Caption reads entry 0.
        proc.PushUndo(UndoBitmap);
        const int before = view.imageChanges;
        k.run(proc);
        EXPECT_EQ(Caption(), k.caption);
        // Exactly one notice for the whole call, even for the unhandled mode and the empty box.
        EXPECT_EQ(view.imageChanges, before + 1) << k.caption;
    }
    // The correlated model leaves the caption alone.
    proc.PushUndo(UndoBitmap);
    proc.AddCorrelatedImpulsiveNoise(0.5, 0.5);
    EXPECT_EQ(Caption(), "");
}

TEST_F(NoiseMembers, WholeImageMemberEqualsTheFullRectangle) {
    TPxBitmap copy;
    FillGray(copy, 12, 12, 100);
    RandSeed = 77;
    AddGaussianNoiseRect(copy, 0, 0, 11, 11, 15.0, ncColor);
    // Reseeding makes both runs start from the same state, so the images can agree only if the
    // member covers the same pixels in the same order. The rectangle's corners are inclusive,
    // hence 11 for a width of 12.
    RandSeed = 77;
    proc.AddGaussianNoise(ncColor, 15.0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(view.bitmap.Scanline<TRGBTriple>(y)[x], copy.Scanline<TRGBTriple>(y)[x]);
}

TEST_F(NoiseMembers, MeasuresKeepTheirReferenceRoles) {
    // Own image dark, reference light: the statistics members normalise by
    // the own image, the batch member by the reference.
    FillGray(view.bitmap, 6, 6, 20);
    TPxBitmap ref;
    FillGray(ref, 6, 6, 200);
    double ncd = 0, rmse = 0, nmse = 0, snr = 0, psnr = 0, mse = 0, mae = 0, lab = 0;
    ASSERT_TRUE(proc.QualityMeasures(ref, ncd, rmse, nmse, snr, psnr, mse, mae));
    // Every channel differs by 180, so the denominator alone shows which image normalises: 180² /
    // 20² = 81 here, against 180² / 200² = 0.81 for the batch member below.
    EXPECT_DOUBLE_EQ(nmse, 180.0 * 180 / (20 * 20));
    EXPECT_DOUBLE_EQ(mae, 180.0);
    ASSERT_TRUE(proc.QualityMeasuresLab(ref, ncd, rmse, nmse, snr, psnr, mse, mae, lab));
    EXPECT_DOUBLE_EQ(nmse, 180.0 * 180 / (20 * 20));
    EXPECT_GT(lab, 0);
    ASSERT_TRUE(proc.QualityMeasuresForBatch(ref, ncd, rmse, nmse, snr, psnr, mse, mae));
    EXPECT_DOUBLE_EQ(nmse, 180.0 * 180 / (200 * 200));
}

TEST_F(NoiseMembers, WorkedExampleRowAndWrongSizes) {
    TPxBitmap ref;
    FillGray(ref, 12, 12, 100);
    // One channel off by 10 gives a squared error of 100. The expected figures spread it over 300
    // samples, 10 x 10 pixels of three channels rather than the full 12 x 12: 0.577 is the root of
    // 100 / 300, 44.771 is 10 log10(3000000 / 100) and 52.902 is 20 log10(255 / 0.577).
    view.bitmap.Scanline<TRGBTriple>(3)[4].rgbtRed = 110;
    proc.AddBatchStatLine(ref, "P");
    ASSERT_EQ(rows, std::vector<std::string>{"P;0.333;0.577;44.771;52.902;0.640"});

    // Another size: the message, no row, results untouched.
    TPxBitmap small;
    FillGray(small, 11, 12, 100);
    proc.AddBatchStatLine(small, "Q");
    EXPECT_EQ(rows.size(), 1u);
    // No measure here can be negative one by chance, so a value still at -1 shows that the failed
    // call did not write it.
    double ncd = -1, rmse = -1, nmse = -1, snr = -1, psnr = -1, mse = -1, mae = -1;
    EXPECT_FALSE(proc.QualityMeasures(small, ncd, rmse, nmse, snr, psnr, mse, mae));
    EXPECT_EQ(mse, -1);
    EXPECT_EQ(messages, (std::vector<std::string>{"Wrong Image Sizes", "Wrong Image Sizes"}));
}

TEST_F(NoiseMembers, MeasureReportsProgressAndHonoursEsc) {
    TPxBitmap ref;
    FillGray(ref, 12, 12, 90);
    std::vector<int> seen;
    proc.OnProgressNoise = [&](void* sender, int per) {
        EXPECT_EQ(sender, &proc);
        seen.push_back(per);
        if (per == 45) proc.EscPressed = true; // row 5 of 11
    };
    double ncd = -1, rmse = -1, nmse = -1, snr = -1, psnr = -1, mse = -1, mae = -1;
    EXPECT_THROW(proc.QualityMeasures(ref, ncd, rmse, nmse, snr, psnr, mse, mae), EAbort);
    // Each report is the row times 100 / 11, cut to a whole number: 5 * 100 / 11 gives 45. The run
    // ends at the row that set the flag, and the closing 0 resets the display although the call
    // throws.
    EXPECT_EQ(seen, (std::vector<int>{9, 18, 27, 36, 45, 0}));
    EXPECT_EQ(messages, std::vector<std::string>{"Esc pressed"});
    // The flag must be cleared by the stop itself, or the next run on this processor would end at
    // once.
    EXPECT_FALSE(proc.EscPressed);
    EXPECT_EQ(mse, -1);
}

// The fast modified medians and the impulsive-noise angle filter count their
// reporting rows from the top of the rectangle: rows 1, 3, ..., 201 here.
TEST_F(NoiseMembers, RectangleFiltersThatReportFromTheirFirstRow) {
    const std::function<void(TImagingProcNoise&)> runs[] = {
        [](TImagingProcNoise& p) { p.FMVMFRect(0, 1, 2, 201, 1, 0.1, 1, false, "", 0); },
        [](TImagingProcNoise& p) { p.CWFMVMFRect(0, 1, 2, 201, 1, 0.5, 1, false, "", 0); },
        [](TImagingProcNoise& p) { p.VectorDirectionImpulseRect(0, 1, 2, 201, 1, 1.0, 1.0, 1, false, true, ""); },
    };
    for (const auto& run : runs) {
        // The image is taller than the rectangle, so percentages taken from the image height would
        // not end at 100.
        FillGray(view.bitmap, 3, 205, 100);
        std::vector<int> reports;
        proc.OnProgressNoise = [&](void*, int per) { reports.push_back(per); };
        run(proc);
        // The handler refers to this iteration's vector, while the processor lives on into the
        // next one, so it is removed before the vector goes.
        proc.OnProgressNoise = nullptr;
        ASSERT_EQ(reports.size(), 101u + 1); // and the reset to 0 at the end
        EXPECT_EQ(reports[0], 0);
        EXPECT_EQ(reports[100], 100);
    }
}

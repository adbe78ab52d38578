// The vector median members of the noise processor: the window filter on a
// rectangle or the whole image, the fast 3 x 3 bodies, the 3 x 3 median with
// noise detection and the test form of the fast modified median. The kernels
// are in vmf.cpp; this file runs them in the filter frame.
#include "noise/imagingprocnoise.h"

#include "noise/distances.h"
#include "noise/numformat.h"
#include "noise/vector/vmfpasses.h"

#include <memory>
#include <vector>

namespace sx {

void TImagingProcNoise::RunVmf(const TFilterArea& area, const TVmfKernel& kernel, int passes, int maskSize,
                               const std::string& caption, bool toFile, const std::string& outFileName,
                               const std::function<void(TFilterRun&)>& more) {
    std::unique_ptr<TVmfPasses> work;
    TFilterRun run(area, passes, toFile, outFileName, caption);
    // Rectangle windows are clamped into the rectangle: its edge pixels
    // repeated outwards. The whole image sits in a black border.
    // Rows of a bitmap in memory stay put, so threads may copy them; a
    // mapped row is valid only until the next row access.
    std::vector<TRGBTriple*> rows;
    auto rowsStay = [&] { return GetPxBitmap()->GetLocation() != LocationMappedFile; };
    auto collectRows = [&](const TFilterArea& a) {
        TPxBitmap& bmp = *GetPxBitmap();
        rows.resize(static_cast<size_t>(a.Height()));
        for (int y = a.Y1; y <= a.Y2; ++y) rows[static_cast<size_t>(y - a.Y1)] = bmp.Scanline<TRGBTriple>(y) + a.X1;
    };
    run.Setup = [&](const TFilterArea& a) {
        work = std::make_unique<TVmfPasses>(kernel, a.Width(), a.Height(), a.IsRect);
        TPxBitmap& bmp = *GetPxBitmap();
        if (rowsStay()) {
            collectRows(a);
            work->LoadRows([&](int y) { return rows[static_cast<size_t>(y)]; });
            return;
        }
        for (int y = a.Y1; y <= a.Y2; ++y) work->LoadRow(y - a.Y1, bmp.Scanline<TRGBTriple>(y) + a.X1);
    };
    run.BeginPass = [&](int) { work->BeginPass(); };
    run.Rows = [&](int, int y0, int y1) { work->Rows(y0 - run.Area.Y1, y1 - run.Area.Y1 + 1); };
    run.EndPass = [&](int) {
        work->EndPass();
        const TFilterArea& a = run.Area;
        TPxBitmap& bmp = *GetPxBitmap();
        if (rowsStay()) {
            collectRows(a); // the pump may have replaced the bitmap's storage
            work->StoreRows([&](int y) { return rows[static_cast<size_t>(y)]; });
            return;
        }
        for (int y = a.Y1; y <= a.Y2; ++y) work->StoreRow(y - a.Y1, bmp.Scanline<TRGBTriple>(y) + a.X1);
    };
    run.NameParts = [&](int pass) { return NamePart("_A=", maskSize) + IterPart(pass); };
    run.Release = [&] { work.reset(); };
    if (more) more(run);
    RunFilter(run);
}

void TImagingProcNoise::VMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                bool ToFile, const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(TFilterArea::Rect(X1, Y1, X2, Y2), VmfWindowKernel(Norm, MaskSize), Passes, MaskSize, "VMF", ToFile,
           OutFileName);
}

void TImagingProcNoise::VMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                            const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(TFilterArea::Whole(), VmfWindowKernel(Norm, MaskSize), Passes, MaskSize, "VMF", ToFile, OutFileName);
}

void TImagingProcNoise::VMF3x3(int Passes, TDistanceNorm Norm, bool ToFile, const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(TFilterArea::Whole(), Vmf3x3Kernel(Norm), Passes, 1, "VMF", ToFile, OutFileName);
}

void TImagingProcNoise::VMF3x3L1(int Passes, bool ToFile, const std::string& OutFileName) {
    VMF3x3(Passes, NormL1, ToFile, OutFileName);
}
void TImagingProcNoise::VMF3x3L2(int Passes, bool ToFile, const std::string& OutFileName) {
    VMF3x3(Passes, NormL2, ToFile, OutFileName);
}
void TImagingProcNoise::VMF3x3Lmax(int Passes, bool ToFile, const std::string& OutFileName) {
    VMF3x3(Passes, NormLmax, ToFile, OutFileName);
}
void TImagingProcNoise::VMF3x3Canberra(int Passes, bool ToFile, const std::string& OutFileName) {
    VMF3x3(Passes, NormCanberra, ToFile, OutFileName);
}

void TImagingProcNoise::VMF_ND(int Passes, int Kappa, int Thr, bool ToFile, const std::string& OutFileName) {
    RunVmf(TFilterArea::Whole(), VmfNdKernel(Kappa, Thr), Passes, 1, "VMF_ND", ToFile, OutFileName);
}

// The test form of the fast modified vector median: the fast 3 x 3 body on
// the whole image inside a black frame, with Double sums of L2 distances and
// the threshold taken once from the centre's sum.
void TImagingProcNoise::FMVMFTest(int Passes, uint8_t /*MaskSize*/, double Beta, bool ToFile,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    RunVmf(TFilterArea::Whole(), FmvmfTestKernel(NormToRawScale(Norm, Beta)), Passes, 1, "FMVMF", ToFile,
           OutFileName, [&](TFilterRun& run) {
               run.CalcStat = CalcStat;
               run.OrgFileName = OrgFileName;
               run.BatchPrefix = [Beta](int pass) { return FormatNameNumber(Beta) + "; " + std::to_string(pass); };
           });
}

void TImagingProcNoise::FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                        const std::string& OutFileName, TDistanceNorm Norm) {
    FMVMFTest(Passes, MaskSize, Beta, ToFile, OutFileName, Norm, false, "non");
}

} // namespace sx

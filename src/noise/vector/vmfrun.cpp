// The vector median members of the noise processor: the window filter on a
// rectangle or the whole image, the fast 3 x 3 bodies, the 3 x 3 median with
// noise detection and the test form of the fast modified median. The kernels
// are in vmf.cpp; this file runs them in the filter frame.
#include "noise/imagingprocnoise.h"

#include "noise/distances.h"
#include "noise/memberaliases.h"
#include "noise/numformat.h"
#include "noise/vector/vmfpasses.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sx {

namespace {

constexpr TParamDesc kRectParams[] = {kParamX1, kParamY1, kParamX2, kParamY2, kParamPasses, kParamNorm, kParamMaskSize};
constexpr TParamDesc kWholeParams[] = {kParamPasses, kParamNorm, kParamMaskSize};
constexpr TParamDesc k3x3Params[] = {kParamPasses, kParamNorm};
constexpr TParamDesc kPassesOnly[] = {kParamPasses};
// The detector's ranges and defaults are those of its dialog.
constexpr TParamDesc kNdParams[] = {kParamPasses, {"Kappa", TParamKind::Int, 0, 8, 3}, {"Thr", TParamKind::Int, 0, 768, 50}};
// The test form's MaskSize is not used: the window is 3 x 3.
constexpr TParamDesc kTestParams[] = {
    kParamPasses,
    WithHelp(kParamBeta, "threshold on the norm's 0..1 scale: a neighbour replaces the centre only when its "
                         "summed distance falls short of the centre's by more than this"),
    kParamNorm};

constexpr TNamePartDesc kMaskParts[] = {{"_A=", "MaskSize"}, kPartIter};
constexpr TNamePartDesc k3x3Parts[] = {{"_A=1"}, kPartIter};

constexpr TMemberDesc kVMFRect{"VMFRect", "VMF", "VMF on a rectangle only (ends included), the rest of the image left as it was; windows at the rectangle's edge repeat its edge pixels instead of reading past it", kRectParams,
                               kMaskParts,
                               [](P& p, const C& c) {
                                   p.VMFRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Byte(6),
                                             c.ToFile, c.OutFileName);
                               },
                               true};
constexpr TMemberDesc kVMF{"VMF", "VMF", "vector median filter: each pixel becomes the colour of its window whose summed distance to the others is least, so impulses go and edges stay", kWholeParams, kMaskParts,
                           [](P& p, const C& c) { p.VMF(c.Int(0), c.Int(1), c.Byte(2), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF3x3{"VMF3x3", "VMF", "VMF on the 3 x 3 window by a faster body: each pair's distance computed once as the window slides, the candidates taken in column order and L2 sums in single precision, so ties and near ties can go another way than in VMF", k3x3Params, k3x3Parts,
                              [](P& p, const C& c) { p.VMF3x3(c.Int(0), c.Int(1), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF3x3L1{"VMF3x3L1", "VMF", "VMF3x3 with its norm fixed to L1: the same image as VMF3x3 with norm 0", kPassesOnly,
                                k3x3Parts,
                                [](P& p, const C& c) { p.VMF3x3L1(c.Int(0), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF3x3L2{"VMF3x3L2", "VMF", "VMF3x3 with its norm fixed to L2: the same image as VMF3x3 with norm 1", kPassesOnly,
                                k3x3Parts,
                                [](P& p, const C& c) { p.VMF3x3L2(c.Int(0), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF3x3Lmax{"VMF3x3Lmax", "VMF", "VMF3x3 with its norm fixed to Lmax: the same image as VMF3x3 with norm 2",
                                  kPassesOnly, k3x3Parts,
                                  [](P& p, const C& c) { p.VMF3x3Lmax(c.Int(0), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF3x3Canberra{"VMF3x3Canberra", "VMF", "VMF3x3 with its norm fixed to Canberra: the same image as VMF3x3 with norm 3",
                                      kPassesOnly, k3x3Parts,
                                      [](P& p, const C& c) { p.VMF3x3Canberra(c.Int(0), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kVMF_ND{"VMF_ND", "VMF_ND", "vector median with noise detection: only the pixels that more than KAPPA of their 8 neighbours differ from by more than THR are replaced by their 3 x 3 L1 vector median", kNdParams,
                              k3x3Parts,
                              [](P& p, const C& c) { p.VMF_ND(c.Int(0), c.Int(1), c.Int(2), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kFMVMFTest{"FMVMFTest", "FMVMF", "test form of FMVMF on the 3 x 3 window: L2 distances summed in double precision whatever NORM (which only scales BETA), the threshold BETA applied to the centre's own sum; its sums and borders differ from FMVMF's, and so can its image",
                                 kTestParams, k3x3Parts,
                                 [](P& p, const C& c) {
                                     p.FMVMFTest(c.Int(0), 1, c.Real(1), c.ToFile, c.OutFileName, c.Int(2), c.CalcStat,
                                                 c.OrgFileName);
                                 }};
constexpr TMemberDesc kFMVMFTestNoStat{"FMVMFTestNoStat", "FMVMF",
                                       "FMVMFTest without its statistics rows in the workbench's batch sweeps; the same image",
                                       kTestParams, k3x3Parts, [](P& p, const C& c) {
                                           p.FMVMFTestNoStat(c.Int(0), 1, c.Real(1), c.ToFile, c.OutFileName, c.Int(2));
                                       }};

} // namespace

void TImagingProcNoise::RunVmf(const TMemberDesc& member, std::vector<double> values, const TFilterArea& area,
                               const TVmfKernel& kernel, bool toFile, const std::string& outFileName,
                               const std::function<void(TFilterRun&)>& more) {
    std::unique_ptr<TVmfPasses> work;
    TFilterRun run(member, std::move(values), area, toFile, outFileName);
    const TOutsideRows* outside = OutsideRows;
    // Outside rows give the package's arrays with no copy; the files and
    // statistics are written from the bitmap.
    if (outside && (area.IsRect || toFile)) throw EInvalidOperation("Rows outside the bitmap need a whole run in memory");
    auto outsideIn = [outside](int y) {
        return reinterpret_cast<const TRGBTriple*>(outside->In + outside->InStride * static_cast<ptrdiff_t>(y));
    };
    auto outsideOut = [outside](int y) {
        return reinterpret_cast<TRGBTriple*>(outside->Out + outside->OutStride * static_cast<ptrdiff_t>(y));
    };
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
    // Row y of the area, fetched on the calling thread.
    auto bitmapRow = [&](int y) { return GetPxBitmap()->Scanline<TRGBTriple>(run.Area.Y1 + y) + run.Area.X1; };
    run.Setup = [&](const TFilterArea& a) {
        work = std::make_unique<TVmfPasses>(kernel, a.Width(), a.Height(), a.IsRect);
        if (outside) work->SetRowOrder(TTripleOrder::Rgb);
    };
    // Whether the pass's input is only in the image: the working copies
    // are loaded for the first pass that uses them. With outside rows the
    // first pass's input is In, the later passes' Out.
    bool inArea = true, inSource = outside != nullptr;
    auto load = [&] {
        const TFilterArea& a = run.Area;
        if (outside) {
            if (inSource) work->LoadRowsLater(outsideIn);
            else work->LoadRowsLater();
        } else if (!rowsStay()) {
            for (int y = 0; y < a.Height(); ++y) {
                CheckRowStop();
                work->LoadRow(y, bitmapRow(y));
            }
        } else if (!a.IsRect) {
            work->LoadRowsLater(); // by the first pass's threads
        } else {
            collectRows(a);
            work->LoadRows([&](int y) { return rows[static_cast<size_t>(y)]; });
        }
        inArea = false;
        inSource = false;
    };
    run.BeginPass = [&](int) {
        if (inArea) load();
        work->BeginPass();
    };
    // Nobody watching: the pass goes over the image's rows, without copies.
    run.WholePass = [&](int) {
        if (outside) {
            // From In into Out, stoppable; a later pass in place could not
            // stop, so it takes the working copy.
            if (!inSource) return false;
            work->PassApart(outsideIn, outsideOut);
            inSource = false;
            return true;
        }
        if (!rowsStay()) return false;
        collectRows(run.Area);
        work->PassInPlace([&](int y) { return rows[static_cast<size_t>(y)]; });
        inArea = true;
        return true;
    };
    // The rows are loaded, filtered and (by the call that finishes the pass)
    // stored in one hand-off to the threads.
    run.Rows = [&](int, int y0, int y1) {
        y0 -= run.Area.Y1;
        y1 -= run.Area.Y1 - 1;
        if (work->Ready(y0, y1)) return;
        if (outside) {
            work->Rows(y0, y1, outsideOut);
            return;
        }
        if (!rowsStay()) {
            work->LoadRowsNow(bitmapRow);
            work->Rows(y0, y1);
            return;
        }
        collectRows(run.Area); // the pump may have replaced the bitmap's storage
        work->Rows(y0, y1, [&](int y) { return rows[static_cast<size_t>(y)]; });
    };
    run.EndPass = [&](int) {
        const bool stored = work->PassStored();
        work->EndPass();
        if (stored) return;
        const TFilterArea& a = run.Area;
        if (outside) {
            work->StoreRows(outsideOut);
            return;
        }
        if (rowsStay()) {
            collectRows(a);
            work->StoreRows([&](int y) { return rows[static_cast<size_t>(y)]; });
            return;
        }
        for (int y = 0; y < a.Height(); ++y) work->StoreRow(y, bitmapRow(y));
    };
    // Stopped after a result went to the image early: the last whole pass back.
    run.Release = [&] {
        if (work && work->PassStored()) {
            if (outside) work->UnstorePass(outsideOut);
            else work->UnstorePass(bitmapRow);
        }
        work.reset();
    };
    run.WholePassStops = outside != nullptr;
    if (more) more(run);
    if (outside && run.CalcStat) throw EInvalidOperation("Rows outside the bitmap need a whole run in memory");
    RunFilter(run);
}

void TImagingProcNoise::VMFRect(int X1, int Y1, int X2, int Y2, int Passes, TDistanceNorm Norm, uint8_t MaskSize,
                                bool ToFile, const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(kVMFRect, ParamValues(X1, Y1, X2, Y2, Passes, Norm, MaskSize), TFilterArea::Rect(X1, Y1, X2, Y2),
           VmfWindowKernel(Norm, MaskSize), ToFile, OutFileName);
}

void TImagingProcNoise::VMF(int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                            const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(kVMF, ParamValues(Passes, Norm, MaskSize), TFilterArea::Whole(), VmfWindowKernel(Norm, MaskSize), ToFile,
           OutFileName);
}

void TImagingProcNoise::VMF3x3(int Passes, TDistanceNorm Norm, bool ToFile, const std::string& OutFileName) {
    if (!IsValidNorm(Norm)) return;
    RunVmf(kVMF3x3, ParamValues(Passes, Norm), TFilterArea::Whole(), Vmf3x3Kernel(Norm), ToFile, OutFileName);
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
    RunVmf(kVMF_ND, ParamValues(Passes, Kappa, Thr), TFilterArea::Whole(), VmfNdKernel(Kappa, Thr), ToFile,
           OutFileName);
}

// The test form of the fast modified vector median: the fast 3 x 3 body on
// the whole image inside a black frame, with Double sums of L2 distances and
// the threshold taken once from the centre's sum.
void TImagingProcNoise::FMVMFTest(int Passes, uint8_t /*MaskSize*/, double Beta, bool ToFile,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    RunVmf(kFMVMFTest, ParamValues(Passes, Beta, Norm), TFilterArea::Whole(),
           FmvmfTestKernel(NormToRawScale(Norm, Beta)), ToFile, OutFileName, [&](TFilterRun& run) {
               run.CalcStat = CalcStat;
               run.OrgFileName = OrgFileName;
               run.BatchPrefix = [Beta](int pass) { return FormatNameNumber(Beta) + "; " + std::to_string(pass); };
           });
}

void TImagingProcNoise::FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                        const std::string& OutFileName, TDistanceNorm Norm) {
    FMVMFTest(Passes, MaskSize, Beta, ToFile, OutFileName, Norm, false, "non");
}

// The whole-image members: the rectangle's windows are clamped into it.
bool TImagingProcNoise::RunsOnOutsideRows(const TMemberDesc& member) {
    const auto rows = memberrows::Vmf();
    return !member.Rect && std::find(rows.begin(), rows.end(), &member) != rows.end();
}

namespace memberrows {

std::span<const TMemberDesc* const> Vmf() {
    static constexpr const TMemberDesc* rows[] = {&kVMFRect, &kVMF, &kVMF3x3, &kVMF3x3L1, &kVMF3x3L2,
                                                  &kVMF3x3Lmax, &kVMF3x3Canberra, &kVMF_ND, &kFMVMFTest,
                                                  &kFMVMFTestNoStat};
    return rows;
}

} // namespace memberrows

} // namespace sx

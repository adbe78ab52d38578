// The mean and crossing level median mean members of the noise processor.
#include "noise/vector/amf.h"
#include "noise/memberaliases.h"
#include "noise/imagingprocnoise.h"
#include "noise/inplacerows.h"
#include "noise/rowpool.h"

#include "core/pxrows.h"

#include <vector>

namespace sx {

namespace {

// Binds two window filters, an arithmetic mean and a blend of vector median and mean, to the noise
// processor and describes them in constant tables for callers that go by parameter lists. Each
// descriptor's lambda turns positional arguments into a member call. The member fills a TFilterRun
// with callbacks that capture its local copies and state by reference, then hands it to
// RunFilterOnCopies, so those locals must outlive that call. The row arithmetic itself is in
// AMFRow, AMFRowOf and CLMMFRow.
constexpr TParamDesc kAmfRectParams[] = {kParamX1, kParamY1, kParamX2, kParamY2, kParamPasses, kParamMaskSize};
constexpr TParamDesc kAmfParams[] = {kParamPasses, kParamMaskSize};
constexpr TNamePartDesc kAmfParts[] = {{"_A=", "MaskSize"}, kPartIter};
// Beta is the blend's gamma here, and Alpha changes it between passes.
constexpr TParamDesc kClmmfBeta = WithHelp(
    kParamBeta, "gamma of the blend of the vector median and the window mean: 0 gives the arithmetic mean, "
                "larger values tend to the vector median");
// The order here fixes the indices the kCLMMFRect lambda reads and the order RunCLMMF's caller
// gives ParamValues: Alpha is 4, Beta 5, AlphaMult 6. Move an entry and all three places must
// change together.
constexpr TParamDesc kClmmfRectParams[] = {kParamX1,        kParamY1,     kParamX2,   kParamY2,      kParamAlpha,
                                           kClmmfBeta,      kParamAlphaMult, kParamPasses, kParamNorm, kParamMaskSize};
// Not the rectangle's order without its corners: AlphaMult and Passes come before Alpha and Beta,
// so here Alpha is index 2 and Beta 3.
constexpr TParamDesc kClmmfParams[] = {kParamAlphaMult, kParamPasses, kParamAlpha,
                                       kClmmfBeta,      kParamNorm,   kParamMaskSize};
// The entry Beta, then Alpha under the label of its mode.
constexpr TNamePartDesc kClmmfParts[] = {{"_gamma=", "Beta"}, kPartAlpha, {"_A=", "MaskSize"}, kPartIter};

constexpr TMemberDesc kAMFRect{"AMFRect", "AMF", "AMF on a rectangle only (ends included), the rest of the image left as it was",
                               kAmfRectParams, kAmfParts,
                               [](P& p, const C& c) {
                                   p.AMFRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Byte(5), c.ToFile,
                                             c.OutFileName);
                               },
                               true};
constexpr TMemberDesc kAMF{"AMF", "AMF", "arithmetic mean filter: each pixel becomes the mean colour of its window", kAmfParams, kAmfParts,
                           [](P& p, const C& c) { p.AMF(c.Int(0), c.Byte(1), c.ToFile, c.OutFileName); }};
constexpr TMemberDesc kCLMMFRect{"CLMMFRect", "CLMMF", "CLMMF on a rectangle only (ends included), the rest of the image left as it was",
                                 kClmmfRectParams, kClmmfParts,
                                 [](P& p, const C& c) {
                                     p.CLMMFRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Real(4), c.Real(5),
                                                 c.Bool(6), c.Int(7), c.Int(8), c.Byte(9), c.ToFile, c.OutFileName);
                                 },
                                 true};
constexpr TMemberDesc kCLMMF{"CLMMF", "CLMMF",
                             "crossing level median mean filter: each pixel becomes a blend of its window's vector median and the window's mean, weighted by BETA (0 gives the plain mean, a large BETA the vector median); ALPHA changes BETA after each pass (ALPHAMULT 1 multiplies, 0 adds)",
                             kClmmfParams, kClmmfParts, [](P& p, const C& c) {
                                 p.CLMMF(c.Bool(0), c.Int(1), c.Real(2), c.Real(3), c.Int(4), c.Byte(5), c.ToFile,
                                         c.OutFileName);
                             }};

} // namespace

void TImagingProcNoise::AMFRect(int X1, int Y1, int X2, int Y2, int Passes, uint8_t MaskSize, bool ToFile,
                                const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    TFilterRun run(kAMFRect, ParamValues(X1, Y1, X2, Y2, Passes, MaskSize), TFilterArea::Rect(X1, Y1, X2, Y2), ToFile,
                   OutFileName);
    const int r = MaskSize;
    // The copies hold only the area, so image rows are shifted to start at 0: with Area.Y1 = 40,
    // image row 43 is copy row 3. Windows therefore clamp at the area's edge, not the image's.
    run.Row = [&](int, int y, int) { AMFRow(in, out, y - run.Area.Y1, r); };
    run.ParallelRows = true;
    // Nobody watching: the mean goes over the image's rows, without copies,
    // unless windows so tall leave too few bands to keep the threads busy.
    std::vector<TRGBTriple*> rows;
    run.WholePass = [&](int) {
        TPxBitmap& bmp = *GetPxBitmap();
        const TFilterArea& a = run.Area;
        // Declining has to come before any pixel is written, since the pass is then left to the
        // copying path, which needs the input intact.
        if (!RowsStayPut(bmp) || !InPlaceBandsFit(a.Height(), r)) return false;
        rows.resize(static_cast<size_t>(a.Height()));
        // Each pointer is advanced to the area's left column, so that column 0 and width w mean
        // the same as in the copies and both paths clamp alike.
        for (int y = 0; y < a.Height(); ++y) rows[static_cast<size_t>(y)] = bmp.Scanline<TRGBTriple>(a.Y1 + y) + a.X1;
        const int w = a.Width();
        InPlaceRows(rows.data(), w, a.Height(), r,
                    [&](const TRGBTriple* const* window, TRGBTriple* row, int) { AMFRowOf(window, w, row, r); });
        return true;
    };
    RunFilterOnCopies(run, in, out);
}

void TImagingProcNoise::AMF(int Passes, uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    // The corners are inclusive, hence MaxX() and MaxY(). The run goes through AMFRect and so
    // carries the kAMFRect descriptor, unlike CLMMF, which passes its own.
    AMFRect(0, 0, MaxX(), MaxY(), Passes, MaskSize, ToFile, OutFileName);
}

namespace {

// Shared body of both CLMMF members. The parameters arrive twice: values describes the run, while
// the separate arguments drive the arithmetic, so the two must agree.
void RunCLMMF(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
              const TFilterArea& area, double Alpha, double Beta, bool AlphaMult, TDistanceNorm Norm, uint8_t MaskSize,
              bool ToFile, const std::string& OutFileName) {
    TRGBTripleDynamicArray in, out;
    // The names show the entry Beta; the passes use the updated one.
    TFilterRun run(member, std::move(values), area, ToFile, OutFileName);
    // MaskSize is a radius, not a width: 2 gives a 5 x 5 window of 25 offsets.
    const int r = MaskSize;
    double beta = Beta;
    TCLMMFWeights w;
    // Checked when a pass runs: no pass leaves the image and sets the caption.
    run.BeginPass = [&](int) {
        if (!IsValidNorm(Norm)) throw EInvalidOperation("Unknown distance norm");
        // Computed once before the pass's rows start, so the parallel workers only read w. As beta
        // changes between passes, a later pass can raise EFloatError after earlier ones succeeded.
        w = CLMMFWeights(r, beta);
    };
    // CLMMFRow writes to its scratch, so parallel rows need one per worker, picked by the worker
    // index.
    std::vector<TCLMMFScratch> scratch(FilterThreadCount());
    run.Row = [&](int, int y, int worker) { CLMMFRow(in, out, y - run.Area.Y1, r, Norm, w, scratch[worker]); };
    // With Beta 2 and Alpha 0.5, three passes use 2, 1, 0.5 when multiplying and 2, 2.5, 3 when
    // adding.
    run.EndPass = [&](int) { beta = AlphaMult ? beta * Alpha : beta + Alpha; };
    run.ParallelRows = true;
    proc.RunFilterOnCopies(run, in, out);
}

} // namespace

void TImagingProcNoise::CLMMFRect(int X1, int Y1, int X2, int Y2, double Alpha, double Beta, bool AlphaMult,
                                  int Passes, TDistanceNorm Norm, uint8_t MaskSize, bool ToFile,
                                  const std::string& OutFileName) {
    RunCLMMF(*this, kCLMMFRect, ParamValues(X1, Y1, X2, Y2, Alpha, Beta, AlphaMult, Passes, Norm, MaskSize),
             TFilterArea::Rect(X1, Y1, X2, Y2), Alpha, Beta, AlphaMult, Norm, MaskSize, ToFile, OutFileName);
}

void TImagingProcNoise::CLMMF(bool AlphaMult, int Passes, double Alpha, double Beta, TDistanceNorm Norm,
                              uint8_t MaskSize, bool ToFile, const std::string& OutFileName) {
    RunCLMMF(*this, kCLMMF, ParamValues(AlphaMult, Passes, Alpha, Beta, Norm, MaskSize), TFilterArea::Whole(), Alpha,
             Beta, AlphaMult, Norm, MaskSize, ToFile, OutFileName);
}

namespace memberrows {

std::span<const TMemberDesc* const> Amf() {
    // Static because the returned span only points at this array, which must outlive the call.
    static constexpr const TMemberDesc* rows[] = {&kAMFRect, &kAMF, &kCLMMFRect, &kCLMMF};
    return rows;
}

} // namespace memberrows

} // namespace sx

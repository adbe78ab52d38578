// The vector directional and vector angle impulse members of the noise processor.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/rowpool.h"
#include "noise/vector/vdf.h"

#include <functional>
#include <vector>

namespace sx {

namespace {

constexpr TParamDesc kFilterType{"FilterType", TParamKind::Byte, 0, 255, DDF,
                                 "0 BVDF (the candidate of least summed angle to the others), 1 DDF (angles and "
                                 "distances combined), other values the other DDF form"};
constexpr TParamDesc kImpulseBeta = WithHelp(
    kParamBeta, "strength of the angle penalty: a neighbour weighs exp(-beta * angle-magnitude measure / "
                "(pi * 255)); alpha changes it between passes");
// The order counts: the member row reads the values by position, c.Int(0) being Passes, and VDF
// lists them for ParamValues in the same order.
constexpr TParamDesc kVdfParams[] = {kParamPasses, kParamMaskSize, kFilterType};
constexpr TNamePartDesc kVdfParts[] = {{"_A=", "MaskSize"}, kPartIter};
constexpr TParamDesc kImpulseRectParams[] = {kParamX1,    kParamY1,   kParamX2,       kParamY2,       kParamPasses,
                                             kParamAlpha, kImpulseBeta, kParamMaskSize, kParamAlphaMult};
constexpr TParamDesc kImpulseParams[] = {kParamPasses, kParamMaskSize, kParamAlpha, kImpulseBeta, kParamAlphaMult};
// The entry Beta, then Alpha under the label of its mode.
constexpr TNamePartDesc kImpulseParts[] = {{"_Beta=", "Beta"}, kPartAlpha, {"_A=", "MaskSize"}, kPartIter};

constexpr TMemberDesc kVDF{"VDF", "VDF", "vector directional filter: each pixel becomes the colour of its window with the least summed angle to the others (FILTERTYPE 0, BVDF), the least product of angle and L2 sums (1, DDF) or the least summed angle-times-magnitude distance (2 and above): colours are ordered by direction, that is hue and saturation, rather than by distance as in VMF",
                           kVdfParams, kVdfParts, [](P& p, const C& c) {
                               p.VDF(c.Int(0), c.Byte(1), TVDFType(c.Byte(2)), c.ToFile, c.OutFileName);
                           }};
constexpr TMemberDesc kVectorDirectionImpulseRect{
    "VectorDirectionImpulseRect", "Imp Noise Vector Angle",
    "VectorDirectionImpulse on a rectangle only (ends included), the rest of the image left as it was", kImpulseRectParams, kImpulseParts,
    [](P& p, const C& c) {
        // The positions follow kImpulseRectParams, where MaskSize comes after Alpha and Beta, at
        // 7. In the whole-image member it stands before them, at 1, so the two calls cannot be
        // copied from one another.
        p.VectorDirectionImpulseRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Real(5), c.Real(6),
                                     c.Byte(7), c.ToFile, c.Bool(8), c.OutFileName);
    },
    true};
constexpr TMemberDesc kVectorDirectionImpulse{
    "VectorDirectionImpulse", "Imp noise Vector Angle",
    "vector angle filter for impulses: each pixel becomes the window colour whose summed similarity exp(-BETA x its angle-magnitude distance) to the other neighbours is largest, the centre left out of every sum so that an impulse there has no vote; ALPHA changes BETA after each pass (ALPHAMULT 1 multiplies, 0 adds)",
    kImpulseParams, kImpulseParts, [](P& p, const C& c) {
        p.VectorDirectionImpulse(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName);
    }};

// The frame of both filters on one area: copies in and out, the result into
// the bitmap and on to the next pass. Small windows take the pass-wide pair
// band, larger ones the row kernel (row(y, worker), area-relative y) on all
// threads; both read only the input copy.
void RunDirectionFilter(TImagingProcNoise& proc, TFilterRun& run, TDirectionKind kind, int m, const double& beta,
                        const std::function<void(TRGBTripleDynamicArray&, TRGBTripleDynamicArray&, int, int)>& row) {
    // The hooks set on run hold these locals and the caller's beta by reference, so the whole run
    // has to take place before this function returns. This is also what lets VDF pass a plain 0.0
    // for beta: the temporary lives until the call ends.
    TRGBTripleDynamicArray in, out;
    TDirectionPass band;
    bool useBand = false;
    run.Setup = [&](const TFilterArea& a) { useBand = TDirectionPass::Serves(m, a.Width()); };
    run.BeginPass = [&](int) {
        // Begin takes beta by value, so each pass needs a new call to see what EndPass made of it;
        // the measures of the earlier input are dropped at the same time.
        if (useBand) band.Begin(kind, m, beta, in.Cols(), in.Rows());
    };
    run.Rows = [&](int, int y0, int y1) {
        // Rows arrive counted in the image, while the copies start at the top of the area: with
        // Area.Y1 = 100, rows 100..163 become 0..63, both ends included.
        const int top = run.Area.Y1;
        if (useBand) band.Rows(in, out, y0 - top, y1 - top);
        else ParallelRows(y0 - top, y1 - top, [&](int y, int worker) { row(in, out, y, worker); });
    };
    run.Release = [&] { band.Clear(); };
    proc.RunFilterOnCopies(run, in, out);
}

void RunImpulse(TImagingProcNoise& proc, const TMemberDesc& member, std::vector<double> values,
                const TFilterArea& area, double Alpha, double Beta, uint8_t MaskSize, bool ToFile, bool AlphaMult,
                const std::string& OutFileName) {
    // One scratch per filter thread, picked by worker number, so that rows filtered at the same
    // time share none. Only the row kernel uses it; the band keeps workers of its own.
    std::vector<TVDFScratch> scratch(static_cast<size_t>(FilterThreadCount()));
    // The names show the entry Beta; the passes use the updated one.
    TFilterRun run(member, std::move(values), area, ToFile, OutFileName);
    run.RelativeRows = true; // reporting rows from the top of the rectangle
    const int m = MaskSize;
    double beta = Beta;
    // With Beta = 2 and Alpha = 0.5, three passes use 2, 1 and 0.5 when multiplying, and 2, 2.5
    // and 3 when adding. Both paths see the change, because the row lambda and RunDirectionFilter
    // each hold this variable by reference.
    run.EndPass = [&](int) { beta = AlphaMult ? beta * Alpha : beta + Alpha; };
    RunDirectionFilter(proc, run, TDirectionKind::Impulse, m, beta,
                       [&](TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int worker) {
                           VectorDirectionImpulseRow(in, out, y, m, beta, scratch[static_cast<size_t>(worker)]);
                       });
}

} // namespace

void TImagingProcNoise::VDF(int Passes, uint8_t MaskSize, TVDFType FilterType, bool ToFile,
                            const std::string& OutFileName) {
    std::vector<TVDFScratch> scratch(static_cast<size_t>(FilterThreadCount()));
    TFilterRun run(kVDF, ParamValues(Passes, MaskSize, FilterType), TFilterArea::Whole(), ToFile, OutFileName);
    const int m = MaskSize;
    // Any byte other than the two named values, say 7, ends at OtherDDF. The row kernel is given
    // FilterType itself, so it has to draw the same line for small and large windows to follow one
    // rule.
    const TDirectionKind kind = FilterType == BVDF ? TDirectionKind::BVDF
                                : FilterType == DDF ? TDirectionKind::DDF
                                                    : TDirectionKind::OtherDDF;
    // The 0.0 has no effect on the band: Measure hands beta on only for Impulse.
    RunDirectionFilter(*this, run, kind, m, 0.0,
                       [&](TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int worker) {
                           VDFRow(in, out, y, m, FilterType, scratch[static_cast<size_t>(worker)]);
                       });
}

void TImagingProcNoise::VectorDirectionImpulseRect(int X1, int Y1, int X2, int Y2, int Passes, double Alpha,
                                                   double Beta, uint8_t MaskSize, bool ToFile, bool AlphaMult,
                                                   const std::string& OutFileName) {
    // Alpha and Beta go in twice: once among the values that describe the run, which stay as
    // entered, and once as the numbers the passes work with. The values must keep the order of the
    // member's parameter list.
    RunImpulse(*this, kVectorDirectionImpulseRect, ParamValues(X1, Y1, X2, Y2, Passes, Alpha, Beta, MaskSize, AlphaMult),
               TFilterArea::Rect(X1, Y1, X2, Y2), Alpha, Beta, MaskSize, ToFile, AlphaMult, OutFileName);
}

void TImagingProcNoise::VectorDirectionImpulse(int Passes, uint8_t MaskSize, double Alpha, double Beta, bool ToFile,
                                               bool AlphaMult, const std::string& OutFileName) {
    RunImpulse(*this, kVectorDirectionImpulse, ParamValues(Passes, MaskSize, Alpha, Beta, AlphaMult),
               TFilterArea::Whole(), Alpha, Beta, MaskSize, ToFile, AlphaMult, OutFileName);
}

namespace memberrows {

std::span<const TMemberDesc* const> Vdf() {
    // Static because the returned span only points at the array; an ordinary local would be gone
    // on return. A member described above is handed out only if it is listed here.
    static constexpr const TMemberDesc* rows[] = {&kVDF, &kVectorDirectionImpulseRect, &kVectorDirectionImpulse};
    return rows;
}

} // namespace memberrows

} // namespace sx

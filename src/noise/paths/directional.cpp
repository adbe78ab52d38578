// Directional DPA: the eight straight two-step paths from a centre held at
// least 2 pixels inside the image, weighed by Exp(-beta' x cost) (Alpha and
// Beta) or by Exp(-beta x normalised cost) with the beta of the output pixel
// (adaptive), the first or the last pixel of each path averaged. All eight
// costs come first, each two look-ups in the band's distance planes; then
// the weights in the order S, N, W, E, SW, NE, NW, SE.
#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/paths/adaptiveframe.h"
#include "noise/paths/pathengine.h"
#include "noise/paths/pathplanes.h"
#include "noise/rowpool.h"

#include <algorithm>
#include <array>

namespace sx {

namespace {

// The images the held centre needs: 2 pixels on each side of it.
constexpr int kDirMinSide = 6;

// The directions in the order their weights are added.
constexpr int kDirections[8][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, -1}, {-1, -1}, {1, 1}};

// The centre a coordinate's paths start from: 2 below the low side, max - 3
// (not - 2) past max - 2.
int Held(int v, int max) { return v < 2 ? 2 : v > max - 2 ? max - 3 : v; }

// The kernel behind both directional bodies. Prepare must run first, since it lays out the step
// offsets for one image width; BeginPass follows at the start of each pass, since the weight table
// depends on that pass's beta; Rows comes after both. Band changes no field: it reads what the
// first two calls filled and writes only thread-local buffers and its own rows of the output.
class TDirectional {
public:
    // Mode 1 averages the first pixel of each path, other modes the last;
    // adaptive: the beta of each pixel from gamma, else beta' of the pass.
    TDirectional(int mode, TDistanceNorm norm, bool adaptive, double gamma)
        : FNorm(norm), FStride(mode == 1 ? 1 : 2), FAdaptive(adaptive), FGamma(gamma) {}

    // FSteps has the width and the plane size worked into its offsets, so an image of another
    // width needs a new call before its rows are filtered.
    void Prepare(int cols) {
        FCols = cols;
        FPlaneSize = static_cast<ptrdiff_t>(kRowsOfBand) * cols;
        // Each step's distance: the plane of its direction or of the
        // opposite one, at the step's start or end, relative to the centre.
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 2; ++i) {
                // A distance is the same both ways, so it is kept once, at the end from which the
                // step runs right or down. A step that runs up or straight left is turned round
                // and looked up at its far end. For the second step north (k = 1, i = 1), (x, y)
                // goes from (0, -1) to (0, -2), the direction becomes (0, 1), and the offset is 2
                // * FPlaneSize - 2 * cols.
                int dx = kDirections[k][0], dy = kDirections[k][1], x = i * dx, y = i * dy;
                if (dy < 0 || (dy == 0 && dx < 0)) {
                    x += dx;
                    y += dy;
                    dx = -dx;
                    dy = -dy;
                }
                // Four directions are left after the turn: right is plane 0, down-right 1, down 2
                // and down-left 3. The numbers must agree with the order in which FillPathPlanes
                // lays out its planes. NE, (1, -1), becomes (-1, 1) and so shares plane 3 with SW.
                const int plane = dy == 0 ? 0 : dx == 1 ? 1 : dx == 0 ? 2 : 3;
                FSteps[static_cast<size_t>(k)][static_cast<size_t>(i)] = plane * FPlaneSize + y * cols + x;
            }
        // A path has two steps, so twice the dearest step bounds every sum that Band looks up
        // here. Costs that are not integers cannot index a table and are normalised path by path.
        if (IntegerCostNorm(FNorm)) FCosts.Fill(FNorm, 2 * MaxStepCost(FNorm));
    }
    void BeginPass(double rawBeta) {
        FAhead.BeginPass();
        FRawBeta = rawBeta;
        // Filled anew on each pass, because the weights depend on that pass's beta. The adaptive
        // filter has a beta for each pixel, so no single table of weights could serve it.
        if (!FAdaptive && IntegerCostNorm(FNorm)) FWeights.Fill(rawBeta, 2 * MaxStepCost(FNorm));
    }

    void Rows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) {
        // Checked before any band is started, so a norm that is not valid ends this call with the
        // notice and without a row written.
        if (!IsValidNorm(FNorm)) throw EFilterStop(kNotImplemented);
        // Band works on the range it is handed, both ends included. That range may hold at most
        // kBandRows rows, as the planes have room for no more than these and the 8 extra rows.
        FAhead.Rows(in.Rows(), y0, y1, [&](int first, int last) {
            DispatchNorm(FNorm, [&](auto n) { Band<decltype(n)::value>(in, out, first, last); });
        });
    }

private:
    // The held rows of a band lie between 3 rows above it and 2 below it
    // (they are not monotone: row MaxY - 2 holds itself, the rows after it
    // MaxY - 3); their paths need 2 more rows above and 1 below.
    static constexpr int kRowsOfBand = TPathEngine::kBandRows + 8;

    // N fixes the norm at compile time, so the cost type and the choice between table and direct
    // weight are settled outside the pixel loop.
    template <int N>
    void Band(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1) const {
        using Cost = TPlaneCost<N>;
        const int maxX = in.Cols() - 1, maxY = in.Rows() - 1;
        // Both ends are searched for, because the held rows do not rise with y. With maxY = 99,
        // rows 96 to 99 are held at 96, 97, 96 and 96, so the last row of the band need not give
        // the highest centre.
        int low = maxY, high = 0;
        for (int y = y0; y <= y1; ++y) {
            low = std::min(low, Held(y, maxY));
            high = std::max(high, Held(y, maxY));
        }
        // A path north ends two rows above its centre, so the planes start there. At the bottom
        // one row below the highest centre is enough: the second step south starts at that row,
        // and its distance is stored at its start.
        const int top = low - 2;
        // Kept per thread, so bands on different threads do not share a buffer and a later band
        // can use the memory again. The contents belong to the current band only after
        // FillPathPlanes has run.
        thread_local TThreadScratchVector<Cost> planes;
        thread_local TThreadScratchVector<double> beta;
        FillPathPlanes<N>(in, top, high + 1, FPlaneSize, planes);
        // Sized in both modes, because the pixel loop reads an element of it whether or not the
        // filter is adaptive; the value counts only in the adaptive case.
        beta.resize(static_cast<size_t>(FCols));
        for (int y = y0; y <= y1; ++y) {
            CheckRowStop();
            const int cy = Held(y, maxY);
            // Takes y and not cy: the beta belongs to the output pixel, even where the paths start
            // from a held centre elsewhere.
            if (FAdaptive) AdaptiveBetaRow(in, y, FGamma, beta.data());
            // Points at the centre's row in plane 0. The offsets in FSteps carry the jump to the
            // other planes, so one pointer serves all eight paths.
            const Cost* rowPlanes = planes.data() + static_cast<ptrdiff_t>(cy - top) * FCols;
            TRGBTriple* dst = out.Row(y);
            for (int x = 0; x <= maxX; ++x) {
                const int cx = Held(x, maxX);
                const Cost* p = rowPlanes + cx;
                Cost cost[8];
                // The first look-up is the step that leaves the centre, the second the step that
                // goes on from there in the same direction.
                for (size_t k = 0; k < 8; ++k) cost[k] = p[FSteps[k][0]] + p[FSteps[k][1]];
                const double b = beta[static_cast<size_t>(x)];
                TPathSums s;
                for (size_t k = 0; k < 8; ++k) {
                    double w;
                    // FWeights is filled only for the filter with one beta per pass and FCosts
                    // only for integer costs, so these branches must keep to the same conditions
                    // as Prepare and BeginPass.
                    if constexpr (IntegerCostNorm(N)) w = FAdaptive ? PathWeight(b, FCosts[cost[k]]) : FWeights[cost[k]];
                    else w = FAdaptive ? PathWeight(b, NormalisedCost(N, cost[k])) : PathWeight(FRawBeta, cost[k]);
                    // The pixel is counted from the held centre, not from (x, y). For output pixel
                    // (0, 0) the centre is (2, 2), and the path south gives (2, 3) with stride 1
                    // and (2, 4) with stride 2. The centre itself never enters the mean.
                    s.Add(w, in(cx + FStride * kDirections[k][0], cy + FStride * kDirections[k][1]));
                }
                dst[x] = PathMean(s, TZeroWeight::Stop);
            }
        }
    }

    TDistanceNorm FNorm;
    // Steps from the centre to the averaged pixel: 1 for the first pixel of a path, 2 for the
    // last.
    int FStride;
    bool FAdaptive;
    double FGamma;
    int FCols = 0;
    // Elements from one distance plane to the next; Band must hand FillPathPlanes the same value
    // that Prepare used for FSteps.
    ptrdiff_t FPlaneSize = 0;
    std::array<std::array<ptrdiff_t, 2>, 8> FSteps{};
    // Read by Band only for costs that are not integers and without adaptive beta; otherwise the
    // weight comes from a table or from the pixel's own beta.
    double FRawBeta = 0;
    TCostWeights FWeights;   // integer costs, Alpha and Beta
    TNormalisedCosts FCosts; // integer costs, adaptive
    TBandsAhead FAhead;
};

// The two functions stored in run refer to the local images and to the caller's kernel and
// schedule, so run can be used only while this call lasts.
void RunDirectional(P& proc, TDirectional& kernel, TFilterRun& run, const TBetaSchedule* schedule) {
    TRGBTripleDynamicArray in, out;
    run.BeginPass = [&](int pass) {
        // The width is taken from the input image at the first pass, when the images are in place.
        // Prepare has to come before BeginPass and before any rows.
        if (pass == 1) kernel.Prepare(in.Cols());
        // A null schedule marks the adaptive filter, which never reads this beta; the 0 only fills
        // the argument.
        kernel.BeginPass(schedule ? schedule->RawBeta : 0);
    };
    run.Rows = [&](int, int y0, int y1) { kernel.Rows(in, out, y0, y1); };
    proc.RunFilterOnCopies(run, in, out);
}

constexpr TParamDesc kParamMode{"Mode", TParamKind::Byte, 0, 255, 1,
                                "1: each direction gives its path's first pixel, other values: its last pixel"};
// The order is a contract: the values passed to ParamValues and the indices used in the row's call
// follow it. Here Norm is 4 and Mode 5, while ToFile, the file names and CalcStat come from the
// call itself.
constexpr TParamDesc kDirBodyParams[] = {kParamPasses, kParamAlpha, kParamBeta, kParamAlphaMult, kParamNorm, kParamMode};
constexpr TParamDesc kDirDispatchParams[] = {kParamPasses, kParamSteps, kParamAlpha, kParamBeta, kParamAlphaMult,
                                             kParamNorm};
constexpr TParamDesc kDirAdaptiveBodyParams[] = {kParamPasses, kParamGamma, kParamNorm, kParamMode};
constexpr TParamDesc kDirAdaptiveDispatchParams[] = {kParamPasses, kParamSteps, kParamGamma, kParamNorm};
constexpr TNamePartDesc kDirParts[] = {kPartBeta, kPartAlpha, kPartIter};
constexpr TNamePartDesc kDirAdaptiveParts[] = {kPartGamma, kPartIter};

// Both modes are captioned "last".
constexpr const char* kCaption = "DIR DPA last 2 steps";
constexpr const char* kAdaptiveCaption = "DIR DPA last";

constexpr TMemberDesc kDirDPA2Steps{
    "DirDPA2Steps", kCaption, "directional DPA: only the eight straight two-step paths (north, south, east, west and the diagonals) from each pixel, held two pixels inside the image; MODE 1 averages their first pixels, any other their last",
    kDirBodyParams, kDirParts, [](P& p, const C& c) {
        p.DirDPA2Steps(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Bool(3), c.OutFileName, c.Int(4), c.Byte(5),
                       c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDirDPA1st{
    "DirDPA1st", kCaption, "DirDPA2Steps with MODE 1 (the paths' first pixels) and the path length as a parameter (STEPS 2 only)", kDirDispatchParams, kDirParts,
    [](P& p, const C& c) {
        // Steps takes index 1, so each later parameter sits one place further than in
        // kDirBodyParams: Alpha is 2 and Norm 5.
        p.DirDPA1st(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                    c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDirDPA1stNoStat{
    "DirDPA1stNoStat", kCaption, "DirDPA1st without its statistics rows in the workbench's batch sweeps; the same image",
    kDirDispatchParams, kDirParts, [](P& p, const C& c) {
        p.DirDPA1stNoStat(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};
constexpr TMemberDesc kDirDPALast{
    "DirDPALast", kCaption, "DirDPA2Steps with MODE 0 (the paths' last pixels) and the path length as a parameter (STEPS 2 only)", kDirDispatchParams, kDirParts,
    [](P& p, const C& c) {
        p.DirDPALast(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5),
                     c.CalcStat, c.OrgFileName);
    }};
constexpr TMemberDesc kDirDPALastNoStat{
    "DirDPALastNoStat", kCaption, "DirDPALast without its statistics rows in the workbench's batch sweeps; the same image",
    kDirDispatchParams, kDirParts, [](P& p, const C& c) {
        p.DirDPALastNoStat(c.Int(0), c.Byte(1), c.Real(2), c.Real(3), c.ToFile, c.Bool(4), c.OutFileName, c.Int(5));
    }};
constexpr TMemberDesc kDirDPA2StepsAdaptive{
    "DirDPA2StepsAdaptive", kAdaptiveCaption,
    "DirDPA2Steps with a beta of each pixel's own in place of ALPHA and BETA: GAMMA times a measure that grows as the colours of the pixel's 3 x 3 window spread less, on path costs normalised to 0..1", kDirAdaptiveBodyParams,
    kDirAdaptiveParts, [](P& p, const C& c) {
        p.DirDPA2StepsAdaptive(c.Int(0), c.ToFile, c.Real(1), c.OutFileName, c.Int(2), c.Byte(3));
    }};
constexpr TMemberDesc kDirDPA1stAdaptive{
    "DirDPA1stAdaptive", kAdaptiveCaption, "DirDPA2StepsAdaptive with MODE 1 (the paths' first pixels) and the path length as a parameter (STEPS 2 only)",
    kDirAdaptiveDispatchParams, kDirAdaptiveParts, [](P& p, const C& c) {
        p.DirDPA1stAdaptive(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3));
    }};
constexpr TMemberDesc kDirDPALastAdaptive{
    "DirDPALastAdaptive", kAdaptiveCaption,
    "DirDPA2StepsAdaptive with MODE 0 (the paths' last pixels) and the path length as a parameter (STEPS 2 only)", kDirAdaptiveDispatchParams,
    kDirAdaptiveParts, [](P& p, const C& c) {
        p.DirDPALastAdaptive(c.Int(0), c.Byte(1), c.Real(2), c.ToFile, c.OutFileName, c.Int(3));
    }};

} // namespace

void TImagingProcNoise::DirDPA2Steps(int Passes, bool ToFile, double Alpha, double Beta, bool AlphaMult,
                                     const std::string& OutFileName, TDistanceNorm Norm, uint8_t Mode, bool CalcStat,
                                     const std::string& OrgFileName) {
    const TPathParams params{Passes, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, CalcStat, OrgFileName};
    // Beta comes before Alpha here, the reverse of the parameter list. Both are doubles, so a swap
    // would compile.
    TBetaSchedule beta(Norm, Beta, Alpha, AlphaMult);
    TDirectional kernel(Mode, Norm, false, 0);
    // The smallest side follows from Held: with 6 columns (max = 5), columns 4 and 5 are held at
    // 2, and the paths reach 0 to 4. With 5 columns the last would be held at 1 and a path west
    // would end at -1.
    TFilterRun run = PathRun(kDirDPA2Steps, ParamValues(Passes, Alpha, Beta, AlphaMult, Norm, Mode), params, beta,
                             kDirMinSide);
    RunDirectional(*this, kernel, run, &beta);
}

// A pixel whose eight weights all underflow stops the run.
void TImagingProcNoise::DirDPA2StepsAdaptive(int Passes, bool ToFile, double Gamma, const std::string& OutFileName,
                                             TDistanceNorm Norm, uint8_t Mode) {
    TDirectional kernel(Mode, Norm, true, Gamma);
    TFilterRun run = AdaptiveRun(kDirDPA2StepsAdaptive, ParamValues(Passes, Gamma, Norm, Mode),
                                 {Passes, ToFile, Gamma, OutFileName, Norm}, kDirMinSide);
    RunDirectional(*this, kernel, run, nullptr);
}

namespace {

// Steps 2 is the one body; 1, 3 and 4 show the notice; other counts do nothing.
void DispatchDirectional(int Steps, const std::function<void()>& body) {
    DispatchSteps(Steps, {nullptr, body, nullptr, nullptr}, kNotImplemented);
}

} // namespace

void TImagingProcNoise::DirDPA1st(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile, bool AlphaMult,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    // The body sets up its run with the row kDirDPA2Steps, so the run goes by that row and not by
    // the dispatcher's own.
    DispatchDirectional(Steps, [&] {
        DirDPA2Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, 1, CalcStat, OrgFileName);
    });
}

void TImagingProcNoise::DirDPA1stNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                        bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    DirDPA1st(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "non");
}

void TImagingProcNoise::DirDPALast(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                   bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                   const std::string& OrgFileName) {
    DispatchDirectional(Steps, [&] {
        // Any Mode but 1 gives stride 2, so 2 selects the last pixels just as 0 would.
        DirDPA2Steps(Passes, ToFile, Alpha, Beta, AlphaMult, OutFileName, Norm, 2, CalcStat, OrgFileName);
    });
}

void TImagingProcNoise::DirDPALastNoStat(int Passes, uint8_t Steps, double Alpha, double Beta, bool ToFile,
                                         bool AlphaMult, const std::string& OutFileName, TDistanceNorm Norm) {
    DirDPALast(Passes, Steps, Alpha, Beta, ToFile, AlphaMult, OutFileName, Norm, false, "none");
}

void TImagingProcNoise::DirDPA1stAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile,
                                          const std::string& OutFileName, TDistanceNorm Norm) {
    DispatchDirectional(Steps, [&] { DirDPA2StepsAdaptive(Passes, ToFile, Gamma, OutFileName, Norm, 1); });
}

void TImagingProcNoise::DirDPALastAdaptive(int Passes, uint8_t Steps, double Gamma, bool ToFile,
                                           const std::string& OutFileName, TDistanceNorm Norm) {
    DispatchDirectional(Steps, [&] { DirDPA2StepsAdaptive(Passes, ToFile, Gamma, OutFileName, Norm, 2); });
}

namespace memberrows {

// The array is static, so the span stays valid after the return. A new row of this group has to be
// entered here to be part of the list.
std::span<const TMemberDesc* const> Directional() {
    static constexpr const TMemberDesc* rows[] = {&kDirDPA2Steps,     &kDirDPA1st,           &kDirDPA1stNoStat,
                                                  &kDirDPALast,       &kDirDPALastNoStat,    &kDirDPA2StepsAdaptive,
                                                  &kDirDPA1stAdaptive, &kDirDPALastAdaptive};
    return rows;
}

} // namespace memberrows

} // namespace sx

// Anisotropic diffusion: the conduction functions, the per-pass table, the
// row kernel and the member of the noise processor.
#include "noise/diffusion/anisodiffusion.h"

#include "noise/imagingprocnoise.h"
#include "noise/memberaliases.h"
#include "noise/numformat.h"
#include "noise/paths/pathframe.h"
#include "noise/pixelstats.h"
#include "noise/rowpool.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

constexpr const char* kDivisionByZero = "Floating point division by zero";

// g(d, K), or NaN after setting fault to the error's text.
double ConductionValue(TDiffusionFunction f, double d, double k, double beta2, const char*& fault) {
    // A zero divisor is recorded, not raised, because Fill evaluates gradients that no pixel may
    // have; the error should surface only where a neighbour needs the value.
    auto divide = [&fault](double a, double b) {
        if (b == 0) {
            fault = kDivisionByZero;
            return std::nan("");
        }
        return a / b;
    };
    double g;
    switch (f) {
    case 0: {
        const double t = divide(d, k);
        g = std::exp(-(t * t));
        break;
    }
    case 1: {
        const double t = divide(d, k);
        g = 1 / (1 + t * t);
        break;
    }
    // With beta2 = 2 and d = 2K this is 2 exp(-4) - exp(-1), about -0.33: a negative weight, which
    // in the forward direction pushes the pixel away from that neighbour.
    case 2: {
        const double t = divide(d, k), u = divide(d, k * beta2);
        g = 2 * std::exp(-(t * t)) - std::exp(-(u * u));
        break;
    }
    case 3: {
        const double t = divide(d, k), u = divide(d, k * beta2);
        g = 2 / (1 + t * t) - 1 / (1 + u * u);
        break;
    }
    case 4: {
        // Returning before the division keeps the root's argument from going negative, and means K
        // = 0 is an error only for d = 0.
        if (d > k) return 0;
        const double t = divide(d, k);
        g = 0.5 * std::sqrt(1 - t * t);
        break;
    }
    case 5: g = d > k ? divide(1, d) : divide(1, k); break;
    default: return 0;
    }
    // A division by zero also leaves g as NaN, so the test on fault keeps its text from being
    // replaced by the overflow one.
    if (!fault && !std::isfinite(g)) fault = "Floating point overflow";
    return fault ? std::nan("") : g;
}

// The negated comparison also turns NaN into 0, so the cast always gets a value from 0 to 255. In
// the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
uint8_t ClampRound(double v) {
    if (v > 255.0) v = 255.0;
    if (!(v >= 0)) v = 0;
    return static_cast<uint8_t>(std::nearbyint(v));
}

// The error of a pixel whose sums are not finite: its first neighbour
// without a conduction, or an overflow of the sums themselves.
[[noreturn]] void ConductionFault(const TRGBTripleDynamicArray& in, int x, int y, const TConductionTable& g) {
    const int maxX = in.Cols() - 1, maxY = in.Rows() - 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            // Must reflect exactly as DiffusionRow does, or the search would look at other
            // neighbours than the ones that spoiled the sums.
            const int xx = x + dx < 0 ? 1 : x + dx > maxX ? maxX - 1 : x + dx;
            const int yy = y + dy < 0 ? 1 : y + dy > maxY ? maxY - 1 : y + dy;
            TPixelGradient grad;
            DiffusionGradient(grad, in(xx, yy), in(x, y));
            // Called only for its exception; the value is dropped. If no neighbour raises, the
            // weights were all finite and the sums themselves overflowed.
            Conduction(g.Function, grad.Magnitude, g.K, g.Beta2);
        }
    throw EFloatError("Floating point overflow");
}

} // namespace

// Turns the recorded fault into an exception. The table keeps only NaN and loses the text, which
// is why ConductionFault comes back here to get the right message.
double Conduction(TDiffusionFunction f, double d, double k, double beta2) {
    const char* fault = nullptr;
    const double g = ConductionValue(f, d, k, beta2, fault);
    if (fault) throw EFloatError(fault);
    return g;
}

int DiffusionSign(TDiffusionDirection direction) { return direction == 1 ? -1 : 1; }

// Called once per pass, before any row reads the table. The parameters are stored because Compute
// needs them for gradients beyond the table and ConductionFault for repeating a failed value.
void TConductionTable::Fill(TDiffusionFunction f, double k, double beta2, int entries) {
    Function = f;
    K = k;
    Beta2 = beta2;
    FSize = std::clamp(entries, 0, kMaxGradientSquared + 1);
    // Not cleared: every entry is written below, by the threads (the fresh
    // table's pages faulted side by side, each by the chunk that fills it).
    if (FCapacity < FSize) {
        // The buffer only grows; a later pass that needs no more entries overwrites it in place.
        FValues.reset(new double[static_cast<size_t>(FSize)]);
        FCapacity = FSize;
    }
    constexpr int kChunk = 4096;
    // Each chunk writes its own range, so the threads need no lock. 10000 entries make chunks 0 to
    // 2, the last one cut at 10000; with no entries the quotient is still 0 and that one chunk
    // finds an empty range.
    ParallelRows(0, (FSize - 1) / kChunk, [&](int c, int) {
        const int end = std::min(FSize, (c + 1) * kChunk);
        for (int n = c * kChunk; n < end; ++n) {
            // Fresh for each entry, so one failing gradient does not turn the following ones into
            // NaN. The text is dropped here and the NaN alone marks the entry.
            const char* fault = nullptr;
            FValues[static_cast<size_t>(n)] = ConductionValue(f, GradientMagnitude(n), k, beta2, fault);
        }
    });
}

// Follows the same path as Fill, so a gradient gives the same value whether it is tabled or
// computed on demand.
double TConductionTable::Compute(int n) const {
    const char* fault = nullptr;
    return ConductionValue(Function, GradientMagnitude(n), K, Beta2, fault);
}

void DiffusionRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, const TConductionTable& g,
                  double lambda, int sign) {
    const int maxX = in.Cols() - 1, maxY = in.Rows() - 1;
    // Reflected: row -1 is row 1, row MaxY + 1 is row MaxY - 1.
    const TRGBTriple* rows[3] = {in.Row(y == 0 ? 1 : y - 1), in.Row(y), in.Row(y == maxY ? maxY - 1 : y + 1)};
    TRGBTriple* target = out.Row(y);
    // The caller passes the columns to the left and right, so the inner pixels need no border
    // test.
    auto pixel = [&](int x, int left, int right) {
        const TRGBTriple c = rows[1][x];
        double sr = 0, sg = 0, sb = 0;
        const auto add = [&](const TRGBTriple q) __attribute__((always_inline)) {
            const int dr = q.rgbtRed - c.rgbtRed, dg = q.rgbtGreen - c.rgbtGreen, db = q.rgbtBlue - c.rgbtBlue;
            // The squared difference is itself the table index: differences of 3, 4 and 0 read
            // entry 25, and the sums then grow by 3w, 4w and 0. It never exceeds 195075, so int is
            // wide enough.
            const double w = g(dr * dr + dg * dg + db * db);
            sr += dr * w;
            sg += dg * w;
            sb += db * w;
        };
        // The eight neighbours row by row, written out: -O2 keeps a 3 x 3
        // loop with its skipped centre as a loop, at a third more work.
        add(rows[0][left]), add(rows[0][x]), add(rows[0][right]);
        add(rows[1][left]), add(rows[1][right]);
        add(rows[2][left]), add(rows[2][x]), add(rows[2][right]);
        // One test after the eight additions is enough: even a zero difference times NaN is NaN,
        // so a neighbour without a conduction always shows in the sums.
        if (!std::isfinite(sr) || !std::isfinite(sg) || !std::isfinite(sb)) ConductionFault(in, x, y, g);
        // With lambda 0.1, a red sum of 25 and a centre of 100, forward gives 102.5, stored as
        // 102, and backward 97.5, stored as 98.
        target[x] = TRGBTriple{ClampRound(lambda * sb * sign + c.rgbtBlue),
                               ClampRound(lambda * sg * sign + c.rgbtGreen),
                               ClampRound(lambda * sr * sign + c.rgbtRed)};
    };
    pixel(0, 1, 1); // at least two columns
    for (int x = 1; x < maxX; ++x) pixel(x, x - 1, x + 1);
    // The right edge mirrors to column maxX - 1 on both sides. In an image two columns wide the
    // loop above is empty and the two edge calls do the whole row.
    pixel(maxX, maxX - 1, maxX - 1);
}

// ---- The member.

namespace {

constexpr TParamDesc kParamK{"Beta", TParamKind::Real, -kAnyReal, kAnyReal, 30,
                              "conduction threshold K of the first pass, in gray levels of the gradient's "
                              "magnitude (0..255): smaller differences are smoothed, larger ones kept; alpha "
                              "changes it between passes"};
constexpr TParamDesc kParamBeta2{"Beta2", TParamKind::Real, -kAnyReal, kAnyReal, 1.1,
                                 "ratio of the second threshold to K, for conduction functions 2 and 3"};
constexpr TParamDesc kParamLambda{"Lambda", TParamKind::Real, -kAnyReal, kAnyReal, 0.1,
                                  "step size of a pass: how far each pixel moves towards its neighbours"};
constexpr TParamDesc kParamFunction{"DiffFunction", TParamKind::Int, 0, 5, 0,
                                    "conduction function of the gradient d: 0 exp(-(d/K)^2), 1 1/(1+(d/K)^2), "
                                    "2 and 3 their forward-and-backward forms (edges sharpened), "
                                    "4 0.5 sqrt(1-(d/K)^2) up to K, 5 1/max(d, K)"};
constexpr TParamDesc kParamDirection{"DiffDirection", TParamKind::Int, 0, 2, 0,
                                     "0 forward (smoothing), 1 backward (sharpening), 2 forward and backward "
                                     "(diffuses as 0; the functions 2 and 3 give the backward part)"};
// The order is a contract: the member's lambda reads these values by index (0 Passes, 1 Alpha, 2
// Beta and so on to 7), and ParamValues in AnisotropicDiffusion lists them in the same order.
constexpr TParamDesc kParams[] = {kParamPasses, kParamAlpha,     kParamK,        kParamBeta2,
                                  kParamLambda, kParamAlphaMult, kParamFunction, kParamDirection};
// Beta2 is named for the functions that have a second threshold and for 4 and 5.
constexpr TNamePartDesc kDiffusionParts[] = {
    kPartBeta, {"_Beta2=", "Beta2", false, nullptr, nullptr, "DiffFunction", 1}, {"_Lambda=", "Lambda"}, kPartAlpha,
    kPartIter};

constexpr TMemberDesc kAnisotropicDiffusion{
    "AnisotropicDiffusion", "Aniso", "anisotropic diffusion: each pass moves every pixel towards its eight neighbours by a conduction function of the colour gradient, so noise is smoothed and edges kept", kParams, kDiffusionParts,
    [](P& p, const C& c) {
        p.AnisotropicDiffusion(c.Int(0), c.ToFile, c.Real(1), c.Real(2), c.Real(3), c.Real(4), c.Bool(5),
                               c.OutFileName, c.Int(6), c.Int(7), c.CalcStat, c.OrgFileName);
    }};

} // namespace

void TImagingProcNoise::AnisotropicDiffusion(int Passes, bool ToFile, double Alpha, double Beta, double Beta2,
                                             double Lambda, bool AlphaMult, const std::string& OutFileName,
                                             TDiffusionFunction DiffFunction, TDiffusionDirection DiffDirection,
                                             bool CalcStat, const std::string& OrgFileName) {
    const int sign = DiffusionSign(DiffDirection);
    // The running threshold. Beta itself keeps the starting value, which BatchPrefix prints for
    // every pass.
    double k = Beta;
    TRGBTripleDynamicArray in, out;
    TConductionTable g;
    TFilterRun run(kAnisotropicDiffusion,
                   ParamValues(Passes, Alpha, Beta, Beta2, Lambda, AlphaMult, DiffFunction, DiffDirection),
                   TFilterArea::Whole(), ToFile, OutFileName);
    run.CalcStat = CalcStat;
    run.OrgFileName = OrgFileName;
    run.ParallelRows = true;
    // Checked before the first pass, since the reflection in DiffusionRow reads row 1 and column 1
    // even for the first pixel.
    run.Setup = [](const TFilterArea& a) { CheckPathImageSize(a, 2); };
    // A table no longer than the image has pixels.
    run.BeginPass = [&](int) {
        // Multiplied in 64 bits because the pixel count of a large image can exceed int. A 100 x
        // 100 image gets 10000 entries, a 5000 x 5000 one the full 195076.
        const long long pixels = static_cast<long long>(in.Cols()) * in.Rows();
        g.Fill(DiffFunction, k, Beta2, static_cast<int>(std::min<long long>(pixels, kMaxGradientSquared + 1)));
    };
    run.Row = [&](int, int y, int) { DiffusionRow(in, out, y, g, Lambda, sign); };
    // A K that overflows ends the run after the pass just stored, as the
    // path filters' Beta does.
    run.EndPass = [&](int) {
        // From K = 30 with Alpha 0.9 the next pass uses 27 when multiplying and 30.9 when adding.
        k = AlphaMult ? k * Alpha : k + Alpha;
        if (std::isinf(k)) throw EFloatError("Floating point overflow");
    };
    run.BatchPrefix = [&](int pass) {
        return FormatNameNumber(Beta) + (DiffFunction > 1 ? "; " + FormatNameNumber(Beta2) : std::string()) + "; " +
               FormatNameNumber(Lambda) + "; " + FormatNameNumber(Alpha) + "; " + std::to_string(pass);
    };
    RunFilterOnCopies(run, in, out);
}

namespace memberrows {

std::span<const TMemberDesc* const> Diffusion() {
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static constexpr const TMemberDesc* rows[] = {&kAnisotropicDiffusion};
    return rows;
}

} // namespace memberrows

} // namespace sx

/*
 * Compares two bitmaps pixel by pixel and turns the differences into error and colour measures.
 * MeasureImages copies one interior row of each image at a time into byte buffers,
 * AccumulateMeasureRow adds that row to a TMeasureSums, and FinishMeasures does the divisions and
 * logarithms once at the end. Colours go through MeasureColour, behind a small cache per image.
 * The processor's members are thin wrappers that decide which bitmap is the reference A. Apart
 * from this, one process-wide sink for batch rows is kept here.
 */
#include "noise/measures.h"

#include "core/pxbitmap.h"
#include "noise/imagingprocnoise.h"
#include "noise/numformat.h"
#include "platform/exceptions.h"
#include "platform/forksafe.h"
#include "platform/messages.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace sx {

namespace {

// Reference white and its chromaticity.
constexpr long double kXn = 0.950456L, kYn = 1.0L, kZn = 1.088754L;
// The white point's own u' and v': 4 * 0.950456 = 3.801824 over 0.950456 + 15 * 1 + 3 * 1.088754 =
// 19.216718. They must be recomputed if kXn, kYn or kZn change.
constexpr long double kUn = 3.801824L / 19.216718L;
constexpr long double kVn = 9.0L / 19.216718L;

// Cube root in extended precision for t > 0: the double root refined by one
// Newton step, several times cheaper than the extended library root.
long double CbrtL(long double t) {
    // t must not be 0: y would be 0 and the Newton step would divide 0 by 0. The callers take this
    // path only above 0.008856.
    const long double y = std::cbrt(static_cast<double>(t));
    return y - (y * y * y - t) / (3.0L * y * y);
}

// The straight line near zero meets the cube root at the threshold (both give about 0.2069) and
// keeps CbrtL away from t = 0.
long double LabFL(long double t) { return t <= 0.008856L ? 7.787L * t + 16.0L / 116.0L : CbrtL(t); }

long double SqrtSum3(long double a, long double b, long double c) { return std::sqrt(a * a + b * b + c * c); }

// The three squared differences, squared values and absolute differences of
// one channel pair.
struct ByteSums {
    // A pixel can add 3 * 255 * 255 = 195075 to a squared sum, so 32 signed bits could overflow
    // after about 11000 pixels.
    int64_t d2 = 0, a2 = 0, d1 = 0;
    void Add(int a, int b) {
        int d = a - b;
        d2 += d * d;
        a2 += a * a;
        d1 += d < 0 ? -d : d;
    }
};

// Colour of the last pixel converted, for runs of equal pixels.
struct ColourCache {
    // A packed pixel fills only the low 24 bits, so this start value matches no colour and the
    // first Get converts.
    uint32_t key = 0xFFFFFFFFu;
    TMeasureColour c;
    // The key does not include lab, so one cache must be used with one setting throughout. The
    // reference returned is to c, which the next Get may overwrite; two colours held at once need
    // two caches.
    const TMeasureColour& Get(const uint8_t* px, bool lab) {
        uint32_t k = px[0] | (px[1] << 8) | (px[2] << 16);
        if (k != key) {
            key = k;
            c = MeasureColour(px[2], px[1], px[0], lab);
        }
        return c;
    }
};

// Returned by reference so that SetBatchRowSink can assign to the one shared object.
TBatchRowSink& Sink() {
    constinit static TMadeOnce<TBatchRowSink> sink;
    return sink.Get();
}

} // namespace

double LabF(double t) { return static_cast<double>(LabFL(t)); }

// Evaluated in extended precision; the results are stored as Doubles.
TMeasureColour MeasureColour(uint8_t R, uint8_t G, uint8_t B, bool Lab) {
    TMeasureColour c;
    const long double r = R, g = G, b = B;
    // The coefficients of each line add up to the reference white, so R = G = B = 255 gives X =
    // 0.950456, Y = 1 and Z = 1.088754, hence L = 116 - 16 = 100 with u and v 0 apart from
    // rounding.
    const long double X = (0.412453L * r + 0.35758L * g + 0.180423L * b) / 255.0L;
    const long double Y = (0.212671L * r + 0.71516L * g + 0.072169L * b) / 255.0L;
    const long double Z = (0.019334L * r + 0.119193L * g + 0.950227L * b) / 255.0L;
    // Black would make d zero below; skipping it leaves L, u and v at their initial 0.
    if (X + Y + Z > 0.0L) {
        const long double t = Y / kYn;
        const long double L = t <= 0.008856L ? 903.3L * t : 116.0L * CbrtL(t) - 16.0L;
        const long double d = X + 15.0L * Y + 3.0L * Z;
        c.L = static_cast<double>(L);
        c.u = static_cast<double>(13.0L * L * (4.0L * X / d - kUn));
        c.v = static_cast<double>(13.0L * L * (9.0L * Y / d - kVn));
    }
    // Black needs no guard here: LabFL(0) is 16/116 for each of the three terms, so a and b come
    // out as 0.
    if (Lab) {
        const long double fy = LabFL(Y / kYn);
        c.a = static_cast<double>(500.0L * (LabFL(X / kXn) - fy));
        c.b = static_cast<double>(200.0L * (fy - LabFL(Z / kZn)));
    }
    return c;
}

// Both ends are included and s is added to, not reset, so a caller can sum many rows into it. The
// rows must hold at least 3 * (X2 + 1) bytes.
void AccumulateMeasureRow(const uint8_t* rowA, const uint8_t* rowB, int X1, int X2, bool Lab, TMeasureSums& s) {
    ColourCache cacheA, cacheB;
    ByteSums bytes;
    for (int x = X1; x <= X2; ++x) {
        const uint8_t* pa = rowA + 3 * static_cast<std::ptrdiff_t>(x);
        const uint8_t* pb = rowB + 3 * static_cast<std::ptrdiff_t>(x);
        const TMeasureColour& ca = cacheA.Get(pa, Lab);
        const TMeasureColour& cb = cacheB.Get(pb, Lab);
        const long double La = ca.L, Lb = cb.L;
        s.SE += static_cast<double>(SqrtSum3(La - Lb, static_cast<long double>(ca.u) - cb.u,
                                             static_cast<long double>(ca.v) - cb.v));
        // Only A's magnitude enters the denominator, so swapping the rows changes NCD.
        s.SA += static_cast<double>(SqrtSum3(La, ca.u, ca.v));
        if (Lab) {
            s.SELab += static_cast<double>(SqrtSum3(La - Lb, static_cast<long double>(ca.a) - cb.a,
                                                    static_cast<long double>(ca.b) - cb.b));
            s.SALab += static_cast<double>(SqrtSum3(La, ca.a, ca.b));
        }
        bytes.Add(pa[2], pb[2]);
        bytes.Add(pa[1], pb[1]);
        bytes.Add(pa[0], pb[0]);
    }
    // Integer sums are exact, so adding them per row equals adding per pixel.
    s.D2 += bytes.d2;
    s.A2 += bytes.a2;
    s.D1 += bytes.d1;
    // An empty range must not lower N: X1 = 1 with X2 = -1 would otherwise add -1.
    if (X2 >= X1) s.N += X2 - X1 + 1;
}

TQualityMeasures FinishMeasures(const TMeasureSums& s) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    TQualityMeasures m;
    if (s.N <= 0) {
        m.NCD = m.RMSE = m.NMSE = m.SNR = m.PSNR = m.MSE = m.MAE = m.NCDLab = nan;
        return m;
    }
    // num / den, with 0 for 0 / 0 and infinity for x / 0.
    auto ratio = [&](long double num, long double den) {
        if (den == 0.0L) return num == 0.0L ? 0.0 : inf;
        return static_cast<double>(num / den);
    };
    const long double d2 = static_cast<long double>(s.D2);
    const long double a2 = static_cast<long double>(s.A2);
    const long double n = static_cast<long double>(s.N);
    m.NCD = ratio(s.SE, s.SA);
    // Without Lab both sums are still 0, so NCDLab becomes 0 rather than NaN.
    m.NCDLab = ratio(s.SELab, s.SALab);
    // The mean runs over channels as well as pixels. One pixel with differences 10, 20 and 20 has
    // D2 = 900, so MSE = 300, RMSE = 17.32, PSNR = 23.36 and MAE = 50 / 3 = 16.67.
    m.MSE = static_cast<double>(d2 / 3.0L / n);
    m.RMSE = static_cast<double>(std::sqrt(static_cast<long double>(m.MSE)));
    m.MAE = static_cast<double>(static_cast<long double>(s.D1) / 3.0L / n);
    m.NMSE = ratio(d2, a2);
    if (s.D2 > 0)
        m.SNR = s.A2 > 0 ? static_cast<double>(10.0L * std::log10(a2 / d2)) : -inf;
    else
        m.SNR = inf;
    m.PSNR = m.RMSE > 0 ? static_cast<double>(20.0L * std::log10(255.0L / m.RMSE)) : inf;
    return m;
}

namespace {

// Row y of a bitmap as blue-green-red triples.
void CopyRow(TPxBitmap& bmp, int y, std::vector<uint8_t>& buf) {
    // buf must be exactly 3 * width bytes, since its size sets how much of the scanline is copied.
    const int w = bmp.GetWidth();
    if (bmp.GetPixelFormat() == Pixel24RGB) {
        std::memcpy(buf.data(), bmp.GetScanline(y), buf.size());
        return;
    }
    for (int x = 0; x < w; ++x) {
        TRGBTriple t{0, 0, 0};
        bmp.GetPixelRGB(x, y, t);
        buf[3 * static_cast<size_t>(x)] = t.rgbtBlue;
        buf[3 * static_cast<size_t>(x) + 1] = t.rgbtGreen;
        buf[3 * static_cast<size_t>(x) + 2] = t.rgbtRed;
    }
}

} // namespace

bool MeasureImages(TPxBitmap& A, TPxBitmap& B, bool Lab, const TMeasureProgress& Progress, TQualityMeasures& Res) {
    // A request left over from an earlier run must not stop this one.
    if (Progress.EscPressed) *Progress.EscPressed = false;
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) {
        ShowError("Wrong Image Sizes");
        return false;
    }
    const int w = A.GetWidth(), h = A.GetHeight();
    TMeasureSums sums;
    // The destructor sets the progress back to 0 on each way out from here on, the EAbort
    // included. A size mismatch returns before it exists and reports nothing.
    struct ResetProgress {
        const TMeasureProgress& p;
        ~ResetProgress() {
            if (p.OnProgress) p.OnProgress(0);
        }
    } reset{Progress};
    // Smaller images have no interior: the sums stay empty, the results are NaN and the call still
    // returns true.
    if (w >= 3 && h >= 3) {
        std::vector<uint8_t> rowA(3 * static_cast<size_t>(w)), rowB(rowA.size());
        // Reports about once per percent of the height: h = 1001 gives every 10th row. The minimum
        // of 1 keeps y % step from dividing by zero.
        const int step = (h - 1) / 100 > 0 ? (h - 1) / 100 : 1;
        for (int y = 1; y <= h - 2; ++y) {
            if (y % step == 0 && Progress.OnProgress) {
                Progress.OnProgress(static_cast<int>(std::nearbyint(static_cast<double>(y) / (h - 1) * 100)));
                // Lets pending input be handled, which is when a stop request can arrive; the flag
                // is read right after.
                ProcessMessages();
                if (Progress.EscPressed && *Progress.EscPressed) {
                    *Progress.EscPressed = false;
                    ShowMessage("Esc pressed");
                    // Leaves before Res is assigned, so the caller's results stay as they were.
                    throw EAbort();
                }
            }
            CopyRow(A, y, rowA);
            CopyRow(B, y, rowB);
            AccumulateMeasureRow(rowA.data(), rowB.data(), 1, w - 2, Lab, sums);
        }
    }
    Res = FinishMeasures(sums);
    return true;
}

std::string BatchStatRow(const std::string& Prefix, const TQualityMeasures& m) {
    return Prefix + ";" + FormatFixed(m.NMSE * 1e4) + ";" + FormatFixed(m.RMSE) + ";" + FormatFixed(m.SNR) + ";" +
           FormatFixed(m.PSNR) + ";" + FormatFixed(m.NCD * 1e3);
}

void SetBatchRowSink(TBatchRowSink sink) { Sink() = std::move(sink); }
// Returns a copy, which lets ScopedBatchRowSink put the old sink back after it was replaced.
TBatchRowSink GetBatchRowSink() { return Sink(); }

// ---- Members of the noise processor.

namespace {

// The callback and the flag pointer refer to proc itself, so the result must not outlive it.
TMeasureProgress ProgressOf(TImagingProcNoise& proc) {
    TMeasureProgress p;
    if (proc.OnProgressNoise) p.OnProgress = [&proc](int per) { proc.OnProgressNoise(&proc, per); };
    p.EscPressed = &proc.EscPressed;
    return p;
}

} // namespace

// The processor's own bitmap is A here and supplies the denominators. The output arguments are
// written only on success.
bool TImagingProcNoise::QualityMeasures(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE, double& SNR,
                                        double& PSNR, double& MSE, double& MAE) {
    TQualityMeasures m;
    if (!MeasureImages(*GetPxBitmap(), Ref, false, ProgressOf(*this), m)) return false;
    NCD = m.NCD, RMSE = m.RMSE, NMSE = m.NMSE, SNR = m.SNR, PSNR = m.PSNR, MSE = m.MSE, MAE = m.MAE;
    return true;
}

// Ref is A here, the reverse of QualityMeasures. That alters NCD, NMSE and SNR, while RMSE, PSNR,
// MSE and MAE are symmetric. With own pixels 10 and Ref pixels 20 in each channel, NMSE is 300 /
// 1200 = 0.25 instead of 300 / 300 = 1.
bool TImagingProcNoise::QualityMeasuresForBatch(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE,
                                                double& SNR, double& PSNR, double& MSE, double& MAE) {
    TQualityMeasures m;
    if (!MeasureImages(Ref, *GetPxBitmap(), false, ProgressOf(*this), m)) return false;
    NCD = m.NCD, RMSE = m.RMSE, NMSE = m.NMSE, SNR = m.SNR, PSNR = m.PSNR, MSE = m.MSE, MAE = m.MAE;
    return true;
}

// Same roles as QualityMeasures, with the extra L*a*b* conversion paid for NCDLab.
bool TImagingProcNoise::QualityMeasuresLab(TPxBitmap& Ref, double& NCD, double& RMSE, double& NMSE, double& SNR,
                                           double& PSNR, double& MSE, double& MAE, double& NCDLab) {
    TQualityMeasures m;
    if (!MeasureImages(*GetPxBitmap(), Ref, true, ProgressOf(*this), m)) return false;
    NCD = m.NCD, RMSE = m.RMSE, NMSE = m.NMSE, SNR = m.SNR, PSNR = m.PSNR, MSE = m.MSE, MAE = m.MAE;
    NCDLab = m.NCDLab;
    return true;
}

} // namespace sx

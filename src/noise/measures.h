#pragma once
// Quality measures of an image B against an image A of the same size, over
// the interior (the outermost row and column on each side are left out), and
// the semicolon-separated batch result row.
//
// A is the image whose energy and colour magnitude form the denominators of
// NCD, NCDLab, NMSE and SNR.
#include <cstdint>
#include <functional>
#include <string>

namespace sx {

class TPxBitmap;

struct TQualityMeasures {
    double NCD = 0, RMSE = 0, NMSE = 0, SNR = 0, PSNR = 0, MSE = 0, MAE = 0, NCDLab = 0;
};

// Running sums of a measure run. The byte sums are 64-bit: a 32-bit absolute
// difference sum overflows near 2.8 Mpx of inverted difference.
struct TMeasureSums {
    double SE = 0, SA = 0;       // colour difference and magnitude in L*u*v*
    double SELab = 0, SALab = 0; // the same in L*a*b* (only when asked for)
    int64_t D2 = 0, A2 = 0, D1 = 0;
    int64_t N = 0;               // pixels summed
};

// CIE colour values of one pixel as the measures use them.
struct TMeasureColour {
    double L = 0, u = 0, v = 0, a = 0, b = 0;
};
TMeasureColour MeasureColour(uint8_t R, uint8_t G, uint8_t B, bool Lab);

double LabF(double t);

// Adds pixels X1..X2 of two rows (blue-green-red triples) to the sums.
void AccumulateMeasureRow(const uint8_t* rowA, const uint8_t* rowB, int X1, int X2, bool Lab, TMeasureSums& s);

// Turns the sums into results. Without pixels (N <= 0) every result is NaN; a
// zero denominator gives 0 when its numerator is 0 too and +infinity
// otherwise (SNR: +infinity when D2 = 0, -infinity when only A2 = 0).
TQualityMeasures FinishMeasures(const TMeasureSums& s);

// Progress and stop request of the calling processor, both optional.
struct TMeasureProgress {
    std::function<void(int per)> OnProgress;
    bool* EscPressed = nullptr;
};

// Measures B against A over their interior. Shows "Wrong Image Sizes" and
// returns false (Res untouched) when the sizes differ. A stop request during
// the run shows "Esc pressed" and raises EAbort. Images of other pixel
// formats are compared by the colours of their pixels.
bool MeasureImages(TPxBitmap& A, TPxBitmap& B, bool Lab, const TMeasureProgress& Progress, TQualityMeasures& Res);

// Prefix;NMSE*10^4;RMSE;SNR;PSNR;NCD*10^3 in the fixed format of the result
// rows ("INF", "-INF" and "NAN" for the special values).
std::string BatchStatRow(const std::string& Prefix, const TQualityMeasures& m);

// Where batch rows go: the batch dialog's memo in the workbench. Without a
// sink the rows are dropped.
using TBatchRowSink = std::function<void(const std::string& row)>;
void SetBatchRowSink(TBatchRowSink sink);
TBatchRowSink GetBatchRowSink();
class ScopedBatchRowSink {
public:
    explicit ScopedBatchRowSink(TBatchRowSink sink) : FSaved(GetBatchRowSink()) { SetBatchRowSink(std::move(sink)); }
    ~ScopedBatchRowSink() { SetBatchRowSink(FSaved); }
    ScopedBatchRowSink(const ScopedBatchRowSink&) = delete;
    ScopedBatchRowSink& operator=(const ScopedBatchRowSink&) = delete;
private:
    TBatchRowSink FSaved;
};

} // namespace sx

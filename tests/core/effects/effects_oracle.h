#pragma once
// Reference effect kernels: slow, literal transcriptions of each kernel's
// definition, used only to check the production kernels byte for byte (and
// by the benchmarks as the baseline).
#include "core/pxbitmap.h"

namespace sx::oracle {

// The Shen-Castan edge detector step by step, its chain tracing recursive.
void EdgeDetect(TPxBitmap& source, TPxBitmap& dest, int windowSize, double ratio, double smoothing, int thinFactor,
                bool hysteresis);

} // namespace sx::oracle

// The AVX2 build of the vector median kernels, chosen at run time on
// processors that have it. The standard headers come first so that only the
// kernels are compiled for AVX2.
#include "noise/distances.h"
#include "noise/vmfgeometry.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#define VMF_ISA avx2
#define VMF_VECTOR_BYTES 32
#define VMF_AVX2 1  // the target pragma defines no __AVX2__
#define VMF_AVX512 0
#include "noise/vmfkernels.inc"
#undef VMF_AVX512
#pragma GCC pop_options

namespace sx::vmfdetail {
const RowsFn kAvx2Rows = &avx2::Rows;
}
#else
namespace sx::vmfdetail {
const RowsFn kAvx2Rows = nullptr;
}
#endif

// The AVX-512 build of the vector median kernels, chosen at run time on
// processors that have it: the window sums run on 64-byte vectors. The
// standard headers come first so that only the kernels are compiled for it.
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
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512dq")
// The compiler's own AVX-512 headers start some intrinsics from an undefined
// register, which it then reports as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#define VMF_ISA avx512
#define VMF_VECTOR_BYTES 64
#define VMF_AVX2 1  // the target pragma defines no __AVX2__
#define VMF_AVX512 1
#include "noise/vmfkernels.inc"
#undef VMF_AVX512
#pragma GCC diagnostic pop
#pragma GCC pop_options

namespace sx::vmfdetail {
const RowsFn kAvx512Rows = &avx512::Rows;
}
#else
namespace sx::vmfdetail {
const RowsFn kAvx512Rows = nullptr;
}
#endif

// The AVX2 build of the packed window body, chosen at run time on processors
// that have it. The standard headers come first so that only the body is
// compiled for AVX2.
#include "noise/windowbody.h"

#include "noise/distances.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#define WB_ISA avx2
#define WB_VECTOR_BYTES 32
#define WB_AVX2 1 // the target pragma defines no __AVX2__
#include "noise/windowbody.inc"
#pragma GCC pop_options

namespace sx::windowdetail {
extern const RowFn kAvx2Row;
const RowFn kAvx2Row = &avx2::Row;
} // namespace sx::windowdetail
#else
namespace sx::windowdetail {
extern const RowFn kAvx2Row;
const RowFn kAvx2Row = nullptr;
} // namespace sx::windowdetail
#endif

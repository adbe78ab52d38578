#pragma once
// Literal reference of the exponential the path engine's vectors compute:
// the C library's steps on a processor with FMA, one scalar at a time, each
// multiply-add written as std::fma and nothing else fused.
namespace sx::oracle {

// exp(x) for |x| below 512 (the vectors' fast range), bit for bit as glibc
// 2.28 on computes it with FMA.
double ExpFmaSteps(double x);

} // namespace sx::oracle

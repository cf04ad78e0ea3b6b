#pragma once
// The generic one- and two-target kernels in 256-bit registers, for the
// engine's own use. They live in QStateCPUAvx2.cpp, the unit built for AVX2;
// call them only where is_supported_avx2() (Avx2Support.h) is true.
//
// Their arithmetic is that of the portable kernels (ComplexProducts.h), each
// product rounded and the products summed in column order; only more
// neighbouring items share a register. So the two give the same bits, and a
// state does not depend on the processor it was computed on.
#include <complex>
#include <cstdint>

#include "AmplitudeLoops.h"

namespace Zorvex3 {
namespace cpu_engine {

/// The row-major 2x2 matrix m applied to the pairs (a[b], a[b + m1]) of the
/// items [begin, end) of `items`.
template <typename T>
void apply_2x2_avx2(const ItemSet& items, std::uint64_t begin, std::uint64_t end, std::complex<T>* a, std::uint64_t m1,
                    const std::complex<T>* m);

/// The row-major 4x4 matrix m applied to the quads (a[b], a[b + m0], a[b + m1],
/// a[b + m0 + m1]) of the items [begin, end) of `items`.
template <typename T>
void apply_4x4_avx2(const ItemSet& items, std::uint64_t begin, std::uint64_t end, std::complex<T>* a, std::uint64_t m0,
                    std::uint64_t m1, const std::complex<T>* m);

} // namespace cpu_engine
} // namespace Zorvex3

#pragma once
// The generic one- and two-target kernels in 512-bit registers, for the
// engine's own use. They live in QStateCPUAvx512.cpp, the unit built for
// AVX-512; call them only where is_supported_avx512() (Avx2Support.h) is true.
//
// Their arithmetic is that of the portable kernels (ComplexProducts.h): each
// product rounded, the products of a row summed in column order. So they give
// the bits of the portable and the AVX2 kernels.
#include <complex>
#include <cstddef>
#include <cstdint>

namespace Zorvex3 {
namespace cpu_engine {

/// The row-major matrix m of side 2^count (count 1 or 2; bit f of its index is
/// qubit qubits[f], in the caller's order) applied to an n-qubit state where
/// every qubit of control_mask is 1. Controls on a target change nothing.
/// Returns false, having changed nothing, when the state has too few qubits
/// for 512-bit registers; the caller then takes a narrower route.
template <typename T>
bool apply_matrix_avx512(std::complex<T>* a, size_t n, const size_t* qubits, int count, std::uint64_t control_mask,
                         const std::complex<T>* m);

} // namespace cpu_engine
} // namespace Zorvex3

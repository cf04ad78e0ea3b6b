#pragma once
// What the vector kernels of dense gates on three to five targets (CPUAvx2.h,
// CPUAvx512.h) take from their caller's arguments: the checks, the targets in
// ascending order, the control mask and the local copy of the matrix. Built for
// the baseline instruction set, once for both vector units.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zorvex3 {
namespace cpu_engine {

/// Checks a kernel call for `count` targets on an n-qubit state of
/// `amplitude_count` amplitudes, with std::invalid_argument before anything
/// changes; then sorts the targets ascending in place and returns the control
/// mask: one bit per control entry but the last `count` (a list of `count`
/// entries or fewer names no control).
std::uint64_t prepare_dense_simd_gate(size_t count, size_t n, size_t amplitude_count, std::vector<size_t>& targets,
                                      size_t matrix_entries, const std::vector<size_t>& controls);

/// The d x d row-major matrix m in T, real and imaginary parts interleaved,
/// into `local` (2 d^2 values); with dagger, entry (r, k) is the conjugate of
/// entry (k, r). Each part is rounded to T once.
template <typename T> void make_local_matrix(const std::complex<double>* m, size_t d, bool dagger, T* local);

extern template void make_local_matrix<double>(const std::complex<double>*, size_t, bool, double*);
extern template void make_local_matrix<float>(const std::complex<double>*, size_t, bool, float*);

} // namespace cpu_engine
} // namespace Zorvex3

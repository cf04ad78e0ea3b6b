/*
 * Implements the argument preparation and matrix conversion that the vector kernels of dense gates
 * call before they touch the state.
 */
#include "SimdDenseGate.h"

#include <algorithm>

#include "GateArgumentChecks.h"

namespace Zorvex3 {
namespace cpu_engine {

std::uint64_t prepare_dense_simd_gate(size_t count, size_t n, size_t amplitude_count, std::vector<size_t>& targets,
                                      size_t matrix_entries, const std::vector<size_t>& controls)
{
    check_state_size(n, amplitude_count);
    check_target_count(targets.size(), count);
    check_targets(targets, n);
    // A gate on `count` targets has a 2^count by 2^count matrix: three targets need 8 x 8 = 64
    // entries.
    check_entries(matrix_entries, (size_t{1} << count) << count);
    // With five control entries and three targets, only the first two become control bits.
    const size_t counted = controls.size() > count ? controls.size() - count : 0;
    check_below(controls.data(), counted, n, "control");
    std::uint64_t control_mask = 0;
    for (size_t i = 0; i < counted; ++i)
        control_mask |= std::uint64_t{1} << controls[i];
    // Sorting comes after every check, so a rejected call leaves `targets` as it was.
    std::sort(targets.begin(), targets.end());
    return control_mask;
}

template <typename T> void make_local_matrix(const std::complex<double>* m, size_t d, bool dagger, T* local)
{
    for (size_t r = 0; r < d; ++r)
        for (size_t k = 0; k < d; ++k) {
            // For d = 2 and dagger, local entry (0, 1) is read from m[2], which is entry (1, 0).
            const std::complex<double>& entry = dagger ? m[k * d + r] : m[r * d + k];
            local[2 * (r * d + k)] = static_cast<T>(entry.real());
            local[2 * (r * d + k) + 1] = static_cast<T>(dagger ? -entry.imag() : entry.imag());
        }
}

template void make_local_matrix<double>(const std::complex<double>*, size_t, bool, double*);
template void make_local_matrix<float>(const std::complex<double>*, size_t, bool, float*);

} // namespace cpu_engine
} // namespace Zorvex3

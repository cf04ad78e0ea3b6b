#pragma once
// AVX-512 kernels that apply a dense 2^N x 2^N matrix to N = 3, 4 or 5 target
// qubits of a state vector: the neighbours of CPUAvx2.h in registers twice as
// wide, with the same arguments and the same bits. Call them only where
// is_supported_avx512() (Avx2Support.h) is true: their unit is the one compiled
// for AVX-512.
//
// Each new amplitude is the fused multiply-add chain of CPUAvx2.h over the
// row's entries in ascending column order, in the precision T, so a state does
// not depend on which of the two routes computed it.
#include <complex>
#include <cstddef>
#include <vector>

namespace Zorvex3 {

/// Stateless: the engine makes a temporary to call it. Amplitudes is the
/// engine's amplitude vector, std::vector<std::complex<T>>.
template <typename Amplitudes, typename T> class CPUAvx512 {
public:
    using Matrix = std::vector<std::complex<double>>;

    /// Applies the 8x8 matrix (its conjugate transpose with dagger) to the three
    /// targets of an n-qubit state, in place, and leaves the targets sorted.
    /// Controls: every entry but the last three names a control qubit (a list of
    /// three entries or fewer means none); the gate acts only where all are 1,
    /// and not at all when one is a target. Bad targets, controls, sizes or too
    /// few matrix entries are refused with std::invalid_argument before
    /// anything changes.
    void _three_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                                const std::vector<size_t>& controls);
    /// The same for four targets and a 16x16 matrix (the last four control entries are left out).
    void _four_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                               const std::vector<size_t>& controls);
    /// The same for five targets and a 32x32 matrix (the last five control entries are left out).
    void _five_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                               const std::vector<size_t>& controls);
};

extern template class CPUAvx512<std::vector<std::complex<double>>, double>;
extern template class CPUAvx512<std::vector<std::complex<float>>, float>;

} // namespace Zorvex3

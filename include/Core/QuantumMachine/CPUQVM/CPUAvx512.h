#pragma once
// AVX-512 kernels that apply a dense 2^N x 2^N matrix to N = 3, 4 or 5 target
// qubits of a state vector: the neighbours of CPUAvx2.h in registers twice as
// wide, with the same operations, arguments, checks and results, bit for bit
// (each new amplitude is the fused multiply-add chain that CPUAvx2.h states),
// so a state does not depend on which of the two computed it. Call them only
// where is_supported_avx512() (Avx2Support.h) is true: their unit is the one
// compiled for AVX-512. States too small for 512-bit registers go to the AVX2
// kernels.
#include <complex>
#include <cstddef>
#include <vector>

namespace Zorvex3 {

/// Stateless: the engine makes a temporary to call it. Amplitudes is the
/// engine's amplitude vector, std::vector<std::complex<T>>.
template <typename Amplitudes, typename T> class CPUAvx512 {
public:
    using Matrix = std::vector<std::complex<double>>;

    /// As CPUAvx2::_three_qubit_gate_simd: the 8x8 matrix on three targets.
    void _three_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                                const std::vector<size_t>& controls);
    /// As CPUAvx2::_four_qubit_gate_simd: the 16x16 matrix on four targets.
    void _four_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                               const std::vector<size_t>& controls);
    /// As CPUAvx2::_five_qubit_gate_simd: the 32x32 matrix on five targets.
    void _five_qubit_gate_simd(Amplitudes& state, std::vector<size_t>& targets, Matrix& matrix, bool dagger, size_t n,
                               const std::vector<size_t>& controls);
};

extern template class CPUAvx512<std::vector<std::complex<double>>, double>;
extern template class CPUAvx512<std::vector<std::complex<float>>, float>;

} // namespace Zorvex3

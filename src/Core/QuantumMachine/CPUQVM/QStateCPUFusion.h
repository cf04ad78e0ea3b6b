#pragma once
// The engine as a matrix accumulator for gate fusion. Included only by
// QStateCPU.cpp, which instantiates it for float and double.
//
// An engine of 2m qubits holds a 2^m x 2^m matrix U: the amplitude at r * 2^m + c
// is entry (r, c), so qubits 0 .. m-1 are the column index. A gate kernel acting
// on column qubits would turn U into U G^T; the fusion operations feed it the
// transposed gate matrix instead, so that U becomes U G. Applying the members of
// a gate sequence last to first therefore leaves the matrix of the sequence.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"

namespace Zorvex3 {
namespace cpu_engine {

/// The transpose of the leading side x side block of a row-major matrix.
inline GateMatrix transposed(const GateMatrix& m, size_t side)
{
    GateMatrix t(side * side);
    for (size_t r = 0; r < side; ++r)
        for (size_t c = 0; c < side; ++c)
            t[c * side + r] = m[r * side + c];
    return t;
}

} // namespace cpu_engine

template <typename T> void QStateCPU<T>::init_matrix_state(size_t n, const GateMatrix& v)
{
    if (!v.empty())
        return;
    if (n >= 64)
        throw std::invalid_argument("QStateCPU: " + std::to_string(n) + " qubits cannot be held");
    m_state.assign(size_t{1} << n, Amplitude(0));
    m_qubit_num = n;
    // The side of the held matrix. An odd n holds no square matrix; its ones
    // still follow d = floor(sqrt(2^n)), which callers may rely on.
    const auto d = static_cast<size_t>(std::sqrt(static_cast<double>(m_state.size())));
    for (size_t i = 0; i < d; ++i)
        m_state[i * (d + 1)] = Amplitude(1);
}

template <typename T> void QStateCPU<T>::single_qubit_gate_fusion(size_t q, GateMatrix& matrix)
{
    cpu_engine::check_entries(matrix.size(), 4);
    GateMatrix t = cpu_engine::transposed(matrix, 2);
    std::vector<size_t> none;
    _single_qubit_normal_unitary(q, none, t, false);
}

template <typename T> void QStateCPU<T>::double_qubit_gate_fusion(size_t a, size_t b, GateMatrix& matrix)
{
    cpu_engine::check_entries(matrix.size(), 16);
    GateMatrix t = cpu_engine::transposed(matrix, 4);
    std::vector<size_t> none;
    _double_qubit_normal_unitary(a, b, none, t, false);
}

template <typename T> void QStateCPU<T>::triple_qubit_gate_fusion(size_t a, size_t b, GateMatrix& matrix)
{
    double_qubit_gate_fusion(std::min(a, b), std::max(a, b), matrix);
}

} // namespace Zorvex3

#pragma once
// Dense gates on any number of targets: the routes of apply_gate and
// apply_control_gate. Included only by QStateCPU.cpp, which instantiates them
// for float and double.
//
// The routes, chosen once per call by the target count k:
// - apply_gate with k = 3, 4 or 5 where the processor allows (Avx2Support.h):
//   the fused multiply-add kernels of CPUAvx512 (QStateCPUAvx512.cpp), else
//   those of CPUAvx2 (QStateCPUAvx2.cpp), which give the same bits;
// - k = 1 or 2, in both entry points: the generic one- and two-target kernels
//   of the widest route (QStateCPUKernels.h), which give the portable bits;
// - apply_gate with k = 3, 4 or 5 on other processors, and apply_control_gate
//   with those counts always: the portable kernels _three_qubit_gate,
//   _four_qubit_gate and _five_qubit_gate;
// - any other k: the generic route, the same portable loop with the matrix side
//   fixed at run time (QStateCPUDenseKernels.h).
// On every route bit f of the matrix index is the f-th smallest target, and the
// caller's target list is left sorted.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "AmplitudeLoops.h"
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"
#include "Core/QuantumMachine/CPUQVM/CPUAvx2.h"
#include "Core/QuantumMachine/CPUQVM/CPUAvx512.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "GateArgumentChecks.h"
#include "QStateCPUDenseKernels.h"
#include "QStateCPUKernels.h"

namespace Zorvex3 {
namespace cpu_engine {

/// Refuses, before anything changes, a gate whose targets, controls or matrix
/// do not fit a loaded n-qubit state.
inline void check_dense_gate(size_t n, size_t amplitude_count, const std::vector<size_t>& targets,
                             const std::vector<size_t>& controls, size_t entries)
{
    check_loaded(n, amplitude_count);
    if (targets.empty())
        throw std::invalid_argument("QStateCPU: a gate needs at least one target qubit");
    check_targets(targets, n);
    check_below(controls, n, "control");
    // 4^k entries overflow a 64-bit count from k = 32 on; no such matrix exists.
    if (targets.size() >= 32)
        throw std::invalid_argument("QStateCPU: a dense gate on " + std::to_string(targets.size()) +
                                    " targets needs more matrix entries than can be held");
    const std::uint64_t d = std::uint64_t{1} << targets.size();
    check_entries(entries, d * d);
}

/// The route of rounded products summed in column order, on checked
/// arguments: sorts the targets, prepares the matrix and applies it where every
/// control is 1; one or two targets on the generic kernels of the widest route,
/// more on the portable loop.
template <typename T>
void apply_portable(QStateCPU<T>& engine, std::vector<size_t>& targets, const std::vector<size_t>& controls,
                    const GateMatrix& matrix, bool dagger)
{
    std::sort(targets.begin(), targets.end());
    const size_t d = size_t{1} << targets.size();
    const auto w = working_matrix(engine.convert(matrix), d, dagger);
    if (targets.size() <= 2)
        return apply_small_matrix(engine.current_state(), engine.qubits_num(), targets.data(),
                                  static_cast<int>(targets.size()), mask_of(controls), w.data());
    apply_dense(engine.current_state(), engine.qubits_num(), targets, mask_of(controls), prepared_matrix(w));
}

/// A dense gate on three to five targets through the fused kernels of Simd.
template <typename Simd, typename Amplitudes>
void apply_fused(Simd simd, Amplitudes& state, std::vector<size_t>& targets, GateMatrix& matrix, bool dagger, size_t n)
{
    const std::vector<size_t> none;
    if (targets.size() == 3)
        simd._three_qubit_gate_simd(state, targets, matrix, dagger, n, none);
    else if (targets.size() == 4)
        simd._four_qubit_gate_simd(state, targets, matrix, dagger, n, none);
    else
        simd._five_qubit_gate_simd(state, targets, matrix, dagger, n, none);
}

/// The portable kernel for exactly `count` targets, after the checks.
template <typename T>
void apply_checked_portable(QStateCPU<T>& engine, size_t count, std::vector<size_t>& targets,
                            const std::vector<size_t>& controls, const GateMatrix& matrix, bool dagger)
{
    check_target_count(targets.size(), count);
    check_dense_gate(engine.qubits_num(), engine.current_state().size(), targets, controls, matrix.size());
    apply_portable(engine, targets, controls, matrix, dagger);
}

} // namespace cpu_engine

template <typename T>
void QStateCPU<T>::apply_control_gate(std::vector<size_t>& targets, const std::vector<size_t>& controls,
                                      GateMatrix& matrix, bool dagger)
{
    cpu_engine::check_dense_gate(m_qubit_num, m_state.size(), targets, controls, matrix.size());
    if (m_calc_unitary)
        matrix = vectorize_matrix(matrix);
    cpu_engine::apply_portable(*this, targets, controls, matrix, dagger);
}

template <typename T> void QStateCPU<T>::apply_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger)
{
    const std::vector<size_t> none;
    cpu_engine::check_dense_gate(m_qubit_num, m_state.size(), targets, none, matrix.size());
    if (m_calc_unitary)
        matrix = vectorize_matrix(matrix);
    const size_t k = targets.size();
    switch (k >= 3 && k <= 5 ? vector_route() : VectorRoute::PORTABLE) {
    case VectorRoute::AVX512:
        return cpu_engine::apply_fused(CPUAvx512<Amplitudes, T>(), m_state, targets, matrix, dagger, m_qubit_num);
    case VectorRoute::AVX2:
        return cpu_engine::apply_fused(CPUAvx2<Amplitudes, T>(), m_state, targets, matrix, dagger, m_qubit_num);
    case VectorRoute::PORTABLE:
        return cpu_engine::apply_portable(*this, targets, none, matrix, dagger);
    }
}

template <typename T>
void QStateCPU<T>::_three_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                                     const std::vector<size_t>& controls)
{
    cpu_engine::apply_checked_portable(*this, 3, targets, controls, matrix, dagger);
}

template <typename T>
void QStateCPU<T>::_four_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                                    const std::vector<size_t>& controls)
{
    cpu_engine::apply_checked_portable(*this, 4, targets, controls, matrix, dagger);
}

template <typename T>
void QStateCPU<T>::_five_qubit_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool dagger,
                                    const std::vector<size_t>& controls)
{
    cpu_engine::apply_checked_portable(*this, 5, targets, controls, matrix, dagger);
}

} // namespace Zorvex3

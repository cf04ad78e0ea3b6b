#pragma once
// What the CPU state engine takes to apply one gate to a whole state, by the
// shape of the gate. The virtual machine weighs dense blocks against the gates
// they would replace with it (DenseBlocks.h); the costs are measured on the
// engine itself, so faster kernels change the machine's choice without any
// constant changing here.
#include <cstddef>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

class KernelCosts {
public:
    /// The widest dense matrix the costs cover.
    static constexpr size_t max_dense_qubits = 5;

    /// A dense matrix on k targets, 1 <= k <= max_dense_qubits, applied as the
    /// state driver applies an "ORACLE" gate on k qubits. Any unit of time:
    /// only ratios between costs are used.
    virtual double dense(size_t k) const = 0;
    /// `gate` applied on its own, as the state driver applies it. Gates on more
    /// than two targets and "ORACLE" gates cost as dense matrices.
    virtual double alone(const QGate& gate) const = 0;

protected:
    KernelCosts() = default;
    KernelCosts(const KernelCosts&) = default;
    KernelCosts& operator=(const KernelCosts&) = default;
    ~KernelCosts() = default;
};

/// The costs of QStateCPU<T>, measured on a state of min(max(n, 14), 24)
/// qubits with the current OpenMP team size: large enough from 24 qubits on
/// that the kernels' work, not the opening of parallel regions, decides, and
/// measured in a few seconds there. Each kernel is timed over three placements
/// of its targets (the lowest qubits, the middle ones, spread out), the faster
/// of two runs each. Dense matrices are measured at the first call for a state
/// size and team, a gate kind of one or two targets at its first costing. The
/// object lives as long as the process; it may be used from several threads.
template <typename T> const KernelCosts& measured_kernel_costs(size_t n);

} // namespace Zorvex3

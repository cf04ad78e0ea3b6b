#pragma once
// Independent truth for state engines: gates applied to an Eigen state vector
// through the circuit model's full unitary (QGate::matrix(true)), and the way
// the state driver hands a gate to an engine.
#include <algorithm>
#include <complex>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace tavrin_test {

/// `gate` applied to `state` (bit q of the index is qubit q): matrix(true) acts
/// on the gate's qubits, bit i of its index on the i-th smallest of them.
inline Eigen::VectorXcd apply_reference(const Eigen::VectorXcd& state, const Zorvex3::QGate& gate)
{
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    const Eigen::MatrixXcd unitary = gate.matrix(true);
    const size_t side = size_t(1) << qubits.size();
    size_t gate_mask = 0;
    for (const size_t q : qubits)
        gate_mask |= size_t(1) << q;

    Eigen::VectorXcd result = state;
    Eigen::VectorXcd local(static_cast<Eigen::Index>(side));
    std::vector<size_t> members(side);
    for (size_t base = 0; base < static_cast<size_t>(state.size()); ++base) {
        if ((base & gate_mask) != 0)
            continue;
        for (size_t j = 0; j < side; ++j) {
            size_t index = base;
            for (size_t b = 0; b < qubits.size(); ++b)
                if ((j >> b) & 1)
                    index |= size_t(1) << qubits[b];
            members[j] = index;
            local(static_cast<Eigen::Index>(j)) = state(static_cast<Eigen::Index>(index));
        }
        const Eigen::VectorXcd changed = unitary * local;
        for (size_t j = 0; j < side; ++j)
            result(static_cast<Eigen::Index>(members[j])) = changed(static_cast<Eigen::Index>(j));
    }
    return result;
}

/// Hands `gate` to a state engine as the state driver does: its own matrix in
/// row-major order, controls and dagger flag apart, by the number of targets.
template <typename Engine> void apply_as_driver(Engine& engine, const Zorvex3::QGate& gate)
{
    std::vector<size_t> targets = gate.target_qubits();
    std::vector<size_t> controls = gate.control_qubits();
    std::sort(controls.begin(), controls.end());
    std::vector<std::complex<double>> matrix =
        Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false));
    const bool dagger = gate.is_dagger();
    const Zorvex3::GateType type = gate.gate_type();
    if (targets.size() == 1) {
        if (controls.empty())
            engine.apply_single_gate(targets[0], matrix, dagger, type);
        else
            engine.apply_single_gate_with_control(targets[0], controls, matrix, dagger, type);
    } else if (targets.size() == 2) {
        if (controls.empty())
            engine.apply_double_gate(targets[0], targets[1], matrix, dagger, type);
        else
            engine.apply_double_gate_with_control(targets[0], targets[1], controls, matrix, dagger, type);
    } else if (controls.empty()) {
        engine.apply_gate(targets, matrix, dagger);
    } else {
        engine.apply_control_gate(targets, controls, matrix, dagger);
    }
}

/// A normalised state of n qubits with amplitudes drawn from a seeded engine.
inline std::vector<std::complex<double>> random_state(size_t n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    std::vector<std::complex<double>> state(size_t(1) << n);
    double norm = 0;
    for (auto& a : state) {
        a = {normal(engine), normal(engine)};
        norm += std::norm(a);
    }
    for (auto& a : state)
        a /= std::sqrt(norm);
    return state;
}

inline Eigen::VectorXcd as_eigen(const std::vector<std::complex<double>>& v)
{
    return Eigen::Map<const Eigen::VectorXcd>(v.data(), static_cast<Eigen::Index>(v.size()));
}

/// A Haar-ish random unitary of side d from a seeded engine (QR of a Gaussian matrix).
inline Eigen::MatrixXcd random_unitary(Eigen::Index d, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd m(d, d);
    for (Eigen::Index r = 0; r < d; ++r)
        for (Eigen::Index c = 0; c < d; ++c)
            m(r, c) = {normal(engine), normal(engine)};
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(m).householderQ();
}

} // namespace tavrin_test

#pragma once
// A plain state-vector reference for engine tests: a matrix applied to chosen
// qubits of a state by the definition, one output amplitude at a time.
#include <algorithm>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace tavrin_test {

using Amplitudes = std::vector<std::complex<double>>;

/// u applied to `qubits` of `state` (bit q of an amplitude index is qubit q);
/// bit i of u's row and column index is qubits[i].
inline Amplitudes apply_on_qubits(const Amplitudes& state, const Eigen::MatrixXcd& u, const std::vector<size_t>& qubits)
{
    const auto local_of = [&](size_t j) {
        size_t local = 0;
        for (size_t i = 0; i < qubits.size(); ++i)
            local |= ((j >> qubits[i]) & 1) << i;
        return local;
    };
    const auto with_local = [&](size_t j, size_t local) {
        for (size_t i = 0; i < qubits.size(); ++i)
            j = (j & ~(size_t{1} << qubits[i])) | (((local >> i) & 1) << qubits[i]);
        return j;
    };
    Amplitudes out(state.size());
    for (size_t j = 0; j < state.size(); ++j) {
        std::complex<double> sum = 0;
        for (Eigen::Index c = 0; c < u.cols(); ++c)
            sum += u(static_cast<Eigen::Index>(local_of(j)), c) * state[with_local(j, static_cast<size_t>(c))];
        out[j] = sum;
    }
    return out;
}

/// The state after `gate` as its full matrix, matrix(true), describes it: over
/// its controls and targets together, the smallest qubit as bit 0.
inline Amplitudes apply_gate_reference(const Amplitudes& state, const Zorvex3::QGate& gate)
{
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    return apply_on_qubits(state, gate.matrix(true), qubits);
}

/// The state after each gate in turn; kinds from BARRIER up change nothing.
inline Amplitudes apply_gates_reference(Amplitudes state, const std::vector<Zorvex3::QGate>& gates)
{
    for (const auto& gate : gates)
        if (gate.gate_type() < Zorvex3::BARRIER)
            state = apply_gate_reference(state, gate);
    return state;
}

/// The unitary of the gates on qubits 0 .. n-1 (qubit q is bit q of the
/// index): column c is basis state c after every gate.
inline Eigen::MatrixXcd reference_unitary(const std::vector<Zorvex3::QGate>& gates, size_t n)
{
    const size_t dim = size_t{1} << n;
    Eigen::MatrixXcd u(static_cast<Eigen::Index>(dim), static_cast<Eigen::Index>(dim));
    for (size_t c = 0; c < dim; ++c) {
        Amplitudes basis(dim, 0.0);
        basis[c] = 1.0;
        const Amplitudes column = apply_gates_reference(basis, gates);
        for (size_t r = 0; r < dim; ++r)
            u(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c)) = column[r];
    }
    return u;
}

/// A normalised state of n qubits with random amplitudes, fixed by `seed`.
inline Amplitudes random_state(size_t n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Amplitudes state(size_t{1} << n);
    double norm = 0;
    for (auto& a : state) {
        a = {normal(engine), normal(engine)};
        norm += std::norm(a);
    }
    for (auto& a : state)
        a /= std::sqrt(norm);
    return state;
}

/// A random unitary of side d (the Q of a random complex matrix), fixed by
/// `seed`. Defined once in StateVectorReference.cpp: the QR decomposition is
/// heavy to compile in every test that includes this header.
Eigen::MatrixXcd random_unitary(Eigen::Index d, unsigned seed);

/// Hands `gate` to a state engine as the state driver does: the gate's own
/// row-major matrix with its targets in the gate's order, the controls sorted
/// and apart, the dagger as a flag; the plain form when there are no controls.
template <typename Engine> void apply_as_driver(Engine& engine, const Zorvex3::QGate& gate)
{
    std::vector<size_t> targets = gate.target_qubits();
    std::vector<size_t> controls = gate.control_qubits();
    std::sort(controls.begin(), controls.end());
    std::vector<std::complex<double>> matrix =
        Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false));
    const bool dagger = gate.is_dagger();
    const Zorvex3::GateType type = gate.gate_type();
    if (targets.size() == 1 && controls.empty())
        engine.apply_single_gate(targets[0], matrix, dagger, type);
    else if (targets.size() == 1)
        engine.apply_single_gate_with_control(targets[0], controls, matrix, dagger, type);
    else if (targets.size() == 2 && controls.empty())
        engine.apply_double_gate(targets[0], targets[1], matrix, dagger, type);
    else if (targets.size() == 2)
        engine.apply_double_gate_with_control(targets[0], targets[1], controls, matrix, dagger, type);
    else if (controls.empty())
        engine.apply_gate(targets, matrix, dagger);
    else
        engine.apply_control_gate(targets, controls, matrix, dagger);
}

/// The largest entry-wise distance between two amplitude lists of one length.
template <typename A, typename B> double max_distance(const A& actual, const B& expected)
{
    double worst = actual.size() == expected.size() ? 0.0 : 1e300;
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        worst = std::max(worst, std::abs(std::complex<double>(actual[i]) - std::complex<double>(expected[i])));
    return worst;
}

} // namespace tavrin_test

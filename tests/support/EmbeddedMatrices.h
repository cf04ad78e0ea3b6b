#pragma once
// Reference unitaries written from their definitions, for comparing a
// synthesised circuit's QCircuit::matrix() (qubit q is bit q) with the gate it
// stands for.
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"

namespace tavrin_test {

/// QCircuit::matrix() of the circuit over qubits 0 .. qubit_count - 1, so that
/// qubits no gate touches still count (an "I" gate on each is put in front).
inline Eigen::MatrixXcd circuit_unitary(const Zorvex3::QCircuit& circuit, size_t qubit_count)
{
    Zorvex3::QCircuit spanning;
    for (size_t q = 0; q < qubit_count; ++q)
        spanning << Zorvex3::create_gate("I", {q}, {});
    spanning << circuit;
    return spanning.matrix();
}

inline Eigen::MatrixXcd circuit_unitary(const std::vector<Zorvex3::QGate>& gates, size_t qubit_count)
{
    Zorvex3::QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    return circuit_unitary(circuit, qubit_count);
}

/// `op` acting on `qubits` of a register of `qubit_count` qubits, identity on
/// the rest: bit k of op's row and column index is qubit qubits[k].
inline Eigen::MatrixXcd embed(const Eigen::MatrixXcd& op, const std::vector<size_t>& qubits, size_t qubit_count)
{
    const size_t dim = size_t{1} << qubit_count;
    const size_t local_dim = size_t{1} << qubits.size();
    size_t mask = 0;
    for (const size_t q : qubits)
        mask |= size_t{1} << q;
    const auto scatter = [&](size_t local) {
        size_t index = 0;
        for (size_t k = 0; k < qubits.size(); ++k)
            index |= ((local >> k) & 1U) << qubits[k];
        return index;
    };
    Eigen::MatrixXcd full = Eigen::MatrixXcd::Zero(static_cast<Eigen::Index>(dim), static_cast<Eigen::Index>(dim));
    for (size_t rest = 0; rest < dim; ++rest) {
        if ((rest & mask) != 0)
            continue;
        for (size_t row = 0; row < local_dim; ++row)
            for (size_t col = 0; col < local_dim; ++col)
                full(static_cast<Eigen::Index>(rest | scatter(row)), static_cast<Eigen::Index>(rest | scatter(col))) =
                    op(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
    }
    return full;
}

/// The unitary u on the last of control_count + 1 qubits (the most significant
/// index bit), applied where every other qubit is |1>.
inline Eigen::MatrixXcd controlled(const Eigen::Matrix2cd& u, size_t control_count)
{
    const auto dim = static_cast<Eigen::Index>(size_t{2} << control_count);
    const Eigen::Index half = dim / 2;
    Eigen::MatrixXcd op = Eigen::MatrixXcd::Identity(dim, dim);
    const Eigen::Index all_set = half - 1;
    op(all_set, all_set) = u(0, 0);
    op(all_set, all_set + half) = u(0, 1);
    op(all_set + half, all_set) = u(1, 0);
    op(all_set + half, all_set + half) = u(1, 1);
    return op;
}

/// `u` on `target` controlled by `controls`, over qubits 0 .. qubit_count - 1.
inline Eigen::MatrixXcd controlled_on(const Eigen::Matrix2cd& u, std::vector<size_t> controls, size_t target,
                                      size_t qubit_count)
{
    const size_t control_count = controls.size();
    controls.push_back(target);
    return embed(controlled(u, control_count), controls, qubit_count);
}

} // namespace tavrin_test

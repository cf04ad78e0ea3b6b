/*
 * Turns one gate into a list of gates built by the controlled-synthesis routines, chosen by its
 * kind. unrolled_gate has a row for each named kind, sends ORACLE to oracle_gates, and sends any
 * other kind to single_unitary_syn on one target or to general_gates on more. For a kind without a
 * row, a plain synthesis over the ascending targets comes first. controlled_part then puts each of
 * its gates under the controls, and the phase the synthesis loses against the gate's own matrix is
 * put back on the controls. Rows whose building blocks do not get the gate itself pass through
 * dagger_rule, which inverts the finished list.
 */
#include "GateUnrolling.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"

#include "Transpiler/Synthesis/ControlledGateSynthesis.h"
#include "Transpiler/Synthesis/ControlledPhase.h"
#include "Transpiler/Synthesis/GateListInverse.h"
#include "Transpiler/Synthesis/MultiControlledGates.h"
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"

namespace Zorvex3 {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;

using Gates = std::vector<QGate>;
using Qubits = std::vector<size_t>;

// A gate on one target with no controls; a kind that takes parameters needs them given here.
QGate plain(GateType kind, size_t qubit, std::vector<double> params = {})
{
    return QGateImplementation::getInstance().implement(kind, {qubit}, {}, params);
}

// Takes the controls by value and appends one qubit last, so the caller's list stays as it was:
// mcx(with({0}, 1), 2) is X on 2 under controls 0 and 1.
Qubits with(Qubits controls, size_t qubit)
{
    controls.push_back(qubit);
    return controls;
}

void append(Gates& to, Gates from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The building blocks, each exact with its phase: X, P(phi), a one-qubit
// unitary and a rotation on `q` controlled by `D`.
Gates mcx(const Qubits& D, size_t q)
{
    return x_syn(plain(X, q), D, q);
}

Gates mcp(const Qubits& D, size_t q, double phi)
{
    return u1_p_syn(plain(P, q, {phi}), D, q);
}

Gates mcu(const Qubits& D, size_t q, const QGate& h)
{
    return single_unitary_syn(h, D, q);
}

Gates mcr(const Qubits& D, size_t q, GateType rotation, double phi)
{
    return mcsu2_real_diagonal(plain(rotation, q, {phi}).control(D), static_cast<int>(D.size()), D, q);
}

// Inverting the whole list gives the inverse of the gate, so this is only applied where the list
// was built without the gate's own dagger flag.
Gates dagger_rule(const QGate& gate, Gates gates)
{
    return gate.is_dagger() ? inverse_of(std::move(gates)) : gates;
}

/// A gate of a synthesis (one qubit, or a CNOT or CZ) under the controls `C`.
Gates controlled_part(const QGate& h, const Qubits& C)
{
    const Qubits q = h.qubits();
    if (q.size() == 1) {
        const GateType kind = h.gate_type();
        const bool rotation = kind == RX || kind == RY || kind == RZ;
        // mcsu2_real_diagonal does not read the dagger flag.
        if (rotation && !h.is_dagger())
            return mcsu2_real_diagonal(h.control(C), static_cast<int>(C.size()), C, q[0]);
        return single_unitary_syn(h, C, q[0]);
    }
    // CZ under C is P(pi) on its second qubit with its first qubit added as one more control:
    // CZ(1, 2) under {0} becomes mcp({0, 1}, 2, pi).
    if (q.size() == 2 && h.gate_type() == CZ)
        return mcp(with(C, q[0]), q[1], pi);
    if (q.size() == 2 && h.gate_type() == CNOT)
        return mcx(with(C, q[0]), q[1]);
    throw std::runtime_error(
        fmt::format("unroll: no controlled form for a synthesised {} on {} qubits", h.name(), q.size()));
}

/// Every gate of `synthesis` (equal to `own` up to a global phase over
/// `targets`) under the controls, with that phase taken back on the controls.
Gates controlled_synthesis(const Gates& synthesis, const Eigen::MatrixXcd& own, const Qubits& targets, const Qubits& C)
{
    Gates gates;
    for (const auto& h : synthesis)
        append(gates, controlled_part(h, C));
    // The synthesis equals `own` only up to a global phase; under controls that phase would become
    // relative, so its negative is applied on the controls.
    const double phase = global_phase_between(gate_list_unitary(synthesis, targets), own);
    append(gates, phase_on_controls(C, -phase));
    return gates;
}

Qubits ascending_targets(const QGate& gate)
{
    Qubits targets = gate.target_qubits();
    std::sort(targets.begin(), targets.end());
    return targets;
}

Gates qsd_gates(const Eigen::MatrixXcd& unitary, const Qubits& qubits)
{
    QSDecomposition shannon;
    return shannon.synthesize_qcircuit(unitary, qubits, QSD, true).gate_operations(false);
}

/// An ORACLE on three or more qubits.
Gates oracle_gates(const QGate& g)
{
    const Qubits C = g.control_qubits();
    // With no controls the whole matrix goes to the Shannon decomposition.
    if (C.empty())
        return shannon_gates(g);
    const Qubits T = g.target_qubits();
    // One target: the oracle is a one-qubit unitary under controls.
    if (T.size() == 1)
        return single_unitary_syn(g, C, T[0]);
    const Qubits targets = ascending_targets(g);
    const Eigen::MatrixXcd own = g.matrix_expanded();
    return dagger_rule(g, controlled_synthesis(qsd_gates(own, targets), own, targets, C));
}

/// A kind without a row of its own on two or more targets: the two-qubit
/// decomposer over the targets in ascending order, the order of matrix_expanded().
Gates general_gates(const QGate& g)
{
    const Qubits targets = ascending_targets(g);
    const Eigen::MatrixXcd own = g.matrix_expanded();
    const Gates synthesis = TwoQubitBasisDecomposer::getInstance().decompose(own, targets).gate_operations(false);
    return dagger_rule(g, controlled_synthesis(synthesis, own, targets, g.control_qubits()));
}

// Builds basis_in, CNOT T0 to T1, RZ(theta) on T1, CNOT T0 to T1, basis_out, every gate under C. A
// daggered gate has the whole list inverted.
Gates two_rotation_steps(const QGate& g, const Gates& basis_in, const Gates& basis_out)
{
    const Qubits C = g.control_qubits();
    const Qubits T = g.target_qubits();
    Gates gates = basis_in;
    append(gates, mcx(with(C, T[0]), T[1]));
    // at(0) throws for a gate without a parameter instead of reading past the end.
    append(gates, mcr(C, T[1], RZ, g.parameters().at(0)));
    append(gates, mcx(with(C, T[0]), T[1]));
    append(gates, basis_out);
    return dagger_rule(g, std::move(gates));
}

// Copies each part in order; the parts are temporaries built by the caller.
Gates concat(std::initializer_list<Gates> parts)
{
    Gates gates;
    for (const auto& part : parts)
        gates.insert(gates.end(), part.begin(), part.end());
    return gates;
}

} // namespace

std::vector<QGate> shannon_gates(const QGate& gate)
{
    Qubits qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    return qsd_gates(gate.matrix(true), qubits);
}

std::vector<QGate> unrolled_gate(const QGate& g)
{
    const Qubits C = g.control_qubits();
    const Qubits T = g.target_qubits();
    // Deferred so that kinds with no parameters never read one.
    const auto theta = [&] { return g.parameters().at(0); };
    switch (g.gate_type()) {
    case X:
        return x_syn(g, C, T[0]);
    case Z:
        // Z is P(pi), so it is built by the phase routine under the controls.
        return mcp(C, T[0], pi);
    case P:
        return u1_p_syn(g, C, T[0]);
    case RX:
    case RY:
    case RZ:
        return dagger_rule(g, mcsu2_real_diagonal(g, static_cast<int>(C.size()), C, T[0]));
    case CNOT:
        return mcx(with(C, T[0]), T[1]);
    case CZ:
        return mcp(with(C, T[0]), T[1], pi);
    case CU:
        // The CU parameters are read as those of a U4 on T[1]; T[0] becomes the last control.
        return dagger_rule(g, mcu(with(C, T[0]), T[1], plain(U4, T[1], g.parameters())));
    case CP:
        return dagger_rule(g, mcp(with(C, T[0]), T[1], theta()));
    case RYY:
        // RYY: RX(pi/2) on both targets carries the ZZ rotation to YY, and RX(-pi/2) takes it
        // back.
        return two_rotation_steps(g, concat({mcr(C, T[0], RX, half_pi), mcr(C, T[1], RX, half_pi)}),
                                  concat({mcr(C, T[0], RX, -half_pi), mcr(C, T[1], RX, -half_pi)}));
    case RXX: {
        const Gates hadamards = concat({mcu(C, T[0], plain(H, T[0])), mcu(C, T[1], plain(H, T[1]))});
        return two_rotation_steps(g, hadamards, hadamards);
    }
    case RZZ:
        // RZZ needs no change of basis.
        return two_rotation_steps(g, {}, {});
    case RZX: {
        // RZX: H on the second target only, so only that qubit's Z becomes X.
        const Gates hadamard = mcu(C, T[1], plain(H, T[1]));
        return two_rotation_steps(g, hadamard, hadamard);
    }
    case SWAP:
        // SWAP as three CNOTs in alternating direction, each under the outer controls.
        return dagger_rule(g, concat({mcx(with(C, T[0]), T[1]), mcx(with(C, T[1]), T[0]), mcx(with(C, T[0]), T[1])}));
    case ORACLE:
        return oracle_gates(g);
    default:
        break;
    }
    // Any other kind: one target takes the one-qubit route, more targets take general_gates.
    if (T.size() == 1)
        return single_unitary_syn(g, C, T[0]);
    return general_gates(g);
}

} // namespace Zorvex3

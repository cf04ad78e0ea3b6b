#include "Transpiler/Synthesis/LinearDepthDecomposition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/GateListInverse.h"
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

constexpr double pi = 3.141592653589793;
// The root order 2^(s-2) of s qubits must fit the 32-bit order of root_matrix.
constexpr size_t max_list_qubits = 32;

void check_qubit_list(const std::vector<size_t>& qubits, const char* routine)
{
    if (qubits.size() < 2 || qubits.size() > max_list_qubits)
        throw std::invalid_argument(
            fmt::format("{}: needs 2 to {} qubits, got {}", routine, max_list_qubits, qubits.size()));
    if (const auto repeated = Utils::repeated_qubit(qubits))
        throw std::invalid_argument(fmt::format("{}: qubit {} is used twice", routine, *repeated));
}

/// 2^e as the 32-bit root order; e is below 31 for every checked list.
std::int32_t power_of_two(size_t e)
{
    return std::int32_t{1} << e;
}

QGate controlled_rx(size_t target, size_t control, double angle)
{
    return QGateImplementation::getInstance().implement(RX, {target}, {}, {angle}).control(control);
}

QCircuit daggered_if(QCircuit circuit, bool dagger)
{
    if (dagger)
        circuit.dagger_in_place();
    return circuit;
}

QCircuit circuit_of(const std::vector<QGate>& gates)
{
    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    return circuit;
}

void append(std::vector<QGate>& gates, const std::vector<QGate>& part)
{
    gates.insert(gates.end(), part.begin(), part.end());
}

// The recursion is built on flat gate lists, each piece once; the member
// operations wrap the same pieces into nested circuits. Flattening deeply
// nested, daggered circuits copies every level again, which would cost far
// more than building the gates.

/// The controlled gate of a qubit list q0 .. qm as five parts: the inverse of
/// the prefix gates (Qn), the inverse of the root ladder, the prefix gates, the
/// root of q0 onto qm, the root ladder.
struct RootLadder {
    std::vector<QGate> prefixes;
    std::vector<QGate> ladder;
    QGate middle;
};

std::vector<QGate> flat(const RootLadder& parts)
{
    std::vector<QGate> gates = inverse_of(parts.prefixes);
    append(gates, inverse_of(parts.ladder));
    append(gates, parts.prefixes);
    gates.push_back(parts.middle);
    append(gates, parts.ladder);
    return gates;
}

QCircuit nested(const RootLadder& parts)
{
    const QCircuit prefixes = circuit_of(parts.prefixes);
    const QCircuit ladder = circuit_of(parts.ladder);
    QCircuit circuit;
    circuit << prefixes.dagger() << ladder.dagger() << prefixes << parts.middle << ladder;
    return circuit;
}

/// RX(pi / 2^(m-i)) on qm controlled by qi, i = 1 .. m-1.
std::vector<QGate> rx_ladder(const std::vector<size_t>& qubits)
{
    const size_t m = qubits.size() - 1;
    std::vector<QGate> gates;
    for (size_t i = 1; i < m; ++i)
        gates.push_back(controlled_rx(qubits[m], qubits[i], std::ldexp(pi, -static_cast<int>(m - i))));
    return gates;
}

/// root_matrix(qm, qi, U, 2^(m-i)), i = 1 .. m-1.
std::vector<QGate> root_ladder(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U)
{
    const size_t m = qubits.size() - 1;
    std::vector<QGate> gates;
    for (size_t i = 1; i < m; ++i)
        gates.push_back(root_matrix(qubits[m], qubits[i], U, power_of_two(m - i)));
    return gates;
}

/// The RX(pi) under q0 .. q(j-2) on q(j-1) of every prefix of length j =
/// 2 .. s-1, shortest first. Each is built from the ones before it: the prefix
/// gates of length j + 1 are those of length j followed by this block.
std::vector<std::vector<QGate>> rx_prefix_blocks(const std::vector<size_t>& qubits)
{
    std::vector<std::vector<QGate>> blocks;
    std::vector<QGate> prefixes;
    for (size_t j = 2; j < qubits.size(); ++j) {
        const std::vector<size_t> prefix(qubits.begin(), qubits.begin() + static_cast<long>(j));
        const RootLadder parts{prefixes, rx_ladder(prefix),
                               controlled_rx(prefix.back(), prefix.front(), std::ldexp(pi, -static_cast<int>(j - 2)))};
        blocks.push_back(flat(parts));
        append(prefixes, blocks.back());
    }
    return blocks;
}

std::vector<QGate> rx_prefixes(const std::vector<size_t>& qubits)
{
    std::vector<QGate> gates;
    for (const auto& block : rx_prefix_blocks(qubits))
        append(gates, block);
    return gates;
}

RootLadder controlled_rx_parts(const std::vector<size_t>& qubits)
{
    const size_t s = qubits.size();
    return {rx_prefixes(qubits), rx_ladder(qubits),
            controlled_rx(qubits.back(), qubits.front(), std::ldexp(pi, -static_cast<int>(s - 2)))};
}

RootLadder controlled_u_parts(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U)
{
    const size_t s = qubits.size();
    return {rx_prefixes(qubits), root_ladder(qubits, U),
            root_matrix(qubits.back(), qubits.front(), U, power_of_two(s - 2))};
}

/// U on the last qubit controlled by the others, as a flat list.
std::vector<QGate> controlled_u(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U)
{
    check_qubit_list(qubits, "CnU");
    return flat(controlled_u_parts(qubits, U));
}

/// The controls, then the targets in reverse order.
std::vector<size_t> with_targets_reversed(const QGate& gate)
{
    std::vector<size_t> qubits = gate.control_qubits();
    const auto targets = gate.target_qubits();
    qubits.insert(qubits.end(), targets.rbegin(), targets.rend());
    return qubits;
}

void require_targets(const QGate& gate, size_t count)
{
    if (gate.target_qubits().size() != count)
        throw std::invalid_argument(fmt::format("LinearDepthDecomposition: gate {} needs {} target qubit(s), got {}",
                                                gate.name(), count, gate.target_qubits().size()));
}

/// One step of a swap-like kind: a one-qubit matrix applied to the second
/// target under the first, or, turned round, to the first under the second.
struct SwapStep {
    Eigen::Matrix2cd matrix;
    bool reversed;
};

/// Z, Y on t1 under t0, X on t0 under t1, -Y on t1 under t0: their product is ISWAP.
const std::vector<SwapStep>& iswap_steps()
{
    namespace G = GateUnitaryMatrix;
    static const std::vector<SwapStep> steps = {
        {G::Z(), false}, {G::Y(), false}, {G::X(), true}, {Eigen::Matrix2cd(-G::Y()), false}};
    return steps;
}

/// Y on t1 under t0, H on t0 under t1, -Y and Z on t1 under t0: their product is SQISWAP.
const std::vector<SwapStep>& sqiswap_steps()
{
    namespace G = GateUnitaryMatrix;
    static const std::vector<SwapStep> steps = {
        {G::Y(), false}, {G::H(), true}, {Eigen::Matrix2cd(-G::Y()), false}, {G::Z(), false}};
    return steps;
}

/// SWAP as three CNOTs, the middle one turned round.
const std::vector<SwapStep>& swap_steps()
{
    namespace G = GateUnitaryMatrix;
    static const std::vector<SwapStep> steps = {{G::X(), false}, {G::X(), true}, {G::X(), false}};
    return steps;
}

/// A one-qubit kind: U, or U^dagger for a daggered gate, under the controls;
/// without controls the gate itself.
std::vector<QGate> one_qubit_kind(const QGate& gate)
{
    require_targets(gate, 1);
    const std::vector<size_t> qubits = gate.qubits();
    if (qubits.size() == 1)
        return {gate};
    const Eigen::Matrix2cd own = gate.matrix(false);
    const Eigen::Matrix2cd U = gate.is_dagger() ? Eigen::Matrix2cd(own.adjoint()) : own;
    return controlled_u(qubits, U);
}

/// CNOT, CZ, CU, CP: the block of the kind's own matrix where its first target
/// (the high qubit of that matrix) is 1, under the controls and that target.
std::vector<QGate> controlled_kind(const QGate& gate, bool honour_dagger)
{
    require_targets(gate, 2);
    const Eigen::Matrix2cd U = gate.matrix(false).bottomRightCorner<2, 2>();
    auto gates = controlled_u(gate.qubits(), U);
    return honour_dagger && gate.is_dagger() ? inverse_of(std::move(gates)) : gates;
}

/// SWAP, ISWAP, SQISWAP: each step under the controls and one target; the
/// whole circuit inverted for a daggered gate.
std::vector<QGate> swap_like_kind(const QGate& gate, const std::vector<SwapStep>& steps)
{
    require_targets(gate, 2);
    const std::vector<size_t> qubits = gate.qubits();
    const std::vector<size_t> reversed = with_targets_reversed(gate);
    std::vector<QGate> gates;
    for (const auto& step : steps)
        append(gates, controlled_u(step.reversed ? reversed : qubits, step.matrix));
    return gate.is_dagger() ? inverse_of(std::move(gates)) : gates;
}

/// The gate's whole matrix, controls and dagger included, over its qubits in
/// ascending order: exact up to a global phase.
std::vector<QGate> shannon_decomposition(const QGate& gate)
{
    std::vector<size_t> ascending = gate.qubits();
    std::sort(ascending.begin(), ascending.end());
    QSDecomposition shannon;
    return shannon.synthesize_qcircuit(gate.matrix(true), ascending, QSD, true).gate_operations(false);
}

} // namespace

QCircuit LinearDepthDecomposition::PnRx(const std::vector<size_t>& qubits, const Eigen::Matrix2cd&, bool dagger) const
{
    check_qubit_list(qubits, "PnRx");
    return daggered_if(circuit_of(rx_ladder(qubits)), dagger);
}

QCircuit LinearDepthDecomposition::PnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const
{
    check_qubit_list(qubits, "PnU");
    return daggered_if(circuit_of(root_ladder(qubits, U)), dagger);
}

QCircuit LinearDepthDecomposition::Qn(const std::vector<size_t>& qubits, const Eigen::Matrix2cd&, bool dagger) const
{
    check_qubit_list(qubits, "Qn");
    QCircuit circuit;
    for (const auto& block : rx_prefix_blocks(qubits))
        circuit << circuit_of(block);
    return daggered_if(std::move(circuit), dagger);
}

QCircuit LinearDepthDecomposition::CnRx(const std::vector<size_t>& qubits, const Eigen::Matrix2cd&) const
{
    check_qubit_list(qubits, "CnRx");
    return nested(controlled_rx_parts(qubits));
}

QCircuit LinearDepthDecomposition::CnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const
{
    check_qubit_list(qubits, "CnU");
    return daggered_if(nested(controlled_u_parts(qubits, U)), dagger);
}

std::vector<QGate> LinearDepthDecomposition::decompose(const QGate& gate) const
{
    if (const auto repeated = Utils::repeated_qubit(gate.qubits()))
        throw std::invalid_argument(fmt::format("LinearDepthDecomposition: qubit {} is used twice", *repeated));

    switch (gate.gate_type()) {
    case I:
    case BARRIER:
        return {};
    case X:
    case Y:
    case Z:
    case X1:
    case Y1:
    case Z1:
    case H:
    case T:
    case S:
    case RX:
    case RY:
    case RZ:
    case RPHI:
    case U1:
    case U2:
    case U3:
    case U4:
        return one_qubit_kind(gate);
    case CNOT: // X and Z are their own inverses
    case CZ:
        return controlled_kind(gate, false);
    case CU:
    case CP:
        return controlled_kind(gate, true);
    case ISWAP:
        return swap_like_kind(gate, iswap_steps());
    case SQISWAP:
        return swap_like_kind(gate, sqiswap_steps());
    case SWAP:
        return swap_like_kind(gate, swap_steps());
    default:
        return shannon_decomposition(gate);
    }
}

} // namespace Zorvex3

Zorvex3::QGate root_matrix(size_t target, size_t control, const Eigen::Matrix2cd& U, std::int32_t k)
{
    if (k < 1)
        throw std::invalid_argument(fmt::format("root_matrix: the root order must be at least 1, got {}", k));
    if (control == target)
        throw std::invalid_argument(fmt::format("root_matrix: qubit {} is both control and target", target));
    return Zorvex3::u4_gate(target, Zorvex3::principal_power(U, 1.0 / k)).control(control);
}

#include "Transpiler/LinearDepthDecomposition.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/QSDecomposition.h"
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
std::vector<QGate> one_qubit_kind(const LinearDepthDecomposition& ld, const QGate& gate)
{
    require_targets(gate, 1);
    const std::vector<size_t> qubits = gate.qubits();
    if (qubits.size() == 1)
        return {gate};
    const Eigen::Matrix2cd own = gate.matrix(false);
    const Eigen::Matrix2cd U = gate.is_dagger() ? Eigen::Matrix2cd(own.adjoint()) : own;
    return ld.CnU(qubits, U, false).gate_operations(false);
}

/// CNOT, CZ, CU, CP: the block of the kind's own matrix where its first target
/// (the high qubit of that matrix) is 1, under the controls and that target.
std::vector<QGate> controlled_kind(const LinearDepthDecomposition& ld, const QGate& gate, bool honour_dagger)
{
    require_targets(gate, 2);
    const Eigen::Matrix2cd U = gate.matrix(false).bottomRightCorner<2, 2>();
    return ld.CnU(gate.qubits(), U, honour_dagger && gate.is_dagger()).gate_operations(false);
}

/// SWAP, ISWAP, SQISWAP: each step under the controls and one target; the
/// whole circuit inverted for a daggered gate.
std::vector<QGate> swap_like_kind(const LinearDepthDecomposition& ld, const QGate& gate,
                                  const std::vector<SwapStep>& steps)
{
    require_targets(gate, 2);
    const std::vector<size_t> qubits = gate.qubits();
    const std::vector<size_t> reversed = with_targets_reversed(gate);
    QCircuit circuit;
    for (const auto& step : steps)
        circuit << ld.CnU(step.reversed ? reversed : qubits, step.matrix, false);
    return daggered_if(std::move(circuit), gate.is_dagger()).gate_operations(false);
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
    const size_t m = qubits.size() - 1;
    QCircuit circuit;
    for (size_t i = 1; i < m; ++i)
        circuit << controlled_rx(qubits[m], qubits[i], std::ldexp(pi, -static_cast<int>(m - i)));
    return daggered_if(std::move(circuit), dagger);
}

QCircuit LinearDepthDecomposition::PnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const
{
    check_qubit_list(qubits, "PnU");
    const size_t m = qubits.size() - 1;
    QCircuit circuit;
    for (size_t i = 1; i < m; ++i)
        circuit << root_matrix(qubits[m], qubits[i], U, power_of_two(m - i));
    return daggered_if(std::move(circuit), dagger);
}

QCircuit LinearDepthDecomposition::Qn(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const
{
    check_qubit_list(qubits, "Qn");
    QCircuit circuit;
    for (size_t j = 2; j < qubits.size(); ++j)
        circuit << CnRx({qubits.begin(), qubits.begin() + static_cast<long>(j)}, U);
    return daggered_if(std::move(circuit), dagger);
}

QCircuit LinearDepthDecomposition::CnRx(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U) const
{
    check_qubit_list(qubits, "CnRx");
    const size_t s = qubits.size();
    // Each piece is built once; its inverse is a daggered copy.
    const QCircuit prefixes = Qn(qubits, U, false);
    const QCircuit ladder = PnRx(qubits, U, false);
    QCircuit circuit;
    circuit << prefixes.dagger() << ladder.dagger() << prefixes
            << controlled_rx(qubits.back(), qubits.front(), std::ldexp(pi, -static_cast<int>(s - 2))) << ladder;
    return circuit;
}

QCircuit LinearDepthDecomposition::CnU(const std::vector<size_t>& qubits, const Eigen::Matrix2cd& U, bool dagger) const
{
    check_qubit_list(qubits, "CnU");
    const size_t s = qubits.size();
    const QCircuit prefixes = Qn(qubits, U, false);
    const QCircuit ladder = PnU(qubits, U, false);
    QCircuit circuit;
    circuit << prefixes.dagger() << ladder.dagger() << prefixes
            << root_matrix(qubits.back(), qubits.front(), U, power_of_two(s - 2)) << ladder;
    return daggered_if(std::move(circuit), dagger);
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
        return one_qubit_kind(*this, gate);
    case CNOT: // X and Z are their own inverses
    case CZ:
        return controlled_kind(*this, gate, false);
    case CU:
    case CP:
        return controlled_kind(*this, gate, true);
    case ISWAP:
        return swap_like_kind(*this, gate, iswap_steps());
    case SQISWAP:
        return swap_like_kind(*this, gate, sqiswap_steps());
    case SWAP:
        return swap_like_kind(*this, gate, swap_steps());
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

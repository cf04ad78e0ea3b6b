#include "Transpiler/Translation/RPhiForm.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace Zorvex3 {

namespace {

constexpr double pi = 3.141592653589793;

std::string kind_name(GateType kind)
{
    const auto named = gate_type_to_name.find(kind);
    // A kind with no name is shown by its numeric value.
    return named != gate_type_to_name.end() ? named->second : std::to_string(static_cast<int>(kind));
}

double& phase_of(std::vector<double>& phase, size_t qubit)
{
    // The caller sizes the vector; any qubit beyond it throws instead of growing the vector.
    if (qubit >= phase.size())
        throw std::out_of_range(
            fmt::format("decompose_to_RPhi: qubit {} has no tracked phase ({} qubits tracked)", qubit, phase.size()));
    return phase[qubit];
}

QGate rphi(size_t qubit, double theta, double phi)
{
    return QGateImplementation::getInstance().implement(RPHI, {qubit}, {}, {theta, phi});
}

void compensate(const QGate& cz, std::vector<double>& phase, const CompensationAngles& compensation)
{
    const auto qubits = cz.qubits();
    const size_t a = qubits.at(0), b = qubits.at(1);
    // The key is ordered low to high, so CZ(3, 1) and CZ(1, 3) both look up {1, 3}, and the pair's
    // first angle always goes to the lower qubit.
    const auto angles = compensation.find({std::min(a, b), std::max(a, b)});
    if (angles == compensation.end())
        throw std::runtime_error(fmt::format("invaild compensate qubit pair {}, {}", a, b));
    double& low = phase_of(phase, std::min(a, b));
    double& high = phase_of(phase, std::max(a, b));
    low -= angles->second.first;
    high -= angles->second.second;
}

} // namespace

QGate decompose_to_RPhi(const QGate& gate, std::vector<double>& phase, const CompensationAngles& compensation,
                        const bool& has_compensation)
{
    const GateType kind = gate.gate_type();
    // Any other kind throws, so gates must already be reduced to these four.
    if (kind != X && kind != X1 && kind != RZ && kind != CZ)
        throw std::runtime_error("decompose_to_RPhi: Not case " + kind_name(kind));
    const size_t q = gate.qubits().at(0);
    // X and CZ are their own inverses; X1 and RZ turn the other way when daggered.
    const double turn = gate.is_dagger() ? -1.0 : 1.0;
    switch (kind) {
    case X:
        return rphi(q, pi, phase_of(phase, q));
    case X1:
        // A daggered X1 turns by −π/2.
        return rphi(q, turn * pi / 2, phase_of(phase, q));
    case RZ:
        // Worked example: RZ(0.3) moves a zero phase to −0.3, and a following X gives RPHI(π,
        // −0.3). Daggered, the same RZ gives +0.3.
        phase_of(phase, q) -= turn * gate.parameters().at(0);
        return QGateImplementation::getInstance().implement(I, {0}, {}, {});
    default:
        if (has_compensation)
            compensate(gate, phase, compensation);
        return gate;
    }
}

} // namespace Zorvex3

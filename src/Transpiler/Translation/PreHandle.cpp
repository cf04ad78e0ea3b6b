// Translation of a whole DAG through the standard equivalence rules, in
// chunks on threads of their own above 2000 gates.
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "TranslationChunks.h"
#include "Transpiler/Synthesis/ControlledPhase.h"
#include "Transpiler/Translation/EquivalenceLibrary.h"
#include "Transpiler/Unrolling/InitPass.h"

namespace Zorvex3 {
namespace {

constexpr size_t serial_limit = 2000;
constexpr size_t chunk_count = 10;

const std::vector<GateType>& pre_handle_basis()
{
    static const std::vector<GateType> basis = {CU, CZ, CP, ORACLE, CNOT, TOFFOLI, H, I,  RX, RY, RZ, U1,      U2,
                                                U3, U4, X,  X1,     Y,    Y1,      Z, Z1, S,  P,  T,  Measure, BARRIER};
    return basis;
}

/// The rules read a gate's first qubits whatever they are, so a controlled
/// gate is translated without its controls; every output gate then takes
/// them, and the phase the rules leave, harmless without controls, is taken
/// back on the controls.
std::vector<QGate> translated(const RuleChains& chains, const QGate& gate)
{
    const std::vector<size_t> controls = gate.control_qubits();
    const bool has_own_matrix = has_gate_matrix(gate.gate_type()) || gate.gate_type() == ORACLE;
    if (controls.empty() || !has_own_matrix)
        return apply_rule_chain(chains, gate);
    QGate bare(gate);
    bare.clear_control();
    std::vector<QGate> gates = apply_rule_chain(chains, bare);
    if (gates.size() == 1 && gates.front().gate_type() == bare.gate_type()) {
        gates.front().control_in_place(controls);
        return gates;
    }
    const std::vector<size_t> qubits = bare.qubits();
    const double phase = global_phase_between(gate_list_unitary(gates, qubits), gate_list_unitary({bare}, qubits));
    for (auto& part : gates)
        part.control_in_place(controls);
    for (auto& part : phase_on_controls(controls, -phase))
        gates.push_back(std::move(part));
    return gates;
}

std::vector<QGate> translated_range(const RuleChains& chains, const QGate* first, const QGate* last)
{
    std::vector<QGate> result;
    for (const QGate* gate = first; gate != last; ++gate)
        for (auto& part : translated(chains, *gate))
            result.push_back(std::move(part));
    return result;
}

} // namespace

void pre_handle(DAGQCircuit& dag)
{
    const std::vector<QGate> gates = dag.gate_list();
    std::unordered_set<GateType> present;
    for (const auto& gate : gates)
        present.insert(gate.gate_type());
    const RuleChains chains = EquivalenceLibrary::get_std_library().basic_search(present, pre_handle_basis());

    std::vector<std::vector<QGate>> pieces;
    const QGate* data = gates.data();
    if (gates.size() <= serial_limit) {
        pieces.push_back(translated_range(chains, data, data + gates.size()));
    } else {
        pieces = run_chunks(chunk_count, [&](size_t i) {
            const auto [begin, end] = chunk_range(gates.size(), chunk_count, i);
            const std::vector<QGate> chunk(data + begin, data + end);
            return translated_range(chains, chunk.data(), chunk.data() + chunk.size());
        });
    }
    dag.clear();
    dag.reserve(gates.size());
    for (auto& piece : pieces)
        for (auto& gate : piece)
            dag.append(std::move(gate));
}

} // namespace Zorvex3

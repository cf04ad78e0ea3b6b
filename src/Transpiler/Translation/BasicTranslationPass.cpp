// The translation pass: normalising controlled gates and the DAG road.
#include "Transpiler/Translation/BasicTranslationPass.h"

#include <stdexcept>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "TranslationChunks.h"
#include "Transpiler/Framework/MeasureGate.h"

namespace Zorvex3 {

namespace {

/// Lists of at most this many gates are translated on the calling thread.
constexpr size_t serial_limit = 2000;
constexpr size_t chunk_count = 10;
/// Room reserved per source gate, so growth rarely reallocates.
constexpr size_t gates_per_source = 10;

/// The named two-qubit kind of X, Z, P and U4 with one control.
GateType named_controlled_kind(GateType base)
{
    switch (base) {
    case X:
        return CNOT;
    case Z:
        return CZ;
    case P:
        return CP;
    case U4:
        return CU;
    default:
        return GATE_UNDEFINED;
    }
}

/// Each gate's chain output, in order.
std::vector<QGate> translate_all(const RuleChains& chains, const QGate* first, const QGate* last)
{
    std::vector<QGate> result;
    result.reserve(gates_per_source * static_cast<size_t>(last - first));
    for (const QGate* gate = first; gate != last; ++gate)
        for (auto& part : apply_rule_chain(chains, *gate))
            result.push_back(std::move(part));
    return result;
}

/// Measure gates kept as they are, one-qubit gates copied, the others
/// replaced by their chain output.
std::vector<QGate> translate_multi_qubit(const RuleChains& chains, const QGate* first, const QGate* last)
{
    std::vector<QGate> result;
    result.reserve(gates_per_source * static_cast<size_t>(last - first));
    for (const QGate* gate = first; gate != last; ++gate) {
        if (gate->gate_type() == Measure || gate->qubits_num() == 1) {
            result.push_back(*gate);
            continue;
        }
        for (auto& part : apply_rule_chain(chains, *gate))
            result.push_back(std::move(part));
    }
    return result;
}

using ChunkTranslation = std::vector<QGate> (*)(const RuleChains&, const QGate*, const QGate*);

/// The translation of the whole list: serial up to 2000 gates, otherwise in
/// ten chunks joined in order.
std::vector<std::vector<QGate>> translate_in_chunks(const std::vector<QGate>& gates, const RuleChains& chains,
                                                    ChunkTranslation translate)
{
    const QGate* data = gates.data();
    if (gates.size() <= serial_limit)
        return {translate(chains, data, data + gates.size())};
    return run_chunks(chunk_count, [&](size_t i) {
        const auto [begin, end] = chunk_range(gates.size(), chunk_count, i);
        // Each chunk works on its own copy of its gates.
        const std::vector<QGate> chunk(data + begin, data + end);
        return translate(chains, chunk.data(), chunk.data() + chunk.size());
    });
}

} // namespace

BasicTranslationPass::BasicTranslationPass(const std::string& name, int pass_level)
    : TranspilationPass(name, pass_level)
{
    m_library = EquivalenceLibrary::get_std_library();
}

std::vector<GateType> basic_gate_types(const std::vector<std::string>& names)
{
    std::vector<GateType> types;
    types.reserve(names.size());
    for (const auto& name : names) {
        const auto found = gate_name_to_type.find(name);
        if (found == gate_name_to_type.end())
            throw std::runtime_error(name + " not supported by the basic_gates");
        types.push_back(found->second);
    }
    return types;
}

TranslationInput BasicTranslationPass::prepare_translation(std::vector<QGate> gates) const
{
    TranslationInput input;
    for (auto& gate : gates) {
        handle_control(gate);
        input.present.insert(gate.gate_type());
        input.heavy_count += gate.gate_type() > CZ ? 1 : 0;
        for (const size_t qubit : gate.qubits())
            input.max_qubit = std::max(input.max_qubit, qubit);
    }
    input.gates = std::move(gates);
    return input;
}

void BasicTranslationPass::handle_control(QGate& gate) const
{
    const auto controls = gate.control_qubits();
    if (controls.empty())
        return;
    const auto qubits = gate.qubits();
    if (qubits.size() > 2)
        throw std::runtime_error("BasicTranslationPass only supports one and two qubit gates.");
    if (qubits.size() != 2)
        return;
    const GateType base = gate.gate_type();
    if (const GateType named = named_controlled_kind(base); named != GATE_UNDEFINED) {
        const bool dagger = gate.is_dagger();
        gate = QGateImplementation::getInstance().implement(named, qubits, {}, gate.parameters());
        gate.set_dagger(dagger);
        return;
    }
    if (const GateType controlled = singly_controlled_kind(base); controlled != GATE_UNDEFINED)
        gate.set_gate_type(controlled);
}

RuleChains BasicTranslationPass::prepare_gates(std::vector<QGate>& gates, std::vector<GateType> basic) const
{
    basic.push_back(Measure);
    basic.push_back(BARRIER);
    GateKindSet present;
    for (auto& gate : gates) {
        handle_control(gate);
        present.insert(gate.gate_type());
    }
    return m_library.basic_search(present, basic);
}

void BasicTranslationPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const
{
    if (param.basic_gate_types.empty())
        return;
    std::vector<QGate> gates = dag.gate_list();
    const RuleChains chains = prepare_gates(gates, param.basic_gate_types);
    // Everything is translated before the DAG is touched, so a rule that
    // fails leaves the DAG as it was.
    auto translated = translate_in_chunks(gates, chains, translate_all);
    dag.clear();
    dag.reserve(gates_per_source * gates.size());
    for (auto& chunk : translated)
        for (auto& gate : chunk)
            dag.append(std::move(gate));
}

DAGQCircuit BasicTranslationPass::operate(const QCircuit&, const TranspilationParameter&) const
{
    throw std::runtime_error("DAGQCircuit BasicTranslationPass::operate() has been deprecated");
}

void BasicTranslationPass::operate(DAGQCircuit& dag, QProg& out, std::vector<GateType>& basic) const
{
    if (basic.empty())
        return;
    basic.push_back(Measure);
    basic.push_back(BARRIER);
    std::vector<QGate> gates = dag.gate_list();
    const RuleChains chains = prepare_gates(gates, basic);
    for (auto& chunk : translate_in_chunks(gates, chains, translate_multi_qubit))
        for (auto& gate : chunk)
            append_operation(out, std::move(gate));
}

} // namespace Zorvex3

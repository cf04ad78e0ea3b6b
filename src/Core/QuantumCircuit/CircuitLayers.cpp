/*
 * Measures gate lists by depth and by per-name counts, and splits circuits and programs into
 * layers of operations that share no qubit. expand_circuit flattens nested circuits and programs
 * as an options map directs. layers_of then groups the flat list through
 * Utils::seperate_into_different_layers, using the qubits each operation touches. QCircuit and
 * QProg pass their depth, count and layer queries to these shared helpers; a circuit with runs
 * applies them before layering.
 */
#include "Core/QuantumCircuit/CircuitLayers.h"

#include <stdexcept>

namespace Zorvex3 {

// ---------------------------------------------------------------- shared measures

size_t depth_of_gates(const std::vector<QGate>& gates)
{
    // The level table is sized by the highest qubit index. An empty list leaves a single entry of
    // 0, so its depth is 0.
    size_t highest = 0;
    for (const auto& gate : gates)
        for (const auto qubit : gate.qubits())
            highest = std::max(highest, qubit);
    std::vector<int> level(highest + 1, 0);
    // Each gate sits one level above the highest level among its qubits and lifts them all to that
    // level. For gates on (0,1), then (1,2), then (0), the levels are 1, then 2, then 2, so the
    // depth is 2.
    for (const auto& gate : gates) {
        const auto qubits = gate.qubits();
        int below = 0;
        for (const auto qubit : qubits)
            below = std::max(below, level[qubit]);
        for (const auto qubit : qubits)
            level[qubit] = below + 1;
    }
    return static_cast<size_t>(*std::max_element(level.begin(), level.end()));
}

std::unordered_map<std::string, int> count_gate_names(const std::vector<QGate>& gates)
{
    std::unordered_map<std::string, int> counts;
    // The key gets one 'C' per control qubit, so a gate named X with two control qubits counts
    // under "CCX".
    for (const auto& gate : gates)
        ++counts[std::string(gate.control_qubits().size(), 'C') + gate.name()];
    return counts;
}

// ---------------------------------------------------------------- expansion and layering

namespace {

bool expand_all(const std::map<std::string, int>& options)
{
    const auto found = options.find("all");
    // An "all" entry with any nonzero value overrides every per-name choice.
    return found != options.end() && found->second != 0;
}

/// 0 keeps a nested circuit or program whole (also when its name is absent),
/// 1 replaces it by its gates, anything else by its own expanded elements.
int expansion_of(const std::string& name, const std::map<std::string, int>& options)
{
    const auto found = options.find(name);
    return found == options.end() ? 0 : found->second;
}

void append_gates(const std::vector<QGate>& gates, std::vector<QProgOperation>& out)
{
    for (const auto& gate : gates)
        out.push_back(QProgOperation{gate});
}

template <typename Nested>
void expand_nested(const Nested& nested, std::map<std::string, int>& options, std::vector<QProgOperation>& out)
{
    // When "all" is set, every nested element is replaced by its gates, whatever its own entry
    // says.
    const int choice = expand_all(options) ? 1 : expansion_of(nested.name(), options);
    if (choice == 0) {
        out.push_back(QProgOperation{nested});
    } else if (choice == 1) {
        // false asks for every gate, not only two-qubit ones, as in depth and count_ops.
        append_gates(nested.gate_operations(false), out);
    } else {
        // A circuit contributes its stored elements, its own runs not applied;
        // a program its operations().
        auto inner = OperationHandler::expand_circuit(nested.operations(), options);
        // The same options map goes down the recursion, so a name's choice applies at every
        // nesting depth.
        out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
    }
}

std::vector<size_t> qubit_set_of(const ProgElement& element)
{
    // Gates and circuits report targets and controls together, so a controlled element also takes
    // its control qubits out of its layer.
    if (const auto* gate = std::get_if<QGate>(&element)) {
        auto set = gate->qubits();
        const auto controls = gate->control_qubits();
        set.insert(set.end(), controls.begin(), controls.end());
        return set;
    }
    if (const auto* circuit = std::get_if<QCircuit>(&element)) {
        auto set = circuit->qubits();
        const auto controls = circuit->control_qubits();
        set.insert(set.end(), controls.begin(), controls.end());
        return set;
    }
    if (const auto* measure = std::get_if<QMeasure>(&element))
        return measure->qubits();
    if (const auto* program = std::get_if<QProg>(&element))
        return program->qubits();
    // Any other alternative is read as Karus; std::get throws std::bad_variant_access if the
    // element is none of these.
    return std::get<Karus>(element).qubits();
}

std::vector<std::vector<QProgOperation>> layers_of(const std::vector<QProgOperation>& operations)
{
    std::vector<std::vector<size_t>> sets;
    sets.reserve(operations.size());
    for (const auto& operation : operations)
        sets.push_back(qubit_set_of(operation.m_operation));
    std::vector<std::vector<QProgOperation>> layers;
    // The helper returns indices into sets. These match positions in operations, because sets was
    // filled in the same order.
    for (const auto& indices : Utils::seperate_into_different_layers(sets)) {
        std::vector<QProgOperation> layer;
        layer.reserve(indices.size());
        for (const auto index : indices)
            layer.push_back(operations[index]);
        layers.push_back(std::move(layer));
    }
    return layers;
}

} // namespace

std::vector<QProgOperation> OperationHandler::expand_circuit(const std::vector<CircuitElement>& operations,
                                                             std::map<std::string, int>& options)
{
    std::vector<QProgOperation> expanded;
    expanded.reserve(operations.size());
    for (const auto& operation : operations) {
        // A circuit element is either a gate, passed through unchanged, or a nested circuit handed
        // to the options.
        if (const auto* gate = std::get_if<QGate>(&operation))
            expanded.push_back(QProgOperation{*gate});
        else
            expand_nested(std::get<QCircuit>(operation), options, expanded);
    }
    return expanded;
}

std::vector<QProgOperation> OperationHandler::expand_circuit(const std::vector<ProgElement>& operations,
                                                             std::map<std::string, int>& options)
{
    std::vector<QProgOperation> expanded;
    expanded.reserve(operations.size());
    for (const auto& operation : operations) {
        // Gates and measures are kept as they are; nested circuits and programs follow the
        // options.
        if (std::holds_alternative<QGate>(operation) || std::holds_alternative<QMeasure>(operation))
            expanded.push_back(QProgOperation{operation});
        else if (const auto* circuit = std::get_if<QCircuit>(&operation))
            expand_nested(*circuit, options, expanded);
        else if (const auto* program = std::get_if<QProg>(&operation))
            expand_nested(*program, options, expanded);
        // Kraus nodes are not drawn and take no place in a layer.
    }
    return expanded;
}

std::vector<std::vector<QProgOperation>>
OperationHandler::layers_of_operation(const std::vector<CircuitElement>& operations, std::map<std::string, int> options)
{
    // options arrives by value, so the expansion works on its own copy and not on the caller's
    // map.
    return layers_of(expand_circuit(operations, options));
}

std::vector<std::vector<QProgOperation>>
OperationHandler::layers_of_operation(const std::vector<ProgElement>& operations, std::map<std::string, int> options)
{
    return layers_of(expand_circuit(operations, options));
}

// ---------------------------------------------------------------- circuit measures

size_t QCircuit::depth(bool only_two_qubit) const
{
    return depth_of_gates(gate_operations(only_two_qubit));
}

std::unordered_map<std::string, int> QCircuit::count_ops(bool only_two_qubit) const
{
    return count_gate_names(gate_operations(only_two_qubit));
}

int QCircuit::num_2q_gate() const
{
    // Walks the stored elements and recurses into nested circuits; runs are not applied here,
    // unlike in layers_of_operation.
    int count = 0;
    for (const auto& operation : m_operations) {
        if (const auto* gate = std::get_if<QGate>(&operation))
            count += gate->qubits_num() == 2 ? 1 : 0;
        else
            count += std::get<QCircuit>(operation).num_2q_gate();
    }
    return count;
}

std::vector<std::vector<size_t>> QCircuit::get_qubits_of_gates() const
{
    std::vector<std::vector<size_t>> sets;
    for (const auto& gate : gate_operations(false)) {
        const auto targets = gate.target_qubits();
        const auto controls = gate.control_qubits();
        // A gate with more than two qubits ends the whole call with an exception.
        switch (gate.qubits_num()) {
        case 0:
        case 1:
            sets.push_back(gate.qubits());
            break;
        case 2:
            // The first target leads; a gate built with controls only has none.
            if (!controls.empty() && !targets.empty())
                sets.push_back({targets[0], controls[0]});
            else
                sets.push_back(gate.qubits());
            break;
        default:
            throw std::runtime_error("QCircuit::get_qubits_of_gates not support circuits with more than two qubits");
        }
    }
    return sets;
}

std::vector<std::vector<size_t>> QCircuit::layers_of_gate() const
{
    // Each layer holds indices into gate_operations(false), the same list that get_qubits_of_gates
    // walks.
    return Utils::seperate_into_different_layers(get_qubits_of_gates());
}

std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>>
QCircuit::layer_of_gate_with_single_double_gates_seperated() const
{
    const auto layers = layers_of_gate();
    std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> split;
    split.reserve(layers.size());
    const auto gates = gate_operations(false);
    for (const auto& layer : layers) {
        std::pair<std::vector<size_t>, std::vector<size_t>> pair;
        for (const auto index : layer)
            (gates[index].qubits_num() == 1 ? pair.first : pair.second).push_back(index);
        split.push_back(std::move(pair));
    }
    return split;
}

std::vector<std::vector<QProgOperation>> QCircuit::layers_of_operation(std::map<std::string, int> options) const
{
    // Without runs the stored elements are layered as they are; otherwise the runs are applied
    // first.
    if (!has_runs())
        return OperationHandler::layers_of_operation(m_operations, std::move(options));
    return OperationHandler::layers_of_operation(operations_with_runs_applied(), std::move(options));
}

// ---------------------------------------------------------------- program measures

size_t QProg::depth(bool only_two_qubit) const
{
    return depth_of_gates(gate_operations(only_two_qubit));
}

std::unordered_map<std::string, int> QProg::count_ops(bool only_two_qubit) const
{
    return count_gate_names(gate_operations(only_two_qubit));
}

std::vector<std::vector<QProgOperation>> QProg::layers_of_operation(std::map<std::string, int> options) const
{
    // A program layers its stored operations without any run step.
    return OperationHandler::layers_of_operation(m_operations, std::move(options));
}

} // namespace Zorvex3

/*
 * Turns layered operations into text wires. draw_by_layer walks m_layers in order and hands each
 * operation, by the index of its variant alternative, to a DrawByLayer handler. The handler picks
 * a shape method of DrawPicture from the gate's kind and target count. After each layer it records
 * the text length, adds a layer line and may wrap, and it merges the lines at the end. again_layer
 * runs before drawing and splits each layer into sub-layers whose qubit spans do not overlap.
 * GetUsedQubits uses the same handler shape to gather every qubit the operations touch into
 * m_qubits.
 */
#include <algorithm>
#include <iostream>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/UnexpectedIndex.h"
#include "Core/QuantumCircuit/ZorvexOptions.h"
#include "Visualization/DrawPicture.h"
#include "Visualization/NodeHandlers.h"

namespace Zorvex3 {

namespace {

/// The last three layers never start a segment, so that a short tail stays on
/// the segment before it.
constexpr size_t LAYERS_NEVER_WRAPPED = 3;

/// Gate types drawn as a tall box over two targets.
bool is_double_box_type(GateType type)
{
    // The range test depends on the GateType enumerators from MS to RZX being declared next to
    // each other; ORACLE is added by name because it lies outside that run.
    return (type >= MS && type <= RZX) || type == ORACLE;
}

/// Gate types whose first target is drawn as a control mark.
bool is_controlled_type(GateType type)
{
    // Includes both ends: CNOT, CP and every enumerator declared between them.
    return type >= CNOT && type <= CP;
}

// Two-target gates of these types are drawn with swap marks rather than a box.
bool is_swap_type(GateType type)
{
    return type >= ISWAP && type <= SWAP;
}

// Takes its argument by value, so the caller's list keeps its order; the copy comes back
// ascending.
std::vector<size_t> sorted(std::vector<size_t> qubits)
{
    std::sort(qubits.begin(), qubits.end());
    return qubits;
}

// Keeps both lists' order and any duplicates; a qubit in both lists appears twice.
std::vector<size_t> appended(std::vector<size_t> qubits, const std::vector<size_t>& more)
{
    qubits.insert(qubits.end(), more.begin(), more.end());
    return qubits;
}

/// The qubits again_layer places an operation by; none for kinds it drops.
std::vector<size_t> placing_qubits(const QProgOperation& operation)
{
    if (const auto* gate = std::get_if<QGate>(&operation.m_operation))
        return appended(gate->qubits(), gate->control_qubits());
    // Circuits are placed like gates, by targets and then controls; any other alternative, such as
    // a program or a measurement, falls through to the empty list.
    if (const auto* circuit = std::get_if<QCircuit>(&operation.m_operation))
        return appended(circuit->qubits(), circuit->control_qubits());
    return {};
}

/// One pass over the waiting operations of a layer: takes, in order, each one
/// none of whose qubits lies within the span of one taken before it in this
/// pass, and empties the qubit lists of those taken.
std::vector<size_t> take_sub_layer(std::vector<std::vector<size_t>>& waiting)
{
    std::vector<size_t> taken;
    std::vector<std::vector<size_t>> spans;
    // Spans keep the lowest and highest qubit of each operation taken in this pass. For example,
    // after {0,3} gives span [0,3], an operation on {2} is refused even though it shares no qubit,
    // while one on {5,6} is taken.
    for (size_t i = 0; i < waiting.size(); ++i) {
        const auto& qubits = waiting[i];
        if (qubits.empty() || DrawPicture::has_overlap(qubits, spans))
            continue;
        const auto [lowest, highest] = std::minmax_element(qubits.begin(), qubits.end());
        spans.push_back({*lowest, *highest});
        taken.push_back(i);
    }
    // An emptied list is skipped by every later pass, which marks it as already placed in a
    // sub-layer.
    for (const auto index : taken)
        waiting[index].clear();
    // Empty only when every list is empty: the first non-empty list meets no spans yet, so it is
    // always taken.
    return taken;
}

} // namespace

// ---------------------------------------------------------------- the walk over the layers

void DrawPicture::draw_by_layer()
{
    // The handler draws into this picture, so it must not outlive it.
    DrawByLayer handler(*this);
    const size_t count = m_layers.size();
    for (size_t i = 0; i < count; ++i) {
        for (auto& operation : m_layers[i]) {
            // Casting the index to QProgNodeType relies on the enumerators following the order of
            // the variant's alternatives; variant_npos appears only for a variant left valueless
            // by an exception.
            const auto kind = operation.m_operation.index();
            if (kind == std::variant_npos)
                throw std::invalid_argument("Unknown QProgNodeType");
            handler.handle_work(static_cast<QProgNodeType>(kind), operation);
        }
        updateTextPicLen();
        append_layer_line();
        // Counts the current layer as well. With 10 layers, auto_wrap runs after layers 0 through
        // 6 and not after layers 7, 8 and 9.
        const size_t remaining = count - i;
        if (remaining > LAYERS_NEVER_WRAPPED)
            auto_wrap();
    }
    // Runs once after every layer is drawn, so the wrapped segments are complete before they are
    // joined.
    mergeLine();
}

void DrawPicture::again_layer()
{
    // Moving the layers out lets m_layers be rebuilt from empty while old_layers is still being
    // read.
    Layers old_layers = std::move(m_layers);
    m_layers.clear();
    for (const auto& layer : old_layers) {
        std::vector<std::vector<size_t>> waiting;
        waiting.reserve(layer.size());
        for (const auto& operation : layer)
            waiting.push_back(placing_qubits(operation));
        // Each pass takes at least one waiting operation, so a layer of n operations gives at most
        // n sub-layers. For example, operations on {0,1}, {1,2} and {3} give [first, third] and
        // then [second].
        for (auto taken = take_sub_layer(waiting); !taken.empty(); taken = take_sub_layer(waiting)) {
            std::vector<QProgOperation> sub_layer;
            sub_layer.reserve(taken.size());
            for (const auto index : taken)
                sub_layer.push_back(layer[index]);
            m_layers.push_back(std::move(sub_layer));
        }
    }
}

// ---------------------------------------------------------------- labels and qubit lists

void DrawPicture::append_gate_param(std::string& label, const QProgOperation& operation)
{
    // The renaming only happens here, so with param_show off the gate keeps its own name.
    const auto& gate = held_alternative<QGate>(operation.m_operation);
    if (label == "CPHASE")
        label = "CR";
    else if (label == "OracularGate")
        label = "Unitary";

    const int precision = ZorvexOptions::cout_options["precision"];
    const auto parameters = gate.parameters();
    if (!parameters.empty()) {
        label += "(";
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (i > 0)
                label += ", ";
            // Fixed notation with `precision` digits: with precision 3, a parameter of 1.5708
            // turns "RX" into "RX(1.571)", and a dagger then gives "RX(1.571).dag".
            label += fmt::format("{:.{}f}", parameters[i], precision);
        }
        label += ")";
    }
    if (gate.is_dagger())
        label += ".dag";
}

// Each span holds its lowest and highest qubit, and both ends count as inside. Empty qubits or
// empty spans give false.
bool DrawPicture::has_overlap(const std::vector<size_t>& qubits, const std::vector<std::vector<size_t>>& spans)
{
    return std::any_of(qubits.begin(), qubits.end(), [&spans](size_t qubit) {
        return std::any_of(spans.begin(), spans.end(),
                           [qubit](const std::vector<size_t>& span) { return span[0] <= qubit && qubit <= span[1]; });
    });
}

// Sorts both arguments in place, so the caller's vectors come back reordered. Duplicates survive
// by count: a = {3,1,2}, b = {2} gives {1,3}.
std::vector<size_t> DrawPicture::get_qvec_difference(std::vector<size_t>& a, std::vector<size_t>& b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<size_t> difference;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(difference));
    return difference;
}

bool DrawPicture::is_qubit_in_vec(int qubit, const std::vector<size_t>& qubits)
{
    // The sign check comes first, so a negative qubit never matches; cast to size_t, -1 would
    // otherwise compare as the largest value.
    return std::any_of(qubits.begin(), qubits.end(),
                       [qubit](size_t held) { return qubit >= 0 && held == static_cast<size_t>(qubit); });
}

// ---------------------------------------------------------------- the drawing handler

void DrawByLayer::handle_gate_node(QProgOperation& node)
{
    const auto& gate = held_alternative<QGate>(node.m_operation);
    std::string label = gate.name();
    const auto targets = gate.target_qubits();
    const auto controls = gate.control_qubits();
    const auto type = gate.gate_type();
    // Runs before the choice below, so the barrier test compares against the label as it stands
    // after parameters and ".dag" are added.
    if (m_picture->param_show())
        m_picture->append_gate_param(label, node);

    if (label == "BARRIER") {
        m_picture->append_barrier_gate(label, targets, controls);
    } else if (targets.size() == 1) {
        m_picture->append_single_gate(label, targets, controls);
    } else if (targets.size() == 2 && is_double_box_type(type)) {
        m_picture->append_double_gate(label, targets);
    } else if (targets.size() == 2 && is_controlled_type(type)) {
        // Every target except the last becomes a control mark and the last gets the box: CNOT on
        // {2,5} puts the box on 5 and a mark on 2.
        const std::vector<size_t> marked(targets.begin(), targets.end() - 1);
        m_picture->append_ctrl_gate(label, static_cast<int>(targets.back()), marked, controls);
    } else if (targets.size() == 2 && is_swap_type(type)) {
        m_picture->append_swap_gate(label, targets, controls);
    } else if (targets.size() != 2 && type == ORACLE) {
        m_picture->append_oracle_gate(label, targets);
    }
    // Any other gate (three targets of a kind other than ORACLE, for one) is not drawn.
}

void DrawByLayer::handle_circuit_node(QProgOperation& node)
{
    const auto& circuit = held_alternative<QCircuit>(node.m_operation);
    // Sorted so the shape methods see ascending qubits. A two-qubit circuit is drawn without its
    // controls, and one with no qubits reaches append_oracle_gate, which throws.
    const auto qubits = sorted(circuit.qubits());
    const auto controls = sorted(circuit.control_qubits());
    if (qubits.size() == 1)
        m_picture->append_single_gate(circuit.name(), qubits, controls);
    else if (qubits.size() == 2)
        m_picture->append_double_gate(circuit.name(), qubits);
    else
        m_picture->append_oracle_gate(circuit.name(), qubits);
}

void DrawByLayer::handle_prog_node(QProgOperation& node)
{
    const auto& prog = held_alternative<QProg>(node.m_operation);
    // A program has no controls, so a single-qubit program is drawn with an empty control list.
    const auto qubits = sorted(prog.qubits());
    if (qubits.size() == 1)
        m_picture->append_single_gate(prog.name(), qubits, {});
    else if (qubits.size() == 2)
        m_picture->append_double_gate(prog.name(), qubits);
    else
        m_picture->append_oracle_gate(prog.name(), qubits);
}

void DrawByLayer::handle_measure_node(QProgOperation& node)
{
    m_picture->appendMeasure(held_alternative<QMeasure>(node.m_operation));
}

// ---------------------------------------------------------------- the qubit collector

void GetUsedQubits::handle_gate_node(QProgOperation& node)
{
    const auto& gate = held_alternative<QGate>(node.m_operation);
    const auto qubits = appended(gate.qubits(), gate.control_qubits());
    // m_qubits only grows and keeps duplicates across operations, so callers dedupe if they need
    // distinct qubits.
    m_qubits.insert(m_qubits.end(), qubits.begin(), qubits.end());
}

void GetUsedQubits::handle_circuit_node(QProgOperation& node)
{
    const auto& circuit = held_alternative<QCircuit>(node.m_operation);
    const auto qubits = appended(circuit.qubits(), circuit.control_qubits());
    m_qubits.insert(m_qubits.end(), qubits.begin(), qubits.end());
}

void GetUsedQubits::handle_prog_node(QProgOperation& node)
{
    const auto& prog = held_alternative<QProg>(node.m_operation);
    // Prints a trace line to standard output each time a program node is collected.
    std::cout << "handle_prog_node" << std::endl;
    // Unlike gates and circuits, only the program's qubits are collected, with no control list.
    const auto qubits = prog.qubits();
    m_qubits.insert(m_qubits.end(), qubits.begin(), qubits.end());
}

void GetUsedQubits::handle_measure_node(QProgOperation& node)
{
    // Only the measured qubit is collected; the classical bit is not.
    m_qubits.push_back(held_alternative<QMeasure>(node.m_operation).get_qubit());
}

} // namespace Zorvex3

// Turning circuits and programs into a circuit DAG and back.
#include "Transpiler/Framework/DAGQCircuit.h"

#include <stdexcept>
#include <string>
#include <variant>

#include "Transpiler/Framework/MeasureGate.h"

namespace Zorvex3 {
namespace {

constexpr size_t max_checked_controls = 5;

std::string control_flow_name(const QProg& program)
{
    return program.kind() == QProg::WHILE_PROG ? "a loop program (QWHILE)" : "a branch program (QIF)";
}

/// What a program element that cannot become DAG nodes is called in errors.
std::string refused_element_name(const ProgElement& element)
{
    if (std::holds_alternative<Karus>(element))
        return "a Kraus-operator node";
    return control_flow_name(std::get<QProg>(element));
}

[[noreturn]] void refuse_element(const std::string& name)
{
    // Dropping the element would lose its operations; the public transpile
    // forms handle control flow by transpiling the nested programs one by one.
    throw std::runtime_error("DAGQCircuit::from_qprog: " + name + " cannot become nodes of a circuit DAG");
}

bool is_control_flow_program(const QProg& program)
{
    return program.kind() == QProg::BRANCH_PROG || program.kind() == QProg::WHILE_PROG;
}

} // namespace

void DAGQCircuit::from_circuit(const QCircuit& circuit, bool flag)
{
    clear();
    auto gates = circuit.gate_operations(flag);
    m_index_table.reserve(gates.size());
    for (auto& gate : gates)
        if (is_unitary_kind(gate.gate_type()))
            make_node(m_nodes.end(), std::move(gate));
}

void DAGQCircuit::from_qprog(const QProg& program, bool /*flag*/, bool check_controls)
{
    clear();
    if (is_control_flow_program(program))
        refuse_element(control_flow_name(program));
    m_index_table.reserve(program.elements().size());
    // The elements are read in place, in the order flattening gives them:
    // nested plain programs are walked into, so no copy of the program is made.
    std::vector<std::pair<const QProg*, size_t>> open_programs{{&program, 0}};
    try {
        while (!open_programs.empty()) {
            auto& [current, next] = open_programs.back();
            if (next == current->elements().size()) {
                open_programs.pop_back();
                continue;
            }
            const auto& element = current->elements()[next++];
            const auto* nested = std::get_if<QProg>(&element);
            if (nested != nullptr && !is_control_flow_program(*nested))
                open_programs.emplace_back(nested, 0);
            else
                append_element(element, check_controls);
        }
    } catch (...) {
        clear();
        throw;
    }
}

void DAGQCircuit::append_element(const ProgElement& element, bool check_controls)
{
    if (const auto* gate = std::get_if<QGate>(&element)) {
        if (check_controls && gate->control_qubits().size() > max_checked_controls)
            throw std::runtime_error("Your circuit contains control gates with more than 5 qubits.");
        make_node(m_nodes.end(), *gate);
    } else if (const auto* measure = std::get_if<QMeasure>(&element)) {
        m_measure_gates.push_back(make_node(m_nodes.end(), measure_gate(*measure)).gate);
    } else if (const auto* circuit = std::get_if<QCircuit>(&element)) {
        for (auto& circuit_gate : circuit->gate_operations(false))
            make_node(m_nodes.end(), std::move(circuit_gate));
    } else {
        refuse_element(refused_element_name(element));
    }
}

QProg DAGQCircuit::to_qprog() const
{
    QProg program;
    for (const auto& node : m_nodes)
        append_operation(program, node.gate);
    return program;
}

QCircuit& DAGQCircuit::circuit()
{
    if (m_circuit_stale) {
        m_circuit = QCircuit();
        for (const auto& node : m_nodes)
            m_circuit << node.gate;
        m_circuit_stale = false;
    }
    return m_circuit;
}

} // namespace Zorvex3

#include "Core/QuantumCircuit/HalvetIRWriter.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/UnexpectedIndex.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

namespace {

/// How a circuit's runs read as text blocks: the controls that apply to every
/// operation and whether every operation is daggered. None when the runs treat
/// operations differently (a control run or a dagger run covering only some).
struct WholeCircuitRuns {
    std::vector<size_t> controls;
    bool daggered = false;
};

std::optional<WholeCircuitRuns> whole_circuit_runs(const QCircuit& circuit)
{
    const size_t n = circuit.operations().size();
    WholeCircuitRuns runs;
    bool controls_found = false;
    for (const auto& [count, controls] : circuit.control_runs()) {
        const size_t covered = std::min(count, n);
        if (covered != 0 && covered != n)
            return std::nullopt;
        // Lists of later runs are contained in earlier ones, so the first run
        // covering everything carries every control that applies.
        if (covered == n && !controls_found) {
            runs.controls = controls;
            controls_found = true;
        }
    }
    size_t daggered = 0;
    size_t start = 0;
    for (const auto& [length, flag] : circuit.dagger_runs()) {
        if (start >= n)
            break;
        if (flag)
            daggered += std::min(length, n - start);
        start += length;
    }
    if (daggered != 0 && daggered != n)
        return std::nullopt;
    runs.daggered = daggered == n;
    return runs;
}

/// The targets of a TOFFOLI gate as program text orders them. The kind flips
/// its smallest qubit whatever the stored order, and text names the flipped
/// qubit last (the reader makes "TOFFOLI a,b,c" an X on c controlled by a and
/// b), so the smallest goes last and the other two keep their order.
template <typename Qubits> std::vector<size_t> toffoli_text_order(const Qubits& stored)
{
    std::vector<size_t> targets(stored.begin(), stored.end());
    const auto smallest = std::min_element(targets.begin(), targets.end());
    std::rotate(smallest, smallest + 1, targets.end());
    return targets;
}

} // namespace

// Numbers go straight from std::to_chars into the text: a cloud task carries
// programs of millions of gates, and a formatting call per number would
// dominate the writing. Fixed notation with a precision rounds exactly, as
// "{:.{}f}" does.
void HalvetIRWriter::write_index(char register_letter, size_t index)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), index).ptr;
    m_text += register_letter;
    m_text += '[';
    m_text.append(digits, end);
    m_text += ']';
}

template <typename Qubits> void HalvetIRWriter::write_qubits(const Qubits& qubits)
{
    for (size_t i = 0; i < qubits.size(); ++i) {
        if (i > 0)
            m_text += ',';
        write_index('q', qubits[i]);
        m_max_qubit = std::max(m_max_qubit, qubits[i]);
    }
}

template <typename Parameters> void HalvetIRWriter::write_parameters(const Parameters& parameters)
{
    m_text += ",(";
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            m_text += ',';
        write_fixed(parameters[i]);
    }
    m_text += ')';
}

void HalvetIRWriter::write_fixed(double value)
{
    constexpr unsigned widest_fast_precision = 64;
    if (m_precision <= widest_fast_precision) {
        char digits[128];
        const auto written = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed,
                                           static_cast<int>(m_precision));
        if (written.ec == std::errc()) {
            m_text.append(digits, written.ptr);
            return;
        }
    }
    // Huge values or precisions: more digits than the buffer holds.
    fmt::format_to(std::back_inserter(m_text), "{:.{}f}", value, m_precision);
}

void HalvetIRWriter::write_gate(const QGate& gate)
{
    const auto& controls = gate.m_controls;
    const bool dagger = gate.m_is_dagger;
    if (!controls.empty()) {
        m_text += "CONTROL ";
        write_qubits(controls);
        m_text += '\n';
    }
    if (dagger)
        m_text += "DAGGER\n";
    write_name_field(gate.m_type);
    if (gate.m_type == TOFFOLI)
        write_qubits(toffoli_text_order(gate.m_targets));
    else
        write_qubits(gate.m_targets);
    if (!gate.m_params.empty())
        write_parameters(gate.m_params);
    m_text += '\n';
    if (dagger)
        m_text += "ENDDAGGER\n";
    if (!controls.empty())
        m_text += "ENDCONTROL\n";
}

void HalvetIRWriter::write_name_field(GateType kind)
{
    switch (kind) {
    case CP:
        m_text += "CR ";
        break;
    case RPHI:
        m_text += "RPhi ";
        break;
    default:
        m_text += gate_type_to_name.at(kind);
        m_text += ' ';
    }
}

void HalvetIRWriter::write_measure(const QMeasure& measure)
{
    const size_t qubit = measure.get_qubit();
    const size_t cbit = measure.get_cbit().m_index;
    m_text += "MEASURE ";
    write_index('q', qubit);
    m_text += ',';
    write_index('c', cbit);
    m_text += '\n';
    m_max_qubit = std::max(m_max_qubit, qubit);
    m_max_cbit = std::max(m_max_cbit, cbit);
}

void HalvetIRWriter::write_circuit_elements(const QCircuit& circuit, bool in_original_order)
{
    const auto write_element = [this](const CircuitElement& element) {
        if (const auto* gate = std::get_if<QGate>(&element))
            write_gate(*gate);
        else
            write_circuit(std::get<QCircuit>(element));
    };
    const auto& operations = circuit.operations();
    if (in_original_order)
        std::for_each(operations.rbegin(), operations.rend(), write_element);
    else
        std::for_each(operations.begin(), operations.end(), write_element);
}

// A reader turns a DAGGER block into a circuit and daggers it, which reverses
// it; a daggered circuit is stored reversed already, so its elements go out in
// their original order for the text to mean the same circuit. Runs that treat
// operations differently have no block form: the flattened gates are written,
// each with its own CONTROL and DAGGER lines.
void HalvetIRWriter::write_circuit(const QCircuit& circuit)
{
    if (circuit.operations().empty())
        return;
    const auto runs = whole_circuit_runs(circuit);
    if (!runs) {
        for (const auto& gate : circuit.gate_operations(false))
            write_gate(gate);
        return;
    }
    if (!runs->controls.empty()) {
        m_text += "CONTROL ";
        write_qubits(runs->controls);
        m_text += '\n';
    }
    if (runs->daggered)
        m_text += "DAGGER\n";
    write_circuit_elements(circuit, runs->daggered);
    if (runs->daggered)
        m_text += "ENDDAGGER\n\n";
    if (!runs->controls.empty())
        m_text += "ENDCONTROL\n\n";
}

void HalvetIRWriter::write_branch(const QProg& program)
{
    const auto conditions = program.branch_exps();
    if (conditions.empty())
        return;
    const auto& arms = program.elements();
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i == 0)
            m_text += "QIF " + conditions[i].to_string("c") + "\n";
        else if (conditions[i].is_else())
            m_text += "QELSE\n";
        else
            m_text += "QELSEIF " + conditions[i].to_string("c") + "\n";
        write_program(arm_program<QProg>(arms.at(i)));
    }
    m_text += "QENDIF\n";
}

void HalvetIRWriter::write_loop(const QProg& program)
{
    const auto& body = program.elements();
    if (body.empty())
        return;
    m_text += "QWHILE " + program.while_condition()->to_string("c") + "\n";
    write_program(arm_program<QProg>(body.front()));
    m_text += "QENDWHILE\n";
}

// Writes the program as its flattened form reads, walking it in place instead
// of building the flattened copy: circuits go out as their flattened gates,
// nested plain programs are spliced in, branch and loop programs keep their
// blocks. A million-gate program is thus written without a second element list.
void HalvetIRWriter::write_plain(const QProg& program)
{
    for (const auto& element : program.elements()) {
        if (const auto* gate = std::get_if<QGate>(&element)) {
            write_gate(*gate);
        } else if (const auto* measure = std::get_if<QMeasure>(&element)) {
            write_measure(*measure);
        } else if (std::holds_alternative<Karus>(element)) {
            m_text += "// Karus\n";
            write_warning("QProg", "The QProg Node is Karus, it will not be show");
        } else if (const auto* circuit = std::get_if<QCircuit>(&element)) {
            for (const auto& circuit_gate : circuit->gate_operations(false))
                write_gate(circuit_gate);
        } else {
            write_program(std::get<QProg>(element));
        }
    }
}

void HalvetIRWriter::write_program(const QProg& program)
{
    switch (program.kind()) {
    case QProg::BRANCH_PROG:
        write_branch(program);
        break;
    case QProg::WHILE_PROG:
        write_loop(program);
        break;
    default:
        write_plain(program);
    }
}

// ---------------------------------------------------------------- members of the circuit model

std::string QGate::ir_str(size_t& max_qubit, unsigned precision) const
{
    HalvetIRWriter writer(precision, max_qubit, 0);
    writer.write_gate(*this);
    max_qubit = writer.max_qubit();
    return std::move(writer.text());
}

std::string QMeasure::ir_str(size_t& max_qubit, size_t& max_cbit) const
{
    HalvetIRWriter writer(0, max_qubit, max_cbit);
    writer.write_measure(*this);
    max_qubit = writer.max_qubit();
    max_cbit = writer.max_cbit();
    return std::move(writer.text());
}

std::string QCircuit::ir_str(size_t& max_qubit, unsigned precision) const
{
    HalvetIRWriter writer(precision, max_qubit, 0);
    writer.write_circuit(*this);
    max_qubit = writer.max_qubit();
    return std::move(writer.text());
}

std::string QCircuit::halvetir(unsigned precision) const
{
    size_t max_qubit = 0;
    const auto body = ir_str(max_qubit, precision);
    return fmt::format("QINIT {}\nCREG 1\n", max_qubit + 1) + body;
}

std::string QProg::ir_str(size_t& max_qubit, size_t& max_cbit, unsigned precision) const
{
    HalvetIRWriter writer(precision, max_qubit, max_cbit);
    // About one short line per element, and room for the header lines; spares
    // most regrowth of a long text.
    writer.text().reserve(24 * m_operations.size() + 64);
    writer.write_program(*this);
    max_qubit = writer.max_qubit();
    max_cbit = writer.max_cbit();
    return std::move(writer.text());
}

std::string QProg::halvetir(unsigned precision) const
{
    size_t max_qubit = 0;
    size_t max_cbit = 0;
    auto text = ir_str(max_qubit, max_cbit, precision);
    // The header needs the highest indices, known only once the body is
    // written; it goes in front of the body in place rather than into a copy.
    text.insert(0, fmt::format("QINIT {}\nCREG {}\n", max_qubit + 1, max_cbit + 1));
    return text;
}

} // namespace Zorvex3

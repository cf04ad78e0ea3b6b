// Expanding a program into simpler forms: element lists with circuits turned
// into gates, the flattened program, all gates, and the program as a circuit.
#include "Core/QuantumCircuit/QProg.h"

#include <algorithm>

#include "Core/QuantumCircuit/UnexpectedIndex.h"

namespace Zorvex3 {

namespace {

// Expands a program's element list into simpler forms, each by a recursive walk over its stored
// elements. Circuits are replaced by their gates, and plain nested programs (neither branch nor
// loop) are inlined in place. Branch and loop programs are kept as single elements, either as
// stored or, when flattening, as flattened copies. A separate walk gathers every gate at any
// depth, and to_circuit is built on it.
void append_circuit_gates(const QCircuit& circuit, std::vector<ProgElement>& out)
{
    for (auto& gate : circuit.gate_operations(false))
        out.emplace_back(std::move(gate));
}

bool is_plain(const QProg& program)
{
    return program.kind() != QProg::BRANCH_PROG && program.kind() != QProg::WHILE_PROG;
}

} // namespace

void QProg::append_operations_to(std::vector<ProgElement>& out) const
{
    // A plain nested program is inlined by recursing into it, so its own circuits also become
    // gates. Gates, channels, measurements and branch or loop programs are copied whole.
    for (const auto& element : m_operations) {
        if (const auto* circuit = std::get_if<QCircuit>(&element))
            append_circuit_gates(*circuit, out);
        else if (const auto* program = std::get_if<QProg>(&element); program != nullptr && is_plain(*program))
            program->append_operations_to(out);
        else
            out.push_back(element);
    }
}

std::vector<ProgElement> QProg::operations() const
{
    // The stored elements of a branch or loop program are its arms or body, so they are returned
    // exactly as stored.
    if (!is_plain(*this))
        return m_operations;
    std::vector<ProgElement> result;
    result.reserve(m_operations.size());
    append_operations_to(result);
    return result;
}

void QProg::append_flatten_operations_to(std::vector<ProgElement>& out) const
{
    for (const auto& element : m_operations) {
        if (const auto* circuit = std::get_if<QCircuit>(&element)) {
            append_circuit_gates(*circuit, out);
        } else if (const auto* program = std::get_if<QProg>(&element)) {
            // Unlike append_operations_to, a nested branch or loop program stays one element but
            // is replaced by its flattened copy, so its arms are expanded as well.
            if (is_plain(*program))
                program->append_flatten_operations_to(out);
            else
                out.emplace_back(program->flatten());
        } else {
            out.push_back(element);
        }
    }
}

std::vector<ProgElement> QProg::flatten_operations() const
{
    std::vector<ProgElement> result;
    result.reserve(m_operations.size());
    append_flatten_operations_to(result);
    return result;
}

QProg QProg::flatten() const
{
    QProg result;
    if (is_plain(*this)) {
        // The same as appending every element in turn, without a second list.
        result.m_operations = flatten_operations();
        for (const auto& element : result.m_operations)
            result.m_nesting = result.depth_with(element);
        // Plain programs were inlined above, so the only program elements left are branch or loop
        // programs. The flag is set only when one of them carries it.
        result.m_control_flow =
            std::any_of(result.m_operations.begin(), result.m_operations.end(), [](const ProgElement& element) {
                const auto* program = std::get_if<QProg>(&element);
                return program != nullptr && program->m_control_flow;
            });
        result.mark_caches_stale();
        return result;
    }
    // Branch and loop programs keep their name, conditions and caches; each arm
    // or body is flattened on its own.
    std::vector<QProg> arms;
    arms.reserve(m_operations.size());
    for (const auto& element : m_operations)
        arms.push_back(arm_program<QProg>(element).flatten());
    // The copy keeps every field of this program. Only the element list is rebuilt, from the
    // flattened arms in their stored order.
    result = *this;
    result.m_operations.clear();
    for (auto& arm : arms)
        result.append(std::move(arm));
    return result;
}

void QProg::collect_gates(std::vector<QGate>& out, bool only_two_qubit) const
{
    for (const auto& element : m_operations) {
        // This recursion enters every circuit and nested program, including every branch arm and
        // the loop body. Gates of arms that might never run are therefore collected too, while
        // measurements and channels are skipped.
        if (const auto* gate = std::get_if<QGate>(&element)) {
            if (!only_two_qubit || gate->qubits_num() == 2)
                out.push_back(*gate);
        } else if (const auto* circuit = std::get_if<QCircuit>(&element)) {
            circuit->collect_gates(out, only_two_qubit);
        } else if (const auto* program = std::get_if<QProg>(&element)) {
            program->collect_gates(out, only_two_qubit);
        }
    }
}

std::vector<QGate> QProg::gate_operations(bool only_two_qubit) const
{
    std::vector<QGate> gates;
    gates.reserve(m_operations.size());
    collect_gates(gates, only_two_qubit);
    return gates;
}

QCircuit QProg::to_circuit() const
{
    QCircuit circuit;
    // Branch conditions and loop repetition are lost: each arm's and body's gates appear once, in
    // stored order.
    for (auto& gate : gate_operations(false))
        circuit << std::move(gate);
    return circuit;
}

} // namespace Zorvex3

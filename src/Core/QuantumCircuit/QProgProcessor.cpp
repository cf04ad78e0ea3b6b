#include "Core/QuantumCircuit/QProgProcessor.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Core/QuantumCircuit/UnexpectedIndex.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

void TraversalInfo::reset(bool optimize_measure)
{
    m_is_dagger = false;
    m_controls.clear();
    m_optimize_measure = optimize_measure;
    m_measure_qubits.clear();
    m_measure_cbits.clear();
}

namespace {

/// A stretch [begin, end) of a circuit's stored operations over which its
/// dagger and control runs are the same.
struct RunSegment {
    size_t begin;
    size_t end;
    bool dagger;
    std::vector<size_t> controls;
};

bool contains(const std::vector<size_t>& list, size_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// The positions at which some run of the circuit starts or ends, with 0 and
/// the operation count, ascending; runs reaching past the end are cut there.
std::vector<size_t> run_boundaries(const QCircuit& circuit)
{
    const size_t n = circuit.operations().size();
    std::vector<size_t> boundaries{0, n};
    for (const auto& run : circuit.control_runs())
        boundaries.push_back(std::min(run.first, n));
    size_t start = 0;
    for (const auto& run : circuit.dagger_runs()) {
        start += run.first;
        boundaries.push_back(std::min(start, n));
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    return boundaries;
}

/// The controls of every control run that covers position i (a run of count k
/// covers the first k operations), each qubit once, in run order.
std::vector<size_t> controls_at(const QCircuit& circuit, size_t i)
{
    std::vector<size_t> controls;
    for (const auto& [count, run_controls] : circuit.control_runs())
        if (i < count)
            for (const auto control : run_controls)
                if (!contains(controls, control))
                    controls.push_back(control);
    return controls;
}

/// The circuit's operations cut where its runs change, in stored order. A
/// circuit without runs, or whose runs cover all of it, is one segment.
std::vector<RunSegment> run_segments(const QCircuit& circuit)
{
    const auto boundaries = run_boundaries(circuit);
    std::vector<RunSegment> segments;
    segments.reserve(boundaries.size());
    for (size_t b = 0; b + 1 < boundaries.size(); ++b) {
        const size_t begin = boundaries[b];
        segments.push_back({begin, boundaries[b + 1], circuit.is_dagger(begin), controls_at(circuit, begin)});
    }
    return segments;
}

bool all_true(const std::vector<bool>& values)
{
    return std::all_of(values.begin(), values.end(), [](bool value) { return value; });
}

} // namespace

// ---------------------------------------------------------------- base operations

void QProgProcessor::process_gate(const QGate&)
{
    ZORVEX_THROW(std::runtime_error, "must be implemented by subclass.");
}

void QProgProcessor::process_karus(const Karus&)
{
    ZORVEX_THROW(std::runtime_error, "must be implemented by subclass.");
}

void QProgProcessor::process_measure(const QMeasure&)
{
    ZORVEX_THROW(std::runtime_error, "must be implemented by subclass.");
}

std::vector<bool> QProgProcessor::get_cbit_vals(std::vector<size_t>&)
{
    ZORVEX_THROW(std::runtime_error, "must be implemented by subclass.");
}

// ---------------------------------------------------------------- walking

void QProgProcessor::process_operations(const std::vector<ProgElement>& ops, bool reverse)
{
    const auto visit = [this](const ProgElement& element) {
        switch (element.index()) {
        case 0:
            process_gate(std::get<QGate>(element));
            break;
        case 1:
            process_circuit(std::get<QCircuit>(element));
            break;
        case 2:
            process_karus(std::get<Karus>(element));
            break;
        case 3:
            process_measure(std::get<QMeasure>(element));
            break;
        default:
            process_program(std::get<QProg>(element));
            break;
        }
    };
    if (reverse)
        std::for_each(ops.rbegin(), ops.rend(), visit);
    else
        std::for_each(ops.begin(), ops.end(), visit);
}

// The circuit model stores a daggered circuit already reversed, with dagger
// runs marking the daggered segments; flattening daggers each segment's
// elements in place and reverses a nested circuit only when an enclosing run
// daggers it. So the order here is reversed only by an enclosing dagger,
// while the circuit's own runs set the flag of the elements they cover.
void QProgProcessor::process_circuit(const QCircuit& circuit)
{
    const bool enclosing_dagger = m_traversal_info.m_is_dagger;
    const size_t enclosing_controls = m_traversal_info.m_controls.size();
    auto segments = run_segments(circuit);
    if (enclosing_dagger)
        std::reverse(segments.begin(), segments.end());

    const auto& operations = circuit.operations();
    const auto visit = [this](const CircuitElement& element) {
        if (const auto* gate = std::get_if<QGate>(&element))
            process_gate(*gate);
        else
            process_circuit(std::get<QCircuit>(element));
    };
    for (const auto& segment : segments) {
        m_traversal_info.m_is_dagger = enclosing_dagger != segment.dagger;
        auto& stack = m_traversal_info.m_controls;
        stack.insert(stack.end(), segment.controls.begin(), segment.controls.end());
        const auto first = operations.begin() + static_cast<std::ptrdiff_t>(segment.begin);
        const auto last = operations.begin() + static_cast<std::ptrdiff_t>(segment.end);
        if (enclosing_dagger)
            std::for_each(std::make_reverse_iterator(last), std::make_reverse_iterator(first), visit);
        else
            std::for_each(first, last, visit);
        stack.resize(enclosing_controls);
    }
    m_traversal_info.m_is_dagger = enclosing_dagger;
}

void QProgProcessor::process_program(const QProg& program)
{
    switch (program.kind()) {
    case QProg::BRANCH_PROG:
        process_qif_prog(program);
        break;
    case QProg::WHILE_PROG:
        process_qwhile_prog(program);
        break;
    default:
        process_operations(program.operations(), false);
        break;
    }
}

void QProgProcessor::process_qif_prog(const QProg& program)
{
    const auto conditions = program.branch_exps();
    const auto& arms = program.elements();
    for (size_t i = 0; i < conditions.size(); ++i) {
        const auto& condition = conditions[i];
        bool holds = condition.is_else();
        if (!holds) {
            auto bits = condition.bits();
            holds = all_true(get_cbit_vals(bits));
        }
        if (holds) {
            process_program(arm_program<QProg>(arms.at(i)));
            return;
        }
    }
}

void QProgProcessor::process_qwhile_prog(const QProg& program)
{
    const auto& body = program.elements();
    if (body.empty())
        return;
    const auto* condition = program.while_condition();
    if (condition == nullptr)
        throw std::runtime_error("The prog is not qwhile qprog.");
    const auto condition_holds = [&] {
        auto bits = condition->bits();
        return all_true(get_cbit_vals(bits));
    };
    size_t runs = 0;
    while (condition_holds()) {
        process_program(arm_program<QProg>(body.front()));
        if (++runs == max_loop_times)
            throw std::runtime_error("Warrning: The loop body of qwhile node has been processed max_loop_times(" +
                                     std::to_string(max_loop_times) + ").");
    }
}

// ---------------------------------------------------------------- pre-pass

void QProgProcessor::pre_process_operations(const std::vector<ProgElement>& ops)
{
    for (const auto& element : ops) {
        if (!m_traversal_info.m_optimize_measure)
            return;
        std::visit(
            [this](const auto& node) {
                using Node = std::decay_t<decltype(node)>;
                if constexpr (std::is_same_v<Node, QGate>)
                    pre_process_gate(node);
                else if constexpr (std::is_same_v<Node, QCircuit>)
                    pre_process_circuit(node);
                else if constexpr (std::is_same_v<Node, QMeasure>)
                    pre_process_deferrable_measure(node);
                else if constexpr (std::is_same_v<Node, QProg>)
                    pre_process_program(node);
                else
                    // A channel samples one operator per visit: a single pass
                    // would give every shot the same trajectory.
                    m_traversal_info.m_optimize_measure = false;
            },
            element);
    }
}

// Deferred measurements are sampled from the final state without their
// read-out tables, so a measurement with a noisy table must be simulated.
void QProgProcessor::pre_process_deferrable_measure(const QMeasure& measure)
{
    static const std::vector<std::vector<double>> perfect_read_out{{1, 0}, {0, 1}};
    if (measure.get_read_out_probs() != perfect_read_out)
        m_traversal_info.m_optimize_measure = false;
    else
        pre_process_measure(measure);
}

void QProgProcessor::pre_process_gate(const QGate& gate)
{
    const auto& measured = m_traversal_info.m_measure_qubits;
    const auto is_measured = [&measured](size_t qubit) { return contains(measured, qubit); };
    const auto qubits = gate.qubits(); // its controls and targets
    const auto& inherited = m_traversal_info.m_controls;
    if (std::any_of(qubits.begin(), qubits.end(), is_measured) ||
        std::any_of(inherited.begin(), inherited.end(), is_measured))
        m_traversal_info.m_optimize_measure = false;
}

void QProgProcessor::pre_process_circuit(const QCircuit& circuit)
{
    auto& stack = m_traversal_info.m_controls;
    const size_t enclosing_controls = stack.size();
    const auto& operations = circuit.operations();
    for (const auto& segment : run_segments(circuit)) {
        stack.insert(stack.end(), segment.controls.begin(), segment.controls.end());
        for (size_t i = segment.begin; i < segment.end && m_traversal_info.m_optimize_measure; ++i) {
            if (const auto* gate = std::get_if<QGate>(&operations[i]))
                pre_process_gate(*gate);
            else
                pre_process_circuit(std::get<QCircuit>(operations[i]));
        }
        stack.resize(enclosing_controls);
    }
}

void QProgProcessor::pre_process_program(const QProg& program)
{
    if (program.kind() == QProg::BRANCH_PROG || program.kind() == QProg::WHILE_PROG)
        m_traversal_info.m_optimize_measure = false;
    else
        pre_process_operations(program.operations());
}

void QProgProcessor::pre_process_measure(const QMeasure& measure)
{
    const size_t qubit = measure.get_qubit();
    const size_t cbit = measure.get_cbit().m_index;
    auto& qubits = m_traversal_info.m_measure_qubits;
    auto& cbits = m_traversal_info.m_measure_cbits;
    const auto entry = std::find(cbits.begin(), cbits.end(), cbit);
    if (entry != cbits.end()) {
        qubits[static_cast<size_t>(entry - cbits.begin())] = qubit;
        return;
    }
    qubits.push_back(qubit);
    cbits.push_back(cbit);
}

} // namespace Zorvex3

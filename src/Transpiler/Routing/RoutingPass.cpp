// The routing pass: prepares the search inputs from the DAG and runs the
// search once from a given mapping, or as two racing trials without one.
// The search run itself is in SabreMapping.cpp, its scoring in SabreScoring.cpp.
#include "Transpiler/Routing/RoutingPass.h"

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace Zorvex3 {
namespace {

constexpr size_t trial_count = 2;

/// What every search run reads: the gates in both directions with their
/// qubit lists and queues, the used qubits and the spare numbers.
struct RoutingInputs {
    std::vector<QGate> forward_gates;
    std::vector<QGate> backward_gates;
    std::vector<std::vector<size_t>> forward_qubits;
    std::vector<std::vector<size_t>> backward_qubits;
    GateQueues forward_queues;
    GateQueues backward_queues;
    /// Ascending.
    std::vector<size_t> used_qubits;
    /// Vertex numbers, ascending, that no gate uses: they name the logical
    /// qubits placed on positions no used qubit takes.
    std::vector<size_t> spare_numbers;
    /// Indices of the one-qubit gates in the forward list.
    std::set<size_t> single_gates;
};

/// Every qubit of every gate, barriers included, ascending.
std::vector<size_t> used_qubits_of(const std::vector<QGate>& gates)
{
    std::set<size_t> used;
    for (const auto& gate : gates)
        for (const size_t qubit : gate.qubits())
            used.insert(qubit);
    return {used.begin(), used.end()};
}

/// The search numbers qubits with int.
void refuse_qubits_beyond_int(const std::vector<size_t>& qubits)
{
    for (const size_t qubit : qubits)
        if (qubit > static_cast<size_t>(std::numeric_limits<int>::max()))
            throw std::runtime_error(
                fmt::format("Qubit {} is beyond the range of qubit numbers routing handles", qubit));
}

std::vector<size_t> numbers_not_used(const std::set<int>& vertices, const std::vector<size_t>& used)
{
    const std::set<size_t> used_set(used.begin(), used.end());
    std::vector<size_t> spare;
    for (const int vertex : vertices)
        if (used_set.count(static_cast<size_t>(vertex)) == 0)
            spare.push_back(static_cast<size_t>(vertex));
    return spare;
}

/// The qubits the search follows for one gate: both qubits of a two-qubit
/// gate (controls first), the one of a one-qubit gate, none of a barrier.
std::vector<size_t> search_qubits(const QGate& gate)
{
    if (gate.gate_type() == BARRIER)
        return {};
    const auto qubits = gate.qubits();
    if (qubits.empty() || qubits.size() > 2)
        throw std::runtime_error("You must send single/double quantum gates into this pass");
    if (qubits.size() == 2 && qubits[0] == qubits[1])
        throw std::runtime_error(fmt::format("A two-qubit gate acts twice on qubit {}", qubits[0]));
    return qubits;
}

/// The qubit lists of one direction and its two-qubit entries (first qubit,
/// second qubit, gate index).
void list_gate_qubits(const std::vector<QGate>& gates, std::vector<std::vector<size_t>>& qubit_lists,
                      std::vector<std::vector<size_t>>& two_qubit_entries)
{
    qubit_lists.reserve(gates.size());
    for (size_t index = 0; index < gates.size(); ++index) {
        qubit_lists.push_back(search_qubits(gates[index]));
        const auto& qubits = qubit_lists.back();
        if (qubits.size() == 2)
            two_qubit_entries.push_back({qubits[0], qubits[1], index});
    }
}

/// Logical to physical as a table; -1 where the mapping has no entry.
std::vector<int> position_table(const QubitLayout& mapping)
{
    int largest = -1;
    for (const auto& entry : mapping)
        largest = std::max(largest, entry.first);
    std::vector<int> table(static_cast<size_t>(largest + 1), -1);
    for (const auto& [logical, physical] : mapping)
        if (logical >= 0)
            table[static_cast<size_t>(logical)] = physical;
    return table;
}

/// The layout pass placed the circuit already: every gate is relabelled, any
/// gate passes, nothing is inserted. A qubit the mapping does not place would
/// come out on no qubit at all, so it is refused.
void relabel_through_layout(DAGQCircuit& dag, const std::vector<QGate>& gates, const QubitLayout& mapping)
{
    const auto table = position_table(mapping);
    for (const auto& gate : gates)
        for (const size_t qubit : gate.qubits())
            if (qubit >= table.size() || table[qubit] < 0)
                throw std::runtime_error(
                    fmt::format("The initial mapping has no physical qubit for logical qubit {}", qubit));
    DAGQCircuit relabelled;
    relabelled.reserve(gates.size());
    for (const auto& gate : gates)
        relabelled.append(remap_qgate(gate, table));
    dag = std::move(relabelled);
    dag.m_qubit_mapping = mapping;
}

/// The shared state of the two trials.
struct TrialRace {
    std::array<QubitLayout, trial_count> mappings;
    std::array<std::atomic<bool>, trial_count> stop{};
    std::atomic<bool> won{false};
    std::promise<std::pair<DAGQCircuit, int>> result;

    void stop_all_but(size_t winner)
    {
        for (size_t k = 0; k < trial_count; ++k)
            if (k != winner)
                stop[k].store(true);
    }
};

/// Threads joined when the owner leaves its scope, also when starting the
/// next one failed.
class JoinedThreads {
public:
    JoinedThreads() = default;
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() { join(); }

    template <typename Body> void start(Body&& body) { m_threads.emplace_back(std::forward<Body>(body)); }
    void join()
    {
        for (auto& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> m_threads;
};

/// Trial 0 places the used qubits in ascending order on the largest
/// component's list, trial 1 in descending order.
QubitLayout trial_layout(size_t trial, const std::vector<size_t>& used_ascending, const std::vector<size_t>& component)
{
    QubitLayout layout;
    for (size_t i = 0; i < used_ascending.size(); ++i) {
        const size_t qubit = trial == 0 ? used_ascending[i] : used_ascending[used_ascending.size() - 1 - i];
        layout[static_cast<int>(qubit)] = static_cast<int>(component[i]);
    }
    return layout;
}

/// The search inputs of a DAG's gates; refuses a gate the search cannot take
/// and a circuit wider than the chip's largest component.
RoutingInputs prepare_inputs(const RoutingPass& pass, std::vector<QGate> gates, const DAG& coupling_graph)
{
    RoutingInputs inputs;
    inputs.forward_gates = std::move(gates);
    inputs.used_qubits = used_qubits_of(inputs.forward_gates);
    refuse_qubits_beyond_int(inputs.used_qubits);
    inputs.spare_numbers = numbers_not_used(coupling_graph.m_vertices, inputs.used_qubits);
    if (inputs.used_qubits.size() > coupling_graph.m_largest_component.size())
        throw std::runtime_error(fmt::format("Your circuit contains {} qubits that exceed the topology's range {}",
                                             inputs.used_qubits.size(), coupling_graph.m_largest_component.size()));
    inputs.backward_gates.assign(inputs.forward_gates.rbegin(), inputs.forward_gates.rend());

    std::vector<std::vector<size_t>> forward_pairs;
    std::vector<std::vector<size_t>> backward_pairs;
    list_gate_qubits(inputs.forward_gates, inputs.forward_qubits, forward_pairs);
    list_gate_qubits(inputs.backward_gates, inputs.backward_qubits, backward_pairs);
    for (size_t index = 0; index < inputs.forward_qubits.size(); ++index)
        if (inputs.forward_qubits[index].size() == 1)
            inputs.single_gates.insert(index);
    inputs.forward_queues = pass.get_q2_gates_layers_list(forward_pairs);
    inputs.backward_queues = pass.get_q2_gates_layers_list(backward_pairs);
    return inputs;
}

using RoutedCircuit = std::pair<DAGQCircuit, QubitLayout>;

/// One routing run from the caller's mapping, on the calling thread.
RoutedCircuit route_from(const RoutingPass& pass, RoutingInputs& inputs, const DAG& coupling_graph, QubitLayout layout,
                         const std::string& heuristic)
{
    std::atomic<bool> never_stopped{false};
    DAGQCircuit routed =
        pass.sabre_mapping(inputs.forward_gates, inputs.forward_qubits, inputs.used_qubits, inputs.spare_numbers,
                           std::move(inputs.forward_queues), std::move(inputs.single_gates), coupling_graph, layout,
                           never_stopped, heuristic, false);
    return {std::move(routed), std::move(layout)};
}

/// Trial k: a forward and a backward layout run refine its starting layout
/// (the forward run leaves the positions at the circuit's end, from which the
/// backward run finds the start), then a routing run. The first trial to
/// finish, with a result or an exception, publishes and stops the other.
void run_trial(size_t k, TrialRace& race, const RoutingPass& pass, const RoutingInputs& inputs,
               const DAG& coupling_graph, const std::string& heuristic)
{
    try {
        auto& layout = race.mappings[k];
        auto& stop = race.stop[k];
        if (race.won.load())
            return;
        pass.sabre_mapping(inputs.forward_gates, inputs.forward_qubits, inputs.used_qubits, inputs.spare_numbers,
                           inputs.forward_queues, inputs.single_gates, coupling_graph, layout, stop, heuristic, true);
        if (race.won.load())
            return;
        pass.sabre_mapping(inputs.backward_gates, inputs.backward_qubits, inputs.used_qubits, inputs.spare_numbers,
                           inputs.backward_queues, inputs.single_gates, coupling_graph, layout, stop, heuristic, true);
        if (race.won.load())
            return;
        DAGQCircuit routed = pass.sabre_mapping(inputs.forward_gates, inputs.forward_qubits, inputs.used_qubits,
                                                inputs.spare_numbers, inputs.forward_queues, inputs.single_gates,
                                                coupling_graph, layout, stop, heuristic, false);
        if (race.won.exchange(true))
            return;
        race.result.set_value({std::move(routed), static_cast<int>(k)});
        race.stop_all_but(k);
    } catch (...) {
        // Escaping the thread would end the process: the exception goes
        // through the promise to the caller, who sees it after both joins.
        if (race.won.exchange(true))
            return;
        race.result.set_exception(std::current_exception());
        race.stop_all_but(k);
    }
}

RoutedCircuit race_trials(const RoutingPass& pass, const RoutingInputs& inputs, const DAG& coupling_graph,
                          const std::string& heuristic)
{
    TrialRace race;
    auto outcome = race.result.get_future();
    for (size_t k = 0; k < trial_count; ++k)
        race.mappings[k] = trial_layout(k, inputs.used_qubits, coupling_graph.m_largest_component);
    {
        JoinedThreads threads;
        for (size_t k = 0; k < trial_count; ++k)
            threads.start([&, k] { run_trial(k, race, pass, inputs, coupling_graph, heuristic); });
    }
    auto [routed, winner] = outcome.get();
    return {std::move(routed), std::move(race.mappings[static_cast<size_t>(winner)])};
}

} // namespace

DAGQCircuit RoutingPass::operate(const QCircuit& /*circuit*/, const TranspilationParameter& /*param*/) const
{
    throw std::runtime_error(
        "RoutingPass::operate(const QCircuit& circuit, const TranspilationParameter& param): this function is "
        "deprecated");
}

void RoutingPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const
{
    if (param.topology_empty())
        return;
    const QubitLayout mapping = dag.m_qubit_mapping;
    auto gates = dag.gate_list();
    if (dag.m_layout_generated && !mapping.empty()) {
        relabel_through_layout(dag, gates, mapping);
        return;
    }
    auto inputs = prepare_inputs(*this, std::move(gates), param.coupling_graph);
    auto [routed, final_mapping] = mapping.empty()
                                       ? race_trials(*this, inputs, param.coupling_graph, param.routing_method)
                                       : route_from(*this, inputs, param.coupling_graph, mapping, param.routing_method);
    dag = std::move(routed);
    dag.m_qubit_mapping = std::move(final_mapping);
}

} // namespace Zorvex3

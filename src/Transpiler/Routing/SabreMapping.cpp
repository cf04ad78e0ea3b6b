// One run of the SABRE search (RoutingPass::sabre_mapping).
//
// The front layer holds the two-qubit gates whose qubits have nothing left
// before them. Each step executes the front gates whose qubits sit on coupled
// positions, together with the one-qubit gates waiting before them; when none
// can execute, one swap chosen by the heuristic moves the layout. After as
// many swaps in a row as the circuit has qubits, those swaps are taken back
// and the front gates are brought together along shortest paths instead.
#include <algorithm>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/Routing/RoutingPass.h"
#include "Utils/RandomEngine.h"

namespace Zorvex3 {
namespace {

enum class Heuristic { basic, lookahead, decay };

Heuristic heuristic_named(const std::string& name)
{
    if (name == "lookahead")
        return Heuristic::lookahead;
    if (name == "decay")
        return Heuristic::decay;
    return Heuristic::basic;
}

/// A two-qubit gate of the front layer: its index, the qubit whose queue
/// completed it and its other qubit (logical numbers).
struct FrontEntry {
    int gate;
    int qubit;
    int partner;
};

QGate make_swap_gate(size_t a, size_t b)
{
    return QGateImplementation::getInstance().implement(SWAP, {a, b}, {}, {});
}

/// Refuses a starting layout the search cannot route from: a used qubit
/// without a position, a position off the topology or taken twice, or two
/// qubits that share a gate on parts of the chip no path joins (no swap could
/// ever bring them together).
void check_starting_layout(const QubitLayout& mapping, const std::vector<size_t>& used_qubits,
                           const std::vector<std::vector<size_t>>& gate_qubits, const DAG& coupling_graph)
{
    std::unordered_map<int, int> holder; // physical -> logical
    for (const auto& [logical, physical] : mapping) {
        if (logical < 0)
            throw std::runtime_error(fmt::format("The initial mapping names the logical qubit {}", logical));
        if (coupling_graph.m_vertices.count(physical) == 0)
            throw std::runtime_error(
                fmt::format("The initial mapping places logical qubit {} on {}, which is not a qubit of the topology",
                            logical, physical));
        const auto [taken, fresh] = holder.emplace(physical, logical);
        if (!fresh)
            throw std::runtime_error(
                fmt::format("The initial mapping places logical qubits {} and {} both on physical qubit {}",
                            std::min(logical, taken->second), std::max(logical, taken->second), physical));
    }
    for (const size_t qubit : used_qubits)
        if (mapping.count(static_cast<int>(qubit)) == 0)
            throw std::runtime_error(
                fmt::format("The initial mapping has no physical qubit for logical qubit {}", qubit));
    const auto& distances = coupling_graph.m_distances;
    for (const auto& qubits : gate_qubits) {
        if (qubits.size() != 2)
            continue;
        const auto a = static_cast<size_t>(mapping.at(static_cast<int>(qubits[0])));
        const auto b = static_cast<size_t>(mapping.at(static_cast<int>(qubits[1])));
        if (distances[a][b] == UNREACHABLE_DISTANCE)
            throw std::runtime_error(fmt::format("Logical qubits {} and {} share a two-qubit gate, but the initial "
                                                 "mapping places them on unconnected parts of the topology",
                                                 qubits[0], qubits[1]));
    }
}

/// The state of one run.
class SabreSearch {
public:
    SabreSearch(const RoutingPass& pass, const std::vector<QGate>& gates,
                const std::vector<std::vector<size_t>>& gate_qubits, GateQueues queues, std::set<size_t> single_gates,
                const DAG& coupling_graph, const std::string& heuristic, bool layout_run)
        : m_pass(pass), m_gates(gates), m_gate_qubits(gate_qubits), m_queues(std::move(queues)),
          m_single_gates(std::move(single_gates)), m_adjacency(coupling_graph.m_adj_mat),
          m_distances(coupling_graph.m_distances), m_coupling_graph(coupling_graph),
          m_heuristic(heuristic_named(heuristic)), m_layout_run(layout_run)
    {
    }

    /// Set-up, then the main loop; `mapping` is the starting layout on entry
    /// and the final one on return.
    DAGQCircuit run(const std::vector<size_t>& used_qubits, const std::vector<size_t>& spare_numbers,
                    QubitLayout& mapping, std::atomic<bool>& stop);

private:
    void place_at_random(const std::vector<size_t>& used_qubits, QubitLayout& mapping) const;
    void complete_layout(const std::vector<size_t>& spare_numbers, QubitLayout& mapping) const;
    void build_positions(const QubitLayout& mapping);
    void fill_initial_front();
    /// Counts one more qubit ready for the gate at the head of the queue of
    /// `qubit`; a gate ready on both qubits joins the front.
    void count_ready_head(int qubit);
    /// Executes every front gate on coupled positions; false when none was.
    bool execute_ready_gates();
    void swap_step();
    ScoredSWAP best_candidate();
    void apply_swap(int a, int b);
    void fall_back();
    void move_along_shortest_path(const FrontEntry& entry);
    void emit(size_t gate);
    void emit_swap(int a, int b);
    void emit_remaining_single_gates();
    void write_back(QubitLayout& mapping) const;

    const RoutingPass& m_pass;
    const std::vector<QGate>& m_gates;
    const std::vector<std::vector<size_t>>& m_gate_qubits;
    GateQueues m_queues;
    std::set<size_t> m_single_gates;
    const std::vector<std::vector<int>>& m_adjacency;
    const DistanceMatrix& m_distances;
    const DAG& m_coupling_graph;
    const Heuristic m_heuristic;
    const bool m_layout_run;

    DAGQCircuit m_result;
    std::vector<std::vector<size_t>> m_predecessors;
    std::vector<int> m_v2p;
    std::vector<int> m_p2v;
    std::vector<FrontEntry> m_front;
    std::vector<int> m_ready_counts;
    std::vector<double> m_decay;
    std::vector<int> m_partners;
    std::vector<std::vector<int>> m_extended;
    std::vector<size_t> m_queue_indices;
    std::vector<ScoredSWAP> m_candidates;
    /// Buffers of execute_ready_gates, kept to spare an allocation per step.
    std::vector<FrontEntry> m_waiting;
    std::vector<int> m_touched;
    double m_decay_step = 0.0;
    /// Swaps since a gate last executed, and those swaps in order.
    size_t m_swaps_in_a_row = 0;
    std::vector<std::pair<int, int>> m_recent_swaps;
    int m_decay_counter = 0;
};

DAGQCircuit SabreSearch::run(const std::vector<size_t>& used_qubits, const std::vector<size_t>& spare_numbers,
                             QubitLayout& mapping, std::atomic<bool>& stop)
{
    if (mapping.empty())
        place_at_random(used_qubits, mapping);
    check_starting_layout(mapping, used_qubits, m_gate_qubits, m_coupling_graph);
    complete_layout(spare_numbers, mapping);
    if (!m_layout_run)
        m_predecessors = get_precessor_single_gates_map(m_gate_qubits);
    const size_t rows = m_distances.size();
    m_decay.assign(rows, 1.0);
    m_ready_counts.assign(m_gates.size(), 0);
    fill_initial_front();
    build_positions(mapping);
    m_partners.assign(rows, -1);
    const size_t largest_used = used_qubits.empty() ? 0 : used_qubits.back();
    m_extended.resize(std::max(largest_used, m_adjacency.size()) + 1);
    for (size_t qubit = 0; qubit < m_queues.size(); ++qubit)
        m_queue_indices.push_back(qubit);
    // Negative for the front-only score: a candidate that shortens the front
    // scores below 0, so a recently swapped qubit makes it score less well.
    m_decay_step = m_heuristic == Heuristic::basic ? -0.001 : 0.001;
    m_recent_swaps.resize(used_qubits.size());

    while (!m_front.empty()) {
        if (stop.load())
            return std::move(m_result);
        if (!execute_ready_gates())
            swap_step();
    }
    if (!m_layout_run)
        emit_remaining_single_gates();
    write_back(mapping);
    return std::move(m_result);
}

// ---------------------------------------------------------------- set-up

void SabreSearch::place_at_random(const std::vector<size_t>& used_qubits, QubitLayout& mapping) const
{
    auto component = m_coupling_graph.m_largest_component;
    std::mt19937 engine(static_cast<std::mt19937::result_type>(draw_seed("sabre routing layout")));
    std::shuffle(component.begin(), component.end(), engine);
    for (size_t i = 0; i < used_qubits.size() && i < component.size(); ++i)
        mapping[static_cast<int>(used_qubits[i])] = static_cast<int>(component[i]);
}

void SabreSearch::complete_layout(const std::vector<size_t>& spare_numbers, QubitLayout& mapping) const
{
    // Every position of the chip gets a logical qubit, so a swap always
    // exchanges two named qubits. Spare numbers the layout already holds
    // (qubits without gates that the caller placed) keep their places.
    std::set<int> occupied;
    for (const auto& entry : mapping)
        occupied.insert(entry.second);
    auto spare = spare_numbers.begin();
    for (const int vertex : m_coupling_graph.m_vertices) {
        if (occupied.count(vertex) != 0)
            continue;
        while (spare != spare_numbers.end() && mapping.count(static_cast<int>(*spare)) != 0)
            ++spare;
        if (spare == spare_numbers.end())
            return;
        mapping[static_cast<int>(*spare++)] = vertex;
    }
}

void SabreSearch::build_positions(const QubitLayout& mapping)
{
    int largest_logical = -1;
    for (const auto& entry : mapping)
        largest_logical = std::max(largest_logical, entry.first);
    m_v2p.assign(static_cast<size_t>(largest_logical + 1), -1);
    m_p2v.assign(m_distances.size(), -1);
    for (const auto& [logical, physical] : mapping) {
        m_v2p[static_cast<size_t>(logical)] = physical;
        m_p2v[static_cast<size_t>(physical)] = logical;
    }
}

void SabreSearch::count_ready_head(int qubit)
{
    auto& queue = m_queues[static_cast<size_t>(qubit)];
    if (queue.empty())
        return;
    const auto [gate, partner] = queue.front();
    if (++m_ready_counts[static_cast<size_t>(gate)] < 2)
        return;
    m_front.push_back({gate, qubit, partner});
    m_queues[static_cast<size_t>(partner)].pop_front();
    queue.pop_front();
}

void SabreSearch::fill_initial_front()
{
    for (size_t qubit = 0; qubit < m_queues.size(); ++qubit)
        count_ready_head(static_cast<int>(qubit));
}

// ---------------------------------------------------------------- executing

bool SabreSearch::execute_ready_gates()
{
    auto& waiting = m_waiting;
    auto& touched = m_touched;
    waiting.clear();
    touched.clear();
    for (const auto& entry : m_front) {
        const auto a = static_cast<size_t>(m_v2p[static_cast<size_t>(entry.qubit)]);
        const auto b = static_cast<size_t>(m_v2p[static_cast<size_t>(entry.partner)]);
        if (m_distances[a][b] != 1) {
            waiting.push_back(entry);
            continue;
        }
        if (!m_layout_run) {
            for (const size_t single : m_predecessors[static_cast<size_t>(entry.gate)]) {
                emit(single);
                m_single_gates.erase(single);
            }
            emit(static_cast<size_t>(entry.gate));
        }
        touched.push_back(entry.qubit);
        touched.push_back(entry.partner);
    }
    if (touched.empty())
        return false;
    m_swaps_in_a_row = 0;
    m_front.swap(waiting);
    for (const int qubit : touched)
        count_ready_head(qubit);
    return true;
}

void SabreSearch::emit(size_t gate)
{
    m_result.append(remap_qgate(m_gates[gate], m_v2p));
}

void SabreSearch::emit_remaining_single_gates()
{
    for (const size_t gate : m_single_gates)
        emit(gate);
}

void SabreSearch::write_back(QubitLayout& mapping) const
{
    mapping.clear();
    for (size_t logical = 0; logical < m_v2p.size(); ++logical)
        if (m_v2p[logical] != -1)
            mapping[static_cast<int>(logical)] = m_v2p[logical];
}

// ---------------------------------------------------------------- swapping

void SabreSearch::swap_step()
{
    const ScoredSWAP best = best_candidate();
    const int a = best.first;
    const int b = best.second;
    apply_swap(a, b);
    if (m_decay_counter > 4) {
        m_pass.reset_qubit_decay(m_decay);
        m_decay_counter = 0;
    } else {
        m_decay[static_cast<size_t>(a)] += m_decay_step;
        m_decay[static_cast<size_t>(b)] += m_decay_step;
    }
    emit_swap(a, b);
    m_recent_swaps[m_swaps_in_a_row++] = {a, b};
    if (m_swaps_in_a_row < m_recent_swaps.size()) {
        ++m_decay_counter;
        return;
    }
    fall_back();
}

ScoredSWAP SabreSearch::best_candidate()
{
    std::fill(m_partners.begin(), m_partners.end(), -1);
    for (auto& partners : m_extended)
        partners.clear();
    const bool looks_ahead = m_heuristic != Heuristic::basic;
    int front_distance = 0;
    for (const auto& entry : m_front) {
        const int a = m_v2p[static_cast<size_t>(entry.qubit)];
        const int b = m_v2p[static_cast<size_t>(entry.partner)];
        m_partners[static_cast<size_t>(a)] = b;
        m_partners[static_cast<size_t>(b)] = a;
        if (looks_ahead)
            front_distance += m_distances[static_cast<size_t>(a)][static_cast<size_t>(b)];
    }
    // Candidates are those of this step only: the layout moved since the last.
    m_candidates.clear();
    m_pass.get_gate_swap_candidate_list(m_partners, m_adjacency, m_candidates);
    std::pair<int, int> extended{0, 0};
    if (looks_ahead)
        extended = m_pass.get_extended_set(m_queues, m_v2p, m_partners, m_distances, m_extended, m_queue_indices);
    const auto front_size = static_cast<int>(m_front.size());
    for (auto& candidate : m_candidates) {
        const int a = candidate.first;
        const int b = candidate.second;
        switch (m_heuristic) {
        case Heuristic::lookahead:
            candidate.score = m_pass.lookahead_cost_function(a, b, front_size, extended.second, front_distance,
                                                             extended.first, m_distances, m_partners, m_extended);
            break;
        case Heuristic::decay:
            candidate.score = m_pass.decay_cost_function(a, b, front_size, extended.second, front_distance,
                                                         extended.first, m_distances, m_partners, m_extended, m_decay);
            break;
        case Heuristic::basic:
            candidate.score = m_pass.basic_cost_function(a, b, m_distances, m_partners, m_decay);
            break;
        }
    }
    // The earliest of equal scores wins.
    return *std::min_element(m_candidates.begin(), m_candidates.end(),
                             [](const ScoredSWAP& x, const ScoredSWAP& y) { return x.score < y.score; });
}

void SabreSearch::apply_swap(int a, int b)
{
    auto& at_a = m_p2v[static_cast<size_t>(a)];
    auto& at_b = m_p2v[static_cast<size_t>(b)];
    std::swap(m_v2p[static_cast<size_t>(at_b)], m_v2p[static_cast<size_t>(at_a)]);
    std::swap(at_a, at_b);
}

void SabreSearch::emit_swap(int a, int b)
{
    if (!m_layout_run)
        m_result.append(make_swap_gate(static_cast<size_t>(a), static_cast<size_t>(b)));
}

void SabreSearch::fall_back()
{
    // A layout run keeps its swaps: they only shape the layout it hands on.
    if (!m_layout_run) {
        for (auto swap = m_recent_swaps.rbegin(); swap != m_recent_swaps.rend(); ++swap) {
            apply_swap(swap->first, swap->second);
            m_result.remove_back();
        }
    }
    for (const auto& entry : m_front)
        move_along_shortest_path(entry);
    m_pass.reset_qubit_decay(m_decay);
    m_decay_counter = 0;
    m_swaps_in_a_row = 0;
}

void SabreSearch::move_along_shortest_path(const FrontEntry& entry)
{
    // The qubit goes half the way towards its partner, the partner the rest
    // but one step: they end on neighbouring positions.
    const auto path =
        dijkstra(m_distances, m_v2p[static_cast<size_t>(entry.qubit)], m_v2p[static_cast<size_t>(entry.partner)]);
    const auto length = static_cast<int>(path.size());
    const int half = length / 2;
    const auto swap_on_path = [&](int from, int to) {
        apply_swap(path[static_cast<size_t>(from)], path[static_cast<size_t>(to)]);
        emit_swap(path[static_cast<size_t>(from)], path[static_cast<size_t>(to)]);
    };
    for (int i = 1; i <= half; ++i)
        swap_on_path(i - 1, i);
    for (int k = 0; k <= half - 2; ++k) {
        const int j = length - 2 - k;
        swap_on_path(j + 1, j);
    }
}

} // namespace

DAGQCircuit RoutingPass::sabre_mapping(const std::vector<QGate>& gates,
                                       const std::vector<std::vector<size_t>>& gate_qubits,
                                       const std::vector<size_t>& used_qubits, const std::vector<size_t>& spare_numbers,
                                       GateQueues queues, std::set<size_t> single_gates, const DAG& coupling_graph,
                                       QubitLayout& mapping, std::atomic<bool>& stop, const std::string& heuristic,
                                       bool layout_run) const
{
    SabreSearch search(*this, gates, gate_qubits, std::move(queues), std::move(single_gates), coupling_graph, heuristic,
                       layout_run);
    return search.run(used_qubits, spare_numbers, mapping, stop);
}

} // namespace Zorvex3

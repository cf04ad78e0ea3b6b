// Collection of a program's one- and two-qubit gates into blocks of at most n
// qubits, each block becoming one dense gate.
//
// The gates are layered (a gate sits one layer above the latest earlier gate
// sharing a qubit) and walked layer by layer; each gate joins the block of a
// gate before it on one of its qubits, or of the gate before it in its layer,
// when the block stays within n qubits, and starts a new block otherwise.
// The blocks are then ordered so that each comes after every block holding an
// earlier gate on one of its qubits.
#include "Core/QuantumCircuit/QProg.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>

#include "Core/QuantumCircuit/CircuitLayers.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

namespace {

/// The kinds a block holds: every kind below BARRIER. BARRIER, "Measure",
/// ECHO, IDLE and above have no matrix and change no state.
bool kept_in_blocks(const QGate& gate)
{
    return gate.gate_type() < BARRIER;
}

/// The program's gates that blocks hold.
std::vector<QGate> block_source_gates(const QProg& prog)
{
    std::vector<QGate> gates = prog.gate_operations(false);
    gates.erase(std::remove_if(gates.begin(), gates.end(), [](const QGate& gate) { return !kept_in_blocks(gate); }),
                gates.end());
    return gates;
}

/// Each gate checked to act on one or two distinct qubits.
void check_block_source_gates(const std::vector<QGate>& gates)
{
    for (const auto& gate : gates) {
        const std::vector<size_t> qubits = gate.qubits();
        if (qubits.size() > 2)
            throw std::runtime_error("QProg::collect_nq_blocks not support circuits with more than two qubits");
        if (qubits.empty())
            throw std::invalid_argument("QProg::collect_nq_blocks: a " + gate.name() + " gate acts on no qubit");
        if (qubits.size() == 2 && qubits[0] == qubits[1])
            throw std::invalid_argument("QProg::collect_nq_blocks: a " + gate.name() + " gate acts twice on qubit " +
                                        std::to_string(qubits[0]));
    }
}

struct Block {
    std::vector<size_t> gates; // in the order they joined
    std::set<size_t> qubits;
};

/// The working data of one collection: gate g has qubits qubits[g] (its
/// controls, then its targets), sits in layer layer_of[g] at place
/// timeline_place[g][j] of the timeline of its j-th qubit, and belongs to
/// block block_of[g].
class BlockCollector {
public:
    BlockCollector(const std::vector<QGate>& gates, size_t n) : m_n(n), m_gate_count(gates.size())
    {
        m_qubits.reserve(gates.size());
        for (const auto& gate : gates)
            m_qubits.push_back(gate.qubits());
        m_layers = Utils::seperate_into_different_layers(m_qubits);
        m_layer_of.resize(gates.size());
        for (size_t layer = 0; layer < m_layers.size(); ++layer)
            for (const auto g : m_layers[layer])
                m_layer_of[g] = layer;
        build_timelines();
        assign_blocks();
    }

    const std::vector<Block>& blocks() const { return m_blocks; }

    /// Block numbers level by level: a block is ready once every block holding
    /// an earlier gate on one of its qubits has been taken.
    std::vector<std::vector<size_t>> ordered_levels() const;

private:
    static constexpr size_t none = static_cast<size_t>(-1);

    void build_timelines();
    void assign_blocks();
    /// The gate before g on the timeline of its j-th qubit, when there is one.
    std::optional<size_t> gate_before(size_t g, size_t j) const;
    /// Rules for a gate with earlier gates on its qubits; true when it joined a block.
    bool join_block_of_predecessor(size_t g, size_t predecessor);
    bool join_later_of_two_blocks(size_t g, size_t first, size_t second, size_t& threshold);
    /// The rule for a gate that joined no predecessor's block: the block of
    /// the gate before it in its layer, or a new block.
    void join_layer_neighbour_or_start(size_t g, size_t place_in_layer, size_t threshold);
    void join(size_t g, size_t block);
    void start_block(size_t g);
    size_t first_gate(size_t block) const { return m_blocks[block].gates.front(); }
    size_t qubits_outside(size_t g, size_t block) const;

    size_t m_n;
    size_t m_gate_count;
    std::vector<std::vector<size_t>> m_qubits;
    std::vector<std::vector<size_t>> m_layers;
    std::vector<size_t> m_layer_of;
    std::vector<std::vector<size_t>> m_timelines; // qubit -> gates using it, in order
    std::vector<std::array<size_t, 2>> m_timeline_place;
    std::vector<size_t> m_block_of;
    std::vector<Block> m_blocks;
};

void BlockCollector::build_timelines()
{
    m_timeline_place.assign(m_gate_count, {none, none});
    for (size_t g = 0; g < m_gate_count; ++g) {
        for (size_t j = 0; j < m_qubits[g].size(); ++j) {
            const size_t qubit = m_qubits[g][j];
            if (qubit >= m_timelines.size())
                m_timelines.resize(qubit + 1);
            m_timeline_place[g][j] = m_timelines[qubit].size();
            m_timelines[qubit].push_back(g);
        }
    }
}

std::optional<size_t> BlockCollector::gate_before(size_t g, size_t j) const
{
    if (j >= m_qubits[g].size() || m_timeline_place[g][j] == 0)
        return std::nullopt;
    return m_timelines[m_qubits[g][j]][m_timeline_place[g][j] - 1];
}

size_t BlockCollector::qubits_outside(size_t g, size_t block) const
{
    const auto& inside = m_blocks[block].qubits;
    return static_cast<size_t>(std::count_if(m_qubits[g].begin(), m_qubits[g].end(),
                                             [&inside](size_t qubit) { return inside.count(qubit) == 0; }));
}

void BlockCollector::join(size_t g, size_t block)
{
    m_block_of[g] = block;
    m_blocks[block].gates.push_back(g);
    m_blocks[block].qubits.insert(m_qubits[g].begin(), m_qubits[g].end());
}

void BlockCollector::start_block(size_t g)
{
    m_blocks.emplace_back();
    join(g, m_blocks.size() - 1);
}

void BlockCollector::assign_blocks()
{
    m_block_of.assign(m_gate_count, none);
    for (const auto& layer : m_layers) {
        for (size_t place = 0; place < layer.size(); ++place) {
            const size_t g = layer[place];
            const auto on_first = gate_before(g, 0);
            const auto on_second = gate_before(g, 1);
            size_t threshold = 0;
            bool joined = false;
            if (on_first && on_second)
                joined = join_later_of_two_blocks(g, m_block_of[*on_first], m_block_of[*on_second], threshold);
            else if (on_first || on_second)
                joined = join_block_of_predecessor(g, on_first ? *on_first : *on_second);
            if (!joined)
                join_layer_neighbour_or_start(g, place, threshold);
        }
    }
}

// The gate's other qubit (if any) has no earlier gate, so the block only
// grows by the qubits it does not hold yet.
bool BlockCollector::join_block_of_predecessor(size_t g, size_t predecessor)
{
    const size_t block = m_block_of[predecessor];
    if (m_blocks[block].qubits.size() + qubits_outside(g, block) > m_n)
        return false;
    join(g, block);
    return true;
}

bool BlockCollector::join_later_of_two_blocks(size_t g, size_t first, size_t second, size_t& threshold)
{
    if (first == second) {
        join(g, first);
        return true;
    }
    // Compared below with a layer number, as the rule has always done: it
    // only decides how far gates of one layer are merged.
    threshold = std::max(first_gate(first), first_gate(second));
    const size_t first_layer = m_layer_of[first_gate(first)];
    const size_t second_layer = m_layer_of[first_gate(second)];
    if (first_layer == second_layer)
        return false;
    const size_t later = first_layer < second_layer ? second : first;
    const Block& candidate = m_blocks[later];
    if (candidate.qubits.size() < m_n && qubits_outside(g, later) > 0) {
        join(g, later);
        return true;
    }
    return false;
}

void BlockCollector::join_layer_neighbour_or_start(size_t g, size_t place_in_layer, size_t threshold)
{
    if (place_in_layer == 0) {
        start_block(g);
        return;
    }
    const size_t neighbour = m_block_of[m_layers[m_layer_of[g]][place_in_layer - 1]];
    const Block& block = m_blocks[neighbour];
    const bool closed = threshold > m_layer_of[first_gate(neighbour)] ||
                        qubits_outside(g, neighbour) < m_qubits[g].size() || block.qubits.size() == m_n + 1;
    if (!closed && block.qubits.size() + m_qubits[g].size() <= m_n)
        join(g, neighbour);
    else
        start_block(g);
}

std::vector<std::vector<size_t>> BlockCollector::ordered_levels() const
{
    std::vector<std::set<size_t>> successors(m_blocks.size());
    for (const auto& timeline : m_timelines) {
        for (size_t i = 1; i < timeline.size(); ++i) {
            const size_t from = m_block_of[timeline[i - 1]];
            const size_t to = m_block_of[timeline[i]];
            if (from != to)
                successors[from].insert(to);
        }
    }
    std::vector<size_t> in_degree(m_blocks.size(), 0);
    for (const auto& next : successors)
        for (const auto block : next)
            ++in_degree[block];

    std::deque<size_t> ready;
    for (size_t block = 0; block < m_blocks.size(); ++block)
        if (in_degree[block] == 0)
            ready.push_back(block);
    std::vector<std::vector<size_t>> levels;
    size_t taken = 0;
    while (!ready.empty()) {
        std::vector<size_t> level(ready.begin(), ready.end());
        ready.clear();
        for (const auto block : level)
            for (const auto next : successors[block])
                if (--in_degree[next] == 0)
                    ready.push_back(next);
        taken += level.size();
        levels.push_back(std::move(level));
    }
    // Blocks depending on each other both ways would have no order at all:
    // refuse rather than leave gates out.
    if (taken != m_blocks.size())
        throw std::logic_error("QProg::collect_nq_blocks: the blocks depend on each other in a cycle");
    return levels;
}

} // namespace

std::vector<std::vector<size_t>> QProg::nq_block_members(const std::vector<QGate>& gates, int n)
{
    if (n < 2)
        throw std::invalid_argument("QProg::collect_nq_blocks: a block needs room for 2 qubits, n is " +
                                    std::to_string(n));
    check_block_source_gates(gates);
    const BlockCollector collector(gates, static_cast<size_t>(n));
    std::vector<std::vector<size_t>> members;
    for (const auto& level : collector.ordered_levels())
        for (const auto number : level)
            members.push_back(collector.blocks()[number].gates);
    return members;
}

QProg QProg::collect_nq_blocks(int n) const
{
    const std::vector<QGate> gates = block_source_gates(*this);
    QProg blocks;
    for (const auto& block : nq_block_members(gates, n)) {
        std::vector<QGate> members;
        members.reserve(block.size());
        std::set<size_t> qubits;
        for (const auto g : block) {
            members.push_back(gates[g]);
            for (const auto qubit : gates[g].qubits())
                qubits.insert(qubit);
        }
        std::vector<size_t> sorted(qubits.begin(), qubits.end());
        blocks << generate_operation_oracle(members, sorted);
    }
    for (auto& measure : get_measure_nodes())
        blocks.append(std::move(measure));
    return blocks;
}

// ---------------------------------------------------------------- block gates

namespace {

using Amplitudes = std::vector<std::complex<double>>;

/// The dense matrix of the gates on the sorted qubits, column c being the
/// state that basis state c becomes.
Eigen::MatrixXcd block_matrix(const std::vector<QGate>& gates, const std::vector<size_t>& qubits,
                              std::unordered_map<int, int>& positions)
{
    const auto dim = static_cast<Eigen::Index>(Eigen::Index{1} << qubits.size());
    Eigen::MatrixXcd u(dim, dim);
#pragma omp parallel for schedule(static) if (dim * dim > 512)
    for (Eigen::Index c = 0; c < dim; ++c) {
        Amplitudes column(static_cast<size_t>(dim), 0.0);
        column[static_cast<size_t>(c)] = 1.0;
        QProg::get_circuit_state(column, gates, qubits, positions);
        u.col(c) = Eigen::Map<const Eigen::VectorXcd>(column.data(), dim);
    }
    return u;
}

void check_oracle_matrix(const Eigen::MatrixXcd& u, const std::vector<size_t>& qubits)
{
    if (u.rows() != u.cols() || !u.isUnitary(1e-6))
        throw std::invalid_argument("Non-unitary matrix for QOracle-gate.");
    auto entries = static_cast<size_t>(u.size());
    for (size_t i = 0; i < qubits.size(); ++i)
        entries /= 4;
    if (entries != 1)
        throw std::runtime_error("Error: QOracle matrix size");
    if (std::adjacent_find(qubits.begin(), qubits.end()) != qubits.end())
        ZORVEX_THROW(std::invalid_argument, "the QOracle qubit_vector has duplicate members");
}

size_t bit_of(size_t index, int position)
{
    return (index >> position) & 1U;
}

/// new[i] = sum over c of m(r, c) old[i with bit position = c], r = bit position of i.
void apply_one_qubit(const Eigen::MatrixXcd& m, int position, const Amplitudes& old, Amplitudes& out)
{
    const size_t mask = size_t{1} << position;
    for (size_t i = 0; i < old.size(); ++i) {
        const auto r = static_cast<Eigen::Index>(bit_of(i, position));
        out[i] = m(r, 0) * old[i & ~mask] + m(r, 1) * old[i | mask];
    }
}

/// The 4 x 4 m with the qubit at `high` as bit 1 of its index and `low` as bit 0.
void apply_two_qubit(const Eigen::MatrixXcd& m, int high, int low, const Amplitudes& old, Amplitudes& out)
{
    const size_t clear = ~((size_t{1} << high) | (size_t{1} << low));
    for (size_t i = 0; i < old.size(); ++i) {
        const auto r = static_cast<Eigen::Index>(2 * bit_of(i, high) + bit_of(i, low));
        std::complex<double> sum = 0;
        for (Eigen::Index c = 0; c < 4; ++c)
            sum += m(r, c) *
                   old[(i & clear) | (static_cast<size_t>(c >> 1) << high) | (static_cast<size_t>(c & 1) << low)];
        out[i] = sum;
    }
}

/// Exchanges the amplitudes with control = 1 and target = 0 and 1.
void apply_cnot(int control, int target, Amplitudes& state)
{
    const size_t control_bit = size_t{1} << control, target_bit = size_t{1} << target;
    for (size_t i = 0; i < state.size(); ++i)
        if ((i & control_bit) != 0 && (i & target_bit) == 0)
            std::swap(state[i], state[i | target_bit]);
}

} // namespace

void QProg::get_circuit_state(std::vector<std::complex<double>>& state, const std::vector<QGate>& gates,
                              const std::vector<size_t>& qubits, std::unordered_map<int, int>& positions)
{
    if (qubits.size() >= 64 || state.size() != (size_t{1} << qubits.size()))
        throw std::runtime_error("init_state.size() != std::pow(2, qubits.size())");
    const auto position = [&positions](size_t qubit) { return positions.at(static_cast<int>(qubit)); };
    Amplitudes scratch(state.size());
    for (const auto& gate : gates) {
        const std::vector<size_t> gate_qubits = gate.qubits();
        if (gate_qubits.size() == 1) {
            apply_one_qubit(gate.matrix(true), position(gate_qubits[0]), state, scratch);
            state.swap(scratch);
        } else if (gate_qubits.size() == 2 && gate.gate_type() == CNOT) {
            apply_cnot(position(gate_qubits[0]), position(gate_qubits[1]), state);
        } else if (gate_qubits.size() == 2) {
            // matrix(true) takes the smaller qubit as bit 0, and positions ascend with the qubits.
            const int a = position(gate_qubits[0]), b = position(gate_qubits[1]);
            apply_two_qubit(gate.matrix(true), std::max(a, b), std::min(a, b), state, scratch);
            state.swap(scratch);
        } else {
            throw std::runtime_error("get_circuit_state not support circuits with more than two qubits");
        }
    }
}

QGate QProg::generate_operation_oracle(std::vector<QGate>& gates, std::vector<size_t>& qubits)
{
    std::sort(qubits.begin(), qubits.end());
    std::unordered_map<int, int> positions;
    for (size_t i = 0; i < qubits.size(); ++i)
        positions.emplace(static_cast<int>(qubits[i]), static_cast<int>(i));
    const Eigen::MatrixXcd u = block_matrix(gates, qubits, positions);
    if (qubits.size() == 1)
        return u4_gate(qubits[0], u.topLeftCorner<2, 2>());
    check_oracle_matrix(u, qubits);
    return QGate(u, qubits);
}

} // namespace Zorvex3

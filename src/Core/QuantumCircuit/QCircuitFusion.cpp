// Gate fusion of programs and circuits: the single and pair passes, the
// cost-based aggregation and the fused matrices behind them.
#include "Core/QuantumCircuit/QCircuitFusion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

namespace {

// The passes pay a scan per gate; from this many qubits on only the
// aggregation runs.
constexpr size_t pass_qubit_limit = 18;
// A segment acts on at most this many qubits: its matrix has 4^5 entries.
constexpr size_t widest_segment = 5;
// A one-qubit product further than this from unitary (a P0 or P1 member) is
// kept as a matrix; rounding over long runs stays far below it.
constexpr double unitary_tolerance = 1e-10;

/// No qubit twice; gate qubit lists are short enough to compare pairwise.
bool is_distinct(const std::vector<size_t>& qubits)
{
    for (size_t a = 0; a < qubits.size(); ++a)
        for (size_t b = a + 1; b < qubits.size(); ++b)
            if (qubits[a] == qubits[b])
                return false;
    return true;
}

/// A gate that a group or segment may take in: its kind has a matrix and it
/// acts on one or more distinct qubits (`qubits`, its qubits()). Every other
/// gate stays where it is and fences the gates on either side of it from
/// each other.
bool has_fusable_matrix(const QGate& gate, const std::vector<size_t>& qubits)
{
    return has_gate_matrix(gate.gate_type()) && !qubits.empty() && is_distinct(qubits);
}

bool has_fusable_matrix(const QGate& gate)
{
    return has_fusable_matrix(gate, gate.qubits());
}

/// Removes the gate's qubits from set; false when every one of them was in it.
bool remove_from_set(std::vector<size_t>& set, const std::vector<size_t>& gate_qubits)
{
    const auto in_set = [&set](size_t qubit) { return std::find(set.begin(), set.end(), qubit) != set.end(); };
    if (std::all_of(gate_qubits.begin(), gate_qubits.end(), in_set))
        return false;
    set.erase(std::remove_if(set.begin(), set.end(),
                             [&gate_qubits](size_t qubit) {
                                 return std::find(gate_qubits.begin(), gate_qubits.end(), qubit) != gate_qubits.end();
                             }),
              set.end());
    return true;
}

const QGate* gate_of(const ProgElement& element)
{
    return std::get_if<QGate>(&element);
}

/// A gate fused into a group earlier in the pass: it no longer counts.
bool is_fused_away(const ProgElement& element)
{
    const QGate* gate = gate_of(element);
    return gate != nullptr && gate->gate_type() == GATE_NOP;
}

void drop_nop_gates(std::vector<ProgElement>& elements)
{
    elements.erase(std::remove_if(elements.begin(), elements.end(), is_fused_away), elements.end());
}

/// The gates' qubits, ascending, each once.
std::vector<size_t> qubit_union(const std::vector<QGate>& gates)
{
    std::vector<size_t> qubits;
    for (const auto& gate : gates)
        for (const size_t qubit : gate.qubits())
            qubits.push_back(qubit);
    std::sort(qubits.begin(), qubits.end());
    qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
    return qubits;
}

/// Multiplies the gate into the accumulator's matrix from the right. The
/// gate's full matrix (controls and dagger included) takes its qubits in
/// ascending order as bits 0, 1, ..., whatever order the gate lists them in;
/// every accumulator route below reads its qubits that way.
void multiply_from_right(QStateCPU<double>& accumulator, const QGate& gate)
{
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    const Eigen::MatrixXcd m = gate.matrix(true);
    if (qubits.size() == 1) {
        GateMatrix row_major = GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
        accumulator.single_qubit_gate_fusion(qubits[0], row_major);
    } else if (qubits.size() == 2) {
        GateMatrix row_major = GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
        accumulator.triple_qubit_gate_fusion(qubits[0], qubits[1], row_major);
    } else {
        // An ordinary kernel on column bits multiplies by the transpose of its
        // matrix; Eigen's column-major storage of m is m's transpose row by row.
        GateMatrix transposed(m.data(), m.data() + m.size());
        accumulator.apply_gate(qubits, transposed, false);
    }
}

/// The matrix of `gates` (the first acts first) on local qubits 0 .. width-1.
Eigen::MatrixXcd product_matrix(const std::vector<QGate>& gates, size_t width)
{
    QStateCPU<double> accumulator;
    accumulator.init_matrix_state(2 * width, {});
    for (auto gate = gates.rbegin(); gate != gates.rend(); ++gate)
        multiply_from_right(accumulator, *gate);
    return GateUnitaryMatrixUtils::vector_to_matrix(accumulator.get_state_vector());
}

/// Prefix costs of the aggregation with the least one over a range of
/// positions, the earliest position winning ties: a segment tree, so that a
/// segment's best start costs log n however many gates it may span.
class LeastPrefixCost {
public:
    struct Entry {
        double cost = std::numeric_limits<double>::infinity();
        size_t position = std::numeric_limits<size_t>::max();
    };

    explicit LeastPrefixCost(size_t count) : m_leaves(count), m_tree(2 * count) {}

    void set(size_t position, double cost)
    {
        size_t node = position + m_leaves;
        m_tree[node] = {cost, position};
        for (node /= 2; node >= 1; node /= 2)
            m_tree[node] = better(m_tree[2 * node], m_tree[2 * node + 1]);
    }

    /// The least cost at positions first .. last (inclusive).
    Entry least(size_t first, size_t last) const
    {
        Entry best;
        for (size_t lo = first + m_leaves, hi = last + m_leaves + 1; lo < hi; lo /= 2, hi /= 2) {
            if (lo % 2 == 1)
                best = better(best, m_tree[lo++]);
            if (hi % 2 == 1)
                best = better(best, m_tree[--hi]);
        }
        return best;
    }

private:
    static Entry better(const Entry& a, const Entry& b)
    {
        if (a.cost != b.cost)
            return a.cost < b.cost ? a : b;
        return a.position < b.position ? a : b;
    }

    size_t m_leaves;
    std::vector<Entry> m_tree;
};

/// The most recently used qubits of a run of gates with the position of their
/// last use, latest first. Only as many are kept as a segment could span plus
/// one: the qubit that would make a segment too wide bounds it.
class RecentQubits {
public:
    struct Use {
        size_t qubit;
        size_t position;
    };

    void touch(const std::vector<size_t>& qubits, size_t position)
    {
        for (const size_t qubit : qubits)
            m_uses.erase(
                std::remove_if(m_uses.begin(), m_uses.end(), [qubit](const Use& use) { return use.qubit == qubit; }),
                m_uses.end());
        std::vector<Use> latest;
        for (const size_t qubit : qubits)
            latest.push_back({qubit, position});
        m_uses.insert(m_uses.begin(), latest.begin(), latest.end());
        if (m_uses.size() > widest_segment + 1)
            m_uses.resize(widest_segment + 1);
    }

    void clear() { m_uses.clear(); }
    const std::vector<Use>& uses() const { return m_uses; }

private:
    std::vector<Use> m_uses;
};

/// Starts of segments ending at one gate that share one width: every start
/// from `first` to `last` gives a segment on `width` qubits.
struct StartBand {
    size_t width;
    size_t first;
    size_t last;
};

/// The bands of segments ending at gate `end` that stay within the widest
/// segment, narrowest first. `fence` is the earliest position a segment may
/// start at; every recent use lies at or after it.
std::vector<StartBand> start_bands(const RecentQubits& recent, size_t end, size_t fence)
{
    std::vector<StartBand> bands;
    const auto& uses = recent.uses();
    size_t width = 0;
    for (size_t k = 0; k < uses.size();) {
        const size_t position = uses[k].position;
        while (k < uses.size() && uses[k].position == position) {
            ++width;
            ++k;
        }
        if (width > widest_segment)
            break;
        // Starting after the next older use keeps the width; at the end of
        // the list only the fence bounds the band.
        const size_t first = k < uses.size() ? uses[k].position + 1 : fence;
        const size_t last = std::min(position, end - 1);
        if (end > 0 && first <= last)
            bands.push_back({width, first, last});
    }
    return bands;
}

} // namespace

// ---------------------------------------------------------------- entries

void HCircuitFusion::fusion(QProg& prog)
{
    fuse(prog, true);
}

void HCircuitFusion::multi_bit_gate_fusion(QProg& prog)
{
    fuse(prog, false);
}

void HCircuitFusion::fusion(QCircuit& circuit)
{
    QProg program;
    program << circuit;
    fusion(program);
    // The flattening has applied the circuit's dagger and control runs to its gates.
    circuit = program.to_circuit();
}

void QCircuit::fusion()
{
    HCircuitFusion().fusion(*this);
}

void QProg::fusion()
{
    HCircuitFusion().fusion(*this);
}

// The work is done on a flattened copy, so that a failure leaves the program
// as it was.
void HCircuitFusion::fuse(QProg& prog, bool with_passes)
{
    if (prog.elements().empty())
        return;
    QProg fused = prog.flatten();
    std::vector<size_t> qubits(fused.qubits_num());
    for (size_t q = 0; q < qubits.size(); ++q)
        qubits[q] = q;
    fuse_flattened(fused, qubits, with_passes && qubits.size() < pass_qubit_limit);
    prog = std::move(fused);
}

void HCircuitFusion::fuse_flattened(QProg& prog, std::vector<size_t>& qubits, bool with_passes)
{
    if (prog.kind() == QProg::PLAIN_PROG) {
        fuse_plain(prog, qubits, with_passes);
        return;
    }
    // A branch or loop program keeps its kind and conditions; each arm is fused on its own.
    for (auto& element : prog.m_operations)
        if (auto* arm = std::get_if<QProg>(&element))
            fuse_flattened(*arm, qubits, with_passes);
    prog.mark_caches_stale();
    prog.register_part().m_scanned_ops = 0;
}

void HCircuitFusion::fuse_plain(QProg& prog, std::vector<size_t>& qubits, bool with_passes)
{
    // GATE_NOP marks the gates the passes fuse away, so none may be left over.
    drop_nop_gates(prog.m_operations);
    for (auto& element : prog.m_operations)
        if (auto* nested = std::get_if<QProg>(&element))
            fuse_flattened(*nested, qubits, with_passes);
    if (with_passes) {
        fusion_gate(prog, 1, qubits);
        fusion_gate(prog, 2, qubits);
    }
    aggregate_gate_runs(prog, qubits);
}

// Each run of gates between two other elements is aggregated on its own.
void HCircuitFusion::aggregate_gate_runs(QProg& prog, std::vector<size_t>& qubits)
{
    std::vector<ProgElement> result;
    result.reserve(prog.m_operations.size());
    std::vector<QGate> run;
    const auto flush_run = [&] {
        aggreate(run, qubits);
        for (auto& gate : run)
            if (gate.gate_type() != GATE_NOP)
                result.emplace_back(std::move(gate));
        run.clear();
    };
    for (auto& element : prog.m_operations) {
        if (auto* gate = std::get_if<QGate>(&element)) {
            run.push_back(std::move(*gate));
        } else {
            flush_run();
            result.push_back(std::move(element));
        }
    }
    flush_run();
    replace_elements(prog, std::move(result));
}

// The program is a flattened plain program, whose register declares nothing:
// its qubit cache is rebuilt from the new elements alone.
void HCircuitFusion::replace_elements(QProg& prog, std::vector<ProgElement> elements)
{
    prog.m_operations = std::move(elements);
    prog.mark_caches_stale();
    QuantumRegister& cache = prog.register_part();
    cache.m_qubits.clear();
    cache.m_size = 0;
    cache.m_scanned_ops = 0;
}

// ---------------------------------------------------------------- passes

namespace {

enum class ScanStep { join, step_over, stop };

/// What a group scan does at an element, given the group's qubit set: as
/// exclude_escaped_qubits, with the gate's qubits read once.
ScanStep scan_step(std::vector<size_t>& set, const ProgElement& element)
{
    if (is_fused_away(element))
        return ScanStep::step_over;
    const QGate* gate = gate_of(element);
    if (gate == nullptr || !gate->control_qubits().empty())
        return ScanStep::stop;
    const std::vector<size_t> qubits = gate->qubits();
    if (!has_fusable_matrix(*gate, qubits))
        return ScanStep::stop;
    if (!remove_from_set(set, qubits))
        return ScanStep::join;
    return set.empty() ? ScanStep::stop : ScanStep::step_over;
}

bool is_anchor(const ProgElement& element, size_t k)
{
    const QGate* gate = gate_of(element);
    return gate != nullptr && gate->control_qubits().empty() && gate->qubits_num() == k && has_fusable_matrix(*gate);
}

} // namespace

template <typename Program> void HCircuitFusion::fusion_gate(Program& prog, size_t k, std::vector<size_t>& qubits)
{
    auto& elements = prog.m_operations;
    const int count = static_cast<int>(elements.size());
    for (int i = count - 1; i >= 0; --i) {
        if (!is_anchor(elements[i], k))
            continue;
        const std::vector<size_t> anchor_qubits = std::get<QGate>(elements[i]).qubits();
        std::vector<int> later;
        std::vector<size_t> set = anchor_qubits;
        for (int c = i + 1; c < count; ++c) {
            const ScanStep step = scan_step(set, elements[c]);
            if (step == ScanStep::stop)
                break;
            if (step == ScanStep::join)
                later.push_back(c);
        }
        // Descending positions: the later members latest first, the anchor,
        // then the earlier members.
        std::vector<int> group(later.rbegin(), later.rend());
        group.push_back(i);
        set = anchor_qubits;
        for (int f = i - 1; f >= 0; --f) {
            const ScanStep step = scan_step(set, elements[f]);
            if (step == ScanStep::stop)
                break;
            if (step == ScanStep::join)
                group.push_back(f);
        }
        // A joining gate shares no qubit with the gates stepped over between
        // it and the anchor, so moving it next to the anchor changes nothing.
        if (group.size() >= 2)
            generate_operation(prog, i, group, qubits);
    }
    drop_nop_gates(elements);
    prog.mark_caches_stale();
}

template <typename Program>
void HCircuitFusion::generate_operation(Program& prog, int& pos, std::vector<int>& group, std::vector<size_t>& qubits)
{
    auto& elements = prog.m_operations;
    if (pos < 0 || static_cast<size_t>(pos) >= elements.size())
        throw std::out_of_range("Insert error : index out of range");
    if (std::find(group.begin(), group.end(), pos) == group.end())
        throw std::invalid_argument("HCircuitFusion::generate_operation: position " + std::to_string(pos) +
                                    " is not in the group");
    QGate fused = generate_fusion_gate(prog, group, qubits);
    // The members stay in place as GATE_NOP until the pass ends, so that the
    // positions of the elements not yet visited do not move.
    for (const int member : group)
        gate_node_ref(prog, static_cast<size_t>(member)).set_gate_type(GATE_NOP);
    elements[static_cast<size_t>(pos)] = std::move(fused);
    prog.mark_caches_stale();
}

template <typename Program>
QGate HCircuitFusion::generate_fusion_gate(Program& prog, std::vector<int>& group, std::vector<size_t>& qubits)
{
    std::vector<int> positions = group;
    std::sort(positions.begin(), positions.end());
    std::vector<QGate> members;
    members.reserve(positions.size());
    for (const int position : positions)
        members.push_back(gate_node_ref(prog, static_cast<size_t>(position)));
    return fused_gate(std::move(members), qubits);
}

template <typename Program> QGate& gate_node_ref(Program& prog, size_t i)
{
    auto* gate = std::get_if<QGate>(&prog.m_operations.at(i));
    if (gate == nullptr)
        ZORVEX_THROW(std::runtime_error, "get gate node ref error.");
    return *gate;
}

template void HCircuitFusion::fusion_gate<QProg>(QProg&, size_t, std::vector<size_t>&);
template void HCircuitFusion::generate_operation<QProg>(QProg&, int&, std::vector<int>&, std::vector<size_t>&);
template QGate HCircuitFusion::generate_fusion_gate<QProg>(QProg&, std::vector<int>&, std::vector<size_t>&);
template QGate& gate_node_ref<QProg>(QProg&, size_t);

bool HCircuitFusion::exclude_escaped_qubits(std::vector<size_t>& set, const QGate& gate) const
{
    if (!gate.control_qubits().empty())
        return true;
    return remove_from_set(set, gate.qubits());
}

// ---------------------------------------------------------------- fused gates

QGate HCircuitFusion::fused_gate(std::vector<QGate> members, std::vector<size_t>& qubits)
{
    const std::vector<size_t> group_qubits = qubit_union(members);
    const auto local_of = [&group_qubits](size_t qubit) {
        return static_cast<size_t>(std::lower_bound(group_qubits.begin(), group_qubits.end(), qubit) -
                                   group_qubits.begin());
    };
    for (auto& member : members)
        member.remap_qubits(local_of);
    std::vector<size_t> local(group_qubits.size());
    for (size_t t = 0; t < local.size(); ++t)
        local[t] = t;
    QGate fused = local.size() <= 2 ? generate_operation_internal(members, local, qubits)
                                    : generate_oracle_gate(members, local, qubits);
    fused.remap_qubits([&group_qubits](size_t t) { return group_qubits[t]; });
    return fused;
}

QGate HCircuitFusion::generate_operation_internal(const std::vector<QGate>& gates, const std::vector<size_t>& local,
                                                  std::vector<size_t>& qubits)
{
    if (local.size() != 1)
        return generate_oracle_gate(gates, local, qubits);
    const Eigen::MatrixXcd u = product_matrix(gates, 1);
    if (u.isUnitary(unitary_tolerance))
        return u4_gate(local[0], u.topLeftCorner<2, 2>());
    // The U4 angles would describe some other, unitary matrix.
    return QOracle(local, u);
}

QGate HCircuitFusion::generate_oracle_gate(const std::vector<QGate>& gates, const std::vector<size_t>& local,
                                           std::vector<size_t>&)
{
    return QOracle(local, product_matrix(gates, local.size()));
}

QGate HCircuitFusion::generate_operation1(std::vector<QGate>& gates, std::vector<size_t>& qubits)
{
    return fused_gate(gates, qubits);
}

// ---------------------------------------------------------------- aggregation

bool HCircuitFusion::aggreate(std::vector<QGate>& gates, std::vector<size_t>& qubits)
{
    const size_t n = gates.size();
    if (n <= 1)
        return false;
    // cost[i]: the least total cost of gates 0 .. i; start[i]: where the last
    // segment of that split begins (i: gate i stays alone). Prefix cost e is
    // the least cost of the gates before e.
    std::vector<double> cost(n);
    std::vector<size_t> start(n);
    LeastPrefixCost prefix(n + 1);
    prefix.set(0, 0.0);
    RecentQubits recent;
    size_t fence = 0;
    bool fused = false;
    for (size_t i = 0; i < n; ++i) {
        cost[i] = (i == 0 ? 0.0 : cost[i - 1]) + m_cost_factor;
        start[i] = i;
        if (!has_fusable_matrix(gates[i])) {
            fence = i + 1;
            recent.clear();
        } else {
            recent.touch(gates[i].qubits(), i);
            // Narrowest first; a tie goes to the segment, and to the earliest start.
            for (const StartBand& band : start_bands(recent, i, fence)) {
                const auto best = prefix.least(band.first, band.last);
                const double candidate = width_cost(band.width) + best.cost;
                if (cost[i] >= candidate) {
                    cost[i] = candidate;
                    start[i] = best.position;
                    fused = true;
                }
            }
        }
        prefix.set(i + 1, cost[i]);
    }
    if (!fused)
        return false;
    for (size_t i = n; i-- > 0;) {
        const size_t first = start[i];
        if (first == i)
            continue;
        std::vector<size_t> members(i - first + 1);
        for (size_t k = 0; k < members.size(); ++k)
            members[k] = first + k;
        append_fusion_gate(gates, static_cast<int>(i), members, qubits);
        i = first;
    }
    return true;
}

void HCircuitFusion::append_fusion_gate(std::vector<QGate>& gates, int last, std::vector<size_t>& members,
                                        std::vector<size_t>& qubits)
{
    std::vector<size_t> positions = members;
    std::sort(positions.begin(), positions.end());
    std::vector<QGate> copies;
    copies.reserve(positions.size());
    for (const size_t position : positions)
        copies.push_back(gates.at(position));
    QGate fused = generate_operation1(copies, qubits);
    for (const size_t position : positions)
        gates[position].set_gate_type(GATE_NOP);
    gates.at(static_cast<size_t>(last)) = std::move(fused);
}

void HCircuitFusion::add_optimize_qubits(std::vector<size_t>& set, const QGate& gate) const
{
    for (const size_t qubit : gate.qubits())
        if (std::find(set.begin(), set.end(), qubit) == set.end())
            set.push_back(qubit);
}

double HCircuitFusion::distance_cost(const std::vector<QGate>& gates, int from, int to) const
{
    if (from < 0 || from > to || static_cast<size_t>(to) >= gates.size())
        return m_cost_factor;
    std::vector<size_t> set;
    for (int g = from; g <= to; ++g)
        add_optimize_qubits(set, gates[static_cast<size_t>(g)]);
    return set.empty() ? m_cost_factor : width_cost(set.size());
}

double HCircuitFusion::width_cost(size_t width) const
{
    if (width >= 1 && width <= m_fused_cost.size() && m_fused_cost[width - 1] > 0)
        return m_fused_cost[width - 1];
    // Up to four qubits a fused gate costs about as little as one gate alone;
    // from five on its cost grows geometrically with the width.
    static constexpr double narrow[] = {1.0, 1.0, 1.1, 3.0};
    if (width <= 4)
        return narrow[width == 0 ? 0 : width - 1];
    return std::pow(m_cost_factor, static_cast<double>(width) - 2.0);
}

} // namespace Zorvex3

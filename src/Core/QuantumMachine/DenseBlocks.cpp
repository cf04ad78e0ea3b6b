#include "Core/QuantumMachine/DenseBlocks.h"

#include <algorithm>
#include <limits>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/TensorFactors.h"

namespace Zorvex3 {
namespace {

constexpr size_t smallest_width = 2;
constexpr size_t none = std::numeric_limits<size_t>::max();

/// Kinds above the singly-controlled forms change no state; the driver skips them.
bool changes_state(const QGate& gate)
{
    return static_cast<int>(gate.gate_type()) <= LAST_SINGLY_CONTROLLED_KIND;
}

/// Whether the gate's matrix over its qubits can enter a block of `width`
/// qubits: it has a matrix, names each qubit once and fits.
bool fits_block(const QGate& gate, size_t width)
{
    const int kind = static_cast<int>(gate.gate_type());
    if (!has_gate_matrix(kind) && gate.gate_type() != ORACLE)
        return false;
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    return qubits.size() <= width && std::adjacent_find(qubits.begin(), qubits.end()) == qubits.end();
}

struct Block {
    std::vector<size_t> members; // gate numbers, each after those it follows
    std::vector<size_t> qubits;  // ascending
    /// A gate that no block can take: nothing joins it.
    bool sealed = false;
    /// A later block took one of its qubits, so it must come before that one.
    bool lost_a_qubit = false;
};

/// The union of two ascending lists.
std::vector<size_t> merged(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    std::vector<size_t> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

/// The blocks of one width, in the order they began (emptied blocks, merged
/// into later ones, included).
///
/// Each qubit belongs to the latest block that holds a gate on it. A gate
/// joins the latest block among its qubits' (which then takes the qubits the
/// gate brings from earlier blocks) when the block stays within the width;
/// otherwise it starts a block of its own. A block that gives a qubit away
/// only ever gives it to a later block, so applying the blocks in the order
/// they began keeps every gate after the gates it follows; a block may keep
/// growing on the qubits it still holds.
class Grouping {
public:
    Grouping(const std::vector<QGate>& gates, size_t width) : m_width(width)
    {
        size_t highest = 0;
        for (const auto& gate : gates)
            for (const auto qubit : gate.qubits())
                highest = std::max(highest, qubit);
        m_owner.assign(highest + 1, none);
        for (size_t g = 0; g < gates.size(); ++g)
            place(g, gates[g]);
    }

    const std::vector<Block>& blocks() const { return m_blocks; }

private:
    void place(size_t g, const QGate& gate)
    {
        std::vector<size_t> qubits = gate.qubits();
        std::sort(qubits.begin(), qubits.end());
        qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
        std::vector<size_t> owners;
        for (const auto qubit : qubits)
            if (m_owner[qubit] != none)
                owners.push_back(m_owner[qubit]);
        std::sort(owners.begin(), owners.end());
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());

        const bool takeable = fits_block(gate, m_width);
        if (takeable && !owners.empty() && !m_blocks[owners.back()].sealed) {
            const size_t latest = owners.back();
            merge_whole_owners(owners, qubits);
            if (merged(m_blocks[latest].qubits, qubits).size() <= m_width) {
                add(latest, g, qubits);
                return;
            }
        }
        Block block;
        block.sealed = !takeable;
        m_blocks.push_back(std::move(block));
        add(m_blocks.size() - 1, g, qubits);
    }

    /// Moves the earlier owners that still hold every qubit they ever had into
    /// the latest owner, when the gate and all of them fit one block: no block
    /// between them follows them, so their gates may wait for the latest.
    void merge_whole_owners(const std::vector<size_t>& owners, const std::vector<size_t>& qubits)
    {
        const size_t latest = owners.back();
        std::vector<size_t> whole;
        std::vector<size_t> all = merged(m_blocks[latest].qubits, qubits);
        for (const auto owner : owners) {
            const Block& block = m_blocks[owner];
            if (owner != latest && !block.sealed && !block.lost_a_qubit) {
                whole.push_back(owner);
                all = merged(all, block.qubits);
            }
        }
        if (whole.empty() || all.size() > m_width)
            return;
        Block& into = m_blocks[latest];
        for (const auto owner : whole) {
            Block& block = m_blocks[owner];
            for (const auto qubit : block.qubits)
                m_owner[qubit] = latest;
            into.members = merged(into.members, block.members);
            into.qubits = merged(into.qubits, block.qubits);
            block = Block{};
        }
    }

    /// Gate g joins `block`, taking its qubits from the blocks that held them.
    void add(size_t block, size_t g, const std::vector<size_t>& qubits)
    {
        for (const auto qubit : qubits) {
            if (m_owner[qubit] != none && m_owner[qubit] != block)
                m_blocks[m_owner[qubit]].lost_a_qubit = true;
            m_owner[qubit] = block;
        }
        Block& target = m_blocks[block];
        target.members.push_back(g);
        target.qubits = merged(target.qubits, qubits);
    }

    size_t m_width;
    std::vector<size_t> m_owner; // qubit -> the latest block holding it
    std::vector<Block> m_blocks;
};

/// The blocks of the circuit model's block collection (QProg::nq_block_members)
/// for a list of one- and two-qubit gates: on a layered circuit it groups
/// tighter than Grouping at some widths.
std::vector<Block> collected_blocks(const std::vector<QGate>& gates, size_t width)
{
    std::vector<Block> blocks;
    for (auto& members : QProg::nq_block_members(gates, static_cast<int>(width))) {
        Block block;
        for (const auto g : members) {
            std::vector<size_t> qubits = gates[g].qubits();
            std::sort(qubits.begin(), qubits.end());
            block.qubits = merged(block.qubits, qubits);
        }
        block.members = std::move(members);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

/// g applied to the rows of u whose bits at `positions` (bit j of g's index
/// at positions[j]) it mixes: u becomes G u for G the expansion of g.
void apply_on_positions(Eigen::MatrixXcd& u, const Eigen::MatrixXcd& g, const std::vector<size_t>& positions)
{
    const size_t d = size_t{1} << positions.size(), dim = static_cast<size_t>(u.rows());
    size_t mask = 0;
    for (const auto p : positions)
        mask |= size_t{1} << p;
    std::vector<Eigen::Index> rows(d);
    Eigen::MatrixXcd gathered(static_cast<Eigen::Index>(d), u.cols()), mixed;
    for (size_t base = 0; base < dim; ++base) {
        if ((base & mask) != 0)
            continue;
        for (size_t j = 0; j < d; ++j) {
            size_t row = base;
            for (size_t b = 0; b < positions.size(); ++b)
                if ((j >> b) & 1)
                    row |= size_t{1} << positions[b];
            rows[j] = static_cast<Eigen::Index>(row);
            gathered.row(static_cast<Eigen::Index>(j)) = u.row(rows[j]);
        }
        mixed.noalias() = g * gathered;
        for (size_t j = 0; j < d; ++j)
            u.row(rows[j]) = mixed.row(static_cast<Eigen::Index>(j));
    }
}

/// The "ORACLE" gate of a block: the product of its members, the first
/// applied first, on the block's ascending qubits (bit t of its index is the
/// t-th of them).
QGate block_gate(const std::vector<QGate>& gates, const Block& block)
{
    const auto dim = Eigen::Index{1} << block.qubits.size();
    Eigen::MatrixXcd u = Eigen::MatrixXcd::Identity(dim, dim);
    for (const auto g : block.members) {
        // matrix(true) takes the gate's smallest qubit as bit 0.
        std::vector<size_t> own = gates[g].qubits();
        std::sort(own.begin(), own.end());
        std::vector<size_t> positions;
        for (const auto qubit : own)
            positions.push_back(static_cast<size_t>(std::lower_bound(block.qubits.begin(), block.qubits.end(), qubit) -
                                                    block.qubits.begin()));
        apply_on_positions(u, gates[g].matrix(true), positions);
    }
    return QGate(u, block.qubits);
}

/// Whether the block is worth one dense gate, and what it costs either way.
struct BlockChoice {
    bool dense = false;
    double cost = 0;
};

BlockChoice choose(const Block& block, const std::vector<double>& alone, const KernelCosts& costs)
{
    double members = 0;
    for (const auto g : block.members)
        members += alone[g];
    if (block.members.size() < 2)
        return {false, members};
    const double dense = costs.dense(block.qubits.size());
    return dense < members ? BlockChoice{true, dense} : BlockChoice{false, members};
}

} // namespace

DenseBlockPlan plan_dense_blocks(const std::vector<QGate>& all_gates, const KernelCosts& costs)
{
    std::vector<QGate> gates;
    gates.reserve(all_gates.size());
    for (const auto& gate : all_gates)
        if (changes_state(gate))
            for (auto& factor : tensor_factors(gate))
                gates.push_back(std::move(factor));

    // Gates that can never join a block cost the same in every plan: left out.
    const size_t widest = KernelCosts::max_dense_qubits;
    std::vector<double> alone(gates.size(), 0.0);
    DenseBlockPlan plan;
    for (size_t g = 0; g < gates.size(); ++g) {
        if (fits_block(gates[g], widest))
            alone[g] = costs.alone(gates[g]);
        plan.cost_alone += alone[g];
    }

    double best_cost = plan.cost_alone;
    std::vector<Block> best_blocks;
    std::vector<bool> best_dense;
    const bool pairs_only =
        std::all_of(gates.begin(), gates.end(), [](const QGate& gate) { return fits_block(gate, smallest_width); });
    for (size_t width = smallest_width; width <= widest; ++width) {
        std::vector<std::vector<Block>> groupings{Grouping(gates, width).blocks()};
        if (pairs_only)
            groupings.push_back(collected_blocks(gates, width));
        for (auto& blocks : groupings) {
            double cost = 0;
            std::vector<bool> dense;
            for (const auto& block : blocks) {
                const BlockChoice choice = choose(block, alone, costs);
                cost += choice.cost;
                dense.push_back(choice.dense);
            }
            if (cost < best_cost) {
                best_cost = cost;
                best_blocks = std::move(blocks);
                best_dense = std::move(dense);
                plan.width = width;
            }
        }
    }
    plan.cost = best_cost;
    if (plan.width == 0) {
        plan.gates = std::move(gates);
        return plan;
    }
    for (size_t b = 0; b < best_blocks.size(); ++b) {
        const Block& block = best_blocks[b];
        if (best_dense[b]) {
            plan.gates.push_back(block_gate(gates, block));
            ++plan.dense_blocks;
        } else {
            for (const auto g : block.members)
                plan.gates.push_back(gates[g]);
        }
    }
    return plan;
}

} // namespace Zorvex3

// The optimisation pass: its levels, the one-qubit merges, the run peepholes
// and the oracle decomposition.
#include "Transpiler/Optimization/OptimizationPass.h"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

/// One pending product per qubit: a gate multiplies from the left.
class OneQubitAccumulator {
public:
    // Starts every qubit with an identity product and no pending flag; multiply and flush index
    // these vectors directly, so every qubit number they see must be below qubit_count.
    explicit OneQubitAccumulator(size_t qubit_count)
        : m_products(qubit_count, Eigen::Matrix2cd::Identity()), m_pending(qubit_count, false)
    {
    }

    // Only one-qubit gates of a unitary kind are folded into a product; any other gate ends the
    // pending runs on its qubits.
    static bool takes(const QGate& gate) { return gate.qubits_num() == 1 && is_unitary_kind(gate.gate_type()); }

    void multiply(const QGate& gate)
    {
        const size_t q = gate.qubits().front();
        // Multiplying on the left keeps circuit order: for A then B on q the product becomes B*A.
        m_products[q] = Eigen::Matrix2cd(gate.matrix(true)) * m_products[q];
        m_pending[q] = true;
    }

    /// Hands the pending product of q (if any, and unless it is the identity
    /// up to phase while identities are dropped) to `emit` as a U4, then resets q.
    template <typename Emit> void flush(size_t q, bool drop_identity, const Emit& emit)
    {
        // A dropped identity still falls through to the reset below, so a run that cancels out
        // leaves no gate behind.
        if (m_pending[q] &&
            !(drop_identity && Utils::matrix_distance_squared(m_products[q], Eigen::Matrix2cd::Identity()) < 1e-12))
            emit(u4_gate_from_matrix(m_products[q], q));
        // The reset also runs when nothing was pending, so flushing an idle qubit changes nothing.
        m_products[q] = Eigen::Matrix2cd::Identity();
        m_pending[q] = false;
    }

    size_t size() const { return m_pending.size(); }

private:
    std::vector<Eigen::Matrix2cd, Eigen::aligned_allocator<Eigen::Matrix2cd>> m_products;
    std::vector<bool> m_pending;
};

// Gives 0 for an empty list or for gates without qubits, so highest + 1 is always at least 1.
size_t highest_qubit(const std::vector<QGate>& gates)
{
    size_t highest = 0;
    for (const auto& gate : gates)
        for (const size_t q : gate.qubits())
            highest = std::max(highest, q);
    return highest;
}

/// The walk shared by both forms of merge_q1_gate.
template <typename Emit>
void merge_one_qubit_runs(const std::vector<QGate>& gates, size_t qubit_count, bool drop_identity, const Emit& emit)
{
    OneQubitAccumulator pending(qubit_count);
    for (const auto& gate : gates) {
        if (OneQubitAccumulator::takes(gate)) {
            pending.multiply(gate);
            continue;
        }
        // The gate's own qubits are flushed before it is emitted, so their pending products come
        // first; products on other qubits stay pending past it, which keeps each wire's order but
        // not the order across wires.
        for (const size_t q : gate.qubits())
            pending.flush(q, drop_identity, emit);
        emit(gate);
    }
    // Leftover products are emitted after every other gate, in ascending qubit order.
    for (size_t q = 0; q < pending.size(); ++q)
        pending.flush(q, drop_identity, emit);
}

/// The nodes of each chain of `kind`, cut where the qubits change.
std::vector<std::vector<int>> same_qubit_runs(const DAGQCircuit& dag, GateType kind)
{
    const auto qubits_of = [&](int index) { return dag.node(static_cast<size_t>(index)).gate.qubits(); };
    std::vector<std::vector<int>> runs;
    for (const auto& chain : dag.collect_runs(std::set<GateType>{kind}))
        for (size_t i = 0; i < chain.size(); ++i) {
            // The ordered qubit lists are compared, so a chain CNOT(0,1), CNOT(0,1), CNOT(1,0)
            // splits into runs [first, second] and [third].
            if (i == 0 || qubits_of(chain[i]) != qubits_of(chain[i - 1]))
                runs.emplace_back();
            runs.back().push_back(chain[i]);
        }
    return runs;
}

void remove_marked(DAGQCircuit& dag, const std::set<int>& marked)
{
    // Walking the set backwards removes the highest marked index first and each later removal is
    // at a lower index.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        dag.remove_vertex(static_cast<size_t>(*it));
}

/// Self-inverse gates: an even run vanishes, an odd one keeps its first gate.
void remove_pairs(DAGQCircuit& dag, GateType kind)
{
    std::set<int> marked;
    for (const auto& run : same_qubit_runs(dag, kind))
        marked.insert(run.begin() + static_cast<std::ptrdiff_t>(run.size() % 2), run.end());
    remove_marked(dag, marked);
}

/// Rotations about one axis: the run's angles, signed by the dagger flag
/// relative to the first gate's, summed into the first gate.
void merge_rotations(DAGQCircuit& dag, GateType kind)
{
    std::set<int> marked;
    for (const auto& run : same_qubit_runs(dag, kind)) {
        if (run.size() < 2)
            continue;
        QGate& first = dag.node(static_cast<size_t>(run.front())).gate;
        double angle = 0;
        for (const int index : run) {
            const QGate& gate = dag.node(static_cast<size_t>(index)).gate;
            // Example: RZ(0.3), daggered RZ(0.1), RZ(0.2) with the first undaggered gives 0.3 -
            // 0.1 + 0.2 = 0.4; at(0) throws for a gate without parameters.
            angle += (gate.is_dagger() == first.is_dagger() ? 1.0 : -1.0) * gate.parameters().at(0);
        }
        // The first gate is rebuilt in place with the summed angle and its own dagger flag; only
        // the rest of the run is marked for removal.
        first = QGate(kind, first.target_qubits(), first.control_qubits(), {angle}).set_dagger(first.is_dagger());
        marked.insert(run.begin() + 1, run.end());
    }
    remove_marked(dag, marked);
}

void refill(DAGQCircuit& dag, std::vector<QGate>& gates)
{
    // The DAG is cleared and rebuilt in list order; the gates are moved out of the caller's
    // vector.
    dag.clear();
    dag.reserve(gates.size());
    for (auto& gate : gates)
        dag.append(std::move(gate));
}

} // namespace

QGate u4_gate_from_matrix(const Eigen::Matrix2cd& m, size_t qubit)
{
    return u4_gate(qubit, m);
}

OptimizationPass::OptimizationPass(const std::string& name, int pass_level)
    : TranspilationPass(name, pass_level), m_pre(name == "pre")
{
}

void OptimizationPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const
{
    switch (param.optimization_level) {
    case 0:
        return;
    case 1:
        remove_cx(dag);
        merge_q1_gate(dag);
        return;
    case 2:
        // At level 2 the pass named "pre" skips this check and the rebuild.
        if (!m_pre) {
            if (dag.m_layout_generated && dag.m_qubit_mapping.empty())
                return;
            dag.build();
        }
        // Resynthesis repeats until a round reports that no block was replaced.
        while (unitary_synthesis(dag)) {
        }
        return;
    default:
        throw std::runtime_error("optimization_level only supports 0,1,2");
    }
}

DAGQCircuit OptimizationPass::operate(const QCircuit&, const TranspilationParameter&) const
{
    throw std::runtime_error("OptimizationPass::operate(const QCircuit& circuit, const TranspilationParameter& param) "
                             "is an unimplemented function");
}

void OptimizationPass::remove_cx(DAGQCircuit& dag) const
{
    remove_pairs(dag, CNOT);
}

void OptimizationPass::remove_h(DAGQCircuit& dag) const
{
    remove_pairs(dag, H);
}

void OptimizationPass::merge_rz(DAGQCircuit& dag) const
{
    merge_rotations(dag, RZ);
}

void OptimizationPass::merge_ry(DAGQCircuit& dag) const
{
    merge_rotations(dag, RY);
}

void OptimizationPass::merge_rx(DAGQCircuit& dag) const
{
    merge_rotations(dag, RX);
}

void OptimizationPass::merge_q1_gate(DAGQCircuit& dag) const
{
    const std::vector<QGate> gates = dag.gate_list();
    if (gates.empty())
        return;
    std::vector<QGate> merged;
    merged.reserve(gates.size());
    // Identities are dropped here, and the accumulator is sized by the highest qubit any gate
    // uses.
    merge_one_qubit_runs(gates, highest_qubit(gates) + 1, true, [&](const QGate& gate) { merged.push_back(gate); });
    refill(dag, merged);
}

std::vector<QGate> OptimizationPass::merge_q1_gate(std::vector<QGate>& gates, size_t max_qubit) const
{
    std::vector<QGate> merged;
    // The larger of max_qubit and the highest used qubit sizes the accumulator, so a too-small
    // max_qubit still covers every gate; identity products are kept as U4 gates.
    merged.reserve(gates.capacity());
    merge_one_qubit_runs(gates, std::max(max_qubit, highest_qubit(gates)) + 1, false,
                         [&](const QGate& gate) { merged.push_back(gate); });
    return merged;
}

void OptimizationPass::decompose_oracle(DAGQCircuit& dag) const
{
    const std::vector<QGate> gates = dag.gate_list();
    if (gates.empty())
        return;
    std::vector<QGate> result;
    result.reserve(gates.size());
    for (const auto& gate : gates) {
        if (gate.gate_type() != ORACLE) {
            result.push_back(gate);
            continue;
        }
        // matrix(true) carries the controls and the dagger flag, over the
        // qubits in ascending order.
        std::vector<size_t> ascending = gate.qubits();
        std::sort(ascending.begin(), ascending.end());
        // Each ORACLE is replaced in place by the decomposer's gate list, and every other gate
        // keeps its position.
        for (auto& part :
             TwoQubitBasisDecomposer::getInstance().decompose(gate.matrix(true), ascending).gate_operations(false))
            result.push_back(std::move(part));
    }
    // Refilling moves the gates out of result, which is not read again.
    refill(dag, result);
}

} // namespace Zorvex3

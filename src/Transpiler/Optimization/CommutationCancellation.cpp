// Cancellation of equal self-inverse gates that are separated, on each of
// their qubits, only by gates they commute with.
//
// On each wire the gates of the commutation set are grouped: a gate joins the
// current group only when it commutes exactly with every gate in it, so a
// group's gates can be reordered freely. A gate outside the set closes the
// group. Two gates with the same name and qubits in the same group on each of
// their wires can then be brought together; for the self-inverse kinds they
// cancel in pairs. Rotations, T, S and P are grouped but never removed.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Transpiler/Optimization/OptimizationPass.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

bool in_commutation_set(GateType kind)
{
    static const std::unordered_set<int> kinds = {H, X, Y, Z, 14, T, S, CNOT, CZ, P, U1, RX, RY, RZ};
    return kinds.count(kind) != 0;
}

bool is_self_inverse(GateType kind)
{
    return kind == H || kind == X || kind == Y || kind == Z || kind == CNOT || kind == CZ;
}

/// Exact: a global phase between the two products counts as not commuting.
bool products_equal(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b)
{
    return (a - b).cwiseAbs().maxCoeff() < 1e-8;
}

bool commute(const Eigen::MatrixXcd& a, const Eigen::MatrixXcd& b)
{
    return products_equal(a * b, b * a);
}

bool shares_qubit(const std::vector<size_t>& a, const std::vector<size_t>& b)
{
    for (const size_t q : a)
        if (std::find(b.begin(), b.end(), q) != b.end())
            return true;
    return false;
}

/// A one-qubit gate against a two-qubit gate, both over the pair ascending
/// (the order of matrix(true)).
bool commute_one_two(const QGate& one, const QGate& two)
{
    const auto qubits = two.qubits();
    const size_t low = std::min(qubits[0], qubits[1]);
    const size_t high = std::max(qubits[0], qubits[1]);
    const size_t q = one.qubits()[0];
    const Eigen::Matrix2cd M = one.matrix(true);
    Eigen::Matrix4cd E;
    if (q == low)
        E = Utils::tensor_product(Eigen::Matrix2cd::Identity(), M);
    else if (q == high)
        E = Utils::tensor_product(M, Eigen::Matrix2cd::Identity());
    else
        throw std::runtime_error("unitary_synthesis error");
    return commute(E, two.matrix(true));
}

using Groups = std::vector<std::vector<int>>;

/// The groups of one wire; each grouped node's group number goes into `group_of`.
Groups group_wire(const OptimizationPass& pass, DAGQCircuit& dag, const std::list<int>& wire, int w,
                  std::unordered_map<std::string, int>& group_of)
{
    Groups groups;
    std::vector<int> current;
    const auto close = [&] {
        groups.push_back(std::move(current));
        current.clear();
    };
    for (const int r : wire) {
        const QGate& gate = dag.node(static_cast<size_t>(r)).gate;
        if (!in_commutation_set(gate.gate_type())) {
            close();
            continue;
        }
        for (const int member : current)
            if (!pass.check_commutation(dag, member, r, w)) {
                close();
                break;
            }
        current.push_back(r);
        group_of[block_index_map_key(gate.name(), r, w)] = static_cast<int>(groups.size());
    }
    if (!current.empty())
        close();
    return groups;
}

} // namespace

std::string block_index_map_key(std::string name, int node, int wire)
{
    return name + std::to_string(node) + "qubit_wire" + std::to_string(wire);
}

std::string cancellation_map_key(QGate& gate, int, int group, int other)
{
    std::string key = gate.name();
    for (const size_t q : gate.qubits())
        key += "q" + std::to_string(q);
    return key + "," + std::to_string(group) + "," + std::to_string(other);
}

bool OptimizationPass::check_commutation(DAGQCircuit& dag, int a, int b, int) const
{
    const QGate& A = dag.node(static_cast<size_t>(a)).gate;
    const QGate& B = dag.node(static_cast<size_t>(b)).gate;
    const auto qa = A.qubits();
    const auto qb = B.qubits();
    if (!shares_qubit(qa, qb))
        return true;
    if (qa.size() == 1 && qb.size() == 1)
        return commute(A.matrix(true), B.matrix(true));
    if (qa.size() == 2 && qb.size() == 2) {
        // Two-qubit gates sharing one qubit are taken as not commuting.
        if (std::min(qa[0], qa[1]) != std::min(qb[0], qb[1]) || std::max(qa[0], qa[1]) != std::max(qb[0], qb[1]))
            return false;
        return commute(A.matrix(true), B.matrix(true));
    }
    if (qa.size() == 1 && qb.size() == 2)
        return commute_one_two(A, B);
    if (qa.size() == 2 && qb.size() == 1)
        return commute_one_two(B, A);
    throw std::runtime_error("OptimizationPass::check_commutation only supports single and double gate");
}

bool OptimizationPass::commutation_cancel(DAGQCircuit& dag) const
{
    const auto wires = dag.to_qubits_dag();
    std::unordered_map<std::string, int> group_of;
    std::vector<Groups> groups;
    groups.reserve(wires.size());
    for (size_t w = 0; w < wires.size(); ++w)
        groups.push_back(group_wire(*this, dag, wires[w], static_cast<int>(w), group_of));

    std::unordered_map<std::string, std::vector<int>> equal_gates;
    for (size_t w = 0; w < groups.size(); ++w)
        for (size_t g = 0; g < groups[w].size(); ++g)
            for (const int r : groups[w][g]) {
                QGate& gate = dag.node(static_cast<size_t>(r)).gate;
                const auto qubits = gate.qubits();
                std::string key;
                if (qubits.size() == 1) {
                    key = cancellation_map_key(gate, r, static_cast<int>(g), -1);
                } else if (qubits.size() == 2) {
                    if (qubits[0] != w)
                        continue; // keyed once, on the wire of its first qubit
                    const auto other = group_of.find(block_index_map_key(gate.name(), r, static_cast<int>(qubits[1])));
                    key =
                        cancellation_map_key(gate, r, static_cast<int>(g), other == group_of.end() ? 0 : other->second);
                } else if (qubits.empty()) {
                    continue;
                } else {
                    throw std::runtime_error("commutation_cancel: only support 1q_gate and 2q_gate");
                }
                if (is_self_inverse(gate.gate_type()))
                    equal_gates[key].push_back(r);
            }

    std::vector<size_t> marked;
    for (const auto& [key, nodes] : equal_gates)
        for (size_t i = nodes.size() % 2; i < nodes.size(); ++i)
            marked.push_back(static_cast<size_t>(nodes[i]));
    if (marked.empty())
        return false;
    dag.remove_vertexs_need_build(marked);
    dag.build();
    return true;
}

} // namespace Zorvex3

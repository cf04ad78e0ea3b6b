#pragma once
// The optimisation pass. By the run's optimisation level:
//  0  leaves the DAG alone;
//  1  removes cancelling CNOT pairs, then merges every run of one-qubit gates
//     on a qubit into one U4 gate (products within 1e-12 of the identity, up
//     to phase, vanish);
//  2  replaces two-qubit blocks by resynthesised gates, call after call,
//     until a call changes nothing.
// Gates without a unitary (BARRIER, Measure, ECHO, IDLE) are boundaries that
// no merge crosses.
//
// Two-qubit matrices are those of QGate::matrix(true): the lower qubit is the
// low index bit, whatever order the gate lists its qubits in. Block unitaries
// and the commutation test use the same order.
//
// The object keeps no state between calls, so one pass object serves any
// number of runs, also at once on different DAGs.
#include <cstddef>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"
#include "Transpiler/Framework/TranspilationPass.h"

namespace Zorvex3 {

class OptimizationPass : public TranspilationPass {
public:
    /// The pass named "pre" (exactly) runs before layout; any other name
    /// after routing.
    OptimizationPass(const std::string& name, int pass_level);

    /// Works by the parameter's optimisation_level; any level but 0, 1 and 2
    /// throws "optimization_level only supports 0,1,2" and leaves the DAG.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// Always throws: this form is not implemented.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    /// Removes CNOT pairs standing next to each other on the same qubits in a
    /// built DAG: an even run vanishes, an odd run keeps its first gate.
    void remove_cx(DAGQCircuit& dag) const;
    /// Every maximal run of one-qubit unitary gates on a qubit as at most one
    /// U4, placed before the gate that ends the run; the DAG is refilled in
    /// the new order, without edges.
    void merge_q1_gate(DAGQCircuit& dag) const;
    /// The same walk over a plain list of gates on qubits up to max_qubit;
    /// every pending product becomes a U4, an identity too.
    std::vector<QGate> merge_q1_gate(std::vector<QGate>& gates, size_t max_qubit) const;
    /// Chains of RZ (RY, RX) on the same qubits merged into their first gate,
    /// whose angle becomes the sum (a gate with the other dagger flag counts
    /// negatively).
    void merge_rz(DAGQCircuit& dag) const;
    void merge_ry(DAGQCircuit& dag) const;
    void merge_rx(DAGQCircuit& dag) const;
    /// H pairs on the same qubits removed as remove_cx does.
    void remove_h(DAGQCircuit& dag) const;
    /// Every two-qubit ORACLE as CZ and U4 gates of the two-qubit decomposer;
    /// the DAG is refilled, without edges.
    void decompose_oracle(DAGQCircuit& dag) const;

    /// Two-qubit block resynthesis: true when a block was replaced.
    bool unitary_synthesis(DAGQCircuit& dag) const;

    /// Whether the gates of nodes a and b commute exactly (a global phase
    /// between the two orders counts as not commuting). Two-qubit gates that
    /// share one qubit are taken as not commuting.
    bool check_commutation(DAGQCircuit& dag, int a, int b, int wire) const;
    /// Removes equal self-inverse gates (H, X, Y, Z, CNOT, CZ) that are
    /// separated on each of their qubits only by gates commuting with them:
    /// true when gates were removed.
    bool commutation_cancel(DAGQCircuit& dag) const;

private:
    bool m_pre;
};

/// The U4 gate on `qubit` whose matrix is m, global phase included.
QGate u4_gate_from_matrix(const Eigen::Matrix2cd& m, size_t qubit);

/// The per-block work of unitary_synthesis: when the block holds two or more
/// two-qubit gates and only unitary kinds, results[k] gets its replacement (at
/// most two U4 gates when the block unitary is a product, else one ORACLE on
/// the ascending pair) and done[k] is set. Reads the DAG only.
void task(const DAGQCircuit& dag, const Block2q& block, int k, std::vector<QCircuit>& results, std::vector<char>& done);
/// Whether m is taken as a Kronecker product a (x) b: its realigned matrix has
/// one singular value above 1e-6, and the factors of decomposeTensorProduct
/// rebuild m within 1e-6 (Frobenius norm).
bool is_tensor_product(const Eigen::Matrix4cd& m);
/// Unitary a and b with a (x) b = m for a product m, and close to m for a near
/// product; b has determinant 1, a carries the phase. The factors are those of
/// decompose_two_qubit_product_gate, whose std::runtime_error passes through
/// when m is far from any product of unitaries.
void decomposeTensorProduct(const Eigen::Matrix4cd& m, Eigen::Matrix2cd& a, Eigen::Matrix2cd& b);
/// The block numbers each worker of unitary_synthesis takes for `block_count`
/// blocks: none (the caller's thread takes all) up to 999 blocks, else four
/// contiguous quarters, the at most three left over going one each to
/// workers 0, 1, 2.
std::vector<std::vector<size_t>> resynthesis_shares(size_t block_count);

/// "<name><node>qubit_wire<wire>".
std::string block_index_map_key(std::string name, int node, int wire);
/// "<name>q<qubit>...,<group>,<other>"; the second argument is not read.
std::string cancellation_map_key(QGate& gate, int node, int group, int other);

} // namespace Zorvex3

#pragma once
// Gate fusion: a program or circuit is rewritten in place into fewer, larger
// gates with the same action on its qubits.
//
// On the flattened program, below 18 qubits, the single pass merges runs of
// one-qubit gates on one qubit into one "U4" gate and the pair pass merges the
// gates on one pair of qubits around an uncontrolled two-qubit gate into one
// "ORACLE" gate. The aggregation then splits each run of gates into segments
// of at most five qubits by a cost model and replaces every segment of two or
// more gates by one matrix gate.
//
// Elements that are not gates (measurements, Kraus nodes, branch and loop
// programs) stay in their places, and so do gates without a matrix (BARRIER,
// ECHO, IDLE, ...): no group or segment reaches across them. Branch and loop
// programs keep their kind and conditions and have each arm fused on its own.
// GATE_NOP gates are dropped.
//
// A fused matrix lists the group's qubits q_0 < q_1 < ... in ascending order,
// q_t being bit t of its row and column index.
#include <array>
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

class HCircuitFusion {
public:
    /// Replaces the program by its fused form. An empty program is left as it
    /// is, not even flattened; a failed call leaves the program as it was.
    void fusion(QProg& prog);
    /// Fuses a copy of the circuit as a program and takes the result back,
    /// its new name included.
    void fusion(QCircuit& circuit);
    /// As fusion(QProg&) with the aggregation alone.
    void multi_bit_gate_fusion(QProg& prog);

    /// One pass over a flattened plain program: k = 1 the single pass, k = 2
    /// the pair pass. Walking from the last element down, every uncontrolled
    /// gate on exactly k qubits anchors a group of the gates that can be
    /// brought next to it; a group of two or more becomes one gate at the
    /// anchor's place. GATE_NOP gates are dropped at the end.
    template <typename Program> void fusion_gate(Program& prog, size_t k, std::vector<size_t>& qubits);
    /// Puts the fused gate of the elements at `group` (which holds pos) at
    /// pos and leaves GATE_NOP gates at the group's other positions; pos stays
    /// on the fused gate. A pos outside the list throws std::out_of_range
    /// "Insert error : index out of range".
    template <typename Program>
    void generate_operation(Program& prog, int& pos, std::vector<int>& group, std::vector<size_t>& qubits);
    /// The fused gate of the gates at the group's positions, in program order.
    template <typename Program>
    QGate generate_fusion_gate(Program& prog, std::vector<int>& group, std::vector<size_t>& qubits);

    /// The fused gate of `gates` (earliest first), which act on the local
    /// qubits 0 .. local.size()-1: on one qubit a "U4" gate, or a one-qubit
    /// "ORACLE" gate when the product is not unitary (a P0 or P1 member); on
    /// more an "ORACLE" gate on `local`.
    QGate generate_operation_internal(const std::vector<QGate>& gates, const std::vector<size_t>& local,
                                      std::vector<size_t>& qubits);
    /// The "ORACLE" gate on `local` holding the product of `gates`.
    QGate generate_oracle_gate(const std::vector<QGate>& gates, const std::vector<size_t>& local,
                               std::vector<size_t>& qubits);

    /// Splits the gates into the segments of least total cost and writes the
    /// fused gate of every segment of two or more gates over its last member,
    /// the other members becoming GATE_NOP. Gates without a matrix stay
    /// outside every segment. True when a segment was fused.
    bool aggreate(std::vector<QGate>& gates, std::vector<size_t>& qubits);
    /// gates[last] becomes the fused gate of the gates at `members`; the other
    /// members become GATE_NOP.
    void append_fusion_gate(std::vector<QGate>& gates, int last, std::vector<size_t>& members,
                            std::vector<size_t>& qubits);
    /// The fused gate of `gates` (earliest first) on the union of their qubits.
    QGate generate_operation1(std::vector<QGate>& gates, std::vector<size_t>& qubits);

    /// False when the gate may join a group on `set`: it has controls of none
    /// and every qubit in set. Otherwise true, and the gate's qubits that set
    /// holds leave it (a controlled gate leaves set as it is).
    bool exclude_escaped_qubits(std::vector<size_t>& set, const QGate& gate) const;
    /// Appends the gate's qubits (controls first) that set lacks, in order.
    void add_optimize_qubits(std::vector<size_t>& set, const QGate& gate) const;
    /// The cost of fusing gates[from .. to] into one gate, by the number of
    /// qubits they act on; an empty range costs as one gate left alone.
    double distance_cost(const std::vector<QGate>& gates, int from, int to) const;

    // The qubit table parameters (0 .. N-1 for a program on N qubits) map every
    // qubit to itself; they are kept for callers of the exported interface.

private:
    void fuse(QProg& prog, bool with_passes);
    void fuse_flattened(QProg& prog, std::vector<size_t>& qubits, bool with_passes);
    void fuse_plain(QProg& prog, std::vector<size_t>& qubits, bool with_passes);
    void aggregate_gate_runs(QProg& prog, std::vector<size_t>& qubits);
    /// The fused gate of `members` (earliest first) on their qubits' union.
    QGate fused_gate(std::vector<QGate> members, std::vector<size_t>& qubits);
    /// The cost of one fused gate on `width` qubits.
    double width_cost(size_t width) const;
    static void replace_elements(QProg& prog, std::vector<ProgElement> elements);

    // The cost of a gate left on its own, and the base of the cost of wide
    // fused gates.
    double m_cost_factor = 1.8;
    // Entry n-1, when above 0, replaces the cost of a fused gate on n qubits;
    // -1 means unset.
    std::array<double, 64> m_fused_cost = unset_costs();

    static std::array<double, 64> unset_costs()
    {
        std::array<double, 64> costs{};
        costs.fill(-1.0);
        return costs;
    }
};

/// The gate held by element i of the program. An element that is not a gate
/// writes the error report line and throws std::runtime_error
/// "get gate node ref error."; an i past the end throws std::out_of_range.
template <typename Program> QGate& gate_node_ref(Program& prog, size_t i);

} // namespace Zorvex3

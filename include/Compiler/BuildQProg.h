#pragma once
// The program builder behind the HalvetIR statement parser. Each statement
// hands its gates, measurements and blocks to it as soon as it is read; it
// checks indices against the declared totals, makes every gate by name through
// its creator table and keeps the nodes in a stack of blocks. The bottom block
// is the program level; every open DAGGER or CONTROL block adds one on top,
// and closing it folds that block into one circuit of the block below.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Compiler/DebugCallTree.h"
#include "Compiler/QWhileNode.h"
#include "Core/QuantumCircuit/QIFNode.h"
#include "Core/QuantumCircuit/QuantumGate/GateType.h"

namespace ZorvexCompiler {

using Zorvex3::QProgNode;

/// Makes the gate or gates of one name from a qubit list and a parameter list
/// and appends them to the builder's current block. The lists are only read:
/// a gate copies what it needs, so a reader can pass the same two lists for
/// every gate it makes.
using GateCreator = std::function<void(const std::vector<size_t>& qubits, const std::vector<double>& params)>;

/// A barrier gate over `qubits`, in their order, repetitions kept.
Zorvex3::QGate make_barrier_gate(const std::vector<size_t>& qubits);

class QProgNodeCollector {
public:
    explicit QProgNodeCollector(std::shared_ptr<DebugCallTree> tree);
    QProgNodeCollector();
    ~QProgNodeCollector();
    // The creators point at their builder, so it stays where it was made.
    QProgNodeCollector(const QProgNodeCollector&) = delete;
    QProgNodeCollector& operator=(const QProgNodeCollector&) = delete;

    /// The current block; after a complete read, the program level.
    std::vector<QProgNode>& get_nodes() { return m_block_stack.back(); }
    /// Removes the last node of the current block.
    void pop_nodes();
    /// The DAGGER and CONTROL blocks open above the program level.
    size_t open_blocks() const { return m_block_stack.size() - 1; }

    size_t get_qubits_size() const { return m_qubit_total; }
    size_t get_cbits_size() const { return m_cbit_total; }
    /// Later statements are checked against the new totals; nodes already
    /// built are not looked at again.
    void set_qbit_total(size_t total) { m_qubit_total = total; }
    void set_cbit_total(size_t total) { m_cbit_total = total; }

    /// Exact, case-sensitive: the creator names and "BARRIER", "barrier".
    bool is_supported(std::string name) const;
    /// The kind of a few gate names; GATE_NOP for every other name.
    static Zorvex3::GateType get_gate_type_by_name(std::string name);
    /// Fills the creator table; run once by each constructor.
    void prepare_create_gate_fun();

    /// Makes the gate or gates of `name` on `qubits` with `params` and appends
    /// them to the current block. Fails for an unsupported name, a qubit at or
    /// above the qubit total, and whatever the creator refuses.
    void add_qgate(const std::string& name, const std::vector<size_t>& qubits, const std::vector<double>& params);
    /// The creator registered under `name`, or nullptr. It stays valid while
    /// the builder lives, so statements that make many gates of one name look
    /// it up once.
    const GateCreator* find_creator(const std::string& name) const;
    /// add_qgate with the creator of a supported name, found by find_creator.
    void add_qgate(const GateCreator& creator, const std::vector<size_t>& qubits, const std::vector<double>& params);
    void add_measure_literal(size_t qubit, size_t cbit);
    /// Resets are not supported yet: always fails.
    void add_reset_literal(size_t qubit);
    void add_barrier_all_qbit();
    void add_barrier_literal(const std::vector<size_t>& qubits);

    /// Opens a DAGGER or CONTROL block.
    void start_add_block_qprog_nodes();
    /// Closes the current block into one circuit, controlled by `controls`
    /// and then daggered when `dagger` is set, appended to the block below.
    /// Only gates and circuits may stand in such a block.
    void end_add_block_qprog_nodes(const std::vector<size_t>& controls, bool dagger);

    /// Appends a shared copy of the branch or loop node.
    void add_qif_literal(const Zorvex3::QIFNode& node);
    void add_qif_literal(Zorvex3::QIFNode&& node);
    void add_qwhile_literal(const Zorvex3::QWhileNode& node);
    void add_qwhile_literal(Zorvex3::QWhileNode&& node);

    /// Counts one gate, or one expansion of a user-defined gate, against the
    /// read's bound (ReaderLimits::gates_per_read); fails past it.
    void charge_gate_budget();
    /// Fails as charge_gate_budget would if `gates` more were charged now;
    /// charges nothing.
    void check_gate_budget(size_t gates) const;

    /// The creator of `name`; runs one step of a composite expansion.
    void run_creator(const std::string& name, const std::vector<size_t>& qubits, const std::vector<double>& params);

private:
    void register_single_gate_creators();
    void register_composite_gate_creators();
    /// Refuses a qubit index at or above the qubit total.
    void check_qubits(const std::vector<size_t>& qubits) const;

    std::deque<std::vector<QProgNode>> m_block_stack;
    size_t m_qubit_total = 0;
    size_t m_cbit_total = 0;
    size_t m_gates_charged = 0;
    std::shared_ptr<DebugCallTree> m_debug_call_tree;
    std::unordered_map<std::string, GateCreator> m_create_gate_funs;
    std::set<std::string> m_supported_gates;
};

} // namespace ZorvexCompiler

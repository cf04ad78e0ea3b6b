#pragma once
// The unitary circuit: an ordered list of gates and nested circuits held by
// value. Controlling or daggering a circuit is recorded as runs over the
// operation list and applied only when the circuit is flattened into gates
// (gate_operations):
//  - a control run (k, list) makes the qubits of list controls of the first k
//    operations: a control added while the circuit holds n operations reaches
//    exactly those n;
//  - a dagger run covers a segment of the first m_covered positions; a run
//    whose flag is set daggers every operation of its segment.
// The stored order, is_dagger(0) and control_qubits() are what the text writer
// and the virtual machine read. Appending a circuit that would make the nest
// deeper than max_nesting_depth levels is refused (NestingDepth.h).
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/Boxed.h"
#include "Core/QuantumCircuit/NestingDepth.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QuantumRegister.h"

namespace Zorvex3 {

class QCircuit;
class QProg;
struct QProgOperation;

/// Alternative 0 a gate, alternative 1 a nested circuit (a full copy).
using CircuitElement = std::variant<QGate, QCircuit>;

class QCircuit {
public:
    using DaggerRun = std::pair<size_t, bool>;                 // (length, daggered)
    using ControlRun = std::pair<size_t, std::vector<size_t>>; // (operation count, controls)

    /// An empty circuit named "QCircuit_<n>" with an unnamed register part.
    QCircuit();
    /// As QCircuit(), with room for 100 * n operations and the qubits 0 .. n-1
    /// reported by qubits() even where no operation uses them.
    explicit QCircuit(size_t n);
    QCircuit(const QCircuit& other);
    QCircuit(QCircuit&& other) noexcept;
    QCircuit& operator=(const QCircuit& other);
    QCircuit& operator=(QCircuit&& other) noexcept;
    ~QCircuit();

    /// Appends a copy as the new last operation, outside every control and
    /// dagger run. A circuit that would make the nest too deep is refused
    /// before anything changes.
    QCircuit& operator<<(QGate gate);
    QCircuit& operator<<(QCircuit circuit);

    // ---- controls ----
    /// Adds the controls to every operation the circuit holds now. A qubit
    /// already used by the circuit is refused with "You have set an illegal
    /// control qubit {}."; the qubits of the call before it stay added.
    QCircuit& add_control_in_place(const std::vector<size_t>& controls);
    void control_in_place(const std::vector<size_t>& controls);
    QCircuit control(const std::vector<size_t>& controls) const;
    void clear_control();
    /// Every control ever added (the first control run's list).
    std::vector<size_t> control_qubits() const;
    const std::vector<ControlRun>& control_runs() const { return m_control_runs; }

    // ---- dagger ----
    /// Reverses the stored order and records which segments are daggered.
    QCircuit& dagger_in_place();
    /// Daggers the circuit only when is_dagger(0) differs from the flag asked for.
    QCircuit& set_dagger(bool dagger);
    QCircuit dagger() const;
    /// The flag of the dagger run holding the position; false beyond every run.
    bool is_dagger(const size_t& position) const;
    const std::vector<DaggerRun>& dagger_runs() const { return m_dagger_runs; }

    // ---- operations and qubits ----
    /// Destroys the operations; runs and the qubit cache stay as they were.
    void clear();
    /// The operations in stored order, runs not applied.
    const std::vector<CircuitElement>& operations() const { return m_operations; }
    /// The first control run's list, then the qubits of the operations in
    /// first-use order.
    std::vector<size_t> qubits() const;
    /// The qubits of the operations alone (their own controls included).
    std::vector<size_t> target_qubits() const;
    void update_qubits_cache() const;
    /// The circuit as plain gates: control runs, then dagger runs applied,
    /// nested circuits dissolved. With only_two_qubit, only gates on exactly
    /// two qubits (controls plus targets) remain.
    std::vector<QGate> gate_operations(bool only_two_qubit = false) const;
    const std::string& name() const { return m_name; }

    // ---- remapping ----
    /// The k-th smallest qubit of qubits() moves to new_qubits[k]; every gate,
    /// control run and cached qubit, nested circuits included, is rewritten.
    QCircuit& remap(const std::vector<int>& new_qubits);
    QCircuit& remap(std::initializer_list<int> new_qubits);
    /// Qubits that are keys of the map move to their values; a map sending two
    /// keys to one value is refused.
    QCircuit& remap(const std::map<size_t, size_t>& mapping);

    // ---- whole-circuit results ----
    /// The unitary over the qubits 0 .. highest qubit; qubit q is bit q of the
    /// row and column index. An empty circuit gives the 1 x 1 identity.
    Eigen::MatrixXcd matrix() const;
    /// Replaces the circuit by its fused form (its name too).
    void fusion();

    // ---- statistics and layers ----
    size_t depth(bool only_two_qubit = false) const;
    std::unordered_map<std::string, int> count_ops(bool only_two_qubit = false) const;
    int num_2q_gate() const;
    std::vector<std::vector<size_t>> get_qubits_of_gates() const;
    std::vector<std::vector<size_t>> layers_of_gate() const;
    std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>>
    layer_of_gate_with_single_double_gates_seperated() const;
    std::vector<std::vector<QProgOperation>> layers_of_operation(std::map<std::string, int> options) const;

    // ---- program text ----
    /// The circuit's HalvetIR lines; raises max_qubit to every qubit written.
    std::string ir_str(size_t& max_qubit, unsigned precision) const;
    /// "QINIT", "CREG 1" and the circuit's lines.
    std::string halvetir(unsigned precision) const;

private:
    friend class QProg;
    friend class HalvetIRWriter;
    using QubitImage = std::function<size_t(size_t)>;

    /// Appends outside every run and marks the qubit cache stale.
    template <typename Operation> QCircuit& append_operation(Operation&& operation);
    /// Levels of the circuit's nest: 1 while it holds no circuit.
    size_t nesting_depth() const { return m_operations.empty() ? 1 : m_nesting; }
    /// A copy of the operations with the control runs and then the dagger runs
    /// applied to them.
    std::vector<CircuitElement> operations_with_runs_applied() const;
    void apply_control_runs(std::vector<CircuitElement>& operations) const;
    void apply_dagger_runs(std::vector<CircuitElement>& operations) const;
    void collect_gates(std::vector<QGate>& out, bool only_two_qubit) const;
    /// Runs left over from positions that clear() removed are cut back to the
    /// operations that exist, so they never reach operations appended later.
    void drop_runs_beyond_end();
    /// Control runs covering only a prefix are applied to their operations
    /// before daggering reverses the order, which would move them.
    void settle_partial_control_runs();
    void remap_through(const QubitImage& image);
    bool has_runs() const { return !m_control_runs.empty() || !m_dagger_runs.empty(); }

    /// The qubit cache, boxed; a moved-from circuit gets a fresh one on first use.
    QuantumRegister& register_part() const;

    std::vector<DaggerRun> m_dagger_runs;
    mutable Boxed<QuantumRegister> m_register;
    std::string m_name;
    std::vector<ControlRun> m_control_runs;
    std::vector<CircuitElement> m_operations;
    // Both share one word, so that a circuit grows no larger than a program,
    // which sets the size of every program element: no operation list can
    // reach 2^54 elements in a 64-bit address space, and the depth stays
    // within max_nesting_depth.
    size_t m_covered : 54;
    /// The depth of the nest since the list was last empty; nesting_depth()
    /// reads it.
    size_t m_nesting : 10;
    static_assert(max_nesting_depth < (size_t{1} << 10), "the depth fits its field");
};

/// Writes the circuit's text picture, drawn with the display options of
/// ZorvexOptions::cout_options. Defined with the text drawing.
std::ostream& operator<<(std::ostream& out, const QCircuit& circuit);

} // namespace Zorvex3

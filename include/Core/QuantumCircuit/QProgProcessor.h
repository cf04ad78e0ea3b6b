#pragma once
// The base of every program walker. It visits a program's elements in order
// and hands each gate, Kraus-operator node and measurement to a virtual
// operation of the subclass, while it handles the structure itself: circuits
// (their dagger state and control qubits go onto the traversal state, which
// the subclass reads while it handles a gate), plain sub-programs, branch
// programs and loop programs (bounded to max_loop_times runs of the body),
// decided on classical-bit values that the subclass supplies.
//
// It also carries the measure-optimisation pre-pass, which decides whether
// every measurement of a program can be deferred to the end of the run, so
// that all shots can be sampled from one final state.
#include <cstddef>
#include <vector>

#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The walker's traversal state. The owner of a walk resets it before the
/// walk; circuits push onto it and pop what they pushed, so after a complete
/// walk the dagger flag and the control stack are as before. An exception
/// leaves it as it was at the throw.
struct TraversalInfo {
    /// True while the elements visited are to be applied conjugate-transposed.
    bool m_is_dagger = false;
    /// Control qubits that enclosing circuits add to every element inside
    /// them, in the order they were pushed; may hold a qubit twice.
    std::vector<size_t> m_controls;
    /// True while measurements are recorded for deferral instead of performed.
    bool m_optimize_measure = false;
    /// Entry i of both lists is one deferred measurement: qubit i into
    /// classical bit i. The classical bits are distinct.
    std::vector<size_t> m_measure_qubits;
    std::vector<size_t> m_measure_cbits;

    /// Dagger off, no controls, no deferred measurements, the optimisation
    /// flag as given.
    void reset(bool optimize_measure);
};

class QProgProcessor {
public:
    /// Runs of one loop body after which a loop is stopped with an error.
    static constexpr size_t max_loop_times = 10000;

    // ---- what a subclass does with each node; the base versions fail with
    // "must be implemented by subclass." ----
    virtual void process_gate(const QGate& gate);
    virtual void process_karus(const Karus& karus);
    virtual void process_measure(const QMeasure& measure);
    /// Walks the circuit's operations with its dagger and control runs, each
    /// on the operations it covers, exactly as the circuit flattens into gates:
    /// a circuit and a program holding it reach process_gate with the same
    /// gates, dagger flags and controls.
    virtual void process_circuit(const QCircuit& circuit);
    /// The current values of the listed classical bits, in list order.
    virtual std::vector<bool> get_cbit_vals(std::vector<size_t>& cbits);

    // ---- walking ----
    /// Visits the elements first to last, or last to first when reverse is set.
    void process_operations(const std::vector<ProgElement>& ops, bool reverse);
    /// A branch, loop or plain program by its kind; the traversal state is
    /// neither read nor changed here.
    void process_program(const QProg& program);
    /// Walks the body of the first arm whose bits all read 1 (an empty list
    /// holds), or of the else arm; nothing when no arm holds.
    void process_qif_prog(const QProg& program);
    /// Walks the body while the condition's bits all read 1; throws when the
    /// body has run max_loop_times times in this call.
    void process_qwhile_prog(const QProg& program);

    // ---- the measure-optimisation pre-pass ----
    bool is_optimize_measure() const { return m_traversal_info.m_optimize_measure; }
    void set_optimize_status(bool optimize) { m_traversal_info.m_optimize_measure = optimize; }
    /// Visits the elements first to last while the flag holds. A gate on a
    /// measured qubit, a measurement whose read-out table is not the identity,
    /// a Kraus node, or a branch or loop program, clears the flag.
    void pre_process_operations(const std::vector<ProgElement>& ops);
    void pre_process_gate(const QGate& gate);
    void pre_process_circuit(const QCircuit& circuit);
    void pre_process_program(const QProg& program);
    /// Records the measurement; a later one into the same classical bit
    /// replaces the qubit of its entry.
    void pre_process_measure(const QMeasure& measure);

    TraversalInfo& traversal_info() { return m_traversal_info; }
    const TraversalInfo& traversal_info() const { return m_traversal_info; }

protected:
    QProgProcessor() = default;
    QProgProcessor(const QProgProcessor&) = default;
    QProgProcessor& operator=(const QProgProcessor&) = default;
    // Walkers are owned as their own type, never deleted through this base.
    ~QProgProcessor() = default;

    TraversalInfo m_traversal_info;

private:
    void pre_process_deferrable_measure(const QMeasure& measure);
};

} // namespace Zorvex3

#pragma once
// The engine-generic state driver: turns a walk over a program into calls of a
// state engine S (see StateEngine.h). Every gate becomes one engine call with
// its row-major matrix, its controls merged with those of enclosing circuits
// and its dagger flag combined with theirs; every Kraus-operator node becomes
// one sampled operator applied to the state; every measurement either
// collapses the state and writes its classical bit into the result record or,
// in measure-optimisation mode, is only recorded so that all shots can be
// sampled from the final state at once (measure_noncollapsing).
//
// The member bodies are in QuantumState.ipp, included only by the units that
// instantiate the driver: QuantumState.cpp for both CPU engines; the other
// engines instantiate it in units of their own.
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QProgProcessor.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/QResult.h"
#include "Core/QuantumMachine/StateEngine.h"

namespace Zorvex3 {

template <typename S> class QuantumState : public QProgProcessor {
    static_assert(check_state_engine<S>());

public:
    QuantumState() = default;
    virtual ~QuantumState();

    /// Kinds above 54 (BARRIER, Measure, ECHO, IDLE) are skipped before any
    /// check. A target among the merged controls is refused ("Repeated qubit
    /// positions found."), a gate without targets too ("gate.qubits_num() ==
    /// 0."); neither reaches the engine.
    void process_gate(const QGate& gate) override;
    /// One operator, chosen by one draw of random_generator19937 weighted by
    /// the operators' probabilities on the current state, is applied and the
    /// state renormalised; a node of one matrix is applied as it is, without
    /// a draw. The node's qubits reach the engine in ascending order, so bit j
    /// of a Kraus matrix is the node's j-th smallest qubit. A malformed node or
    /// one whose operators all have probability 0 is refused before the state
    /// changes.
    void process_karus(const Karus& karus) override;
    /// Collapses the qubit and writes the bit the read-out table reports; in
    /// measure-optimisation mode only records the measurement. A malformed
    /// read-out table is refused before the state changes.
    void process_measure(const QMeasure& measure) override;
    /// The last value written into each listed bit; a bit never written reads false.
    std::vector<bool> get_cbit_vals(std::vector<size_t>& cbits) override;

    /// Samples `shots` outcomes of the deferred measurements from the record's
    /// final amplitudes (m_state, set by the owner; the record holds no counts
    /// yet) and stores one shot per sample: deferred measurement i writes bit i
    /// of the outcome into its classical bit. Stores exactly `shots` shots, and
    /// nothing when no measurement was deferred.
    void measure_noncollapsing(size_t shots);
    /// Loads the amplitudes into the engine as its held initial state
    /// (log2 of their count qubits); fewer than 2 amplitudes are ignored.
    void init_state(const GateMatrix& amplitudes);

    S& state() { return m_engine; }
    const S& state() const { return m_engine; }

protected:
    QResult m_result;
    S m_engine;

private:
    /// The reported bit for a true outcome whose read-out row is `row`.
    static bool read_out(const std::vector<double>& row);
};

extern template class QuantumState<QStateCPU<double>>;
extern template class QuantumState<QStateCPU<float>>;

} // namespace Zorvex3

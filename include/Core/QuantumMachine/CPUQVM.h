#pragma once
// The CPU virtual machine: runs a program for a number of shots over the CPU
// state engine, with or without a noise model, and leaves the outcome in its
// result record; it also applies circuits to its current state.
//
// A run takes one of two roads:
// - one pass, when there is no noise and every measurement can be deferred to
//   the end (no gate acts on a measured qubit, no branch or loop, no Kraus
//   node, no noisy read-out table): the program is simulated once and every
//   shot is sampled from the final probabilities;
// - one simulation per shot otherwise, each from |0...0> with fresh classical
//   bits, through the shot's noisy program when the model is enabled.
// Wide one-pass programs (more than 10 qubits) are first regrouped into dense
// blocks of up to 5 qubits where the engine's measured kernel costs say that
// pays (DenseBlocks.h), so the engine applies fewer, larger matrices.
//
// In double precision the final state moves into the record rather than being
// copied, so that a run holds one state vector: current_state() then reads
// the record's, and evolve() or the next run takes it back.
//
// Classical bits: every bit that a measurement of the program can write reads
// 0 at the start of each shot and is part of every count key.
#include <complex>
#include <cstddef>
#include <vector>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/QResult.h"
#include "Core/QuantumMachine/QuantumState.h"

namespace Zorvex3 {

template <typename T> class CPUQVM : public QuantumState<QStateCPU<T>> {
public:
    using Amplitudes = std::vector<std::complex<T>>;

    /// Noiseless programs on this many qubits or more are transpiled before
    /// they run (unrolled and optimised, qubit numbers kept), unless they hold
    /// a dense ("ORACLE") gate, and regrouped into dense blocks when they run
    /// in one pass.
    static constexpr size_t block_run_min_qubits = 11;
    /// Circuits given to evolve are regrouped into dense blocks when they list
    /// more qubits than the first, and transpiled first when they also hold
    /// more gates than the second (and no dense gate).
    static constexpr size_t block_evolve_qubits = 17;
    static constexpr size_t block_evolve_gates = 1000;

    CPUQVM() = default;

    /// Runs the program `shots` times; the record (result()) then holds the
    /// shots, counts, last classical bits and the final state.
    void run(QProg prog, size_t shots, NoiseModel noise = NoiseModel());

    /// Applies the circuit to the current state (a run's final state, or the
    /// amplitudes of the form below) and returns it. A state that does not
    /// cover every qubit of the circuit is refused before anything changes.
    const Amplitudes& evolve(const QCircuit& circuit);
    /// Takes the 2^k amplitudes as the current state (k qubits, at least up to
    /// the circuit's highest), then applies the circuit.
    const Amplitudes& evolve(const QCircuit& circuit, const Amplitudes& amplitudes);

    /// A copy of the result record.
    QResult result() const { return this->m_result; }
    /// The machine's current amplitudes themselves: right after a run in
    /// double precision the record's final state, else the engine's.
    Amplitudes& current_state();

private:
    /// Resets the traversal state and runs the deferral pre-pass; true when the
    /// run may take the one-pass road.
    bool can_run_in_one_pass(const QProg& prog, const std::vector<ProgElement>& ops, bool noisy);
    void reset_record(size_t qubit_count);
    /// Every bit the program can write reads 0, so it starts each shot
    /// unwritten and appears in every key.
    void clear_cbits(const std::vector<size_t>& cbits);
    void run_one_pass(const std::vector<ProgElement>& ops, size_t qubit_count, size_t shots,
                      const std::vector<size_t>& cbits);
    void run_shots(const QProg& prog, const std::vector<ProgElement>& ops, size_t qubit_count, size_t shots,
                   const NoiseModel& noise, const std::vector<size_t>& cbits);
    /// Walks a branch or loop program as one, any other program through `ops`.
    void walk(const QProg& prog, const std::vector<ProgElement>& ops);
    /// This shot's noisy program, built under the builder's lock.
    std::vector<ProgElement> noisy_operations(const QProg& prog, const std::vector<ProgElement>& ops,
                                              const NoiseModel& noise);
    void start_state(size_t qubit_count);
    void store_final_state();
    /// Whether the final state of the last run lives in the record alone.
    bool state_in_record() const;
    void take_state_from_record();
    void check_state_covers(const QCircuit& circuit) const;
};

extern template class CPUQVM<double>;
extern template class CPUQVM<float>;

} // namespace Zorvex3

#pragma once
// The noisy-program builder: a program walker that rebuilds a clean program
// node by node into a noisy one. Each gate is copied (with the controls and
// dagger of enclosing circuits folded in) and followed by the errors the model
// registers for its kind on its target qubits: a freshly sampled circuit of
// Pauli gates for a Pauli-form error, a Kraus node for a Kraus-form error.
// Each measurement is copied with the model's read-out table for its qubit.
// Barriers and the other kinds from BARRIER up are dropped.
//
// The builder does not handle Kraus nodes, branch programs or loop programs:
// a program holding one fails with the walker's "must be implemented by
// subclass." error.
//
// There is one builder for the process. A noisy shot holds its lock from the
// refill to the end of the builder's walk:
//
//     auto& builder = NoiseCircuit::get_instance();
//     auto held = builder.lock();
//     builder.refill(model);
//     builder.process_operations(prog.operations(), false);
//     const auto noisy = builder.program().operations();
//
// or, in one call that does exactly that, builder.build(prog, model).
#include <map>
#include <mutex>
#include <vector>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QProgProcessor.h"

namespace Zorvex3 {

class NoiseCircuit final : public QProgProcessor {
public:
    /// The process-wide builder, created on first use with an empty program
    /// and an empty model.
    static NoiseCircuit& get_instance();

    NoiseCircuit(const NoiseCircuit&) = delete;
    NoiseCircuit& operator=(const NoiseCircuit&) = delete;
    ~NoiseCircuit() = default;

    /// Exclusive use of the builder; hold it from refill() until the noisy
    /// program has been read.
    [[nodiscard]] std::unique_lock<std::mutex> lock();
    /// Takes a copy of the model, starts an empty program and resets the
    /// traversal state, ready for one walk. Call while holding lock().
    void refill(const NoiseModel& model);
    /// The program built by the last walk.
    const QProg& program() const { return m_prog; }
    /// Locks, refills with `model`, walks `prog.operations()` and returns a
    /// copy of the noisy program; errors are sampled anew on every call.
    QProg build(const QProg& prog, const NoiseModel& model);

    void process_gate(const QGate& gate) override;
    void process_measure(const QMeasure& measure) override;

private:
    NoiseCircuit() = default;

    /// The Kraus node of a Kraus-form error on the gate's targets; a one-qubit
    /// error on two targets acts on each of them.
    Karus karus_on_targets(const QuantumError& error, const std::vector<size_t>& targets);
    void append_errors(const QGate& gate);

    QProg m_prog;
    NoiseModel m_noise_model;
    /// One-qubit Kraus lists of the model's errors tensored with themselves,
    /// made once per walk rather than once per two-qubit gate.
    std::map<const QuantumError*, KarusMatrices> m_on_both_targets;
    std::mutex m_mutex;
};

} // namespace Zorvex3

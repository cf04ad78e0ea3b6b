/*
 * Rewrites a program into a noisy copy: each kept gate is appended with the traversal's dagger and
 * controls applied, followed by the errors the noise model files for its kind and targets, and
 * each measurement gets the model's read-out table. One shared instance holds all state, so build
 * takes its mutex, resets everything through refill and walks the operations, while the handlers
 * append to m_prog.
 */
#include "Core/Noise/NoiseCircuit.h"

#include <utility>

#include "Core/QuantumMachine/QuantumStateSteps.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

NoiseCircuit& NoiseCircuit::get_instance()
{
    static NoiseCircuit m_instance;
    return m_instance;
}

std::unique_lock<std::mutex> NoiseCircuit::lock()
{
    return std::unique_lock<std::mutex>(m_mutex);
}

void NoiseCircuit::refill(const NoiseModel& model)
{
    m_noise_model = model;
    // The cache is keyed by addresses of errors inside the model, so it must be emptied whenever
    // the model is replaced.
    m_on_both_targets.clear();
    m_prog = QProg();
    m_traversal_info.reset(true);
}

QProg NoiseCircuit::build(const QProg& prog, const NoiseModel& model)
{
    // Held until m_prog has been copied into the return value, since refill and the handlers
    // mutate the shared state.
    const auto held = lock();
    refill(model);
    process_operations(prog.operations(), false);
    return m_prog;
}

void NoiseCircuit::process_gate(const QGate& gate)
{
    // Other kinds are dropped: neither copied nor given errors.
    if (static_cast<int>(gate.gate_type()) > LAST_SINGLY_CONTROLLED_KIND)
        return;
    // The same merge as the state driver's, so that a qubit that several
    // enclosing control runs add is one control.
    const auto controls = quantum_state::merge_controls(gate.control_qubits(), m_traversal_info.m_controls);
    QGate copy = gate;
    if (m_traversal_info.m_is_dagger)
        copy.dagger_in_place();
    m_prog << std::move(copy.control_in_place(controls));
    append_errors(gate);
}

// Errors act on the gate's targets: a controlled gate suffers the error of its
// kind on the qubits it changes, not on its controls.
void NoiseCircuit::append_errors(const QGate& gate)
{
    const auto targets = gate.target_qubits();
    const auto* errors = m_noise_model.find_quantum_error(gate.gate_type(), targets);
    if (errors == nullptr)
        return;
    for (const auto& error : *errors) {
        if (error.error_type() == ERROR_OPS)
            m_prog << error.error_circuit(targets);
        else
            m_prog << karus_on_targets(error, targets);
    }
}

Karus NoiseCircuit::karus_on_targets(const QuantumError& error, const std::vector<size_t>& targets)
{
    if (error.qubit_num() == targets.size())
        return error.error_karus(targets);
    // A one-qubit error on a two-qubit gate acts on both targets as the error tensored with
    // itself, built once per error within a build.
    if (error.qubit_num() == 1 && targets.size() == 2) {
        auto tensored = m_on_both_targets.find(&error);
        if (tensored == m_on_both_targets.end())
            tensored = m_on_both_targets.emplace(&error, error.two_qubit_karus_matrices()).first;
        return Karus(targets, tensored->second);
    }
    ZORVEX_THROW(std::runtime_error, "single gate quantum error qubits != 1.");
}

void NoiseCircuit::process_measure(const QMeasure& measure)
{
    QMeasure copy = measure;
    if (const auto* table = m_noise_model.read_out_table(measure.get_qubit()))
        copy.set_read_out_error(*table);
    m_prog << copy;
}

} // namespace Zorvex3

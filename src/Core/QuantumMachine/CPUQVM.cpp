#include "Core/QuantumMachine/CPUQVM.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "Core/Noise/NoiseCircuit.h"
#include "Core/QuantumMachine/DenseBlocks.h"
#include "Core/QuantumMachine/KernelCosts.h"
#include "Transpiler/Framework/Transpiler.h"

#include "CPUQVM/StateMemory.h"

namespace Zorvex3 {

namespace {

/// Gates on more qubits than this stay as they are: the program is then not
/// transpiled and runs gate by gate.
constexpr size_t max_unrolled_qubits = 5;

/// Wide programs are transpiled before they run: no chip, no mapping, level 2,
/// no gate set. Gates on more than two qubits are unrolled and the gates
/// optimised; qubit numbers, measurements, branches, loops and Kraus nodes
/// keep their places.
QProg transpile_for_blocks(const QProg& prog)
{
    return Transpiler().transpile(prog, {}, {}, 2, {});
}

/// Whether the gates go through the transpiler first: its unrolling must take
/// every gate (none on more than five qubits, no TOFFOLI written as three
/// targets, which it refuses), and there must be no dense ("ORACLE") gate,
/// which the engine applies directly while unrolling one (a fused program's,
/// say) takes up to thousands of gates.
bool transpiled_first(const std::vector<QGate>& gates)
{
    return std::all_of(gates.begin(), gates.end(), [](const QGate& gate) {
        const bool three_target_toffoli = gate.gate_type() == TOFFOLI && gate.target_qubits().size() == 3;
        return gate.qubits_num() <= max_unrolled_qubits && !three_target_toffoli && gate.gate_type() != ORACLE;
    });
}

/// The gates regrouped into the dense blocks that the engine's measured
/// kernel costs favour for an n-qubit state.
template <typename T> std::vector<QGate> dense_blocks(const std::vector<QGate>& gates, size_t n)
{
    return plan_dense_blocks(gates, measured_kernel_costs<T>(n)).gates;
}

/// A one-pass operation list with its gates regrouped into dense blocks and
/// its measurements after them; a list holding anything else is kept.
template <typename T> std::vector<ProgElement> in_dense_blocks(const std::vector<ProgElement>& ops, size_t n)
{
    std::vector<QGate> gates;
    std::vector<ProgElement> measurements;
    for (const auto& element : ops) {
        if (const auto* gate = std::get_if<QGate>(&element))
            gates.push_back(*gate);
        else if (std::holds_alternative<QMeasure>(element))
            measurements.push_back(element);
        else
            return ops;
    }
    std::vector<ProgElement> blocked;
    for (auto& gate : dense_blocks<T>(gates, n))
        blocked.emplace_back(std::move(gate));
    blocked.insert(blocked.end(), measurements.begin(), measurements.end());
    return blocked;
}

bool is_branch_or_loop(const QProg& prog)
{
    return prog.kind() != QProg::PLAIN_PROG;
}

/// The highest qubit the circuit uses plus one; 0 when it uses none.
size_t qubits_covered(const QCircuit& circuit)
{
    const std::vector<size_t> qubits = circuit.qubits();
    return qubits.empty() ? 0 : *std::max_element(qubits.begin(), qubits.end()) + 1;
}

bool is_power_of_two(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

size_t log2_exact(size_t power_of_two)
{
    size_t k = 0;
    while ((size_t{1} << k) < power_of_two)
        ++k;
    return k;
}

} // namespace

// ---------------------------------------------------------------- running a program

template <typename T> void CPUQVM<T>::run(QProg prog, size_t shots, NoiseModel noise)
{
    const size_t qubit_count = prog.qubits_num();
    const bool noisy = noise.is_enabled();
    // A noisy run keeps the program's own gates, which its noise model names.
    const bool wide = qubit_count >= block_run_min_qubits && !noisy;
    if (wide && transpiled_first(prog.gate_operations(false)))
        prog = transpile_for_blocks(prog);
    const std::vector<size_t> cbits = prog.cbits();
    std::vector<ProgElement> ops = prog.operations();
    const bool one_pass = can_run_in_one_pass(prog, ops, noisy);
    reset_record(qubit_count);
    if (!one_pass) {
        run_shots(prog, ops, qubit_count, shots, noise, cbits);
        return;
    }
    // In one pass every measurement comes after the last gate on its qubit and
    // there is no branch, loop or Kraus node (each ends deferral), so moving
    // the measurements behind the blocks keeps the run's meaning.
    if (wide)
        ops = in_dense_blocks<T>(ops, qubit_count);
    run_one_pass(ops, qubit_count, shots, cbits);
}

template <typename T>
bool CPUQVM<T>::can_run_in_one_pass(const QProg& prog, const std::vector<ProgElement>& ops, bool noisy)
{
    this->traversal_info().reset(true);
    if (is_branch_or_loop(prog))
        this->set_optimize_status(false);
    this->pre_process_operations(ops);
    return this->is_optimize_measure() && !noisy;
}

template <typename T> void CPUQVM<T>::reset_record(size_t qubit_count)
{
    QResult& record = this->m_result;
    record.m_qubits.resize(qubit_count);
    std::iota(record.m_qubits.begin(), record.m_qubits.end(), size_t{0});
    record.m_shots = 0;
    record.m_cbits.clear();
    record.m_counts.clear();
}

template <typename T> void CPUQVM<T>::clear_cbits(const std::vector<size_t>& cbits)
{
    auto& values = this->m_result.m_cbits;
    values.clear();
    for (const auto cbit : cbits)
        values.emplace(cbit, false);
}

template <typename T>
void CPUQVM<T>::run_one_pass(const std::vector<ProgElement>& ops, size_t qubit_count, size_t shots,
                             const std::vector<size_t>& cbits)
{
    start_state(qubit_count);
    this->process_operations(ops, false);
    store_final_state();
    clear_cbits(cbits);
    this->measure_noncollapsing(shots);
}

template <typename T>
void CPUQVM<T>::run_shots(const QProg& prog, const std::vector<ProgElement>& ops, size_t qubit_count, size_t shots,
                          const NoiseModel& noise, const std::vector<size_t>& cbits)
{
    const bool noisy = noise.is_enabled();
    this->set_optimize_status(false);
    for (size_t shot = 0; shot < shots; ++shot) {
        start_state(qubit_count);
        clear_cbits(cbits);
        if (noisy)
            this->process_operations(noisy_operations(prog, ops, noise), false);
        else
            walk(prog, ops);
        store_final_state();
        this->m_result.store_measure_result();
    }
}

template <typename T> void CPUQVM<T>::walk(const QProg& prog, const std::vector<ProgElement>& ops)
{
    if (is_branch_or_loop(prog))
        this->process_program(prog);
    else
        this->process_operations(ops, false);
}

template <typename T>
std::vector<ProgElement> CPUQVM<T>::noisy_operations(const QProg& prog, const std::vector<ProgElement>& ops,
                                                     const NoiseModel& noise)
{
    NoiseCircuit& builder = NoiseCircuit::get_instance();
    const auto held = builder.lock();
    builder.refill(noise);
    if (is_branch_or_loop(prog))
        builder.process_program(prog);
    else
        builder.process_operations(ops, false);
    return builder.program().operations();
}

// A state that moved into the record comes back as the engine's buffer, so a
// repeated run writes into memory it already has.
template <typename T> void CPUQVM<T>::start_state(size_t qubit_count)
{
    if constexpr (std::is_same_v<T, double>)
        if (state_in_record())
            this->m_engine.current_state().swap(this->m_result.m_state);
    this->m_engine.set_qubits_num(qubit_count);
    this->m_engine.init_state();
}

// The record keeps double precision whatever the engine's. A double state
// moves into it, so that a run holds one state vector, not two; a float state
// is widened into it.
template <typename T> void CPUQVM<T>::store_final_state()
{
    Amplitudes& amplitudes = this->m_engine.current_state();
    std::vector<std::complex<double>>& stored = this->m_result.m_state;
    if constexpr (std::is_same_v<T, double>) {
        stored.swap(amplitudes);
        Amplitudes().swap(amplitudes);
    } else {
        if (stored.size() != amplitudes.size())
            cpu_engine::fresh_state(stored, amplitudes.size());
        const auto count = static_cast<std::int64_t>(amplitudes.size());
        const std::complex<T>* from = amplitudes.data();
        std::complex<double>* to = stored.data();
#pragma omp parallel for schedule(static) num_threads(_omp_thread_num(amplitudes.size()))
        for (std::int64_t i = 0; i < count; ++i)
            to[i] = std::complex<double>(from[i]);
    }
}

template <typename T> bool CPUQVM<T>::state_in_record() const
{
    return std::is_same_v<T, double> && this->m_engine.current_state().empty() && !this->m_result.m_state.empty();
}

template <typename T> typename CPUQVM<T>::Amplitudes& CPUQVM<T>::current_state()
{
    if constexpr (std::is_same_v<T, double>)
        if (state_in_record())
            return this->m_result.m_state;
    return this->m_engine.current_state();
}

// The circuit acts on the engine's amplitudes while the record keeps the
// run's final state: a state that moved into the record is copied back.
template <typename T> void CPUQVM<T>::take_state_from_record()
{
    if constexpr (std::is_same_v<T, double>)
        if (state_in_record())
            cpu_engine::copy_state(this->m_engine.current_state(), this->m_result.m_state);
}

// ---------------------------------------------------------------- applying a circuit

template <typename T> const typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit)
{
    check_state_covers(circuit);
    take_state_from_record();
    // Only a walk cut short by an error leaves a dagger or controls behind;
    // they must not reach this circuit.
    this->traversal_info().m_is_dagger = false;
    this->traversal_info().m_controls.clear();

    if (circuit.qubits().size() > block_evolve_qubits) {
        std::vector<QGate> gates = circuit.gate_operations(false);
        // Planning is cheap beside a pass over so large a state; transpiling
        // pays only for many gates.
        if (gates.size() > block_evolve_gates && transpiled_first(gates))
            gates = transpile_for_blocks(QProg(circuit)).gate_operations(false);
        for (const auto& gate : dense_blocks<T>(gates, this->m_engine.qubits_num()))
            this->process_gate(gate);
    } else {
        this->process_circuit(circuit);
    }
    return this->m_engine.current_state();
}

template <typename T>
const typename CPUQVM<T>::Amplitudes& CPUQVM<T>::evolve(const QCircuit& circuit, const Amplitudes& amplitudes)
{
    if (!is_power_of_two(amplitudes.size()))
        throw std::invalid_argument("CPUQVM::evolve: " + std::to_string(amplitudes.size()) +
                                    " amplitudes are not the 2^k of a k-qubit state");
    const size_t qubit_count = log2_exact(amplitudes.size());
    const size_t needed = qubits_covered(circuit);
    if (qubit_count < needed)
        throw std::invalid_argument("CPUQVM::evolve: " + std::to_string(amplitudes.size()) +
                                    " amplitudes cover qubits 0 to " + std::to_string(qubit_count) +
                                    " - 1; the circuit acts on qubit " + std::to_string(needed - 1));
    this->m_engine.set_qubits_num(qubit_count);
    this->m_engine.current_state().assign(amplitudes.begin(), amplitudes.end());
    return evolve(circuit);
}

template <typename T> void CPUQVM<T>::check_state_covers(const QCircuit& circuit) const
{
    const size_t qubit_count = this->m_engine.qubits_num();
    const size_t held = state_in_record() ? this->m_result.m_state.size() : this->m_engine.current_state().size();
    if (qubit_count >= 64 || held != (size_t{1} << qubit_count))
        throw std::invalid_argument("CPUQVM::evolve: there is no state to evolve; run a program or give the "
                                    "amplitudes first");
    const size_t needed = qubits_covered(circuit);
    if (qubit_count < needed)
        throw std::invalid_argument("CPUQVM::evolve: the state holds " + std::to_string(qubit_count) +
                                    " qubits; the circuit acts on qubit " + std::to_string(needed - 1));
}

template class CPUQVM<double>;
template class CPUQVM<float>;

} // namespace Zorvex3

#pragma once
// Member bodies of the state driver. Include only in a unit that instantiates
// QuantumState<S> explicitly (template class QuantumState<S>;).
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/QuantumState.h"
#include "Core/QuantumMachine/QuantumStateSteps.h"
#include "Utils/ErrorReport.h"
#include "Utils/RandomEngine.h"

namespace Zorvex3 {

template <typename S> QuantumState<S>::~QuantumState() = default;

template <typename S> void QuantumState<S>::process_gate(const QGate& gate)
{
    const GateType type = gate.gate_type();
    if (static_cast<int>(type) > LAST_SINGLY_CONTROLLED_KIND)
        return;
    const bool dagger = gate.is_dagger() != m_traversal_info.m_is_dagger;
    std::vector<size_t> targets = gate.target_qubits();
    std::vector<size_t> controls = quantum_state::merge_controls(gate.control_qubits(), m_traversal_info.m_controls);
    if (quantum_state::shares_qubit(targets, controls))
        ZORVEX_THROW(std::runtime_error, "Repeated qubit positions found.");
    if (targets.empty())
        ZORVEX_THROW(std::runtime_error, "gate.qubits_num() == 0.");

    GateMatrix matrix = GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false));
    switch (targets.size()) {
    case 1:
        if (controls.empty())
            m_engine.apply_single_gate(targets[0], matrix, dagger, type);
        else
            m_engine.apply_single_gate_with_control(targets[0], controls, matrix, dagger, type);
        break;
    case 2:
        if (controls.empty())
            m_engine.apply_double_gate(targets[0], targets[1], matrix, dagger, type);
        else
            m_engine.apply_double_gate_with_control(targets[0], targets[1], controls, matrix, dagger, type);
        break;
    default:
        if (controls.empty())
            m_engine.apply_gate(targets, matrix, dagger);
        else
            m_engine.apply_control_gate(targets, controls, matrix, dagger);
        break;
    }
}

template <typename S> void QuantumState<S>::process_karus(const Karus& karus)
{
    const auto& matrices = karus.karus_matrices();
    std::vector<size_t> qubits = karus.qubits();
    quantum_state::check_karus_node(qubits, matrices);
    // The probability and the operator applied must read the matrix with the
    // same bit order; both engine calls take their first listed qubit as bit
    // 0 when the list ascends.
    std::sort(qubits.begin(), qubits.end());

    if (matrices.size() == 1) {
        GateMatrix only = matrices.front();
        m_engine.apply_gate(qubits, only, false);
        return;
    }
    const double u = random_generator19937(0, 1);
    const auto chosen = quantum_state::choose_karus_operator(matrices.size(), u, [&](size_t i) {
        GateMatrix operator_i = matrices[i];
        return m_engine.get_expectation_value(qubits, operator_i);
    });
    GateMatrix applied = quantum_state::scaled(matrices[chosen.index], 1.0 / std::sqrt(chosen.probability));
    m_engine.apply_gate(qubits, applied, false);
}

template <typename S> void QuantumState<S>::process_measure(const QMeasure& measure)
{
    if (is_optimize_measure()) {
        pre_process_measure(measure);
        return;
    }
    const auto& table = measure.get_read_out_probs();
    quantum_state::check_read_out_table(table);
    const bool outcome = m_engine.apply_measure(measure.get_qubit());
    m_result.m_cbits[measure.get_cbit().m_index] = read_out(table[outcome ? 1 : 0]);
}

template <typename S> bool QuantumState<S>::read_out(const std::vector<double>& row)
{
    if (const auto decided = quantum_state::read_out_without_draw(row))
        return *decided;
    // One engine per driver type, seeded from the same place as random_generator19937.
    static SharedEngine random_engine("QuantumState read-out", clock_seed);
    std::discrete_distribution<size_t> reported(row.begin(), row.end());
    return random_engine.draw_with([&reported](std::mt19937_64& engine) { return reported(engine); }) != 0;
}

template <typename S> std::vector<bool> QuantumState<S>::get_cbit_vals(std::vector<size_t>& cbits)
{
    std::vector<bool> values;
    values.reserve(cbits.size());
    for (const auto cbit : cbits) {
        const auto written = m_result.m_cbits.find(cbit);
        values.push_back(written != m_result.m_cbits.end() && written->second);
    }
    return values;
}

template <typename S> void QuantumState<S>::measure_noncollapsing(size_t shots)
{
    const auto& qubits = m_traversal_info.m_measure_qubits;
    const auto& cbits = m_traversal_info.m_measure_cbits;
    if (qubits.empty())
        return;
    const std::vector<double> probabilities = m_result.get_prob_list(qubits);
    std::vector<double> draws(shots);
    for (auto& draw : draws)
        draw = random_generator19937(0, 1);
    std::sort(draws.begin(), draws.end());

    for (const auto& [outcome, count] : quantum_state::assign_outcomes(probabilities, draws)) {
        for (size_t i = 0; i < cbits.size(); ++i)
            m_result.m_cbits[cbits[i]] = ((outcome >> i) & 1) != 0;
        for (size_t shot = 0; shot < count; ++shot)
            m_result.store_measure_result();
    }
}

template <typename S> void QuantumState<S>::init_state(const GateMatrix& amplitudes)
{
    if (amplitudes.size() < 2)
        return;
    const auto n = static_cast<size_t>(std::log2(static_cast<double>(amplitudes.size())));
    m_engine.init_state(n, amplitudes);
}

} // namespace Zorvex3

// Measurement, reset and probabilities on the GPU engine's state.
#include <cmath>
#include <complex>
#include <stdexcept>

#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "DeviceState.h"
#include "Utils/RandomEngine.h"

using QCuda::device_state;

// Draws a measurement outcome for qubit q from the probability of reading 0 on it, then rescales
// the state so that only amplitudes matching that outcome remain.
bool DeviceQPU::qubit_measure(size_t q)
{
    // The device whose slice is the first to reach amplitude 2^q runs the
    // whole measurement; it reaches other slices through its slice list.
    device_state* chosen = nullptr;
    // A q past the last qubit, or a device list that never reaches 2^q amplitudes, leaves chosen
    // null and throws.
    if (q < m_qubit_num) {
        size_t reached = 0;
        for (const auto& record : m_device_states) {
            reached += record->count;
            if (reached >= (size_t(1) << q)) {
                chosen = record.get();
                break;
            }
        }
    }
    if (chosen == nullptr)
        throw std::runtime_error("qubit measure error.");

    check(m_platform->set_device(chosen->device_id));
    const QCuda::Stream stream = chosen->stream.get();
    // Each group pairs the two amplitudes that differ only in bit q, so n qubits give 2^(n-1)
    // groups; for example, 3 qubits give 4.
    const size_t groups = size_t(1) << (m_qubit_num - 1);
    const size_t mask = size_t(1) << q;

    chosen->measure.first_mask = mask;
    chosen->measure.control_mask = 0;
    chosen->measure.target_count = 1;
    const double p0 = m_platform->reduce_measure(chosen->measure, groups, stream);
    check(m_platform->stream_synchronize(stream));

    const bool outcome = measure_outcome(Zorvex3::random_generator19937(0, 1), p0);
    const double p = outcome ? 1 - p0 : p0;

    chosen->normalize.first_mask = mask;
    chosen->normalize.control_mask = 0;
    chosen->normalize.target_count = 1;
    // The scale 1/sqrt(p) restores unit norm; for example, p = 0.25 gives 2. A zero p uses 1 to
    // avoid dividing by zero.
    chosen->normalize.set_measure_out(p > 0 ? 1 / std::sqrt(p) : 1, outcome);
    m_platform->for_each_normalize(chosen->normalize, groups, stream);
    check(m_platform->stream_synchronize(stream));
    return outcome;
}

void DeviceQPU::reset(size_t q)
{
    // After the measurement the qubit holds its outcome, so a 1 is flipped with X to leave it at
    // 0.
    if (qubit_measure(q)) {
        std::vector<std::complex<double>> x = {0, 1, 1, 0};
        exec_gate(Zorvex3::X, x, {q}, 1, false);
    }
}

void DeviceQPU::probs_measure(const std::vector<size_t>& qubits, std::vector<double>& probs)
{
    const size_t k = qubits.size();
    // At 64 or more qubits the shift 1 << k would overflow size_t.
    if (k >= 64)
        throw std::runtime_error("qubit measure error.");
    probs.resize(size_t(1) << k);

    std::vector<std::complex<double>> state;
    get_qstate(state);
    // Bit b of the outcome is the value of qubits[b] in index j; for example, qubits {2,0} and j =
    // 5 (binary 101) give outcome 3.
    for (size_t j = 0; j < state.size(); ++j) {
        size_t outcome = 0;
        for (size_t b = 0; b < k; ++b)
            if (qubits[b] < 64 && ((j >> qubits[b]) & 1))
                outcome |= size_t(1) << b;
        probs[outcome] += std::norm(state[j]);
    }
}

/*
 * Forwards each state operation to a DeviceQPU owned by this object, packing controls ahead of
 * targets in one list and passing the target count so the device can split them. It remembers the
 * qubit count and, when given, the starting amplitudes, so init_state() without arguments rebuilds
 * that start; reading the state vector back replaces the remembered amplitudes. Expectation values
 * come from copying the amplitudes into a host CPU engine.
 */
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"

#include <algorithm>

#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"

namespace {

/// The controls, then the targets: the device manager's list convention.
std::vector<size_t> controls_then(const std::vector<size_t>& controls, std::initializer_list<size_t> targets)
{
    // With controls {4, 5} and target 0 the list is {4, 5, 0}.
    std::vector<size_t> list(controls);
    list.insert(list.end(), targets);
    return list;
}

} // namespace

QStateGPU::QStateGPU() : m_device(std::make_unique<DeviceQPU>()) {}

QStateGPU::~QStateGPU() = default;
QStateGPU::QStateGPU(QStateGPU&&) noexcept = default;
QStateGPU& QStateGPU::operator=(QStateGPU&&) noexcept = default;

void QStateGPU::init_state(size_t n, const Zorvex3::GateMatrix& state)
{
    // Kept even when the devices fail, so that init_state() starts n qubits afresh.
    m_qubit_num = n;
    m_device->init_state(n, state);
    // An empty matrix clears the flag, so the stored m_state is no longer used.
    m_is_init_state = !state.empty();
    if (m_is_init_state)
        m_state = state;
}

void QStateGPU::init_state()
{
    // Passes an empty matrix when no amplitudes were given, as the first init_state call did.
    m_device->init_state(m_qubit_num, m_is_init_state ? m_state : Zorvex3::GateMatrix{});
}

size_t QStateGPU::get_qstate_size() const
{
    // With 3 qubits and given amplitudes this is 8; without them it is 0, even though the device
    // holds a state.
    return m_is_init_state ? size_t(1) << m_qubit_num : 0;
}

Zorvex3::GateMatrix QStateGPU::get_state_vector()
{
    Zorvex3::GateMatrix state;
    // The whole vector is copied from the device.
    m_device->get_qstate(state);
    // A later init_state() restores what was read back.
    if (m_is_init_state)
        m_state = state;
    return state;
}

void QStateGPU::apply_single_gate(size_t qubit, Zorvex3::GateMatrix& matrix, bool is_dagger, Zorvex3::GateType type)
{
    // The 1 is the number of targets at the end of the list.
    m_device->exec_gate(type, matrix, {qubit}, 1, is_dagger);
}

void QStateGPU::apply_single_gate_with_control(size_t qubit, std::vector<size_t>& controls, Zorvex3::GateMatrix& matrix,
                                               bool is_dagger, Zorvex3::GateType type)
{
    m_device->exec_gate(type, matrix, controls_then(controls, {qubit}), 1, is_dagger);
}

void QStateGPU::apply_double_gate(size_t qubit0, size_t qubit1, Zorvex3::GateMatrix& matrix, bool is_dagger,
                                  Zorvex3::GateType type)
{
    m_device->exec_gate(type, matrix, {qubit0, qubit1}, 2, is_dagger);
}

void QStateGPU::apply_double_gate_with_control(size_t qubit0, size_t qubit1, std::vector<size_t>& controls,
                                               Zorvex3::GateMatrix& matrix, bool is_dagger, Zorvex3::GateType type)
{
    m_device->exec_gate(type, matrix, controls_then(controls, {qubit0, qubit1}), 2, is_dagger);
}

void QStateGPU::apply_gate(std::vector<size_t>& qubits, Zorvex3::GateMatrix& matrix, bool is_dagger)
{
    // Sorts the caller's vector in place, so the caller sees the new order; every listed qubit
    // counts as a target.
    std::sort(qubits.begin(), qubits.end());
    m_device->exec_gate(Zorvex3::ORACLE, matrix, qubits, qubits.size(), is_dagger);
}

void QStateGPU::apply_control_gate(std::vector<size_t>& qubits, const std::vector<size_t>& controls,
                                   Zorvex3::GateMatrix& matrix, bool is_dagger)
{
    std::sort(qubits.begin(), qubits.end());
    // Controls go to the device as a separate list here instead of being merged ahead of the
    // targets.
    m_device->exec_gate(Zorvex3::ORACLE, matrix, qubits, controls, is_dagger);
}

bool QStateGPU::apply_measure(size_t qubit)
{
    return m_device->qubit_measure(qubit);
}

void QStateGPU::apply_reset(size_t qubit)
{
    m_device->reset(qubit);
}

void QStateGPU::pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs)
{
    m_device->probs_measure(qubits, probs);
}

double QStateGPU::get_expectation_value(std::vector<size_t> qubits, Zorvex3::GateMatrix& matrix)
{
    Zorvex3::GateMatrix amplitudes;
    m_device->get_qstate(amplitudes);
    Zorvex3::QStateCPU<double> host;
    // Sized by the device's qubit count so the host engine matches the amplitudes just read.
    host.init_state(m_device->qubit_num(), amplitudes);
    return host.get_expectation_value(std::move(qubits), matrix);
}

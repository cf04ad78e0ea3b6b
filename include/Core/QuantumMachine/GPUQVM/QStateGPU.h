#pragma once
// The GPU state engine: the state engine operations over a state held in
// double precision by one or several devices. Every operation forwards to the
// device manager; matrices are read as the CPU engine's operation of the same
// name reads them.
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumMachine/StateEngine.h"

class DeviceQPU;

class QStateGPU {
public:
    /// Creates the device manager on the current platform (QCuda::current_platform).
    QStateGPU();
    ~QStateGPU();
    QStateGPU(QStateGPU&&) noexcept;
    QStateGPU& operator=(QStateGPU&&) noexcept;
    QStateGPU(const QStateGPU&) = delete;
    QStateGPU& operator=(const QStateGPU&) = delete;

    /// |0...0> of n qubits for an empty state, else the 2^n given amplitudes,
    /// kept for init_state(); any other length: "Error: init_state size.".
    void init_state(size_t n, const Zorvex3::GateMatrix& state);
    /// Back to the kept amplitudes when there are some, else to |0...0>.
    void init_state();
    /// 2^n while amplitudes are kept, else 0.
    size_t get_qstate_size() const;
    Zorvex3::GateMatrix get_state_vector();

    void apply_single_gate(size_t qubit, Zorvex3::GateMatrix& matrix, bool is_dagger, Zorvex3::GateType type);
    void apply_single_gate_with_control(size_t qubit, std::vector<size_t>& controls, Zorvex3::GateMatrix& matrix,
                                        bool is_dagger, Zorvex3::GateType type);
    void apply_double_gate(size_t qubit0, size_t qubit1, Zorvex3::GateMatrix& matrix, bool is_dagger,
                           Zorvex3::GateType type);
    void apply_double_gate_with_control(size_t qubit0, size_t qubit1, std::vector<size_t>& controls,
                                        Zorvex3::GateMatrix& matrix, bool is_dagger, Zorvex3::GateType type);
    /// The matrix on the listed qubits, bit f of its row on the f-th smallest;
    /// leaves the list sorted, as the CPU engine does.
    void apply_gate(std::vector<size_t>& qubits, Zorvex3::GateMatrix& matrix, bool is_dagger);
    void apply_control_gate(std::vector<size_t>& qubits, const std::vector<size_t>& controls,
                            Zorvex3::GateMatrix& matrix, bool is_dagger);

    bool apply_measure(size_t qubit);
    void apply_reset(size_t qubit);
    void pmeasure(std::vector<size_t>& qubits, std::vector<double>& probs);
    /// <psi|M^dagger M|psi> for M on one or two qubits, computed by the CPU
    /// engine on a copy of the state read back to the host.
    double get_expectation_value(std::vector<size_t> qubits, Zorvex3::GateMatrix& matrix);

    void set_parallel_threads_size(size_t) {}

    /// The device manager, for callers that place or inspect the state.
    DeviceQPU& device() { return *m_device; }

private:
    Zorvex3::GateMatrix m_state;
    size_t m_qubit_num = 0;
    bool m_is_init_state = false;
    std::unique_ptr<DeviceQPU> m_device;
};

static_assert(Zorvex3::check_state_engine<QStateGPU>());

// Callback forms of the backend's task operations: each submits its task with
// one post and files the caller's callback under the task id. The callback
// runs, with the reader's code and result, when a synchronous wait of the
// same machine client receives that task's result message.
#include "QTavrinOS/QTavrinBackend.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/ResultParsers.h"

namespace QTavrinOS {

namespace {

// Simulator, noise and amplitude tasks post to the URL plus this path. Chip measurement uses the
// real-quantum path below.
const char* const kSimulatorPath = "/task/run";
const char* const kChipRunPath = "/task/realQuantum/run";

} // namespace

ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, const ProbabilityCallback& callback,
                                                     const std::string& cluster_id, const std::uint32_t& shot)
{
    // When the machine is not ready, the function returns before asynchronous_execute, so the
    // callback is never handed on and will not run.
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_run_simulator_task start...");
    return m_machine->asynchronous_execute(m_machine->url() + kSimulatorPath,
                                           m_machine->build_run_simulator_task_json_msg(prog, cluster_id, shot),
                                           callback, _parser_probability_result, ProbabilityMap{});
}

ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, const std::vector<std::uint32_t>& qubits,
                                                     const ProbabilityCallback& callback, const std::string& cluster_id)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_run_simulator_task start...");
    return m_machine->asynchronous_execute(m_machine->url() + kSimulatorPath,
                                           m_machine->build_run_simulator_task_json_msg(prog, qubits, cluster_id),
                                           callback, _parser_probability_result, ProbabilityMap{});
}

ErrorCode QTavrinBackend::execute_measure_task(const CalcConfig& config, const ProbabilityCallback& callback)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_measure_task start...");
    return m_machine->asynchronous_execute(m_machine->url() + kChipRunPath,
                                           m_machine->build_chip_measure_task_json_msg(config), callback,
                                           _parser_probability_result, ProbabilityMap{});
}

// This noise form posts to the simulator path, not the chip path, and reads its result with the
// same probability reader.
ErrorCode QTavrinBackend::execute_noise_measure_task(const std::string& prog, const TavrinNoiseParams& noise,
                                                     const NoiseProbabilityCallback& callback,
                                                     const std::string& cluster_id, const std::uint32_t& shot)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_noise_measure_task start...");
    return m_machine->asynchronous_execute(m_machine->url() + kSimulatorPath,
                                           m_machine->build_noise_measure_task_json_msg(prog, noise, cluster_id, shot),
                                           callback, _parser_probability_result, ProbabilityMap{});
}

ErrorCode QTavrinBackend::execute_partial_amplitude_task(const std::string& prog,
                                                         const std::vector<std::string>& states,
                                                         const AmplitudeCallback& callback,
                                                         const std::string& cluster_id)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_partial_amplitude_task start...");
    // The reader captures the raw machine pointer, so the object m_machine owns has to stay in
    // place until the task's result has been read.
    QTavrinMachineImp* machine = m_machine.get();
    return machine->asynchronous_execute(
        machine->url() + kSimulatorPath, machine->build_partial_amplitude_task_json_msg(prog, states, cluster_id),
        callback,
        [machine](JsonMsg::JsonParser& message, AmplitudeMap& amplitudes) {
            // parser_amplitude_result returns a nonzero errCode before touching the map.
            return machine->parser_amplitude_result(message, amplitudes);
        },
        AmplitudeMap{});
}

ErrorCode QTavrinBackend::execute_single_amplitude_task(const std::string& prog, const std::string& state,
                                                        const SingleAmplitudeCallback& callback,
                                                        const std::string& cluster_id)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_single_amplitude_task start...");
    QTavrinMachineImp* machine = m_machine.get();
    // The filed reader keeps its own copy of the basis state: the caller's
    // string may be gone when the result arrives.
    return machine->asynchronous_execute(
        machine->url() + kSimulatorPath, machine->build_single_amplitude_task_json_msg(prog, state, cluster_id),
        callback,
        [machine, state](JsonMsg::JsonParser& message, std::complex<double>& amplitude) {
            return machine->parser_single_amplitude_result(message, state, amplitude);
        },
        std::complex<double>{});
}

ErrorCode QTavrinBackend::execute_full_amplitude_expectation(const std::string& prog,
                                                             const QuantumHamiltonianData& hamiltonian,
                                                             const std::vector<std::uint32_t>& qubits,
                                                             const ExpectationCallback& callback,
                                                             const std::string& cluster_id)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_full_amplitude_expectation start...");
    QTavrinMachineImp* machine = m_machine.get();
    return machine->asynchronous_execute(
        machine->url() + kSimulatorPath,
        machine->build_full_amplitude_expectation_task_json_msg(prog, hamiltonian, qubits, cluster_id), callback,
        [machine](JsonMsg::JsonParser& message, double& value) {
            // parser_expectation_result writes value only after a ResultType of 4 and a floating
            // Value. On its other returns, the value it was handed stays as it was.
            return machine->parser_expectation_result(message, value);
        },
        0.0);
}

} // namespace QTavrinOS

// Callback forms of the backend's task operations: each submits its task with
// one post and files the caller's callback under the task id. The callback
// runs, with the reader's code and result, when a synchronous wait of the
// same machine client receives that task's result message.
#include <utility>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

namespace {

/// Posts `body` once to `path` and files `callback` with `reader` under the
/// task id of the reply; `Result` is the type of the result the reader fills.
template <typename Result, typename Callback, typename Reader>
ErrorCode file_callback_task(QTavrinMachineImp& machine, const char* path, const std::string& body,
                             const Callback& callback, Reader&& reader)
{
    // Result{} is a default-constructed value of the result type that goes with the callback.
    // Result must therefore be the type the reader fills, which each caller below names
    // explicitly.
    return machine.asynchronous_execute(machine.url() + path, body, callback, std::forward<Reader>(reader), Result{});
}

} // namespace

// Read with _parser_probability_result, so the callback gets one map merged from every result
// text, in which the first value of a repeated key wins.
ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, const ProbabilityCallback& callback,
                                                     const std::string& cluster_id, const std::uint32_t& shot)
{
    return run_task(Needs::token, "execute_run_simulator_task start...", [&](QTavrinMachineImp& machine) {
        return file_callback_task<ProbabilityMap>(machine, endpoint::kSimulatorRun,
                                                  machine.build_run_simulator_task_json_msg(prog, cluster_id, shot),
                                                  callback, _parser_probability_result);
    });
}

// Differs from the overload above only in its body builder, which takes the qubit list instead of
// a shot count.
ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, const std::vector<std::uint32_t>& qubits,
                                                     const ProbabilityCallback& callback, const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_run_simulator_task start...", [&](QTavrinMachineImp& machine) {
        return file_callback_task<ProbabilityMap>(machine, endpoint::kSimulatorRun,
                                                  machine.build_run_simulator_task_json_msg(prog, qubits, cluster_id),
                                                  callback, _parser_probability_result);
    });
}

// The chip measurement is posted to the chip-run endpoint but is read by the same probability
// reader as the simulator runs.
ErrorCode QTavrinBackend::execute_measure_task(const CalcConfig& config, const ProbabilityCallback& callback)
{
    return run_task(Needs::token, "execute_measure_task start...", [&](QTavrinMachineImp& machine) {
        return file_callback_task<ProbabilityMap>(machine, endpoint::kChipRun,
                                                  machine.build_chip_measure_task_json_msg(config), callback,
                                                  _parser_probability_result);
    });
}

ErrorCode QTavrinBackend::execute_noise_measure_task(const std::string& prog, const TavrinNoiseParams& noise,
                                                     const NoiseProbabilityCallback& callback,
                                                     const std::string& cluster_id, const std::uint32_t& shot)
{
    return run_task(Needs::token, "execute_noise_measure_task start...", [&](QTavrinMachineImp& machine) {
        // The noisy run keeps ProbabilityMap as its result type, the same type the noiseless runs
        // read.
        return file_callback_task<ProbabilityMap>(
            machine, endpoint::kSimulatorRun, machine.build_noise_measure_task_json_msg(prog, noise, cluster_id, shot),
            callback, _parser_probability_result);
    });
}

ErrorCode QTavrinBackend::execute_partial_amplitude_task(const std::string& prog,
                                                         const std::vector<std::string>& states,
                                                         const AmplitudeCallback& callback,
                                                         const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_partial_amplitude_task start...", [&](QTavrinMachineImp& machine) {
        // bound_reader ties the member reader parser_amplitude_result to this machine, giving it
        // the reader shape that file_callback_task forwards.
        return file_callback_task<AmplitudeMap>(
            machine, endpoint::kSimulatorRun, machine.build_partial_amplitude_task_json_msg(prog, states, cluster_id),
            callback, bound_reader(machine, &QTavrinMachineImp::parser_amplitude_result));
    });
}

ErrorCode QTavrinBackend::execute_single_amplitude_task(const std::string& prog, const std::string& state,
                                                        const SingleAmplitudeCallback& callback,
                                                        const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_single_amplitude_task start...", [&](QTavrinMachineImp& machine) {
        // The filed reader keeps its own copy of the basis state: the caller's
        // string may be gone when the result arrives.
        auto reader = [&machine, state](JsonMsg::JsonParser& message, std::complex<double>& amplitude) {
            // machine is captured by reference, so the machine client must outlive the filed
            // callback; only state is copied.
            return machine.parser_single_amplitude_result(message, state, amplitude);
        };
        return file_callback_task<std::complex<double>>(
            machine, endpoint::kSimulatorRun, machine.build_single_amplitude_task_json_msg(prog, state, cluster_id),
            callback, std::move(reader));
    });
}

ErrorCode QTavrinBackend::execute_full_amplitude_expectation(const std::string& prog,
                                                             const QuantumHamiltonianData& hamiltonian,
                                                             const std::vector<std::uint32_t>& qubits,
                                                             const ExpectationCallback& callback,
                                                             const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_full_amplitude_expectation start...", [&](QTavrinMachineImp& machine) {
        // Double is the type parser_expectation_result fills, the same reader the synchronous
        // expectation run uses.
        return file_callback_task<double>(
            machine, endpoint::kSimulatorRun,
            machine.build_full_amplitude_expectation_task_json_msg(prog, hamiltonian, qubits, cluster_id), callback,
            bound_reader(machine, &QTavrinMachineImp::parser_expectation_result));
    });
}

} // namespace QTavrinOS

// Synchronous runs on the cloud's simulator clusters: probabilities for a
// shot count or for chosen qubits, noisy runs, single and partial amplitudes
// and full-amplitude expectation values. All are posted to "/task/run".
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"
#include "Utils/ErrorReport.h"

namespace QTavrinOS {

namespace {

/// Posts `body` to the simulators, waits for the result and lets `reader`
/// fill the outputs.
template <typename Reader, typename... Outputs>
ErrorCode run_on_simulator(QTavrinMachineImp& machine, const std::string& body, Reader&& reader, Outputs&... outputs)
{
    // The endpoint is appended to the machine's URL at each call. The reader and every output are
    // passed on unchanged, so each backend member below differs only in the body it builds and the
    // reader it picks.
    return machine.synchronous_execute(machine.url() + endpoint::kSimulatorRun, body, reader, outputs...);
}

} // namespace

// Asks run_task for Needs::token and a start-up log text. The body carries the shot count with
// measure_type 1, and _parser_probability_result fills result from the reply.
ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, ProbabilityMap& result,
                                                     const std::string& cluster_id, const std::uint32_t& shot)
{
    return run_task(Needs::token, "execute_run_simulator_task start...", [&](QTavrinMachineImp& machine) {
        return run_on_simulator(machine, machine.build_run_simulator_task_json_msg(prog, cluster_id, shot),
                                _parser_probability_result, result);
    });
}

// The same probability read as the shot form, but the body names the measured qubits and uses
// measure_type 2.
ErrorCode QTavrinBackend::execute_run_simulator_task(const std::string& prog, const std::vector<std::uint32_t>& qubits,
                                                     ProbabilityMap& result, const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_run_simulator_task start...", [&](QTavrinMachineImp& machine) {
        return run_on_simulator(machine, machine.build_run_simulator_task_json_msg(prog, qubits, cluster_id),
                                _parser_probability_result, result);
    });
}

// The body is built for the noise simulator type and carries the noise model and shot count. The
// reply is read like a plain probability run.
ErrorCode QTavrinBackend::execute_noise_measure_task(const std::string& prog, const TavrinNoiseParams& noise,
                                                     ProbabilityMap& result, const std::string& cluster_id,
                                                     const std::uint32_t& shot)
{
    return run_task(Needs::token, "execute_noise_measure_task start...", [&](QTavrinMachineImp& machine) {
        return run_on_simulator(machine, machine.build_noise_measure_task_json_msg(prog, noise, cluster_id, shot),
                                _parser_probability_result, result);
    });
}

// parser_amplitude_result is a member of QTavrinMachineImp, so bound_reader ties it to this
// machine before it is handed on as the reader.
ErrorCode QTavrinBackend::execute_partial_amplitude_task(const std::string& prog,
                                                         const std::vector<std::string>& states, AmplitudeMap& result,
                                                         const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_partial_amplitude_task start...", [&](QTavrinMachineImp& machine) {
        return run_on_simulator(machine, machine.build_partial_amplitude_task_json_msg(prog, states, cluster_id),
                                bound_reader(machine, &QTavrinMachineImp::parser_amplitude_result), result);
    });
}

// The requested state is passed to the reader ahead of result, so the reader gets the state asked
// for as well as the place to store its amplitude.
ErrorCode QTavrinBackend::execute_single_amplitude_task(const std::string& prog, const std::string& state,
                                                        std::complex<double>& result, const std::string& cluster_id)
{
    return run_task(Needs::token, "execute_single_amplitude_task start...", [&](QTavrinMachineImp& machine) {
        return run_on_simulator(machine, machine.build_single_amplitude_task_json_msg(prog, state, cluster_id),
                                bound_reader(machine, &QTavrinMachineImp::parser_single_amplitude_result), state,
                                result);
    });
}

ErrorCode QTavrinBackend::execute_full_amplitude_expectation(const std::string& prog,
                                                             const QuantumHamiltonianData& hamiltonian,
                                                             const std::vector<std::uint32_t>& qubits, double& result,
                                                             const std::string& cluster_id)
{
    // Passes no start text, and bypasses run_on_simulator: the machine builds, posts and reads the
    // expectation task itself.
    return run_task(Needs::token, nullptr, [&](QTavrinMachineImp& machine) {
        return machine.execute_full_amplitude_expectation(prog, hamiltonian, qubits, result, cluster_id);
    });
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;

/// The simulator cluster every service member addresses.
const char* const kAnyCluster = "any_cluster_backend";

// The one message thrown by every simulator member except the shot-count run, which reports the
// error code instead.
const char* const kMachineError = "QTAVRINOS MACHINE ERROR";

// A count or index that would wrap on its way into the 32-bit body field is
// refused, reported under the name of the member that was called.

std::uint32_t checked_shot(int shot, const char* member)
{
    // Without this check, a shot of -1 would be cast to 4294967295 and sent as a huge shot count.
    if (shot < 0) {
        throw reported_error<std::invalid_argument>(__FILE__, __LINE__, member,
                                                    "shot must not be negative, got " + std::to_string(shot));
    }
    // Any non-negative int fits in 32 unsigned bits, so the cast keeps the value.
    return static_cast<std::uint32_t>(shot);
}

// Copies the indices into 32-bit form in their given order. The first index that does not fit
// stops the whole call. For example, 4294967296 throws, while 4294967295 passes unchanged.
std::vector<std::uint32_t> checked_qubits(const std::vector<size_t>& qubits, const char* member)
{
    std::vector<std::uint32_t> indices;
    indices.reserve(qubits.size());
    for (const size_t qubit : qubits) {
        if (qubit > std::numeric_limits<std::uint32_t>::max()) {
            throw reported_error<std::invalid_argument>(
                __FILE__, __LINE__, member, "qubit index " + std::to_string(qubit) + " does not fit in 32 bits");
        }
        indices.push_back(static_cast<std::uint32_t>(qubit));
    }
    return indices;
}

} // namespace

QTavrinService::ProbResult QTavrinService::run_simulator(QProg& prog, int shot)
{
    // Checks the shot before anything is posted, so a negative shot throws std::invalid_argument
    // and no request is made.
    const std::uint32_t shots = checked_shot(shot, __func__);
    ProbResult result;
    const ErrorCode code =
        m_tavrin_backend->execute_run_simulator_task(QTavrinOS::program_text(prog), result, kAnyCluster, shots);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        // The message reports the backend's error code as a number, unlike the other members,
        // which throw kMachineError.
        ZORVEX_THROW(std::runtime_error,
                     "Error: full_amplitude run error: " << static_cast<std::uint32_t>(QTavrinOS::to_int(code)));
    }
    return result;
}

QTavrinService::ProbResult QTavrinService::run_simulator(QProg& prog, std::vector<size_t> qubits)
{
    // Every index is checked before the program text is built or posted.
    const std::vector<std::uint32_t> indices = checked_qubits(qubits, __func__);
    ProbResult result;
    const ErrorCode code =
        m_tavrin_backend->execute_run_simulator_task(QTavrinOS::program_text(prog), indices, result, kAnyCluster);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        ZORVEX_THROW(std::runtime_error, kMachineError);
    }
    return result;
}

// The amplitude text is passed on without checks; the backend and the service decide what it
// accepts.
std::complex<double> QTavrinService::single_amplitude_pmeasure(QProg& prog, std::string amplitude)
{
    std::complex<double> result;
    const ErrorCode code =
        m_tavrin_backend->execute_single_amplitude_task(QTavrinOS::program_text(prog), amplitude, result, kAnyCluster);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        ZORVEX_THROW(std::runtime_error, kMachineError);
    }
    return result;
}

// The result map is filled by the amplitude reader. On any error code the call throws, so a partly
// filled map is never returned.
std::map<std::string, std::complex<double>>
QTavrinService::partial_amplitude_pmeasure(QProg& prog, std::vector<std::string> amplitudes)
{
    std::map<std::string, std::complex<double>> result;
    const ErrorCode code = m_tavrin_backend->execute_partial_amplitude_task(QTavrinOS::program_text(prog), amplitudes,
                                                                            result, kAnyCluster);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        ZORVEX_THROW(std::runtime_error, kMachineError);
    }
    return result;
}

} // namespace Zorvex3

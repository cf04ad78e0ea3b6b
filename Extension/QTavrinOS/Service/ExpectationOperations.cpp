// Expectation values on a real chip, error-mitigation computations and
// noise-learning submissions, with the noise-parameter record of the
// cloud's noise simulator.
#include <stdexcept>
#include <string>

#include "Core/Noise/NoiseType.h"
#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/EmptyOnException.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"
#include "Utils/ErrorReport.h"

namespace QTavrinOS {

namespace {

/// Values each list of build_noise_params holds: the decoherence kind takes
/// its gate parameter, p2 and pgate, every other kind one probability.
std::size_t noise_values_per_list(unsigned int noise_model)
{
    return noise_model == Zorvex3::DECOHERENCE_KRAUS_OPERATOR ? 3 : 1;
}

} // namespace

ErrorCode QTavrinBackend::execute_expectation_task(const CalcConfig& config, const std::vector<unsigned int>& qubits,
                                                   std::vector<double>& result)
{
    return run_task(Needs::token, "execute_expectation_task start...", [&](QTavrinMachineImp& machine) {
        return machine.synchronous_execute(machine.url() + endpoint::kChipRun,
                                           machine.build_chip_expectation_task_json_msg(config, qubits),
                                           parser_expectation_result_vec, result);
    });
}

ErrorCode QTavrinBackend::execute_em_compute_task(const std::string& parameter_json, std::string& text,
                                                  std::vector<double>& result)
{
    text = kTaskNotExecuted;
    return run_task(Needs::client, nullptr, [&](QTavrinMachineImp& machine) {
        return machine.execute_em_compute_task(parameter_json, text, result);
    });
}

ErrorCode QTavrinBackend::execute_noise_learning_task(const std::string& parameter_json, std::string& task_id)
{
    task_id = kTaskNotExecuted;
    return run_task(Needs::client, nullptr, [&](QTavrinMachineImp& machine) {
        return machine.execute_noise_learning_task(parameter_json, task_id);
    });
}

bool QTavrinBackend::build_noise_params(const unsigned int& noise_model, const std::vector<double>& single_params,
                                        const std::vector<double>& double_params, TavrinNoiseParams& params)
{
    if (noise_model > static_cast<unsigned int>(Zorvex3::PHASE_DAMPING_OPRATOR)) {
        return false;
    }
    const auto name = Zorvex3::noise_model_to_name.find(static_cast<Zorvex3::NOISE_MODEL>(noise_model));
    if (name == Zorvex3::noise_model_to_name.end()) {
        return false;
    }
    const std::size_t values = noise_values_per_list(noise_model);
    if (single_params.size() != values || double_params.size() != values) {
        return false;
    }
    params.noise_model = name->second;
    params.single_gate_param = single_params[0];
    params.double_gate_param = double_params[0];
    if (values == 3) {
        params.single_p2 = single_params[1];
        params.double_p2 = double_params[1];
        params.single_pgate = single_params[2];
        params.double_pgate = double_params[2];
    }
    return true;
}

ErrorCode QTavrinMachineImp::execute_em_compute_task(const std::string& parameter_json, std::string& /*text*/,
                                                     std::vector<double>& values)
{
    TAVRIN_LOG(INFO, "execute_em_compute_task start...");
    try {
        const std::string body = build_chip_em_compute_task_json_msg(parameter_json);
        return synchronous_execute(m_url + endpoint::kEmCompute, body, parser_expectation_result_vec, values);
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, error.what());
        return ErrorCode::ERR_PARAMETER;
    }
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::CalcConfig;
using QTavrinOS::ErrorCode;

/// Measure type and machine type of the tomography-fidelity request body.
constexpr std::uint64_t kFidelityMachineType = 7;
constexpr std::uint64_t kFidelityMeasureType = 1;

/// A run whose values come back together with an error code (a failed task,
/// or a value the reader refused) has no complete result.
std::string failed_run_text(ErrorCode code)
{
    return "task execute error! errCode: " + std::to_string(QTavrinOS::to_int(code));
}

/// What `call` leaves in a fresh output, but only when its code is 0: a
/// failed run's values are incomplete, and a failed submission's text
/// ("task not execute", "task execute error") would pass for a task id.
/// A failure gives the empty output after an ERROR line, `failure` followed
/// by the code; an exception after an INFO line.
template <typename Output, typename Call> Output output_if_done(const char* failure, Call&& call)
{
    return QTavrinOS::empty_on_exception([&] {
        Output output;
        const ErrorCode code = call(output);
        if (code != ErrorCode::NO_ERROR_FOUND) {
            TAVRIN_LOG(ERROR, failure, QTavrinOS::to_int(code));
            return Output{};
        }
        return output;
    });
}

} // namespace

double QTavrinService::real_chip_expectation(const QProg& prog, const std::string& hamiltonian,
                                             const std::vector<unsigned int>& qubits, int shot,
                                             const std::string& chip_id, bool is_amend, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& describe)
{
    try {
        const CalcConfig config = QTavrinOS::make_expectation_config(
            prog, hamiltonian, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block, describe);
        std::vector<double> values;
        const ErrorCode code = m_tavrin_backend->execute_expectation_task(config, qubits, values);
        if (values.empty()) {
            throw std::runtime_error("task execute error!");
        }
        if (code != ErrorCode::NO_ERROR_FOUND) {
            throw std::runtime_error(failed_run_text(code));
        }
        return values.front();
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        // 0.0 is a valid expectation value, so a failure is always reported.
        write_error_report(__FILE__, __LINE__, __func__, std::string("no expectation value: ") + e.what());
        return 0.0;
    }
}

std::vector<double> QTavrinService::em_compute(const std::string& parameter_json)
{
    return output_if_done<std::vector<double>>("task execute error! errCode: ", [&](std::vector<double>& values) {
        std::string text;
        return m_tavrin_backend->execute_em_compute_task(parameter_json, text, values);
    });
}

std::string QTavrinService::async_em_compute(const std::string& parameter_json)
{
    return output_if_done<std::string>("task submission failed, errCode: ", [&](std::string& task_id) {
        return m_tavrin_backend->async_execute_em_compute_task(parameter_json, task_id);
    });
}

std::string QTavrinService::noise_learning(const std::string& parameter_json)
{
    return output_if_done<std::string>("task submission failed, errCode: ", [&](std::string& task_id) {
        return m_tavrin_backend->execute_noise_learning_task(parameter_json, task_id);
    });
}

double QTavrinService::get_state_fidelity(QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                          bool is_mapping, bool is_optimization)
{
    // The request is composed but, as designed, not sent: the fidelity comes
    // from the last tomography-fidelity reply that parser_result_json read.
    rabbit::document request;
    request.parse("{}");
    construct_real_chip_task_json(request, QTavrinOS::program_text(prog), m_api_key, is_amend, is_mapping,
                                  is_optimization, kFidelityMachineType, prog.qubits_num(), prog.cbits_num(),
                                  kFidelityMeasureType, QTavrinOS::checked_unsigned(shot, "shot"), chip_id);
    return m_qst_fidelity;
}

} // namespace Zorvex3

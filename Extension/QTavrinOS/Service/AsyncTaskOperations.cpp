// Asynchronous submissions: one post each, the task id back at once.
#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/EmptyOnException.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

ErrorCode QTavrinBackend::async_execute_measure_task_vec(const CalcConfig& config, std::string& task_id)
{
    // stop starts as success and is read only when ready_machine hands back no machine.
    ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
    QTavrinMachineImp* machine = ready_machine(Needs::token, stop);
    if (machine == nullptr) {
        // Only an invalid URL or a TCP-init fault marks task_id with kTaskNotExecuted. For any
        // other stop reason, task_id is left as the caller passed it, and the code alone reports
        // the failure.
        if (stop == ErrorCode::ERR_INVALID_URL || stop == ErrorCode::ERR_TCP_INIT_FATLT) {
            task_id = kTaskNotExecuted;
        }
        return stop;
    }
    // With a ready machine, the machine client posts the list body once and returns its code.
    // task_id is written only when both "taskId" and "errCode" check out.
    return machine->async_execute_measure_task_vec(config, task_id);
}

// The text-only forms have no code beside the id, so a failure is the empty
// text: a failure text would pass for a task id.
std::string QTavrinBackend::async_execute_measure_task(const CalcConfig& config)
{
    // The stop code can only go to the log here, because the text return has no room for a code
    // beside the id.
    ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
    QTavrinMachineImp* machine = ready_machine(Needs::token, stop);
    if (machine == nullptr) {
        TAVRIN_LOG(ERROR, kTaskNotExecuted, ", errCode: ", to_int(stop));
        return {};
    }
    // Passed through as it is: the machine form returns the empty text when the post or the reply
    // check fails, because its local id is never written then.
    return machine->async_execute_measure_task(config);
}

std::string QTavrinBackend::async_execute_expectation_task(const CalcConfig& config,
                                                           const std::vector<unsigned int>& qubits,
                                                           std::vector<double>& /*result: filled by no submission*/)
{
    ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
    // Unlike the measurement forms, this call gives ready_machine a start-log text.
    QTavrinMachineImp* machine = ready_machine(Needs::token, stop, "async_execute_expectation_task start...");
    if (machine == nullptr) {
        TAVRIN_LOG(ERROR, kTaskNotExecuted, ", errCode: ", to_int(stop));
        return {};
    }
    std::string task_id;
    // The expectation body is posted to the chip-run endpoint of the machine's own URL. The result
    // vector is never touched, because a submission only returns an id.
    const ErrorCode code = machine->asynchronous_execute(
        machine->url() + endpoint::kChipRun, machine->build_chip_expectation_task_json_msg(config, qubits), task_id);
    // A non-zero code gives the empty text even when the reply held an id, such as a task the
    // service reported as failed.
    return code == ErrorCode::NO_ERROR_FOUND ? task_id : std::string();
}

ErrorCode QTavrinBackend::async_execute_em_compute_task(const std::string& parameter_json, std::string& task_id)
{
    // The marker is set before run_task, and the machine writes task_id only on an accepted
    // submission. So whenever no machine is ready or the submission fails, task_id stays
    // kTaskNotExecuted.
    task_id = kTaskNotExecuted;
    // This operation asks for Needs::client rather than Needs::token and passes no start text,
    // unlike the other backend operations here.
    return run_task(Needs::client, nullptr, [&](QTavrinMachineImp& machine) {
        return machine.async_execute_em_compute_task(parameter_json, task_id);
    });
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;

/// Submits the measurement or tomography task that `make_config` fills; the
/// task id only when the service accepted it, else the empty text.
template <typename MakeConfig> std::string submit(QTavrinOS::QTavrinBackend& backend, MakeConfig&& make_config)
{
    return QTavrinOS::empty_on_exception([&] {
        std::string task_id;
        // make_config runs inside this call, so a config error such as a negative shot
        // (std::invalid_argument from make_chip_config) is raised inside the empty_on_exception
        // wrapper.
        const ErrorCode code = backend.async_execute_measure_task_vec(make_config(), task_id);
        // Any non-zero code gives the empty text after a log line, including the stop codes from
        // ready_machine. The kTaskNotExecuted marker that the backend may have written into
        // task_id is dropped with it, so callers see one failure form.
        if (code != ErrorCode::NO_ERROR_FOUND) {
            TAVRIN_LOG(ERROR, "task submission failed, errCode: ", QTavrinOS::to_int(code));
            return std::string();
        }
        return task_id;
    });
}

/// The list forms of async_run: programs are written, texts go as they are.
template <typename Programs>
std::string submit_measurement(QTavrinOS::QTavrinBackend& backend, const Programs& programs, int shot,
                               const std::string& chip_id, bool is_amend, bool is_mapping, bool is_optimization,
                               const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                               const std::string& describe, int point_lable)
{
    // The whole config is built inside the lambda, so that building it happens within submit's
    // wrapper rather than before it.
    return submit(backend, [&] {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, point_lable);
        // The overload is chosen by Programs: QProg lists are written out as HalvetIR with 8
        // decimals, while string lists are copied unchanged.
        QTavrinOS::append_program_texts(config, programs);
        // Set after the shared options, because make_chip_config leaves IsProbCount at its default
        // false.
        config.IsProbCount = is_prob_counts;
        return config;
    });
}

// Tomography differs from measurement only in TaskType and in carrying exactly one program text,
// which goes into ir_list.
CalcConfig tomography_config(const QProg& prog, int task_type, int shot, const std::string& chip_id, bool is_amend,
                             bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                             const std::string& describe, int point_lable)
{
    CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                    specified_block, describe, point_lable);
    config.ir_list.push_back(QTavrinOS::program_text(prog));
    // The callers below pass kTomographyTask (2) for plain tomography and kTomographyDensityTask
    // (4) for density and fidelity.
    config.TaskType = task_type;
    return config;
}

} // namespace

std::string QTavrinService::async_run(const std::vector<QProg>& prog, int shot, const std::string& chip_id,
                                      bool is_amend, bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    // The list form goes straight to submit_measurement; its submit step turns any non-zero code
    // into the empty text.
    return submit_measurement(*m_tavrin_backend, prog, shot, chip_id, is_amend, is_mapping, is_optimization,
                              specified_block, is_prob_counts, describe, point_lable);
}

std::string QTavrinService::async_run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                      bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    return QTavrinOS::empty_on_exception([&] {
        // The one-program form is the list form with a one-element list, so one entry goes into
        // ir_list and the list body is posted.
        return async_run(std::vector<QProg>{prog}, shot, chip_id, is_amend, is_mapping, is_optimization,
                         specified_block, is_prob_counts, describe, point_lable);
    });
}

std::string QTavrinService::async_run(const std::vector<std::string>& ir, int shot, const std::string& chip_id,
                                      bool is_amend, bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    // The caller's texts are appended to ir_list as they are, with no conversion.
    return submit_measurement(*m_tavrin_backend, ir, shot, chip_id, is_amend, is_mapping, is_optimization,
                              specified_block, is_prob_counts, describe, point_lable);
}

std::string QTavrinService::async_run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend,
                                      bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    return QTavrinOS::empty_on_exception([&] {
        // As with the program form, a single text becomes a one-element list for the list
        // overload.
        return async_run(std::vector<std::string>{ir}, shot, chip_id, is_amend, is_mapping, is_optimization,
                         specified_block, is_prob_counts, describe, point_lable);
    });
}

std::string QTavrinService::async_real_chip_QST(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                                bool is_mapping, bool is_optimization,
                                                const std::vector<unsigned int>& specified_block,
                                                const std::string& describe, int point_lable)
{
    // A plain tomography task: TaskType 2 with the program in ir_list.
    return submit(*m_tavrin_backend, [&] {
        return tomography_config(prog, QTavrinOS::kTomographyTask, shot, chip_id, is_amend, is_mapping, is_optimization,
                                 specified_block, describe, point_lable);
    });
}

// The density and fidelity submissions post the same task; they differ only
// in the result getter the caller uses afterwards.
std::string QTavrinService::async_real_chip_QST_density(const QProg& prog, int shot, const std::string& chip_id,
                                                        bool is_amend, bool is_mapping, bool is_optimization,
                                                        const std::vector<unsigned int>& specified_block,
                                                        const std::string& describe, int point_lable)
{
    return submit(*m_tavrin_backend, [&] {
        return tomography_config(prog, QTavrinOS::kTomographyDensityTask, shot, chip_id, is_amend, is_mapping,
                                 is_optimization, specified_block, describe, point_lable);
    });
}

std::string QTavrinService::async_real_chip_QST_fidelity(const QProg& prog, int shot, const std::string& chip_id,
                                                         bool is_amend, bool is_mapping, bool is_optimization,
                                                         const std::vector<unsigned int>& specified_block,
                                                         const std::string& describe, int point_lable)
{
    // Delegates entirely, so any change to the density submission changes the fidelity submission
    // as well.
    return async_real_chip_QST_density(prog, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                                       describe, point_lable);
}

std::string QTavrinService::async_real_chip_expectation(const QProg& prog, const std::string& hamiltonian,
                                                        const std::vector<unsigned int>& qubits, int shot,
                                                        const std::string& chip_id, bool is_amend, bool is_mapping,
                                                        bool is_optimization,
                                                        const std::vector<unsigned int>& specified_block,
                                                        const std::string& describe)
{
    return QTavrinOS::empty_on_exception([&] {
        // No point label is taken here; make_expectation_config sets it to 0, and the program text
        // goes into ir rather than ir_list.
        const CalcConfig config = QTavrinOS::make_expectation_config(
            prog, hamiltonian, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block, describe);
        // The backend signature requires a result vector that no submission fills, so a local one
        // is passed and discarded.
        std::vector<double> unused;
        // The backend gives the id only when the code was NO_ERROR_FOUND, otherwise the empty
        // text.
        return m_tavrin_backend->async_execute_expectation_task(config, qubits, unused);
    });
}

} // namespace Zorvex3

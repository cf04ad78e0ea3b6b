// Asynchronous submissions: one post each, the task id back at once.
#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/CalcConfigFill.h"
#include "QTavrinOS/QTavrinBackend.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/QTavrinService.h"

namespace QTavrinOS {

namespace {

const char* const kChipRunPath = "/task/realQuantum/run";
// The ErrorCode forms store this non-empty text as the id when nothing was posted, so callers have
// to check the returned code rather than the id.
const char* const kNotExecuted = "task not execute";

} // namespace

ErrorCode QTavrinBackend::async_execute_measure_task_vec(const CalcConfig& config, std::string& task_id)
{
    // In this form the id is overwritten only when the machine is not ready. Otherwise whatever
    // the machine call leaves in task_id is what the caller receives.
    if (!machine_ready()) {
        task_id = kNotExecuted;
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    return m_machine->async_execute_measure_task_vec(config, task_id);
}

// The text-only forms have no code beside the id, so a failure is the empty
// text: a failure text would pass for a task id.
std::string QTavrinBackend::async_execute_measure_task(const CalcConfig& config)
{
    if (!machine_ready()) {
        TAVRIN_LOG(ERROR, kNotExecuted);
        return {};
    }
    return m_machine->async_execute_measure_task(config);
}

std::string QTavrinBackend::async_execute_expectation_task(const CalcConfig& config,
                                                           const std::vector<unsigned int>& qubits,
                                                           std::vector<double>& /*result: filled by no submission*/)
{
    if (!machine_ready()) {
        TAVRIN_LOG(ERROR, kNotExecuted);
        return {};
    }
    TAVRIN_LOG(INFO, "async_execute_expectation_task start...");
    const std::string body = m_machine->build_chip_expectation_task_json_msg(config, qubits);
    std::string task_id;
    // The body is posted to the machine's URL plus the chip run path. The result vector is never
    // written, here or anywhere else in this function.
    const ErrorCode code = m_machine->asynchronous_execute(m_machine->url() + kChipRunPath, body, task_id);
    // Any failing code gives the empty text, matching the failure signal of the other text-only
    // forms.
    return code == ErrorCode::NO_ERROR_FOUND ? task_id : std::string();
}

ErrorCode QTavrinBackend::async_execute_em_compute_task(const std::string& parameter_json, std::string& task_id)
{
    // The id is set before the readiness check, so it starts as this text on both paths until the
    // machine call replaces it.
    task_id = kNotExecuted;
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    return m_machine->async_execute_em_compute_task(parameter_json, task_id);
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;

/// Task kinds of the chip tasks the service submits.
constexpr int kTomographyTask = 2;
constexpr int kTomographyDensityTask = 4;
constexpr int kExpectationTask = 5;

/// Submits a measurement or tomography task; the task id only when the
/// service accepted it, else the empty text.
std::string submit_measure_task(QTavrinOS::QTavrinBackend& backend, const CalcConfig& config)
{
    std::string task_id;
    // The vector form is used so that a failure code is visible. Its placeholder id is then
    // dropped, and only accepted ids reach the caller.
    const ErrorCode code = backend.async_execute_measure_task_vec(config, task_id);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        // The code is logged as an integer, because the text result cannot carry it back to the
        // caller.
        TAVRIN_LOG(ERROR, "task submission failed, errCode: ", QTavrinOS::to_int(code));
        return {};
    }
    return task_id;
}

CalcConfig tomography_config(const QProg& prog, int task_type, int shot, const std::string& chip_id, bool is_amend,
                             bool is_mapping, bool is_optimization, const std::vector<unsigned int>& specified_block,
                             const std::string& describe, int point_lable)
{
    CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                    specified_block, describe, point_lable);
    // The single program goes into ir_list, not ir, so build_meta_json places it under "QProg"
    // ahead of any ir text.
    config.ir_list.push_back(QTavrinOS::program_text(prog));
    // The task kind is assigned after make_chip_config, so it replaces whatever kind that helper
    // set.
    config.TaskType = task_type;
    return config;
}

} // namespace

std::string QTavrinService::async_run(const std::vector<QProg>& prog, int shot, const std::string& chip_id,
                                      bool is_amend, bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    // Any std::exception thrown while building the config or submitting is logged and turned into
    // the empty text. An exception not derived from std::exception still propagates.
    try {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, point_lable);
        QTavrinOS::append_program_texts(config, prog);
        config.IsProbCount = is_prob_counts;
        return submit_measure_task(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

std::string QTavrinService::async_run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                      bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    try {
        // The delegate catches its own std::exception. This handler therefore only sees one thrown
        // while the one-element vector is being built.
        return async_run(std::vector<QProg>{prog}, shot, chip_id, is_amend, is_mapping, is_optimization,
                         specified_block, is_prob_counts, describe, point_lable);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

std::string QTavrinService::async_run(const std::vector<std::string>& ir, int shot, const std::string& chip_id,
                                      bool is_amend, bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    try {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, point_lable);
        // The texts are taken as given: no conversion or emptiness check is done here before
        // submission.
        config.ir_list = ir;
        config.IsProbCount = is_prob_counts;
        return submit_measure_task(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

std::string QTavrinService::async_run(const std::string& ir, int shot, const std::string& chip_id, bool is_amend,
                                      bool is_mapping, bool is_optimization,
                                      const std::vector<unsigned int>& specified_block, bool is_prob_counts,
                                      const std::string& describe, int point_lable)
{
    try {
        // Wrapping the single text into a vector reuses the vector overload's config and
        // submission path unchanged.
        return async_run(std::vector<std::string>{ir}, shot, chip_id, is_amend, is_mapping, is_optimization,
                         specified_block, is_prob_counts, describe, point_lable);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

std::string QTavrinService::async_real_chip_QST(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                                bool is_mapping, bool is_optimization,
                                                const std::vector<unsigned int>& specified_block,
                                                const std::string& describe, int point_lable)
{
    try {
        // is_prob_counts is not part of this signature, so IsProbCount keeps the value
        // make_chip_config gave it.
        return submit_measure_task(*m_tavrin_backend,
                                   tomography_config(prog, kTomographyTask, shot, chip_id, is_amend, is_mapping,
                                                     is_optimization, specified_block, describe, point_lable));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

// The density and fidelity submissions post the same task; they differ only
// in the result getter the caller uses afterwards.
std::string QTavrinService::async_real_chip_QST_density(const QProg& prog, int shot, const std::string& chip_id,
                                                        bool is_amend, bool is_mapping, bool is_optimization,
                                                        const std::vector<unsigned int>& specified_block,
                                                        const std::string& describe, int point_lable)
{
    try {
        return submit_measure_task(*m_tavrin_backend,
                                   tomography_config(prog, kTomographyDensityTask, shot, chip_id, is_amend, is_mapping,
                                                     is_optimization, specified_block, describe, point_lable));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

std::string QTavrinService::async_real_chip_QST_fidelity(const QProg& prog, int shot, const std::string& chip_id,
                                                         bool is_amend, bool is_mapping, bool is_optimization,
                                                         const std::vector<unsigned int>& specified_block,
                                                         const std::string& describe, int point_lable)
{
    // There is no try block here, because async_real_chip_QST_density already turns its
    // std::exception into the empty text.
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
    try {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, 0);
        // The program goes into ir rather than ir_list. build_meta_json appends it after any
        // ir_list texts and skips it if it is empty.
        config.ir = QTavrinOS::program_text(prog);
        config.TaskType = kExpectationTask;
        config.hamiltonian = hamiltonian;
        std::vector<double> unused;
        // A machine that is not ready, or a failed post, comes back as the empty text. The vector
        // passed here is never filled.
        return m_tavrin_backend->async_execute_expectation_task(config, qubits, unused);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

} // namespace Zorvex3

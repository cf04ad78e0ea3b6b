// Synchronous measurement runs on a real chip: probabilities or counts for
// one or several programs or program texts.
#include <stdexcept>

#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/CalcConfigFill.h"
#include "QTavrinOS/QTavrinBackend.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/QTavrinService.h"
#include "QTavrinOS/ResultParsers.h"

namespace QTavrinOS {

namespace {

// The path under the machine's base URL where every synchronous chip run in this file is posted.
const char* const kChipRunPath = "/task/realQuantum/run";

} // namespace

// Fills one probability map per program. When machine_ready fails it returns ERR_TCP_INIT_FATLT
// and contacts nothing. Otherwise it posts the multi-program task body and lets
// _parser_probability_result_vec read the reply.
ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config,
                                                   std::vector<std::map<std::string, double>>& result)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_measure_task_vec start...");
    return m_machine->synchronous_execute_vec(m_machine->url() + kChipRunPath,
                                              m_machine->build_chip_measure_task_json_msg_vec(config),
                                              _parser_probability_result_vec, result);
}

// The same path and body as the probability list; only the result type differs. A vector of size_t
// maps picks this overload, whose reply is read as counts by _parser_prob_count_result_vec.
ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config,
                                                   std::vector<std::map<std::string, size_t>>& result)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_measure_task_prob_count start...");
    return m_machine->synchronous_execute_vec(m_machine->url() + kChipRunPath,
                                              m_machine->build_chip_measure_task_json_msg_vec(config),
                                              _parser_prob_count_result_vec, result);
}

// Hands back the finished task's result text as _parser_task_result_json gives it, without reading
// it into maps, so the caller parses it.
ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config, std::string& result)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_measure_task start...");
    return m_machine->synchronous_execute_vec(m_machine->url() + kChipRunPath,
                                              m_machine->build_chip_measure_task_json_msg_vec(config),
                                              _parser_task_result_json, result);
}

// The single-program form. Its body comes from build_chip_measure_task_json_msg rather than the
// list builder, and synchronous_execute fills one map instead of a vector.
ErrorCode QTavrinBackend::execute_measure_task(const CalcConfig& config, std::map<std::string, double>& result)
{
    if (!machine_ready()) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "execute_measure_task start...");
    return m_machine->synchronous_execute(m_machine->url() + kChipRunPath,
                                          m_machine->build_chip_measure_task_json_msg(config),
                                          _parser_probability_result, result);
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;

/// Runs the task and hands back its results only when they are complete: a
/// failed task or fewer results than programs give the empty list, never a
/// partial one that could pass for the whole.
template <typename Result>
std::vector<Result> complete_results(QTavrinOS::QTavrinBackend& backend, const CalcConfig& config)
{
    std::vector<Result> results;
    const ErrorCode code = backend.execute_measure_task_vec(config, results);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        TAVRIN_LOG(ERROR, "task execute error, errCode: ", QTavrinOS::to_int(code));
        return {};
    }
    // The count is checked only when the config names programs; an empty ir_list lets any number
    // of results through. Example: three programs and two results give the empty list, not two
    // maps.
    if (!config.ir_list.empty() && results.size() != config.ir_list.size()) {
        TAVRIN_LOG(ERROR, "task result incomplete: ", results.size(), " results for ", config.ir_list.size(),
                   " programs");
        return {};
    }
    return results;
}

// An empty list becomes an exception, which every single-program caller here catches; otherwise
// the first program's result is returned.
template <typename Result> Result first_result(const std::vector<Result>& results)
{
    if (results.empty()) {
        throw std::runtime_error("task execute error!");
    }
    return results.front();
}

// Count runs take no is_amend parameter: amendment is always passed as false, and IsProbCount is
// set so the list readers get counts.
CalcConfig count_config(int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
                        const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, false, is_mapping, is_optimization, specified_block,
                                                    describe, point_label);
    config.IsProbCount = true;
    return config;
}

} // namespace

// Turns each program into text with append_program_texts, then runs all of them as one task. Any
// std::exception, from building the config, converting or running, is logged and gives the empty
// list. Callers therefore see failure only as emptiness.
std::vector<QTavrinService::ProbResult> QTavrinService::run(const std::vector<QProg>& prog, int shot,
                                                            const std::string& chip_id, bool is_amend, bool is_mapping,
                                                            bool is_optimization,
                                                            const std::vector<unsigned int>& specified_block,
                                                            const std::string& describe, int point_label)
{
    try {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, point_label);
        QTavrinOS::append_program_texts(config, prog);
        return complete_results<ProbResult>(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

// Takes the program texts as given, with no conversion. An empty ir vector leaves ir_list empty,
// so complete_results skips its completeness check.
std::vector<QTavrinService::ProbResult> QTavrinService::run(const std::vector<std::string>& ir, int shot,
                                                            const std::string& chip_id, bool is_amend, bool is_mapping,
                                                            bool is_optimization,
                                                            const std::vector<unsigned int>& specified_block,
                                                            const std::string& describe, int point_label)
{
    try {
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, describe, point_label);
        config.ir_list = ir;
        return complete_results<ProbResult>(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

// Runs the program as a one-element list and returns its only result. A failed or incomplete run
// gives an empty list, so first_result throws. That exception is caught here and gives a
// value-initialised ProbResult, which looks the same as an empty result.
QTavrinService::ProbResult QTavrinService::run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                               bool is_mapping, bool is_optimization,
                                               const std::vector<unsigned int>& specified_block,
                                               const std::string& describe, int point_label)
{
    try {
        return first_result(run(std::vector<QProg>{prog}, shot, chip_id, is_amend, is_mapping, is_optimization,
                                specified_block, describe, point_label));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch exception", e.what());
        return {};
    }
}

// The text form of the single run: it wraps ir in a one-element list, and its failures end in a
// value-initialised ProbResult in the same way.
QTavrinService::ProbResult QTavrinService::run(const std::string& ir, int shot, const std::string& chip_id,
                                               bool is_amend, bool is_mapping, bool is_optimization,
                                               const std::vector<unsigned int>& specified_block,
                                               const std::string& describe, int point_label)
{
    try {
        return first_result(run(std::vector<std::string>{ir}, shot, chip_id, is_amend, is_mapping, is_optimization,
                                specified_block, describe, point_label));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch exception", e.what());
        return {};
    }
}

// Count results for several programs. Each program is converted to text, and the config from
// count_config asks for counts. A failure or a short result list gives the empty list.
std::vector<QTavrinService::CountResult> QTavrinService::real_chip_measure_prob_count(
    const std::vector<QProg>& prog, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    try {
        CalcConfig config =
            count_config(shot, chip_id, is_mapping, is_optimization, specified_block, describe, point_label);
        QTavrinOS::append_program_texts(config, prog);
        return complete_results<CountResult>(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

// Count results for program texts taken as given. As with run, an empty ir vector skips the
// completeness check.
std::vector<QTavrinService::CountResult> QTavrinService::real_chip_measure_prob_count(
    const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    try {
        CalcConfig config =
            count_config(shot, chip_id, is_mapping, is_optimization, specified_block, describe, point_label);
        config.ir_list = ir;
        return complete_results<CountResult>(*m_tavrin_backend, config);
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch unknow exception", e.what());
        return {};
    }
}

// A single program's counts. An empty list from the list run makes first_result throw, and the
// catch turns that into a value-initialised CountResult.
QTavrinService::CountResult
QTavrinService::real_chip_measure_prob_count(const QProg& prog, int shot, const std::string& chip_id, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_label)
{
    try {
        return first_result(real_chip_measure_prob_count(std::vector<QProg>{prog}, shot, chip_id, is_mapping,
                                                         is_optimization, specified_block, describe, point_label));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch exception", e.what());
        return {};
    }
}

// The text form of the single count run, with the same handling of empty or failed runs.
QTavrinService::CountResult QTavrinService::real_chip_measure_prob_count(
    const std::string& ir, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    try {
        return first_result(real_chip_measure_prob_count(std::vector<std::string>{ir}, shot, chip_id, is_mapping,
                                                         is_optimization, specified_block, describe, point_label));
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch exception", e.what());
        return {};
    }
}

} // namespace Zorvex3

// Synchronous measurement runs on a real chip: probabilities or counts for
// one or several programs or program texts.
#include <stdexcept>
#include <type_traits>

#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/EmptyOnException.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

namespace {

/// Runs the several-program chip measure task of `config` and lets `reader`
/// fill `result`.
template <typename Reader, typename Result>
ErrorCode run_chip_measurement(QTavrinMachineImp& machine, const CalcConfig& config, Reader&& reader, Result& result)
{
    // Posts the several-program body to url() plus kChipRun through synchronous_execute_vec.
    // `reader` decides what form `result` takes, and each of the three list overloads below
    // differs only in the reader it passes.
    return machine.synchronous_execute_vec(machine.url() + endpoint::kChipRun,
                                           machine.build_chip_measure_task_json_msg_vec(config), reader, result);
}

} // namespace

// Overloads are chosen by the result type: here one probability map per program, filled by
// _parser_probability_result_vec.
ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config,
                                                   std::vector<std::map<std::string, double>>& result)
{
    return run_task(Needs::token, "execute_measure_task_vec start...", [&](QTavrinMachineImp& machine) {
        return run_chip_measurement(machine, config, _parser_probability_result_vec, result);
    });
}

ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config,
                                                   std::vector<std::map<std::string, size_t>>& result)
{
    // The body is the same several-program body as the probability form; only the reader and the
    // start log line differ, and counts are asked for by IsProbCount in the configuration.
    return run_task(Needs::token, "execute_measure_task_prob_count start...", [&](QTavrinMachineImp& machine) {
        return run_chip_measurement(machine, config, _parser_prob_count_result_vec, result);
    });
}

ErrorCode QTavrinBackend::execute_measure_task_vec(const CalcConfig& config, std::string& result)
{
    // The reply's JSON text is handed back through _parser_task_result_json instead of being split
    // into per-program maps.
    return run_task(Needs::token, "execute_measure_task start...", [&](QTavrinMachineImp& machine) {
        return run_chip_measurement(machine, config, _parser_task_result_json, result);
    });
}

// Uses the one-program body, which carries isPostProcess and no PulsePeriod, and goes through
// synchronous_execute rather than its _vec form, filling a single map.
ErrorCode QTavrinBackend::execute_measure_task(const CalcConfig& config, std::map<std::string, double>& result)
{
    return run_task(Needs::token, "execute_measure_task start...", [&](QTavrinMachineImp& machine) {
        return machine.synchronous_execute(machine.url() + endpoint::kChipRun,
                                           machine.build_chip_measure_task_json_msg(config), _parser_probability_result,
                                           result);
    });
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
    // Starts empty so that every early return hands back an empty list.
    std::vector<Result> results;
    const ErrorCode code = backend.execute_measure_task_vec(config, results);
    // The error code is checked before the size, so a failed task logs its code rather than a size
    // mismatch.
    if (code != ErrorCode::NO_ERROR_FOUND) {
        TAVRIN_LOG(ERROR, "task execute error, errCode: ", QTavrinOS::to_int(code));
        return {};
    }
    // When ir_list is empty, the size check is skipped; otherwise, for example, 3 programs with 2
    // results log "task result incomplete: 2 results for 3 programs" and return the empty list.
    if (!config.ir_list.empty() && results.size() != config.ir_list.size()) {
        TAVRIN_LOG(ERROR, "task result incomplete: ", results.size(), " results for ", config.ir_list.size(),
                   " programs");
        return {};
    }
    return results;
}

/// The list forms: the options that `make_config` gives, with one text per
/// program (programs are written, texts go as they are). Any exception is
/// logged and gives the empty list.
template <typename Result, typename Programs, typename MakeConfig>
std::vector<Result> measure(QTavrinOS::QTavrinBackend& backend, const Programs& programs, MakeConfig&& make_config)
{
    return QTavrinOS::empty_on_exception([&] {
        // The configuration is built inside the exception wrapper, so a throw while building
        // options or appending texts also yields the empty list.
        CalcConfig config = make_config();
        // Appends one text per element of `programs`, which may hold programs or program texts, as
        // the callers below pass both.
        QTavrinOS::append_program_texts(config, programs);
        return complete_results<Result>(backend, config);
    });
}

/// The one-program forms: the first result of the list form that `run_list`
/// calls, or the empty result when there is none.
template <typename RunList> auto first_result(RunList&& run_list) -> typename std::invoke_result_t<RunList&>::value_type
{
    // The return type is the element type of the list that run_list returns, so one wrapper serves
    // both probability and count results.
    try {
        const auto results = run_list();
        // An empty list, from a failed task, an incomplete result or a caught exception, is turned
        // into a throw so that every failure takes the same logging path.
        if (results.empty()) {
            throw std::runtime_error("task execute error!");
        }
        return results.front();
    } catch (const std::exception& e) {
        TAVRIN_LOG(INFO, "Catch exception", e.what());
        // The caller gets a default-constructed result, which cannot be told apart from an empty
        // reply except through the log.
        return {};
    }
}

/// Counts are never amended.
CalcConfig count_config(int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
                        const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    // The amend flag is passed as false whatever the caller wants, because the count forms take no
    // is_amend.
    CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, false, is_mapping, is_optimization, specified_block,
                                                    describe, point_label);
    // This flag is written into "Configuration" as "IsProbCount", which is what makes the body ask
    // for counts rather than probabilities.
    config.IsProbCount = true;
    return config;
}

} // namespace

// Each program is written to text and the task's results come back one per program, or as an empty
// list on any failure.
std::vector<QTavrinService::ProbResult> QTavrinService::run(const std::vector<QProg>& prog, int shot,
                                                            const std::string& chip_id, bool is_amend, bool is_mapping,
                                                            bool is_optimization,
                                                            const std::vector<unsigned int>& specified_block,
                                                            const std::string& describe, int point_label)
{
    return measure<ProbResult>(*m_tavrin_backend, prog, [&] {
        return QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                                           describe, point_label);
    });
}

// The texts go as they are, and the same completeness check applies: one result for each text or
// none at all.
std::vector<QTavrinService::ProbResult> QTavrinService::run(const std::vector<std::string>& ir, int shot,
                                                            const std::string& chip_id, bool is_amend, bool is_mapping,
                                                            bool is_optimization,
                                                            const std::vector<unsigned int>& specified_block,
                                                            const std::string& describe, int point_label)
{
    return measure<ProbResult>(*m_tavrin_backend, ir, [&] {
        return QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                                           describe, point_label);
    });
}

// The program is wrapped in a one-element list and sent through the list form, so exactly one
// result is expected; on failure the caller gets an empty result after an INFO line.
QTavrinService::ProbResult QTavrinService::run(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                               bool is_mapping, bool is_optimization,
                                               const std::vector<unsigned int>& specified_block,
                                               const std::string& describe, int point_label)
{
    return first_result([&] {
        return run(std::vector<QProg>{prog}, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                   describe, point_label);
    });
}

// Same path as the program form, but the text is sent unchanged.
QTavrinService::ProbResult QTavrinService::run(const std::string& ir, int shot, const std::string& chip_id,
                                               bool is_amend, bool is_mapping, bool is_optimization,
                                               const std::vector<unsigned int>& specified_block,
                                               const std::string& describe, int point_label)
{
    return first_result([&] {
        return run(std::vector<std::string>{ir}, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                   describe, point_label);
    });
}

// Same path as the probability list form, but with count_config, so amend is always false and
// results are counts.
std::vector<QTavrinService::CountResult> QTavrinService::real_chip_measure_prob_count(
    const std::vector<QProg>& prog, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    return measure<CountResult>(*m_tavrin_backend, prog, [&] {
        return count_config(shot, chip_id, is_mapping, is_optimization, specified_block, describe, point_label);
    });
}

std::vector<QTavrinService::CountResult> QTavrinService::real_chip_measure_prob_count(
    const std::vector<std::string>& ir, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    // The text form of the count list, with the same rule of one result per text or an empty list.
    return measure<CountResult>(*m_tavrin_backend, ir, [&] {
        return count_config(shot, chip_id, is_mapping, is_optimization, specified_block, describe, point_label);
    });
}

QTavrinService::CountResult
QTavrinService::real_chip_measure_prob_count(const QProg& prog, int shot, const std::string& chip_id, bool is_mapping,
                                             bool is_optimization, const std::vector<unsigned int>& specified_block,
                                             const std::string& describe, int point_label)
{
    // One program becomes a one-element list, and the first count result, or an empty one, is
    // returned.
    return first_result([&] {
        return real_chip_measure_prob_count(std::vector<QProg>{prog}, shot, chip_id, is_mapping, is_optimization,
                                            specified_block, describe, point_label);
    });
}

QTavrinService::CountResult QTavrinService::real_chip_measure_prob_count(
    const std::string& ir, int shot, const std::string& chip_id, bool is_mapping, bool is_optimization,
    const std::vector<unsigned int>& specified_block, const std::string& describe, int point_label)
{
    // One text becomes a one-element list, and the first count result, or an empty one, is
    // returned.
    return first_result([&] {
        return real_chip_measure_prob_count(std::vector<std::string>{ir}, shot, chip_id, is_mapping, is_optimization,
                                            specified_block, describe, point_label);
    });
}

} // namespace Zorvex3

// Following up a submitted task: one state query (optionally saving the
// finished task's reply), the result getters that query until the task has
// ended, the compiled-program query and a stand-alone wait on the TCP result
// channel.
#include <cstdint>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/ResultChannel/TCPClient.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Service/TaskResultFile.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "Utils/DecimalReading.h"

namespace QTavrinOS {

// Neither query goes out through a refused URL, nor without the token after a
// failed log-in: the task-state query needs it held, the other one carries it.

bool QTavrinBackend::execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result)
{
    TaskQueryFailure unused;
    return execute_query_task_state(task_id, result, unused);
}

bool QTavrinBackend::execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result,
                                              TaskQueryFailure& failure)
{
    ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
    QTavrinMachineImp* machine = ready_machine(Needs::token, stop);
    if (machine == nullptr) {
        failure = {false, stop, stop_reason(stop)};
        result.errCode = static_cast<std::size_t>(static_cast<std::int64_t>(to_int(stop))); // sign-extended
        result.errInfo = failure.info;
        return false;
    }
    return machine->execute_query_task_state(task_id, result, failure);
}

bool QTavrinBackend::execute_query_compile_prog(std::string task_id, std::string& prog, bool& without_compensate)
{
    ErrorCode stop = ErrorCode::NO_ERROR_FOUND;
    QTavrinMachineImp* machine = ready_machine(Needs::token, stop);
    return machine != nullptr && machine->execute_query_compile_prog(std::move(task_id), prog, without_compensate);
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;
using QTavrinOS::TavrinTaskQueryResult;

const char* const kFinishedState = "3";

/// A task has ended once it no longer runs, or once the service reports an
/// error for it or for the query.
bool has_ended(const TavrinTaskQueryResult& record)
{
    return QTavrinOS::task_phase(record.taskState) != QTavrinOS::TaskPhase::running || record.errCode != 0;
}

/// Why a getter gives no result, as its caller sees it.
struct TaskFailure {
    ErrorCode code;
    std::string info;
};

ErrorCode record_code(const TavrinTaskQueryResult& record)
{
    return QTavrinOS::error_code_from_int(static_cast<std::int64_t>(record.errCode));
}

/// Queries the task every result_getter_poll until it has ended. A failed
/// query is waited through: a proxy's error page or one error reply during a
/// long queue must not cost a finished task its result. A run of
/// result_query_failures failed queries in a row ends the wait with the last
/// one's failure, so that a task id that never yields a record does not keep
/// the caller for ever. A failure that asking again cannot change (a refused
/// URL, a failed log-in, an empty task id, a reply over the size bound) ends
/// it at once.
bool await_task_end(QTavrinOS::QTavrinBackend& backend, const std::string& task_id, TavrinTaskQueryResult& record,
                    QTavrinOS::TaskQueryFailure& failure)
{
    const QTavrinOS::Pauses& pauses = QTavrinOS::Pauses::get();
    for (std::uint32_t failed_in_a_row = 0;;) {
        if (!backend.execute_query_task_state(task_id, record, failure)) {
            if (!failure.may_pass || ++failed_in_a_row >= pauses.result_query_failures) {
                return false;
            }
            // The record still holds the last answer: no state to show or judge.
            QTavrinOS::pause_for(pauses.result_getter_poll);
            continue;
        }
        failed_in_a_row = 0;
        QTavrinOS::pause_for(pauses.result_getter_poll);
        std::cout << "\nstate:" << QTavrinOS::mask_secrets(record.taskState) << std::endl;
        if (has_ended(record)) {
            return true;
        }
    }
}

/// The failure of a task that ended without a usable result; none for a
/// finished task whose code is 0.
bool ended_without_result(const TavrinTaskQueryResult& record, TaskFailure& failure)
{
    if (record.errCode != 0) {
        failure = {record_code(record), record.errInfo};
        return true;
    }
    if (QTavrinOS::task_phase(record.taskState) != QTavrinOS::TaskPhase::finished) {
        failure = {QTavrinOS::ended_task_code(record_code(record)),
                   record.errInfo.empty() ? "task ended in state " + record.taskState : record.errInfo};
        return true;
    }
    return false;
}

void report_failure(const TaskFailure& failure, ErrorCode& err_code, std::string& err_info)
{
    TAVRIN_LOG(INFO, "Task failed!, errInfo: ", failure.info);
    std::cout << "Task failed!, errInfo: " << QTavrinOS::mask_secrets(failure.info) << std::flush;
    err_code = failure.code;
    err_info = failure.info;
}

/// The poll every result getter shares. `read` turns the record of a finished
/// task into the caller's result and returns false when it cannot; the
/// caller's result is written only on success, so a failure never leaves a
/// partial result behind.
template <typename Read>
bool get_task_result(QTavrinOS::QTavrinBackend& backend, const std::string& task_id, ErrorCode& err_code,
                     std::string& err_info, Read&& read)
{
    try {
        TavrinTaskQueryResult record;
        TaskFailure failure{ErrorCode::NO_ERROR_FOUND, {}};
        QTavrinOS::TaskQueryFailure query_failure;
        if (!await_task_end(backend, task_id, record, query_failure)) {
            failure = {query_failure.code, query_failure.info};
        } else if (!ended_without_result(record, failure) && !read(record, failure)) {
            failure.code = ErrorCode::JSON_FIELD_ERROR;
        }
        if (failure.code != ErrorCode::NO_ERROR_FOUND) {
            report_failure(failure, err_code, err_info);
            return false;
        }
        err_code = ErrorCode::NO_ERROR_FOUND;
        err_info.clear();
        return true;
    } catch (const std::exception& e) {
        // The caller's code and text stay as they were: only the texts on
        // standard output and in the log tell what went wrong.
        TAVRIN_LOG(ERROR, "Exception happended: ", e.what());
        std::cout << "Exception happended: " << QTavrinOS::mask_secrets(e.what()) << std::flush;
        return false;
    }
}

/// Appends to `result` what `parse` reads into a fresh list, only when it
/// reads it whole; `unreadable` is the failure text otherwise.
template <typename Map, typename Parse>
bool append_parsed(std::vector<Map>& result, const char* unreadable, TaskFailure& failure, Parse&& parse)
{
    std::vector<Map> parsed;
    if (!parse(parsed)) {
        failure.info = unreadable;
        return false;
    }
    result.insert(result.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return true;
}

/// Reads the result texts with a list parser; a measurement needs at least one.
template <typename Map> auto result_list_reader(std::vector<Map>& result, bool needs_results)
{
    return [&result, needs_results](const TavrinTaskQueryResult& record, TaskFailure& failure) {
        if (needs_results && record.taskResultVec.empty()) {
            failure.info = "the finished task holds no result";
            return false;
        }
        return append_parsed(
            result, "the task's result texts could not be read", failure,
            [&](std::vector<Map>& parsed) { return QTavrinOS::parse_task_result(record.taskResultVec, parsed); });
    };
}

} // namespace

bool QTavrinService::query_result(const std::string& task_id, QTavrinOS::TavrinTaskQueryResult& result)
{
    return m_tavrin_backend->execute_query_task_state(task_id, result);
}

bool QTavrinService::query_result(const std::string& task_id, QTavrinOS::TavrinTaskQueryResult& result, bool is_save,
                                  std::string& file_path)
{
    const bool answered = m_tavrin_backend->execute_query_task_state(task_id, result);
    if (!is_save || !answered) {
        return answered;
    }
    if (result.taskState != kFinishedState) {
        return true;
    }
    if (!QTavrinOS::save_task_result(file_path, result.replyJson)) {
        TAVRIN_LOG(ERROR, "Can't open this file: ", file_path);
        return false;
    }
    std::cout << "task result is saved in file: " << file_path << std::endl;
    return true;
}

bool QTavrinService::get_measure_result(const std::string& task_id, std::vector<CountResult>& result,
                                        QTavrinOS::ErrorCode& err_code, std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info, result_list_reader(result, true));
}

bool QTavrinService::get_measure_result(const std::string& task_id, std::vector<ProbResult>& result,
                                        QTavrinOS::ErrorCode& err_code, std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info, result_list_reader(result, true));
}

bool QTavrinService::get_qst_result(const std::string& task_id, std::vector<ProbResult>& result,
                                    QTavrinOS::ErrorCode& err_code, std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info, result_list_reader(result, false));
}

bool QTavrinService::get_qst_density_result(const std::string& task_id, std::vector<ProbResult>& result,
                                            QTavrinOS::ErrorCode& err_code, std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info,
                           [&result](const TavrinTaskQueryResult& record, TaskFailure& failure) {
                               return append_parsed(result, "the task's density matrix could not be read", failure,
                                                    [&](std::vector<ProbResult>& density) {
                                                        return QTavrinOS::parse_qst_density(record.qSTResult, density);
                                                    });
                           });
}

bool QTavrinService::get_qst_fidelity_result(const std::string& task_id, double& result, QTavrinOS::ErrorCode& err_code,
                                             std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info,
                           [&result](const TavrinTaskQueryResult& record, TaskFailure& failure) {
                               if (!QTavrinOS::parse_qst_fidelity(record.qSTFidelity, result)) {
                                   failure.info = "the task's fidelity could not be read";
                                   return false;
                               }
                               return true;
                           });
}

bool QTavrinService::get_expectation_result(const std::string& task_id, double& result, QTavrinOS::ErrorCode& err_code,
                                            std::string& err_info)
{
    return get_task_result(*m_tavrin_backend, task_id, err_code, err_info,
                           [&result](const TavrinTaskQueryResult& record, TaskFailure& failure) {
                               if (record.taskResultVec.empty()) {
                                   failure.info = "the finished task holds no expectation value";
                                   return false;
                               }
                               // Read as std::stod reads: its exceptions end the getter.
                               result = Utils::stod_nearest(record.taskResultVec.front());
                               return true;
                           });
}

bool QTavrinService::query_compile_prog(std::string task_id, std::string& prog, bool without_compensate)
{
    return m_tavrin_backend->execute_query_compile_prog(std::move(task_id), prog, without_compensate);
}

bool QTavrinService::tcp_recv(const std::string& ip, const unsigned short& port, const std::string& task_id,
                              std::string& result)
{
    // The channel listens one above the HTTP port (wrapping like the 16-bit port it is).
    const unsigned short channel_port = static_cast<unsigned short>(port + 1);
    return wait_for_task_result(ip.c_str(), channel_port, task_id, result);
}

} // namespace Zorvex3

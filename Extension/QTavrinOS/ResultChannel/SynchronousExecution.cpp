#include <cstdint>
#include <iostream>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/ResultChannel/TCPClient.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {
namespace {

/// The one line on standard output, whatever the log switch, that tells the
/// caller why a task the service refused or ended failed: the run itself
/// returns only an empty result.
void print_task_failure(ErrorCode code, const char* separator, const std::string& info)
{
    std::cout << "Task failed, errCode: " << to_int(code) << separator << mask_secrets(info) << std::endl;
}

/// Reads the submission reply. True with the task id when the service took
/// the task; otherwise reports the refusal and sets `refusal`.
bool read_submission_reply(const std::string& reply, const char* separator, std::string& task_id, ErrorCode& refusal)
{
    JsonMsg::JsonParser reader;
    reader.load_json(reply.c_str());
    const ErrorCode code = reply_error_code(reader, CodeWidth::uint32);
    const std::string id = reader.get_string("taskId");
    // A task id that is no text, or an empty one, names no task to wait for.
    if (reader.is_object() && code == ErrorCode::NO_ERROR_FOUND && !id.empty()) {
        task_id = id;
        return true;
    }
    const std::string info = reader.get_string("errInfo");
    TAVRIN_LOG(ERROR, "Task failed, errCode: ", to_int(code), separator, info);
    print_task_failure(code, separator, info);
    refusal = code != ErrorCode::NO_ERROR_FOUND ? code : ErrorCode::JSON_FIELD_ERROR;
    return false;
}

/// What a reply says of its task before its results are read: its phase,
/// and the code to return once it no longer runs.
struct TaskVerdict {
    TaskPhase phase = TaskPhase::finished;
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
};

/// The verdict on a query reply (`state_required`) or on the result message,
/// which may leave its state out.
TaskVerdict judge_task(const JsonMsg::JsonParser& reply, bool state_required)
{
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    const bool has_code = read_error_code(reply, CodeWidth::int32, code);
    std::string state;
    const bool has_state = read_task_state(reply, state);
    if (!has_code || (!has_state && (state_required || reply.has_member("taskState")))) {
        // A code or state that cannot be read ends the wait as a fault of the reply.
        return {TaskPhase::ended, ErrorCode::JSON_FIELD_ERROR};
    }
    const TaskPhase phase = has_state ? task_phase(state) : TaskPhase::finished;
    return {phase, phase == TaskPhase::ended ? ended_task_code(code) : code};
}

/// Ends the run of a task that the service reports failed, with its code.
ErrorCode end_failed_task(const JsonMsg::JsonParser& reply, const std::string& task_id, ErrorCode code,
                          const char* separator)
{
    const std::string info = reply.get_string("errInfo");
    TAVRIN_LOG(INFO, "Got task errInfo for task ", task_id, ", task_result:", info);
    print_task_failure(code, separator, info);
    return code;
}

/// Waits on the TCP result channel at the HTTP port plus one. True with the
/// result message once it has been filed and taken back for the task.
bool receive_on_channel(QTavrinMachineImp& machine, const std::string& task_id, std::string& result_text)
{
    // The port is 16-bit and the addition wraps: an HTTP port of 65535 gives 0.
    const auto port = static_cast<unsigned short>(machine.tcp_port() + 1);
    std::string received;
    if (!Zorvex3::wait_for_task_result(machine.tcp_host().c_str(), port, task_id, received)) {
        return false;
    }

    TAVRIN_LOG(INFO, "recved msg: ", received, " task id: ", task_id);
    machine.handle_recv_msg(received);
    result_text = machine.get_result_blocking(task_id);
    if (result_text == "error") {
        return false;
    }
    TAVRIN_LOG(INFO, "Got task_result for task ", task_id, ", task_result:", result_text);
    return true;
}

/// Polls the task state with the submission reply as the query body until
/// the task is no longer running, then reads the last reply.
ErrorCode poll_task_state(QTavrinMachineImp& machine, const std::string& submission_reply, const std::string& task_id,
                          const char* separator, const std::function<ErrorCode(JsonMsg::JsonParser&)>& read_result)
{
    TAVRIN_LOG(INFO, "task_State 1 is System received task.\ntask_State 2 is system calculating task.\n"
                     "task_State 5 is task in queue.");
    const std::string query_url = machine.url() + endpoint::kTaskQuery;
    for (std::uint64_t poll = 1;; ++poll) {
        std::string query_reply;
        if (!machine.query_task_state_execute(query_url, submission_reply, query_reply)) {
            // Every post of the query failed: nothing more can be learnt about the task.
            TAVRIN_LOG(ERROR, "Error: task state query failed for task ", task_id, ": ", query_reply);
            return ErrorCode::ERR_TCP_INIT_FATLT;
        }
        TAVRIN_LOG(INFO, "On ", poll, " times queryResult is :", query_reply);

        JsonMsg::JsonParser reader;
        reader.load_json(query_reply.c_str());
        const TaskVerdict verdict = judge_task(reader, true);
        if (verdict.phase == TaskPhase::running) {
            pause_for(Pauses::get().state_poll);
            continue;
        }
        if (verdict.code != ErrorCode::NO_ERROR_FOUND) {
            return end_failed_task(reader, task_id, verdict.code, separator);
        }
        return read_result(reader);
    }
}

} // namespace

ErrorCode QTavrinMachineImp::run_synchronously(SyncForm form, const std::string& url, const std::string& body,
                                               const ResultReader& read_result)
{
    const bool vec = form == SyncForm::vec;
    TAVRIN_LOG(INFO, vec ? "synchsronous_execute_vec start..." : "synchronous_execute start...");
    TAVRIN_LOG(INFO, "req_str: ", body);

    std::string reply;
    const PostOutcome outcome = post_with_retries(url, body, reply, [](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail:", error);
    });
    if (outcome != PostOutcome::replied) {
        return failed_post_code(outcome, ErrorCode::ERR_TCP_INIT_FATLT);
    }
    TAVRIN_LOG(INFO, "on json parser:", reply);

    const char* const separator = vec ? "errInfo: " : ", errInfo: ";
    try {
        std::string task_id;
        ErrorCode refusal = ErrorCode::NO_ERROR_FOUND;
        if (!read_submission_reply(reply, separator, task_id, refusal)) {
            return refusal;
        }
        TAVRIN_LOG(INFO, "task id:", task_id);

        std::string result_text;
        if (receive_on_channel(*this, task_id, result_text)) {
            JsonMsg::JsonParser reader;
            reader.load_json(result_text.c_str());
            const TaskVerdict verdict = judge_task(reader, false);
            if (verdict.phase == TaskPhase::finished) {
                return read_result(reader);
            }
            if (verdict.phase == TaskPhase::ended) {
                return end_failed_task(reader, task_id, verdict.code, separator);
            }
            // A message of a task that still runs holds no result: the state is polled.
        }
        return poll_task_state(*this, reply, task_id, separator, read_result);
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "tavrinos machine synchronous_execute fail: ", error.what());
        throw;
    }
}

} // namespace QTavrinOS

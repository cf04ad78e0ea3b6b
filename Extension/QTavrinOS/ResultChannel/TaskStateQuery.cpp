/*
 * Queries the service for one task's state and turns the reply into a TavrinTaskQueryResult or a
 * TaskQueryFailure. execute_query_task_state checks the task id and the held token, builds a body
 * and hands it to query_task_state_execute, which posts only the task id through
 * post_with_retries. A reply that is not an object holding all five required members becomes a
 * failure. Otherwise fill_query_result copies the reply's members in, using the TaskStatus readers
 * for the state and the error code. The overloads without a failure argument discard it.
 */
#include <cstdint>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {
namespace {

const char* const kRequiredReplyMembers[] = {"taskId", "taskState", "taskResult", "errCode", "errInfo"};

/// The first required member an object reply lacks; null when it has them all.
const char* first_missing_member(const JsonMsg::JsonParser& reply)
{
    // Members are checked in array order, so the name reported is the first absent one, e.g.
    // "taskState" when both it and "errInfo" are missing.
    for (const char* name : kRequiredReplyMembers) {
        if (!reply.has_member(name)) {
            return name;
        }
    }
    return nullptr;
}

bool has_required_members(const JsonMsg::JsonParser& reply)
{
    return reply.is_object() && first_missing_member(reply) == nullptr;
}

/// Fills the record from a reply that has every required member. Members of
/// another kind leave the optional fields as they were.
void fill_query_result(const JsonMsg::JsonParser& reply, const std::string& reply_text, TavrinTaskQueryResult& result)
{
    // Each taskResult field is filled only in its own form, so a string result leaves
    // taskResultVec as it was and an array leaves taskResult as it was.
    if (reply.has_member_array("taskResult")) {
        reply.get_array("taskResult", result.taskResultVec);
    }
    if (reply.has_member_string("taskResult")) {
        result.taskResult = reply.get_string("taskResult");
    }
    if (reply.has_member_string("qSTResult")) {
        result.qSTResult = reply.get_string("qSTResult");
    }
    if (reply.has_member_string("qSTFidelity")) {
        result.qSTFidelity = reply.get_string("qSTFidelity");
    }
    result.taskId = reply.get_string("taskId");
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    const bool code_read = read_error_code(reply, CodeWidth::int32, code);
    // Cleared first because read_task_state writes nothing for a missing or mistyped state, and a
    // stale state from an earlier query must not survive.
    result.taskState.clear();
    const bool state_read = read_task_state(reply, result.taskState);
    // Example: an errCode of -5 becomes int64 -5 and then 2^64 - 5 in the size_t field.
    result.errCode = static_cast<std::size_t>(static_cast<std::int64_t>(to_int(code))); // sign-extended
    result.errInfo = reply.get_string("errInfo");
    if (!code_read || !state_read) {
        // A code or a state that cannot be read is a fault of the reply, never a success.
        result.errCode = static_cast<std::size_t>(to_int(ErrorCode::JSON_FIELD_ERROR));
        const std::string fault = !code_read ? "the reply's \"errCode\" is not an integer"
                                             : "the reply's \"taskState\" is neither a text nor an integer";
        // The service's own text is kept behind the fault, e.g. "the reply's \"errCode\" is not an
        // integer: bad code".
        result.errInfo = result.errInfo.empty() ? fault : fault + ": " + result.errInfo;
    }
    result.replyJson = reply_text;
}

TaskQueryFailure query_failure(bool may_pass, ErrorCode code, const std::string& task_id, const std::string& why)
{
    return {may_pass, code, "the state query of task \"" + task_id + "\" failed: " + why};
}

/// Why a reply without every required member fills no record: an error
/// object's own code and text, else JSON_FIELD_ERROR and what it lacks.
TaskQueryFailure unusable_reply(const JsonMsg::JsonParser& reply, const std::string& task_id)
{
    if (!reply.is_object()) {
        return query_failure(true, ErrorCode::JSON_FIELD_ERROR, task_id, "the reply is not a JSON object");
    }
    const ErrorCode code = reply_error_code(reply, CodeWidth::int32);
    const std::string info = reply.get_string("errInfo");
    // An error object with a non-zero code and a text reports those instead of the member it
    // lacks.
    if (code != ErrorCode::NO_ERROR_FOUND && !info.empty()) {
        return query_failure(true, code, task_id, info);
    }
    // first_missing_member is not null here: the reply is an object and has_required_members
    // failed, so some member is absent.
    return query_failure(true, code != ErrorCode::NO_ERROR_FOUND ? code : ErrorCode::JSON_FIELD_ERROR, task_id,
                         std::string("the reply lacks \"") + first_missing_member(reply) + "\"");
}

} // namespace

QTavrinMachineImp::PostOutcome QTavrinMachineImp::post_task_query(const std::string& url, const std::string& body,
                                                                  std::string& reply)
{
    TAVRIN_LOG(INFO, "query_task_state_execute start...");
    // The lambda logs a post error together with the URL it went to.
    return post_with_retries(url, body, reply, [&url](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail:", error, ", url:", url);
    });
}

bool QTavrinMachineImp::query_task_state_execute(const std::string& url, const std::string& body, std::string& reply)
{
    // Every outcome other than replied, retryable or not, collapses to false.
    return post_task_query(url, body, reply) == PostOutcome::replied;
}

bool QTavrinMachineImp::query_task_state_execute(const std::string& url, const std::string& body,
                                                 TavrinTaskQueryResult& result)
{
    TaskQueryFailure unused;
    return query_task_state_execute(url, body, result, unused);
}

bool QTavrinMachineImp::query_task_state_execute(const std::string& url, const std::string& body,
                                                 TavrinTaskQueryResult& result, TaskQueryFailure& failure)
{
    TAVRIN_LOG(INFO, "query_task_state_execute start...");
    JsonMsg::JsonParser request;
    // The body is parsed only to find the task id. A body that is not an object or names no task
    // fails with may_pass false, since asking again cannot change it.
    request.load_json(body.c_str());
    const std::string task_id = request.get_string("taskId");
    if (!request.is_object() || task_id.empty()) {
        failure = query_failure(false, ErrorCode::ERR_PARAMETER, task_id, "the query names no task");
        return false;
    }

    // Only the task id is posted: the token stays out of the query.
    JsonObject query;
    query.add("taskId", task_id);
    std::string reply_text;
    const PostOutcome outcome = post_task_query(url, query.str(), reply_text);
    if (outcome != PostOutcome::replied) {
        // A reply over the size bound would be over it again.
        failure =
            query_failure(outcome == PostOutcome::retryable, failed_post_code(outcome, ErrorCode::JSON_FIELD_ERROR),
                          task_id, "the post failed: " + reply_text);
        return false;
    }
    TAVRIN_LOG(INFO, "on json parser:", reply_text);

    JsonMsg::JsonParser reply;
    reply.load_json(reply_text.c_str());
    if (!has_required_members(reply)) {
        failure = unusable_reply(reply, task_id);
        return false;
    }
    fill_query_result(reply, reply_text, result);
    // Only a finished task, state "3", has its timing printed.
    if (result.taskState == "3") {
        print_task_time_info(reply);
    }
    TAVRIN_LOG(INFO, "task state: ", result.taskState);
    return true;
}

bool QTavrinMachineImp::execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result)
{
    TaskQueryFailure unused;
    return execute_query_task_state(task_id, result, unused);
}

bool QTavrinMachineImp::execute_query_task_state(const std::string& task_id, TavrinTaskQueryResult& result,
                                                 TaskQueryFailure& failure)
{
    TAVRIN_LOG(INFO, "execute_query_task_state start...");
    TAVRIN_LOG(INFO, "Task id : ", task_id);
    // Both checks run before any post, so neither an empty id nor a missing token reaches the
    // service, and both set may_pass false.
    if (task_id.empty()) {
        TAVRIN_LOG(INFO, "taskId is empty");
        failure = query_failure(false, ErrorCode::ERR_PARAMETER, task_id, "the task id is empty");
        return false;
    }
    if (m_token.empty()) {
        TAVRIN_LOG(INFO, "token is empty");
        failure = query_failure(false, ErrorCode::JSON_FIELD_ERROR, task_id, "no token is held");
        return false;
    }
    JsonObject body;
    body.add("taskId", task_id).add("token", m_token);
    // The token goes into this body, but query_task_state_execute posts only the task id.
    return query_task_state_execute(m_url + endpoint::kTaskQuery, body.str(), result, failure);
}

} // namespace QTavrinOS

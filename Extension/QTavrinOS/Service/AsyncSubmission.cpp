/*
 * Submits tasks without waiting for their results. Every asynchronous form here builds or takes a
 * body and goes through submit_once, which posts once. It accepts the reply only when the reply
 * carries a non-empty "taskId" and its "errCode" reads as success. The id reaches the caller only
 * after both checks, so on any failure task_id keeps what it held before the call.
 */
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

ErrorCode QTavrinMachineImp::asynchronous_execute(const std::string& url, const std::string& body, std::string& task_id)
{
    TAVRIN_LOG(INFO, "asynchronous_execute start...");
    return submit_once(url, body, task_id);
}

ErrorCode QTavrinMachineImp::asynchronous_execute_vec(const std::string& url, const std::string& body,
                                                      std::string& task_id)
{
    TAVRIN_LOG(INFO, "asynchronous_execute_vec start...");
    TAVRIN_LOG(INFO, "json_task_msg : ", body);
    return submit_once(url, body, task_id);
}

ErrorCode QTavrinMachineImp::submit_once(const std::string& url, const std::string& body, std::string& task_id)
{
    std::string reply;
    const PostOutcome outcome = post_once(url, body, reply);
    if (outcome != PostOutcome::replied) {
        TAVRIN_LOG(INFO, "tavrinos machine curl post fail:", reply);
        // Any outcome other than a reply is turned into a code by failed_post_code, with
        // JSON_FIELD_ERROR passed as its fallback; the log line shows whatever text the post left
        // in reply.
        return failed_post_code(outcome, ErrorCode::JSON_FIELD_ERROR);
    }
    TAVRIN_LOG(INFO, "str_resp : ", reply);

    JsonMsg::JsonParser parser;
    parser.load_json(reply.c_str());
    const std::string id = parser.get_string("taskId");
    if (id.empty()) {
        // Without a task id nothing was submitted, whatever "errCode" says.
        return ErrorCode::JSON_FIELD_ERROR;
    }
    // A task the service reports as failed is no success, even with an id;
    // nor is one whose code cannot be read.
    const ErrorCode code = reply_error_code(parser, CodeWidth::int32);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        return code;
    }
    // This is the only write to task_id, so callers that preset a marker or an empty text still
    // see it after every failed path above.
    task_id = id;
    return ErrorCode::NO_ERROR_FOUND;
}

std::string QTavrinMachineImp::async_execute_measure_task(const CalcConfig& config)
{
    TAVRIN_LOG(INFO, "async_execute_measure_task start...");
    const std::string body = build_chip_measure_task_json_msg(config);
    std::string task_id;
    // The returned code is dropped here: a failed post or reply check leaves the local task_id
    // empty, so the caller gets the empty text.
    asynchronous_execute(m_url + endpoint::kChipRun, body, task_id);
    TAVRIN_LOG(INFO, "Task id: ", task_id);
    return task_id;
}

ErrorCode QTavrinMachineImp::async_execute_measure_task_vec(const CalcConfig& config, std::string& task_id)
{
    TAVRIN_LOG(INFO, "async_execute_measure_task_vec start...");
    const std::string body = build_chip_measure_task_json_msg_vec(config);
    TAVRIN_LOG(INFO, "msg: ", body);
    return asynchronous_execute_vec(m_url + endpoint::kChipRun, body, task_id);
}

ErrorCode QTavrinMachineImp::async_execute_em_compute_task(const std::string& parameter_json, std::string& task_id)
{
    TAVRIN_LOG(INFO, "async_execute_em_compute_task start...");
    const std::string body = build_chip_em_compute_task_json_msg(parameter_json);
    TAVRIN_LOG(INFO, "msg: ", body);
    // The em-compute body goes to its own endpoint but uses the same single-post submission and
    // checks as the measurement list.
    return asynchronous_execute_vec(m_url + endpoint::kEmCompute, body, task_id);
}

} // namespace QTavrinOS

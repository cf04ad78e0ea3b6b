/*
 * Builds and posts noise-learning tasks, and fetches a task's compiled program, for the machine
 * client. execute_noise_learning_task turns the caller's parameter JSON into a task body through
 * build_chip_noise_learning_task_json_msg and posts it through synchronous_noise_learning, which
 * reads the task id from the reply. execute_query_compile_prog posts a task id, adding the token
 * when one is held, and query_compile_prog_execute hands back one of the two programs in the
 * reply. Both posts go through post_with_retries and report failure through a return value.
 */
#include <exception>
#include <iostream>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/Service/TaskParameters.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

namespace {

// Written into task_id when a post fails or the reply carries no usable task id, so the caller
// gets this fixed text instead of an id.
constexpr const char* failed_task_id = "task execute error";

/// The members a noise-learning "Configuration" takes over, in its order.
constexpr ParameterMember noise_learning_members[] = {
    {"pattern", ParameterKind::int32},           {"file", ParameterKind::string},
    {"noise_model_file", ParameterKind::string}, {"samples", ParameterKind::uint32},
    {"nl_shots", ParameterKind::uint32},         {"depths", ParameterKind::uint32_array},
    {"qem_base_method", ParameterKind::int32},
};

} // namespace

// An exception thrown while building the body or while posting it is logged and turned into
// ERR_PARAMETER; on that path task_id keeps whatever value it had.
ErrorCode QTavrinMachineImp::execute_noise_learning_task(const std::string& parameter_json, std::string& task_id)
{
    TAVRIN_LOG(INFO, "execute_noise_learning_task start...");
    try {
        const std::string body = build_chip_noise_learning_task_json_msg(parameter_json);
        return synchronous_noise_learning(m_url + endpoint::kNoiseLearning, body, task_id);
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, error.what());
        return ErrorCode::ERR_PARAMETER;
    }
}

std::string QTavrinMachineImp::build_chip_noise_learning_task_json_msg(const std::string& parameter_json)
{
    JsonMsg::JsonParser params;
    params.load_json(parameter_json.c_str());
    if (!params.has_member_string("ir")) {
        refuse_parameters();
    }
    // The single program goes into a one-element array, so "ir" in the body is a list although the
    // caller gives one string.
    JsonArray programs;
    programs.push_back(params.get_string("ir"));
    JsonObject body;
    // The header fields are fixed for every task: "QMachineType" "5" is the QMType::REAL_CHIP
    // value, and only "ir" and "Configuration" come from the caller's JSON.
    body.add("ir", programs)
        .add("callbackAddr", "TCP_CB")
        .add("ChipID", "72")
        .add("QMachineType", "5")
        .add("Configuration", copy_parameter_members(params, noise_learning_members));
    return body.str();
}

ErrorCode QTavrinMachineImp::synchronous_noise_learning(const std::string& url, const std::string& body,
                                                        std::string& task_id)
{
    TAVRIN_LOG(INFO, "synchronous_noise_learning start...");
    TAVRIN_LOG(INFO, "req_str: ", body);
    std::string reply;
    const PostOutcome outcome = post_with_retries(url, body, reply, [](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail:", error);
    });
    // Any outcome other than a reply sets the error task id; failed_post_code chooses the returned
    // code from the outcome, given ERR_TCP_INIT_FATLT.
    if (outcome != PostOutcome::replied) {
        task_id = failed_task_id;
        return failed_post_code(outcome, ErrorCode::ERR_TCP_INIT_FATLT);
    }
    TAVRIN_LOG(INFO, "str_resp: ", reply);

    JsonMsg::JsonParser parser;
    parser.load_json(reply.c_str());
    const std::string id = parser.get_string("taskId");
    // A missing taskId and an empty one are treated alike: both give JSON_FIELD_ERROR and the
    // error task id, and only a non-empty id reaches task_id.
    if (!parser.has_member_string("taskId") || id.empty()) {
        task_id = failed_task_id;
        return ErrorCode::JSON_FIELD_ERROR;
    }
    task_id = id;
    return ErrorCode::NO_ERROR_FOUND;
}

// without_compensate is only read: true asks for the program without compensation, false for the
// compiled output.
bool QTavrinMachineImp::execute_query_compile_prog(std::string task_id, std::string& prog, bool& without_compensate)
{
    TAVRIN_LOG(INFO, "execute_query_compile_prog start...");
    TAVRIN_LOG(INFO, "Task id : ", task_id);
    JsonObject body;
    body.add("taskid", task_id);
    add_token_when_held(body);
    return query_compile_prog_execute(m_url + endpoint::kCompiledProgram, body.str(), without_compensate, prog);
}

bool QTavrinMachineImp::query_compile_prog_execute(const std::string& url, const std::string& body,
                                                   bool& without_compensate, std::string& prog)
{
    TAVRIN_LOG(INFO, "query_compile_prog_execut start...");
    std::string reply;
    const bool posted = post_with_retries(url, body, reply, [&url](const std::string& error) {
                            TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail:", error, ", url:", url);
                        }) == PostOutcome::replied;
    if (!posted) {
        return false;
    }

    JsonMsg::JsonParser parser;
    parser.load_json(reply.c_str());
    // The errCode check applies only to an object reply that has the field; any value but "0" ends
    // the query, printing code and errInfo masked on standard output and logging errInfo.
    if (parser.is_object() && parser.has_member("errCode") && parser.get_string("errCode") != "0") {
        const std::string info = parser.get_string("errInfo");
        std::cout << "errCode: " << mask_secrets(parser.get_string("errCode")) << "\nerrInfo: " << mask_secrets(info)
                  << std::endl;
        TAVRIN_LOG(ERROR, "Error: Task execute failed!! errInfo: ", info);
        return false;
    }
    // Absent fields fail here and empty ones below, each with its own message.
    if (!parser.has_member("compile_output_prog") || !parser.has_member("without_compensate_prog")) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine get query result msg fail");
        return false;
    }
    const std::string compensated = parser.get_string("compile_output_prog");
    const std::string uncompensated = parser.get_string("without_compensate_prog");
    // Both programs must be present and non-empty even though only one is handed back; on every
    // false return prog keeps its old value.
    if (compensated.empty() || uncompensated.empty()) {
        static const char* const missing = "taskinfo does not have without_compensate_prog or compile_output_prog!!!";
        TAVRIN_LOG(ERROR, missing);
        std::cout << missing << std::endl;
        return false;
    }
    prog = without_compensate ? uncompensated : compensated;
    return true;
}

} // namespace QTavrinOS

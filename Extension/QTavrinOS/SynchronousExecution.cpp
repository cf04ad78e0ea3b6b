#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "QTavrinOS/Pauses.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/SecretMasking.h"
#include "QTavrinOS/TCPClient.h"

namespace QTavrinOS {
namespace {

/// Reads the submission reply. True with the task id when the service took
/// the task; otherwise reports the refusal and sets `refusal`.
bool read_submission_reply(const std::string& reply, const char* separator, std::string& task_id, ErrorCode& refusal)
{
    JsonMsg::JsonParser reader;
    reader.load_json(reply.c_str());
    unsigned int code = 0;
    reader._get_member("errCode", code);
    if (reader.is_object() && code == 0 && reader.has_member("taskId")) {
        task_id = reader.get_string("taskId");
        return true;
    }
    const std::string info = reader.get_string("errInfo");
    TAVRIN_LOG(ERROR, "Task failed, errCode: ", code, separator, info);
    std::cout << "Task failed, errCode: " << code << separator << info << std::endl;
    refusal = code != 0 ? error_code_from_int(code) : ErrorCode::JSON_FIELD_ERROR;
    return false;
}

/// Waits on the TCP result channel at the HTTP port plus one. True with the
/// result message once it has been filed and taken back for the task.
bool receive_on_channel(QTavrinMachineImp& machine, const std::string& task_id, std::string& result_text)
{
    // The port is 16-bit and the addition wraps: an HTTP port of 65535 gives 0.
    const auto port = static_cast<unsigned short>(machine.tcp_port() + 1);
    Zorvex3::TCPClient client;
    if (!client.init(machine.tcp_host().c_str(), port, task_id)) {
        return false;
    }
    const int subscription = client.send_data(task_id, TCPMsg::HEART_BEAT);
    if (subscription != static_cast<int>(task_id.size() + TCPMsg::kFrameOverhead)) {
        return false;
    }
    client.run_heart_thread();
    std::string received;
    const bool got_result = client.wait_recv_task_result(received, task_id);
    client.stop_heart_thread();
    if (!got_result) {
        return false;
    }

    TAVRIN_LOG(INFO, "recved msg: ", mask_secrets(received), " task id: ", task_id);
    machine.handle_recv_msg(received);
    result_text = machine.get_result_blocking(task_id);
    if (result_text == "error") {
        return false;
    }
    TAVRIN_LOG(INFO, "Got task_result for task ", task_id, ", task_result:", mask_secrets(result_text));
    return true;
}

/// The decimal number at the start of a state text (blanks and a sign
/// allowed), 0 when there is none.
long leading_state_number(const std::string& state)
{
    return std::strtol(state.c_str(), nullptr, 10);
}

bool is_waiting_state(long state)
{
    return state == 1 || state == 2 || state == 5; // received, calculating, queued
}

/// Polls the task state with the submission reply as the query body until
/// the task leaves the waiting states, then reads the last reply.
ErrorCode poll_task_state(QTavrinMachineImp& machine, const std::string& submission_reply, const std::string& task_id,
                          const std::function<ErrorCode(JsonMsg::JsonParser&)>& read_result)
{
    TAVRIN_LOG(INFO, "task_State 1 is System received task.\ntask_State 2 is system calculating task.\n"
                     "task_State 5 is task in queue.");
    const std::string query_url = machine.url() + "/task/realQuantum/query";
    for (std::uint64_t poll = 1;; ++poll) {
        std::string query_reply;
        if (!machine.query_task_state_execute(query_url, submission_reply, query_reply)) {
            // Every post of the query failed: nothing more can be learnt about the task.
            TAVRIN_LOG(ERROR, "Error: task state query failed for task ", task_id, ": ", query_reply);
            return ErrorCode::ERR_TCP_INIT_FATLT;
        }
        TAVRIN_LOG(INFO, "On ", poll, " times queryResult is :", mask_secrets(query_reply));

        JsonMsg::JsonParser reader;
        reader.load_json(query_reply.c_str());
        const long state = leading_state_number(reader.get_string("taskState"));
        int code = 0;
        reader._get_member("errCode", code);
        if (is_waiting_state(state)) {
            pause_for(Pauses::get().state_poll);
            continue;
        }
        if (code != 0) {
            TAVRIN_LOG(INFO, "Got task errInfo for task ", task_id, ", task_result:", reader.get_string("errInfo"));
            return error_code_from_int(code);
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
    TAVRIN_LOG(INFO, "req_str: ", mask_secrets(body));

    std::string reply;
    const bool posted = post_with_retries(url, body, reply, [](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail:", mask_secrets(error));
    });
    if (!posted) {
        return ErrorCode::ERR_TCP_INIT_FATLT;
    }
    TAVRIN_LOG(INFO, "on json parser:", mask_secrets(reply));

    try {
        std::string task_id;
        ErrorCode refusal = ErrorCode::NO_ERROR_FOUND;
        if (!read_submission_reply(reply, vec ? "errInfo: " : ", errInfo: ", task_id, refusal)) {
            return refusal;
        }
        TAVRIN_LOG(INFO, "task id:", task_id);

        std::string result_text;
        if (receive_on_channel(*this, task_id, result_text)) {
            JsonMsg::JsonParser reader;
            reader.load_json(result_text.c_str());
            return read_result(reader);
        }
        return poll_task_state(*this, reply, task_id, read_result);
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "tavrinos machine synchronous_execute fail: ", error.what());
        throw;
    }
}

} // namespace QTavrinOS

/*
 * Logs in to the service with either an API key or a username and password. Each entry point
 * builds a JSON body and hands it to login_tavrin_execute, which posts with retries and passes the
 * reply to read_login_reply. Each failure in the post or in the reply goes through fail_login,
 * which records its code and reason in m_login_failure. A success clears that record and may store
 * a new token. missing_token_code later reports the recorded code while no token is held.
 */
#include <utility>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

ErrorCode QTavrinMachineImp::execute_login_tavrin_api(const std::string& api_key)
{
    TAVRIN_LOG(INFO, "execute_login_tavrin_with_api start...");
    m_secrets.hold(api_key);
    JsonObject body;
    body.add("apiKey", api_key);
    return login_tavrin_execute(m_url + endpoint::kApiKeyLogin, body.str());
}

ErrorCode QTavrinMachineImp::execute_login_tavrin(const std::string& username, const std::string& password)
{
    TAVRIN_LOG(INFO, "execute_login_tavrin start...");
    m_secrets.hold(password);
    JsonObject body;
    body.add("username", username).add("password", password);
    return login_tavrin_execute(m_url + endpoint::kPasswordLogin, body.str());
}

ErrorCode QTavrinMachineImp::login_tavrin_execute(const std::string& url, const std::string& body)
{
    TAVRIN_LOG(INFO, "login_tavrin execut start...");
    std::string reply;
    std::string transport_error;
    const PostOutcome outcome = post_with_retries(url, body, reply, [&url, &transport_error](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail: ", error, ", url:", url);
        transport_error = error;
    });
    // A reply over the size bound becomes ERR_TASK_BUF_OVERFLOW through failed_post_code; any
    // other unreplied outcome becomes JSON_FIELD_ERROR.
    if (outcome != PostOutcome::replied) {
        return fail_login(failed_post_code(outcome, ErrorCode::JSON_FIELD_ERROR),
                          "the service was not reached: " + mask_secrets(transport_error));
    }
    return read_login_reply(reply);
}

ErrorCode QTavrinMachineImp::read_login_reply(const std::string& reply)
{
    JsonMsg::JsonParser parser;
    // The load result is not checked: a text that does not parse leaves the root null, so the
    // object test below reports it.
    parser.load_json(reply.c_str());
    if (!parser.is_object()) {
        return fail_login(ErrorCode::UNDEFINED_ERROR, "the reply is not a JSON object");
    }
    if (!parser.has_member("errCode")) {
        return fail_login(ErrorCode::UNDEFINED_ERROR, "the reply has no \"errCode\"");
    }
    ErrorCode code = ErrorCode::NO_ERROR_FOUND;
    if (!read_error_code(parser, CodeWidth::int32, code)) {
        return fail_login(code, "the reply's \"errCode\" is not an integer");
    }
    if (code != ErrorCode::NO_ERROR_FOUND) {
        TAVRIN_LOG(ERROR, "Login failed! response: ", reply);
        return fail_login(code, "the service refused it: " + mask_secrets(parser.get_string("errInfo")));
    }
    // get_string gives an empty text for a missing or non-string token; the earlier token then
    // stays, and the login still counts as a success.
    const std::string token = parser.get_string("token");
    if (!token.empty()) {
        set_token(token);
    }
    m_login_failure = {};
    TAVRIN_LOG(INFO, "login_tavrin succeeded.");
    return ErrorCode::NO_ERROR_FOUND;
}

ErrorCode QTavrinMachineImp::fail_login(ErrorCode code, std::string reason)
{
    m_login_failure = {code, std::move(reason)};
    return code;
}

void QTavrinMachineImp::set_token(const std::string& token)
{
    m_secrets.hold(token);
    m_token = token;
}

ErrorCode QTavrinMachineImp::missing_token_code() const
{
    // With a token held, no error is reported whatever failure is recorded; without one, the last
    // login failure's code is returned.
    return m_token.empty() ? m_login_failure.code : ErrorCode::NO_ERROR_FOUND;
}

} // namespace QTavrinOS

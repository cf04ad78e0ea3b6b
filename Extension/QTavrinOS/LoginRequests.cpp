/*
 * Logs in either with an API key or with a user name and password. Each builds its JSON body,
 * posts it to its own login path under the base URL with retries, and reads the reply. The reply
 * must be an object with an errCode member. Zero means success, and a non-empty token is kept. A
 * non-zero code is logged with secrets masked and mapped to an error code. A post that fails on
 * every try gives JSON_FIELD_ERROR.
 */
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/SecretMasking.h"

namespace QTavrinOS {

ErrorCode QTavrinMachineImp::execute_login_tavrin_api(const std::string& api_key)
{
    TAVRIN_LOG(INFO, "execute_login_tavrin_with_api start...");
    JsonObject body;
    body.add("apiKey", api_key);
    return login_tavrin_execute(m_url + "/management/tavrinosmachinelogin", body.str());
}

ErrorCode QTavrinMachineImp::execute_login_tavrin(const std::string& username, const std::string& password)
{
    TAVRIN_LOG(INFO, "execute_login_tavrin start...");
    JsonObject body;
    body.add("username", username).add("password", password);
    return login_tavrin_execute(m_url + "/management/login", body.str());
}

ErrorCode QTavrinMachineImp::login_tavrin_execute(const std::string& url, const std::string& body)
{
    TAVRIN_LOG(INFO, "login_tavrin execut start...");
    std::string reply;
    const bool posted = post_with_retries(url, body, reply, [&url](const std::string& error) {
        TAVRIN_LOG(ERROR, "Error: tavrinos machine curl post fail: ", error, ", url:", url);
    });
    if (!posted) {
        return ErrorCode::JSON_FIELD_ERROR;
    }
    return read_login_reply(reply);
}

ErrorCode QTavrinMachineImp::read_login_reply(const std::string& reply)
{
    JsonMsg::JsonParser parser;
    parser.load_json(reply.c_str());
    if (!parser.is_object() || !parser.has_member("errCode")) {
        return ErrorCode::UNDEFINED_ERROR;
    }
    int code = 0;
    parser._get_member("errCode", code);
    if (code != 0) {
        TAVRIN_LOG(ERROR, "Login failed! response: ", mask_secrets(reply));
        return error_code_from_int(code);
    }
    const std::string token = parser.get_string("token");
    // An empty token leaves the token from an earlier login in place, yet the login still counts
    // as a success.
    if (!token.empty()) {
        m_token = token;
    }
    TAVRIN_LOG(INFO, "login_tavrin succeeded.");
    return ErrorCode::NO_ERROR_FOUND;
}

} // namespace QTavrinOS

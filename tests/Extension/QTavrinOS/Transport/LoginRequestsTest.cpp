/*
 * Drives the client's two log-in calls against the scripted HTTP service of StandInFixture. Each
 * test checks the JSON body posted, the ErrorCode returned and the token kept afterwards. Cases
 * rescript the service's reply and seed the token with set_token, so the token held after the call
 * shows whether the reply was accepted.
 */
#include <string>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Common/ErrorCode.h"
#include "support/TestSupport.h"

using QTavrinOS::ErrorCode;
using tavrin_test::StandInFixture;

class Login : public StandInFixture {};

TEST_F(Login, ApiKeyLogInPostsOneBodyAndStoresTheToken)
{
    EXPECT_EQ(client.execute_login_tavrin_api("key-1"), ErrorCode::NO_ERROR_FOUND);
    // bodies() lists the bodies posted to one path, and the text is compared byte for byte, so the
    // key order apiKey then flag is fixed.
    EXPECT_EQ(bodies("/management/tavrinosmachinelogin"),
              std::vector<std::string>{R"({"apiKey":"key-1","TavrinOSMachineFlag":true})"});
    EXPECT_EQ(standin().requests().size(), 1u);
    EXPECT_EQ(client.token(), standin().token());
    EXPECT_FALSE(client.token().empty());
}

TEST_F(Login, UserLogInPostsNameBeforePassword)
{
    EXPECT_EQ(client.execute_login_tavrin("ada", "pw\"1"), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(bodies("/management/login"),
              std::vector<std::string>{R"({"username":"ada","password":"pw\"1","TavrinOSMachineFlag":true})"});
    EXPECT_EQ(client.token(), standin().token());
}

TEST_F(Login, TheReplyDecidesTheCodeAndTheToken)
{
    struct Case {
        const char* reply; // a JSON rule value for "reply"
        bool raw;
        int code;
        const char* token_after; // token held after a log-in that starts with "old"
    };
    // A reply that is not an object, or has no errCode, gives 36, and an errCode that is not an
    // integer gives 3. The token changes only when the code comes out 0 and the reply carries a
    // non-empty token.
    const Case cases[] = {
        {"{}", false, 36, "old"},
        {"[1]", false, 36, "old"},
        {"\"not json at all\"", true, 36, "old"},
        {R"({"errCode":1001,"token":"new"})", false, 1001, "old"},
        {R"({"errCode":0,"token":"new"})", false, 0, "new"},
        {R"({"errCode":0,"token":""})", false, 0, "old"},
        {R"({"errCode":0})", false, 0, "old"},
        // a code that is no integer is a field error, never a success
        {R"({"errCode":"7","token":"new"})", false, 3, "old"},
        {R"({"errCode":"0","token":"new"})", false, 3, "old"},
        {R"({"errCode":null,"token":"new"})", false, 3, "old"},
        // an integer beyond 32 bits counts as 0
        {R"({"errCode":4294967296,"token":"new"})", false, 0, "new"},
    };
    for (const auto& c : cases) {
        standin().reset();
        // With raw, the string value is sent as the body itself, as in the CurlPost cases, so the
        // quoted text arrives as something that is not JSON.
        standin().script(std::string(R"([{"path":"/management/login","reply":)") + c.reply +
                         (c.raw ? R"(,"raw":true}])" : "}]"));
        client.set_token("old");
        EXPECT_EQ(QTavrinOS::to_int(client.execute_login_tavrin("u", "p")), c.code) << c.reply;
        EXPECT_EQ(client.token(), c.token_after) << c.reply;
        EXPECT_EQ(standin().requests().size(), 1u) << "a reply is never posted for again: " << c.reply;
    }
}

TEST_F(Login, AnUnreachableServiceIsTriedElevenTimes)
{
    standin().script(R"([{"path":"/management/tavrinosmachinelogin","close":true}])");
    client.set_token("old");
    EXPECT_EQ(client.execute_login_tavrin_api("k"), ErrorCode::JSON_FIELD_ERROR);
    // close makes every post fail at the connection, so the call uses up all eleven tries and
    // returns JSON_FIELD_ERROR without touching the token.
    EXPECT_EQ(standin().requests().size(), 11u);
    EXPECT_EQ(client.token(), "old");
}

TEST_F(Login, NoSecretReachesAnyOutputWithLoggingOn)
{
    const std::string api_key = "apikey-S3CRET";
    const std::string password = "pass-S3CRET";
    const std::string refused_token = "refused-S3CRET";
    // Logging is on, and both stdout and stderr are captured, so every stream the calls can write
    // to is searched.
    QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
    testing::internal::CaptureStdout();
    std::string out;
    {
        tavrin_test::StderrCapture err;
        client.execute_login_tavrin_api(api_key);
        client.execute_login_tavrin("user", password);
        CalcConfig config;
        config.ir = "QINIT 1";
        std::string task_id;
        client.async_execute_measure_task(config);
        client.async_execute_measure_task_vec(config, task_id);
        client.execute_noise_learning_task(R"({"ir":"QINIT 1"})", task_id);
        client.build_full_amplitude_expectation_task_json_msg("QINIT 1", {{{{0, 'Z'}}, {1.0, 0.0}}}, {0}, "c");
        // A refused log-in whose reply carries a token must keep that token out of the log too,
        // while still printing the failure line checked below.
        standin().script(std::string(R"([{"path":"/management/login","reply":{"errCode":5,"token":")") + refused_token +
                         R"("}}])");
        client.execute_login_tavrin("user", password);
        out = err.text();
    }
    out += testing::internal::GetCapturedStdout();
    QTavrinOS::QTavrinLog::get_instance().set_log_on(false);

    ASSERT_NE(out.find("Login failed! response: "), std::string::npos) << "logging must be on";
    // standin().token() is the token the service issued on the successful log-ins.
    for (const std::string& secret : {api_key, password, refused_token, standin().token()}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret << " in:\n" << out;
    }
}

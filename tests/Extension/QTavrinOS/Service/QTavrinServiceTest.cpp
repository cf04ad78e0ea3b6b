#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/UrlOverrideFile.h"
#include "support/ScratchDir.h"
#include "support/ServiceFixture.h"
#include "support/ShortPauses.h"
#include "support/TestSupport.h"

namespace {

using QTavrinOS::UrlOverrideFile;
using Zorvex3::QTavrinService;

// Nothing listens on port 1 of the loopback address: every post is refused at once.
const char* const kNobodyListens = "http://127.0.0.1:1";

/// Points the override file into a private directory and shortens the pauses
/// between failed posts; both are restored afterwards.
class ServiceStartUp : public testing::Test {
protected:
    // Setting the path here keeps each test's override file inside m_dir, which is removed with
    // the fixture.
    void SetUp() override { UrlOverrideFile::set_path(m_dir.file("sysinfo")); }
    void TearDown() override
    {
        UrlOverrideFile::reset_path();
        // Several tests turn logging on, and the logger is shared through get_instance, so it is
        // switched off again.
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
    }
    void write_override(const std::string& content) { std::ofstream(UrlOverrideFile::path()) << content; }

    tavrin_test::ScopedPauses m_pauses;
    tavrin_test::ScratchDir m_dir;
};

/// Standard output (the log) and standard error of one action.
template <typename Action> std::pair<std::string, std::string> outputs_of(const Action& action)
{
    // Standard error goes through a capture object, while standard output goes through gtest's
    // capture.
    tavrin_test::StderrCapture err;
    testing::internal::CaptureStdout();
    action();
    std::string out = testing::internal::GetCapturedStdout();
    return {out, err.text()};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(ServiceStartUp, OverrideFileReplacesTheUrlAndSaysSoOnStandardError)
{
    // The URL is the file's first word; init_config writes it back through url, and standard error
    // names both the file and the new URL.
    write_override("http://127.0.0.1:1 second-token\n");
    std::string url = "http://given.example:8080";
    auto [log, err] = outputs_of([&] {
        QTavrinService service(kNobodyListens, false, "key");
        service.init_config(url, true);
    });
    EXPECT_EQ(url, "http://127.0.0.1:1");
    EXPECT_TRUE(contains(err, UrlOverrideFile::path())) << err;
    EXPECT_TRUE(contains(err, "http://127.0.0.1:1")) << err;
    EXPECT_TRUE(contains(log, "Tavrin url: http://127.0.0.1:1")) << log;
}

TEST_F(ServiceStartUp, MissingOverrideFileKeepsTheGivenUrlSilently)
{
    // The given URL is kept, and neither the permission warning nor the standard-error notice
    // appears.
    std::string url = "http://127.0.0.1:1";
    auto [log, err] = outputs_of([&] {
        QTavrinService service(kNobodyListens, false, "key");
        service.init_config(url, true);
    });
    EXPECT_EQ(url, "http://127.0.0.1:1");
    EXPECT_TRUE(contains(log, "Tavrin url: http://127.0.0.1:1")) << log;
    EXPECT_FALSE(contains(log, "No Permission")) << log;
    EXPECT_FALSE(contains(err, "service URL taken from")) << err;
}

TEST_F(ServiceStartUp, ReadOnlyOverrideFileCountsAsMissing)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write any file";
    }
    // A readable file would switch to port 2, so the URL staying on port 1 shows the unwritable
    // file was skipped.
    write_override("http://127.0.0.1:2\n");
    chmod(UrlOverrideFile::path().c_str(), 0444);
    std::string url = "http://127.0.0.1:1";
    QTavrinService service(kNobodyListens, false, "key");
    service.init_config(url, false);
    EXPECT_EQ(url, "http://127.0.0.1:1");
}

TEST_F(ServiceStartUp, EmptyOverrideFileAndEmptyUrlWarnAndStillConstruct)
{
    // A file of white space gives no URL and neither does the empty argument, so the warning is
    // logged while construction still completes.
    write_override("  \n");
    auto [log, err] = outputs_of([] { QTavrinService service("", true, "key"); });
    const auto warning = log.find("Warn: No Permission with Tavrin, try run local.");
    const auto init_result = log.find("m_tavrin_backend init return 0");
    const auto closing = log.find("***************** QTavrinService::init ok ****************");
    ASSERT_NE(warning, std::string::npos) << log;
    ASSERT_NE(init_result, std::string::npos) << log;
    ASSERT_NE(closing, std::string::npos) << log;
    // The log order is fixed: warning, then the backend's init result, then the closing line.
    EXPECT_LT(warning, init_result);
    EXPECT_LT(init_result, closing);
    EXPECT_FALSE(contains(err, "service URL taken from")) << "an empty file replaces nothing";
}

TEST_F(ServiceStartUp, AnUnusableUrlIsAnnouncedAndEveryCallEndsWithTheInvalidUrlCode)
{
    // Each URL fails one check, and the reason is spelled out in the single standard-error line
    // with errCode 32.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1", "it has no port"},
        {"http://127.0.0.1:port", "its port is not a number"},
        {"http://:8060", "it has no host"},
        {"ftp://127.0.0.1:1", "its scheme \"ftp\" is not http or https"},
    };
    for (const auto& [url, problem] : cases) {
        std::unique_ptr<QTavrinService> service;
        auto [log, err] = outputs_of([&] { service = std::make_unique<QTavrinService>(url, true, "user", "pw"); });
        EXPECT_EQ(err, std::string("tavrin_service: start failed with errCode 32 ERR_INVALID_URL: unusable URL \"") +
                           url + "\": " + problem + "\n");
        // No log-in is attempted, and no text from a failed number conversion appears.
        EXPECT_FALSE(contains(log, "execute_login_tavrin start...")) << log;
        EXPECT_FALSE(contains(log + err, "stoul")) << log;
        EXPECT_TRUE(contains(log, "***************** on QTavrinService::init ok ****************")) << log;

        Zorvex3::QProg prog = tavrin_test::ServiceFixture::bell_program();
        // Later calls return empty results, and run_simulator throws with code 32 in its message.
        outputs_of([&] {
            EXPECT_TRUE(service->run(prog, 1000, "72", true, true, true, {}, "", 0).empty());
            EXPECT_EQ(service->async_run(prog, 1000, "72", true, true, true, {}, false, "", 0), "");
            try {
                service->run_simulator(prog, 10);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "Error: full_amplitude run error: 32");
            }
        });
    }
}

TEST_F(ServiceStartUp, AnOverrideUrlOfAnotherSchemeIsRefusedLikeAGivenOne)
{
    // A URL from the override file goes through the same checks as a given one.
    write_override("gopher://127.0.0.1:1\n");
    auto [log, err] = outputs_of([] { QTavrinService service(kNobodyListens, false, "key"); });
    EXPECT_TRUE(contains(err, "tavrin_service: start failed with errCode 32 ERR_INVALID_URL: unusable URL "
                              "\"gopher://127.0.0.1:1\": its scheme \"gopher\" is not http or https\n"))
        << err;
}

TEST_F(ServiceStartUp, ClosingLineNamesTheEntryPoint)
{
    // The API-key form closes with "QTavrinService::init ok", and the user-and-password form
    // closes with "on QTavrinService::init ok" after a version line.
    auto [api_key_log, e1] = outputs_of([] { QTavrinService service(kNobodyListens, true, "key"); });
    EXPECT_TRUE(contains(api_key_log, "***************** QTavrinService::init ok ****************"));
    auto [user_log, e2] = outputs_of([] { QTavrinService service(kNobodyListens, true, "user", "pw"); });
    EXPECT_TRUE(contains(user_log, "***************** on QTavrinService::init ok ****************"));
    EXPECT_TRUE(contains(user_log, "***************** On QTavrinService::init Version: 1.0\n"));
}

TEST_F(ServiceStartUp, LogSwitchOffWritesNoLine)
{
    write_override("");
    // With logging off nothing reaches standard output, even though an empty URL otherwise logs a
    // warning.
    auto [log, err] = outputs_of([] { QTavrinService service("", false, "key"); });
    EXPECT_EQ(log, "");
}

TEST_F(ServiceStartUp, UnreachableServiceStillBuildsAndLaterCallsFailEmpty)
{
    // The service still constructs; the log-in, run and async_run then fail with empty results,
    // while version still answers.
    QTavrinService service(kNobodyListens, false, "key");
    EXPECT_FALSE(service.login_tavrin_with_api_key("key"));
    EXPECT_EQ(service.version(), "Version: 1.0");
    EXPECT_TRUE(service
                    .run(std::vector<std::string>{"QINIT 1\nCREG 1\nH q[0]\nMEASURE q[0],c[0]"}, 1000,
                         "any_quantum_chip", true, true, true, {}, "", 0)
                    .empty());
    EXPECT_EQ(service.async_run(std::string("QINIT 1"), 1000, "72", true, true, true, {}, false, "", 0), "");
}

TEST_F(ServiceStartUp, LogInBodyKeyIsEscapedAsJsonRequires)
{
    QTavrinService service("", false, "key");
    std::string key = "a\"b\\c";
    // In the key a"b\c, both the quote and the backslash are escaped.
    EXPECT_EQ(service.build_init_msg(key), R"({"apiKey":"a\"b\\c"})");
}

using ServiceLogIn = tavrin_test::ServiceFixture;

TEST_F(ServiceLogIn, ApiKeyLogsInOnceAndTheTokenIsKept)
{
    // The fixture's service posted this log-in when it was built, and the token from its reply
    // appears in the query body.
    const auto body = only_body("/management/tavrinosmachinelogin");
    EXPECT_STREQ((*body)["apiKey"].GetString(), "facade-test-key");
    EXPECT_EQ(service->build_query_msg("t"), R"({"token":")" + standin.token() + R"(","taskId":"t"})");
}

TEST_F(ServiceLogIn, UserNameAndPasswordGoToTheirOwnEndpoint)
{
    // A service built with user name and password posts to /management/login instead.
    QTavrinService user_service(standin.base_url(), false, "someone", "pw");
    const auto body = only_body("/management/login");
    EXPECT_STREQ((*body)["username"].GetString(), "someone");
    EXPECT_STREQ((*body)["password"].GetString(), "pw");
    EXPECT_EQ(user_service.build_query_msg("t"), R"({"token":")" + standin.token() + R"(","taskId":"t"})");
}

TEST_F(ServiceLogIn, RefusedLogInIsLoggedWithItsCodeAndLeavesNoToken)
{
    // The log-in is refused with code 5; the constructor logs that, still logs its closing line,
    // and keeps no token.
    standin.script(R"([{"path":"/management/tavrinosmachinelogin","error_code":5}])");
    QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
    testing::internal::CaptureStdout();
    QTavrinService refused(standin.base_url(), true, "bad-key");
    const std::string log = testing::internal::GetCapturedStdout();
    QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
    EXPECT_TRUE(contains(log, "Catch unknow exceptionlogin tavrin error,please check the parms,error code:5")) << log;
    EXPECT_TRUE(contains(log, "***************** QTavrinService::init ok ****************")) << log;
    EXPECT_EQ(refused.build_query_msg("t"), R"({"token":"","taskId":"t"})");

    // With the refusal scripted again, a later log-in with the same key returns false.
    standin.script(R"([{"path":"/management/tavrinosmachinelogin","error_code":5}])");
    EXPECT_FALSE(refused.login_tavrin_with_api_key("bad-key"));
}

TEST_F(ServiceLogIn, AFailedLogInIsAnnouncedAndCallsThatNeedTheTokenFailAtOnceWithItsCode)
{
    struct Case {
        const char* rule; ///< for the log-in path; empty: nothing listens at the URL
        int code;
        const char* reason; ///< part of the announced line
    };
    // code is the errCode the start-up reports: 3 when nothing listens and when errCode is the
    // string "0", 36 for replies that are not objects or lack errCode, and the service's own 5
    // when it refuses.
    const Case cases[] = {
        {"", 3, "Couldn't connect"},
        {R"("status": 500, "raw": true, "reply": "<html>internal error</html>")", 36, "not a JSON object"},
        {R"("raw": true, "reply": "not json")", 36, "not a JSON object"},
        {R"("reply": {"errInfo": "no code"})", 36, "no \"errCode\""},
        {R"("reply": {"errCode": "0", "token": "t"})", 3, "not an integer"},
        {R"("error_code": 5, "error_info": "key unknown")", 5, "the service refused it: key unknown"},
        // credentials the client never held, in the server's free text
        {R"("error_code": 5, "error_info": "key unknown, token=TOKEN-abc")", 5, "key unknown, token=***"},
    };
    const std::string nobody = kNobodyListens;
    for (const Case& c : cases) {
        // reset clears rules and recorded requests, so each case counts only its own posts.
        standin.reset();
        const bool listens = *c.rule != '\0';
        if (listens) {
            standin.script(std::string(R"([{"path": "/management/tavrinosmachinelogin", )") + c.rule + "}]");
        }
        std::unique_ptr<QTavrinService> refused;
        auto [out, err] = outputs_of(
            [&] { refused = std::make_unique<QTavrinService>(listens ? standin.base_url() : nobody, false, "k-17"); });
        // Logging is off, so standard output stays empty, while the notice goes to standard error
        // regardless.
        EXPECT_EQ(out, "") << c.rule;
        // One line on standard error with the code and the reason, even with logging off.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(contains(err, "tavrin_service: log-in failed with errCode " + std::to_string(c.code))) << err;
        EXPECT_TRUE(contains(err, c.reason)) << err;
        // Neither the API key nor a token named in the server's text is shown; the token is masked
        // as ***.
        EXPECT_FALSE(contains(err, "k-17")) << err;
        EXPECT_FALSE(contains(err, "TOKEN-abc")) << err;

        // Calls whose request carries the token fail at once with the log-in's code.
        Zorvex3::QProg prog = bell_program();
        outputs_of([&] {
            EXPECT_TRUE(refused->run(prog, 1000, "72", true, true, true, {}, "", 0).empty());
            EXPECT_EQ(refused->async_run(prog, 1000, "72", true, true, true, {}, false, "", 0), "");
            std::string program;
            EXPECT_FALSE(refused->query_compile_prog("t", program, true));
            try {
                refused->run_simulator(prog, 10);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "Error: full_amplitude run error: " + std::to_string(c.code));
            }
        });
        if (listens) {
            EXPECT_EQ(standin.requests().size(), 1u) << "only the log-in was posted: " << c.rule;
        }
    }
}

TEST_F(ServiceLogIn, InitConfigStartsOverWithoutAToken)
{
    std::string url = standin.base_url();
    // init_config drops the token and does not log in again, so the log-in path still has one
    // request.
    service->init_config(url, false);
    EXPECT_EQ(service->build_query_msg("t"), R"({"token":"","taskId":"t"})");
    EXPECT_EQ(standin.requests("/management/tavrinosmachinelogin").size(), 1u);
}

TEST_F(ServiceLogIn, TokenFromAReplyTheCallerPosted)
{
    std::string reply = R"({"errCode":0,"token":"posted-by-caller"})";
    // The token from a reply the caller posted replaces the current one and is sent with the next
    // run.
    EXPECT_EQ(service->get_token(reply), QTavrinOS::ErrorCode::NO_ERROR_FOUND);
    service->async_run(bell_program(), 1000, "72", true, true, true, {}, false, "", 0);
    const auto body = only_body("/task/realQuantum/run");
    EXPECT_STREQ((*body)["token"].GetString(), "posted-by-caller");
}

} // namespace

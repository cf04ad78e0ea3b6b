#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/SecretMasking.h"
#include "support/ServiceFixture.h"
#include "support/TestSupport.h"

TEST(SecretMasking, MasksTheValuesOfTheThreeSecretMembers)
{
    struct Case {
        std::string text, masked;
    };
    const Case cases[] = {
        {R"({"token":"t0k","a":1})", R"({"token":"***","a":1})"},
        {R"({"username":"u","password":"p\"w"})", R"({"username":"u","password":"***"})"},
        {R"({ "apiKey" :  "k" , "x" : "token"})", R"({ "apiKey" :  "***" , "x" : "token"})"},
        {R"({"token":12345})", R"({"token":"***"})"},
        {R"({"token":{"a":"}"},"b":2})", R"({"token":"***","b":2})"},
        // a body cut short, and a text that is not JSON
        {R"({"a":1,"token":"abc)", R"({"a":1,"token":"***")"},
        {R"(Login failed! response: {"errCode":1,"token":"t"})",
         R"(Login failed! response: {"errCode":1,"token":"***"})"},
        // names that only look alike, and a secret name used as a value
        {R"({"tokens":"v","Token":"w","name":"token"})", R"({"tokens":"v","Token":"w","name":"token"})"},
        // a request quoted inside a string of a reply
        {R"({"echo":"{\"token\":\"inner\",\"x\":1}"})", R"({"echo":"{\"token\":\"***\",\"x\":1}"})"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
    }
}

TEST(SecretMasking, MasksCredentialShapedFieldsInServerFreeText)
{
    struct Case {
        std::string text, masked;
    };
    const Case cases[] = {
        {"login refused: token=TOKEN-abc expired", "login refused: token=*** expired"},
        {"password: hunter2, retry", "password: ***, retry"},
        {"api_key = 'k 1'; apikey=k2&apiKey:k3", "api_key = ***; apikey=***&apiKey:***"},
        {R"(bad secret="s 3" given)", "bad secret=*** given"},
        {R"({"secret":"s","api_key":"a","apikey":"b"})", R"({"secret":"***","api_key":"***","apikey":"***"})"},
        // other names, a name inside a longer word, a name without a value
        {"tokens=1 mytoken=2 token_id=3 token=", "tokens=1 mytoken=2 token_id=3 token="},
        {"no token here: just prose", "no token here: just prose"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
    }
}

TEST(SecretMasking, RepeatedMembersAreAllMasked)
{
    const std::string body = R"({"token":"abc","QProg":["H q[0]"],"token":"abc"})";
    const std::string masked = QTavrinOS::mask_secrets(body);
    EXPECT_EQ(masked, R"({"token":"***","QProg":["H q[0]"],"token":"***"})");
}

TEST(SecretMasking, HeldValuesAreMaskedWhereverTheyStandForAsLongAsTheyAreHeld)
{
    const std::string key = "key\"7-x";
    {
        QTavrinOS::HeldSecrets held;
        held.hold(key);
        held.hold("key\"7-xyz"); // holds the other: masked whole, not as "***yz"
        held.hold("");
        struct Case {
            std::string text, masked;
        };
        const Case cases[] = {
            {"errInfo: key\"7-x was refused", "errInfo: *** was refused"},
            {R"({"errInfo":"bad key\"7-x!","msg":"key\"7-xyz"})", R"({"errInfo":"bad ***!","msg":"***"})"},
            {"key\"7-xkey\"7-x", "******"},
            {"key 7-x", "key 7-x"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
        }
    }
    EXPECT_EQ(QTavrinOS::mask_secrets("key\"7-x"), "key\"7-x") << "released with its holder";
}

namespace {

class SecretsInServerTexts : public tavrin_test::ServiceFixture {
protected:
    /// A text of the service that echoes both secrets of the session.
    std::string echo() const { return "key facade-test-key, token " + standin.token(); }

    /// Standard output and standard error of `action`, with logging on or off.
    template <typename Action> std::string outputs_of(bool log_on, const Action& action)
    {
        QTavrinOS::QTavrinLog::get_instance().set_log_on(log_on);
        tavrin_test::StderrCapture err;
        testing::internal::CaptureStdout();
        action();
        const std::string out = testing::internal::GetCapturedStdout();
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
        return out + err.text();
    }

    void expect_masked(const std::string& output, const char* what) const
    {
        EXPECT_EQ(output.find("facade-test-key"), std::string::npos) << what << ":\n" << output;
        EXPECT_EQ(output.find(standin.token()), std::string::npos) << what << ":\n" << output;
        EXPECT_NE(output.find("key ***, token ***"), std::string::npos) << what << ":\n" << output;
    }
};

} // namespace

TEST_F(SecretsInServerTexts, NoPathPrintsOrLogsAnEchoedSecret)
{
    const std::string run_path = "/task/realQuantum/run";
    const std::string echoed_info = R"("errInfo": ")" + echo() + R"(")";
    struct Case {
        const char* what;
        std::string rules;
        bool channel;
        bool needs_log; ///< the echo reaches only the log on this path
    };
    const Case cases[] = {
        {"refused submission", R"([{"path": ")" + run_path + R"(", "reply": {"errCode": 12, )" + echoed_info + "}}]",
         true, false},
        {"result message on the channel",
         R"([{"path": "channel", "frames": [{"type": 2, "members": {"errCode": 12, )" + echoed_info + "}}]}]", true,
         false},
        {"failed task found by polling",
         R"([{"path": ")" + run_path + R"(", "task": {"states": ["2", "4"], "errCode": 7, "errInfo": ")" + echo() +
             R"("}}])",
         false, true},
    };
    for (const Case& c : cases) {
        for (const bool log_on : {false, true}) {
            if (c.needs_log && !log_on) {
                continue;
            }
            standin.reset();
            standin.control("POST", "channel", std::string(R"({"listening": )") + (c.channel ? "true" : "false") + "}");
            standin.script(c.rules);
            const std::string output = outputs_of(log_on, [&] {
                service->run(std::vector<Zorvex3::QProg>{bell_program()}, 1000, "72", true, true, true, {}, "", 0);
            });
            expect_masked(output, c.what);
        }
    }
}

TEST_F(SecretsInServerTexts, TheGetterAndTheLogInDoNotShowThemEither)
{
    for (const bool log_on : {false, true}) {
        standin.reset();
        standin.script(R"([{"path": "/task/realQuantum/run", "task": {"states": ["4"], "errCode": 7, "errInfo": ")" +
                       echo() + R"("}}])");
        const std::string task_id = service->async_run(bell_program(), 1000, "72", true, true, true, {}, false, "", 0);
        std::vector<std::map<std::string, double>> result;
        QTavrinOS::ErrorCode code = QTavrinOS::ErrorCode::NO_ERROR_FOUND;
        std::string info;
        expect_masked(outputs_of(log_on, [&] { service->get_measure_result(task_id, result, code, info); }), "getter");

        standin.script(R"([{"path": "/management/tavrinosmachinelogin", "error_code": 5, "error_info": ")" + echo() +
                       R"("}])");
        expect_masked(outputs_of(log_on, [&] { service->login_tavrin_with_api_key("facade-test-key"); }), "log-in");
    }
}

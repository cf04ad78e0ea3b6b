/*
 * Tests mask_secrets, which replaces secret values in text with "***". It covers the values of
 * token, password, apiKey and similar members, both in JSON and in name=value free text, and also
 * any value held by a live HeldSecrets object, even when JSON escapes spell it. Held values are
 * released with their holder, short held values are masked only where they form a whole value, and
 * masking must stay linear on megabyte inputs. A fixture then drives the service through the
 * scripted server and checks that echoed secrets reach neither standard output nor standard error,
 * with logging on or off.
 */
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/SecretMasking.h"
#include "support/CloudStandIn.h"
#include "support/ServiceFixture.h"
#include "support/TestSupport.h"

TEST(SecretMasking, MasksTheValuesOfTheThreeSecretMembers)
{
    struct Case {
        std::string text, masked;
    };
    // A string value keeps its quotes around "***". A number or a nested object is replaced whole
    // by a quoted "***", including braces inside its strings, and a value cut off at the end of
    // the text is closed with a quote. Names that differ by case or by an extra letter are left
    // alone, and a request quoted inside a reply string is masked with its escaped quotes kept.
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
    // In free text, a standalone name followed by = or : (spaces allowed) has its value masked. In
    // these cases an unquoted value ends at a space, comma or ampersand, and a quoted value is
    // replaced together with its quotes. A name inside a longer word, or one with nothing after =,
    // is left as it is.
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
    // Both occurrences of the same member are masked, and the array between them is untouched.
    EXPECT_EQ(masked, R"({"token":"***","QProg":["H q[0]"],"token":"***"})");
}

TEST(SecretMasking, HeldValuesAreMaskedWhereverTheyStandForAsLongAsTheyAreHeld)
{
    // The key contains a quote character, so its JSON form (with a backslash before the quote)
    // differs from its raw form; the cases show it masked in both forms.
    const std::string key = "key\"7-xq";
    {
        QTavrinOS::HeldSecrets held;
        held.hold(key);
        held.hold("key\"7-xqyz"); // holds the other: masked whole, not as "***yz"
        // Holding an empty value must mask nothing, or the unchanged "key 7-xq" case below would
        // fail.
        held.hold("");
        struct Case {
            std::string text, masked;
        };
        // Two adjacent copies become two masks, and the longer held value is masked whole rather
        // than as its shorter prefix plus a tail; a space in place of the quote is no match.
        const Case cases[] = {
            {"errInfo: key\"7-xq was refused", "errInfo: *** was refused"},
            {R"({"errInfo":"bad key\"7-xq!","msg":"key\"7-xqyz"})", R"({"errInfo":"bad ***!","msg":"***"})"},
            {"key\"7-xqkey\"7-xq", "******"},
            {"key 7-xq", "key 7-xq"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
        }
    }
    EXPECT_EQ(QTavrinOS::mask_secrets("key\"7-xq"), "key\"7-xq") << "released with its holder";
}

namespace {

struct MaskCase {
    std::string text, masked;
};

// Reports each mismatch together with its input text, so a failing case can be found in a long
// list.
void expect_masked_as(const std::vector<MaskCase>& cases)
{
    for (const MaskCase& c : cases) {
        EXPECT_EQ(QTavrinOS::mask_secrets(c.text), c.masked) << c.text;
    }
}

} // namespace

TEST(SecretMasking, HeldValuesAreFoundHoweverJsonWritesTheirCharacters)
{
    QTavrinOS::HeldSecrets held;
    held.hold("APIKEY-S3CR3T-9f1c2e");
    held.hold("tok/en/abc123");
    held.hold("schl\xC3\xBCssel-\xF0\x9F\x94\x91-42"); // a two-byte and a four-byte character
    expect_masked_as({
        {R"({"errCode":33,"errInfo":"bad key APIKEY\u002dS3CR3T-9f1c2e"})",
         R"({"errCode":33,"errInfo":"bad key ***"})"},
        {R"(x\u0041PIKEY-S3CR3T-9F1C2E\u002D\u0041PIKEY-S3CR3T-9f1c2\u0065y)",
         R"(x\u0041PIKEY-S3CR3T-9F1C2E\u002D***y)"},
        {R"("\u0041\u0050\u0049\u004b\u0045\u0059\u002d\u0053\u0033\u0043\u0052\u0033\u0054\u002d\u0039\u0066\u0031\u0063\u0032\u0065")",
         R"("***")"},
        {R"({"path":"tok\/en\/abc123"})", R"({"path":"***"})"},
        {R"(schl\u00fcssel-\ud83d\udd11-42 and schl\u00FCssel-)"
         "\xF0\x9F\x94\x91"
         R"(-42)",
         "*** and ***"},
        // an escaped backslash before the value, and a value next to an escape of its own
        {R"(\\APIKEY-S3CR3T-9f1c2e\n)", R"(\\***\n)"},
        // escapes that decode to something else leave the text as it is
        {R"(APIKEY\u002eS3CR3T-9f1c2e APIKEY\u002S3CR3T-9f1c2e)",
         R"(APIKEY\u002eS3CR3T-9f1c2e APIKEY\u002S3CR3T-9f1c2e)"},
    });
}

TEST(SecretMasking, AShortHeldValueIsMaskedOnlyWhereItIsAWholeValue)
{
    QTavrinOS::HeldSecrets held;
    held.hold("a");
    held.hold("Task");
    // A one-letter or short held value is masked only where it is the whole text or a whole JSON
    // string value, escaped or not; inside words, inside other values or in a long run of the same
    // letter it stays, so ordinary texts keep their letters.
    expect_masked_as({
        {"a", "***"},
        {"Task", "***"},
        {R"({"errCode":1,"errInfo":"a","msg":"\u0061","x":"Task"})",
         R"({"errCode":1,"errInfo":"***","msg":"***","x":"***"})"},
        // inside other words and values the client's own texts stay whole
        {"Task failed, errCode: 33errInfo: a:a", "Task failed, errCode: 33errInfo: a:a"},
        {R"({"errInfo":"a:a:a","msg":"Task failed","b":"aa"})", R"({"errInfo":"a:a:a","msg":"Task failed","b":"aa"})"},
        {std::string(1000, 'a'), std::string(1000, 'a')},
    });
}

TEST(SecretMasking, HostileTextsOfMegabytesAreMaskedInLinearTime)
{
    QTavrinOS::HeldSecrets held;
    held.hold("a");
    held.hold("aaaaaaaaaaab");
    // Each text is one piece repeated to at least 2 << 20 bytes (2 MiB). The pieces are full of
    // near-matches of the held values, escapes, free-text names and JSON member starts, which is
    // where matching that backs up at each position would turn quadratic.
    const std::size_t size = std::size_t{2} << 20;
    const auto repeated = [size](const std::string& piece) {
        std::string text;
        while (text.size() < size) {
            text += piece;
        }
        return text;
    };
    const std::string texts[] = {
        repeated("a:"),      repeated("k="),      repeated("a"),        repeated("aaaaaaaaaaab"),
        repeated("\"a\","),  repeated("\\u0061"), repeated("token=a "), repeated("\\\"token\\\":\\\"a\\\","),
        repeated("{\"a\":"), repeated("token%%"),
    };
    for (const std::string& text : texts) {
        const auto start = std::chrono::steady_clock::now();
        const std::string masked = QTavrinOS::mask_secrets(text);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Linear work takes milliseconds here; work that grows with the square of
        // the text took minutes.
        EXPECT_LT(took.count(), 10000) << text.substr(0, 24);
        // Unlike the one-letter value, the twelve-letter held value must be masked even inside an
        // unbroken run, so no copy of it may remain in any of these texts.
        EXPECT_EQ(masked.find("aaaaaaaaaaab"), std::string::npos) << text.substr(0, 24);
    }
}

namespace {

// Runs real service calls against the scripted server and captures both output streams, so that
// each test can check that replies echoing the API key "facade-test-key" and the session token
// come out masked.
class SecretsInServerTexts : public tavrin_test::ServiceFixture {
protected:
    /// A text of the service that echoes both secrets of the session.
    std::string echo() const { return "key facade-test-key, token " + standin.token(); }

    /// Standard output and standard error of `action`, with logging on or off.
    template <typename Action> std::string outputs_of(bool log_on, const Action& action)
    {
        QTavrinOS::QTavrinLog::get_instance().set_log_on(log_on);
        // The stderr capture exists for the whole action and is read after stdout capture ends, so
        // both streams cover the same calls.
        tavrin_test::StderrCapture err;
        testing::internal::CaptureStdout();
        action();
        const std::string out = testing::internal::GetCapturedStdout();
        QTavrinOS::QTavrinLog::get_instance().set_log_on(false);
        // Logging is switched off before returning so that the next case starts silent.
        return out + err.text();
    }

    void expect_masked(const std::string& output, const char* what) const
    {
        EXPECT_EQ(output.find("facade-test-key"), std::string::npos) << what << ":\n" << output;
        EXPECT_EQ(output.find(standin.token()), std::string::npos) << what << ":\n" << output;
        // Besides checking that both secrets are absent, this requires the echo itself to appear
        // with each secret replaced, which proves the text was printed masked rather than dropped.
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
    // Three paths carry the echo back: a refused submission, a result frame on the channel, and a
    // failed task found by polling. With the channel not listening, the client has to find the
    // failure by polling, and that path shows the echo only in the log.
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
            // With logging off the polling path prints no echo at all, and expect_masked requires
            // the masked echo to appear, so that combination is skipped.
            if (c.needs_log && !log_on) {
                continue;
            }
            // The server is reset and reconfigured before each run so that one case's rules and
            // channel setting cannot serve the next.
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
        // The scripted task carries errCode 7 with the echo as errInfo, and the getter's output
        // must show it masked with logging on or off.
        expect_masked(outputs_of(log_on, [&] { service->get_measure_result(task_id, result, code, info); }), "getter");

        // The log-in refusal returns the echo as its error info, which covers the path that sends
        // the API key itself.
        standin.script(R"([{"path": "/management/tavrinosmachinelogin", "error_code": 5, "error_info": ")" + echo() +
                       R"("}])");
        expect_masked(outputs_of(log_on, [&] { service->login_tavrin_with_api_key("facade-test-key"); }), "log-in");
    }
}

TEST_F(SecretsInServerTexts, AnEchoWithEscapedCharactersIsMaskedInEveryLine)
{
    // The service writes some characters of the echo as JSON escapes; the log
    // shows its reply as it came, escapes and all.
    const std::string token = standin.token();
    char first[8];
    std::snprintf(first, sizeof first, "\\u%04x", static_cast<unsigned char>(token[0]));
    const std::string echo = R"(key facade\u002dtest\u002Dkey, token )" + std::string(first) + token.substr(1);
    const std::string refusal = R"({"errCode":33,"errInfo":")" + echo + R"("})";
    // The refusal is handed to the script as hex, so that its backslash escapes reach the client
    // exactly as written.
    const std::string rules =
        R"([{"path": "/task/realQuantum/run", "times": 1, "reply_hex": ")" + tavrin_test::hex_of(refusal) + R"("}])";
    for (const bool log_on : {false, true}) {
        standin.script(rules);
        const std::string output =
            outputs_of(log_on, [&] { service->run(bell_program(), 1000, "72", true, true, true, {}, "", 0); });
        expect_masked(output, log_on ? "log on" : "log off");
        if (log_on) {
            // The logged reply keeps its raw form but has both secrets replaced, and the escapes
            // that were part of them go with them.
            EXPECT_NE(output.find(R"(on json parser:{"errCode":33,"errInfo":"key ***, token ***"})"), std::string::npos)
                << output;
        }
    }
}

TEST_F(SecretsInServerTexts, AOneLetterTokenLeavesTheClientsOwnTextsWhole)
{
    // Log-in yields the one-letter token "a", and the next two submissions fail with errInfo "a",
    // so the short-value rule is tested on the service's real output.
    standin.script(R"([{"path": "/management/tavrinosmachinelogin", "times": 1, "reply": {"errCode": 0, "token": "a"}},
                       {"path": "/task/realQuantum/run", "times": 2, "error_code": 33, "error_info": "a"}])");
    // With logging off, a successful log-in prints nothing.
    ASSERT_EQ(outputs_of(false, [&] { service->login_tavrin_with_api_key("facade-test-key"); }), "");
    for (const bool log_on : {false, true}) {
        const std::string output =
            outputs_of(log_on, [&] { service->run(bell_program(), 1000, "72", true, true, true, {}, "", 0); });
        EXPECT_NE(output.find("Task failed, errCode: 33errInfo: ***\n"), std::string::npos) << output;
        // An "a" inside the client's own words, such as "Task", must stay unmasked.
        EXPECT_EQ(output.find("T***sk"), std::string::npos) << output;
    }
}

/*
 * Tests the service's reply readers. parser_submit_json reads a submission reply, and
 * parser_result_json reads task-result replies and fills the result slots for each machine kind.
 * Two text helpers are covered as well: json_string_transfer_encoding and binary_to_inter.
 * result_reply and task_result build replies with one task record, the result written as a JSON
 * string inside it. count_of counts occurrences in captured stderr, so each failure can be checked
 * to print exactly one report line with the expected wording.
 */
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/JsonErrors.h"
#include "QTavrinOS/Transport/UrlOverrideFile.h"
#include "support/DecimalTexts.h"
#include "support/TestSupport.h"

namespace {

using Zorvex3::QTavrinService;

/// A service that never reaches a cloud: its URL has no readable port, so the
/// start-up stops before any log-in. The readers need no connection.
class ReplyReaders : public testing::Test {
protected:
    // The override path is set before the service is built, and TearDown's reset_path restores it
    // for later tests.
    void SetUp() override
    {
        QTavrinOS::UrlOverrideFile::set_path("/nonexistent/reply-readers/sysinfo");
        service = std::make_unique<QTavrinService>("http://127.0.0.1:port", false, "key");
    }
    void TearDown() override { QTavrinOS::UrlOverrideFile::reset_path(); }

    std::unique_ptr<QTavrinService> service;
};

/// A task-result reply of the second form holding one task record.
std::string result_reply(const std::string& state, const std::string& kind, const std::string& record_members)
{
    // For state "3", kind "5" and empty members this gives
    // {"success":true,"obj":{"qcodeTaskNewVo":{"taskResultList":[{"taskState":"3","rQMachineType":"5"}]}}}.
    // A non-empty record_members must start with a comma.
    return R"({"success":true,"obj":{"qcodeTaskNewVo":{"taskResultList":[{"taskState":")" + state +
           R"(","rQMachineType":")" + kind + "\"" + record_members + "}]}}}";
}

/// A "taskResult" member holding `result` as JSON text inside a string.
std::string task_result(const std::string& result)
{
    // Only double quotes get a backslash, so {"a":1} becomes {\"a\":1}; the texts passed in hold
    // no backslashes.
    std::string escaped;
    for (char c : result) {
        if (c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    return R"(,"taskResult":")" + escaped + "\"";
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching again from at + 1 also counts overlapping matches, e.g. "aa" in "aaa" gives 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ReplyReaders, SubmissionReplyGivesTheTaskId)
{
    std::string reply = R"({"success":true,"obj":{"taskId":"T-17"}})";
    std::string task_id;
    // Returns true and copies obj.taskId into task_id.
    EXPECT_TRUE(service->parser_submit_json(reply, task_id));
    EXPECT_EQ(task_id, "T-17");
}

TEST_F(ReplyReaders, RefusedOrUnreadableSubmissionThrowsWithOneReportLine)
{
    struct Case {
        std::string reply;
        std::string message; ///< empty: the JSON reader's own text
    };
    // The first case is a refusal whose message becomes the exception text. The rest are text that
    // is not JSON, a success flag that is not a boolean, and a success with no taskId; for these
    // only the report line is checked.
    const Case cases[] = {
        {R"({"success":false,"message":"no such chip"})", "no such chip"},
        {"not json", ""},
        {R"({"success":"yes"})", ""},
        {R"({"success":true,"obj":{}})", ""},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        std::string task_id = "unchanged";
        // The capture is made inside the loop, so each case sees only its own stderr.
        tavrin_test::StderrCapture err;
        try {
            service->parser_submit_json(reply, task_id);
            ADD_FAILURE() << "no exception for " << c.reply;
        } catch (const std::runtime_error& e) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
            const std::string report = err.text();
            // The report must name the function once and contain the exception text once, so the
            // error is printed a single time.
            EXPECT_EQ(count_of(report, "parser_submit_json"), 1u) << report;
            EXPECT_EQ(count_of(report, e.what()), 1u) << report;
        }
        // Checked after the catch: a failed read must leave task_id as it was.
        EXPECT_EQ(task_id, "unchanged");
    }
}

TEST_F(ReplyReaders, PendingTaskKeepsItsStateAndLeavesTheSlots)
{
    // parser_result_json returns true for a task still in progress and false once results are
    // read. A record in state 2 fills no slot even though it carries a result, and its state is
    // kept.
    std::string reply = result_reply("2", "5", task_result(R"({"key":["0"],"value":[1.0]})"));
    std::string unused;
    EXPECT_TRUE(service->parser_result_json(reply, unused));
    EXPECT_EQ(service->task_state(), 2);
    EXPECT_TRUE(service->prob_result().empty());

    // State "1" with no taskResult member also reads as pending.
    reply = result_reply("1", "5", "");
    EXPECT_TRUE(service->parser_result_json(reply, unused));
    EXPECT_EQ(service->task_state(), 1);
}

TEST_F(ReplyReaders, FinishedResultsLandInTheSlotOfTheirKind)
{
    std::string unused;

    // Probabilities replace what the map held; integer values are accepted.
    std::string reply = result_reply("3", "5", task_result(R"({"key":["00","11"],"value":[0.25,1]})"));
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    // Kind "0" reads the capitalised Key and Value members. The key "01" repeats, and the map
    // keeps its first value 0.5, not 0.9. The map holds only this reply's pairs, so "00" and "11"
    // from the previous reply are gone.
    reply = result_reply("3", "0", task_result(R"({"ResultType":1,"Key":["01","10","01"],"Value":[0.5,0.5,0.9]})"));
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    const std::map<std::string, double> expected_probabilities = {{"01", 0.5}, {"10", 0.5}};
    EXPECT_EQ(service->prob_result(), expected_probabilities);

    // Kind "1" fills expectation from a single Value. prob_result is checked again to show this
    // kind leaves the probability map as it was.
    reply = result_reply("3", "1", task_result(R"({"ResultType":4,"Value":-0.75})"));
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    EXPECT_DOUBLE_EQ(service->expectation(), -0.75);
    EXPECT_EQ(service->prob_result(), expected_probabilities);

    // Kind "2" pairs each Key with ValueReal[i] + ValueImag[i]·i as one amplitude.
    reply = result_reply("3", "2", task_result(R"({"Key":["0","1"],"ValueReal":[0.6,0.0],"ValueImag":[0.0,-0.8]})"));
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    const std::map<std::string, std::complex<double>> expected_amplitudes = {{"0", {0.6, 0.0}}, {"1", {0.0, -0.8}}};
    EXPECT_EQ(service->amplitude_result(), expected_amplitudes);

    // Kind "3" gives the first real with the first imaginary value. The extra 9.0 and the unequal
    // lengths cause no failure.
    reply = result_reply("3", "3", task_result(R"({"ValueReal":[0.5,9.0],"ValueImag":[-0.5]})"));
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    EXPECT_EQ(service->single_amplitude(), std::complex<double>(0.5, -0.5));

    // Kind "7" takes qstfidelity, a number written as a string, from the record itself; its result
    // text is an empty object.
    reply = result_reply("3", "7", task_result("{}") + R"(,"qstfidelity":"0.875")");
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    EXPECT_DOUBLE_EQ(service->qst_fidelity(), 0.875);
}

TEST_F(ReplyReaders, NumbersAreReadToTheNearestDouble)
{
    // Each supplied text is read twice, as a probability inside taskResult and as a quoted
    // fidelity, and both must round to c.value.
    for (const auto& c : tavrin_test::decimal_texts_within_range()) {
        const std::string where = c.text.substr(0, 40);
        std::string unused;
        std::string reply = result_reply("3", "5", task_result(R"({"key":["a"],"value":[)" + c.text + "]}"));
        ASSERT_FALSE(service->parser_result_json(reply, unused)) << where;
        EXPECT_PRED2(tavrin_test::same_double, service->prob_result().at("a"), c.value) << where;

        reply = result_reply("3", "7", task_result("{}") + R"(,"qstfidelity":")" + c.text + "\"");
        ASSERT_FALSE(service->parser_result_json(reply, unused)) << where;
        EXPECT_PRED2(tavrin_test::same_double, service->qst_fidelity(), c.value) << where;
    }
}

TEST_F(ReplyReaders, DensityMatrixTakesTheLargestSquareRowByRow)
{
    // Five elements: the first four make a 2 x 2 matrix, the fifth is left over.
    const std::string density = R"([{\"r\":1,\"i\":0},{\"r\":0.5,\"i\":0.25},{\"r\":0.5,\"i\":-0.25},)"
                                R"({\"r\":0,\"i\":0},{\"r\":7,\"i\":7}])";
    // The density text goes in unchanged after task_result, so its quotes are escaped by hand in
    // the literal; kind "6" reads it.
    std::string reply = result_reply("3", "6", task_result("{}") + R"(,"qstresult":")" + density + "\"");
    std::string unused;
    ASSERT_FALSE(service->parser_result_json(reply, unused));
    const std::vector<std::vector<std::complex<double>>> expected = {{{1.0, 0.0}, {0.5, 0.25}},
                                                                     {{0.5, -0.25}, {0.0, 0.0}}};
    // Elements fill rows of two in order, so the third element {0.5,-0.25} lands at row 1, column
    // 0.
    EXPECT_EQ(service->qst_density(), expected);
}

TEST_F(ReplyReaders, FailuresInsideTheRecordBecomeOneConvertedError)
{
    struct Case {
        std::string reply;
        std::string cause; ///< the cause the one report line names, if it is a fixed text
    };
    // Kinds "4" and "8" are not machine kinds the reader takes, and state "4" is a failed run. The
    // other cases are a string value, key and value counts that differ in either spelling, a
    // taskResult that is not JSON, a fidelity that is not a number, and an empty record list. An
    // empty cause checks only the fixed prefix.
    const Case cases[] = {
        {result_reply("3", "4", task_result("{}")), "quantum machine type error"},
        {result_reply("3", "8", task_result("{}")), "quantum machine type error"},
        {result_reply("4", "5", ""), "Task run failed"},
        {result_reply("3", "5", task_result(R"({"key":["0"],"value":["0.5"]})")), ""},
        {result_reply("3", "5", task_result(R"({"key":["0"],"value":[0.5,0.5]})")), "key and value counts differ"},
        {result_reply("3", "0", task_result(R"({"ResultType":1,"Key":["0"],"Value":[1.0,0.0]})")),
         "key and value counts differ"},
        {result_reply("3", "5", R"(,"taskResult":"not json")"), ""},
        {result_reply("3", "7", task_result("{}") + R"(,"qstfidelity":"high")"), ""},
        {R"({"success":true,"obj":{"qcodeTaskNewVo":{"taskResultList":[]}}})", ""},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        std::string unused;
        tavrin_test::StderrCapture err;
        try {
            service->parser_result_json(reply, unused);
            ADD_FAILURE() << "no exception for " << c.reply;
        } catch (const std::runtime_error& e) {
            // Whatever the cause, the caller sees the same fixed message; the cause appears only
            // in the report line.
            EXPECT_EQ(std::string(e.what()), "parse result exception error") << c.reply;
        }
        const std::string report = err.text();
        // Exactly one newline in stderr, so nothing else is printed for the failure.
        EXPECT_EQ(count_of(report, "\n"), 1u) << "one report line per failure:\n" << report;
        EXPECT_EQ(count_of(report, "parser_result_json parse result exception error: " + c.cause), 1u) << report;
    }
}

TEST_F(ReplyReaders, RefusedQueryKeepsItsMessageAndUnreadableTextIsTheReadersError)
{
    // A refusal from the service: enMessage becomes both the exception text and err_message.
    std::string reply = "{\"success\":false,\n\"enMessage\":\"task unknown\"}";
    std::string unused;
    tavrin_test::StderrCapture err;
    // The inner catch checks the text and rethrows, so EXPECT_THROW still sees a runtime_error.
    EXPECT_THROW(
        {
            try {
                service->parser_result_json(reply, unused);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "task unknown");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(service->err_message(), "task unknown");
    // The reply is changed in place: its line breaks are removed before it is read.
    EXPECT_EQ(reply.find('\n'), std::string::npos); // the caller's text lost its line breaks

    std::string broken = "{\n\"success\":";
    // Text that does not parse throws the JSON library's parse_error rather than the converted
    // runtime_error, and still loses its line break.
    EXPECT_THROW(service->parser_result_json(broken, unused), rabbit::parse_error);
    EXPECT_EQ(broken, "{\"success\":");
    std::string no_flag = R"({"obj":{}})";
    // A reply with no success member throws type_mismatch.
    EXPECT_THROW(service->parser_result_json(no_flag, unused), rabbit::type_mismatch);
}

TEST_F(ReplyReaders, LineBreaksAreRemovedAndNothingElse)
{
    std::string text = "\n{\"a\":\r\n1}\n\n";
    service->json_string_transfer_encoding(text);
    // Only '\n' is dropped, at the start, middle and end; the '\r' before it stays.
    EXPECT_EQ(text, "{\"a\":\r1}");
}

TEST_F(ReplyReaders, BinaryDigitsBecomeDecimalText)
{
    // Leading zeros are ignored and empty text gives "0". 64 ones give 2^64 - 1, the largest
    // unsigned 64-bit value, and a 65-digit text still passes when its extra leading digit is a
    // zero.
    const std::pair<std::string, std::string> cases[] = {
        {"0", "0"},
        {"0000", "0"},
        {"1", "1"},
        {"1011", "11"},
        {"", "0"},
        {std::string(64, '1'), "18446744073709551615"},
        {"0" + std::string(63, '0') + "1", "1"},
    };
    for (const auto& [digits, decimal] : cases) {
        std::string text = digits;
        EXPECT_EQ(service->binary_to_inter(text), decimal) << digits;
    }

    // Refused: a letter, the digit 2, and a 1 followed by 64 zeros, which needs 65 bits.
    for (std::string bad : {std::string("10a1"), std::string("2"), std::string("1") + std::string(64, '0')}) {
        try {
            service->binary_to_inter(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::runtime_error& e) {
            // rfind(..., 0) == 0 checks that the message starts with "params error:" followed
            // directly by the input.
            EXPECT_EQ(std::string(e.what()).rfind("params error:" + bad, 0), 0u) << e.what();
        }
    }
}

} // namespace

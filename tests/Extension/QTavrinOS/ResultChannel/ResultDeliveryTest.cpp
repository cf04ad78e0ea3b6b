/*
 * Tests how a client built by ChannelFixture files messages from the result channel.
 * handle_recv_msg files each message under its task id for get_result_blocking, keeping only the
 * first message per id and handing it out once. asynchronous_execute submits a program and
 * registers a callback and a parser for the returned task id; a matching message then runs that
 * callback once instead of being filed. Callbacks may register further callbacks while they run.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/ChannelFixture.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"

using QTavrinOS::ErrorCode;
using QTavrinOS::ProbabilityMap;
using tavrin_test::ChannelFixture;

namespace {

const char* const kRun = "/task/run";
const std::string kBody = R"({"QProg":"QINIT 1"})";
// A reply for task "cb" whose taskResult is a JSON text with the single key "0" at probability
// 1.0.
const std::string kBell = R"({"taskId":"cb","errCode":0,"taskResult":"{\"key\":[\"0\"],\"value\":[1.0]}"})";

class ResultDelivery : public ChannelFixture {
protected:
    /// The next submission gets the task id `task_id`.
    void next_task_id(const std::string& task_id) const
    {
        // The script answers only the next /task/run call, giving it this task id.
        standin().script(R"([{"path": "/task/run", "times": 1, "task": {"task_id": ")" + task_id + R"("}}])");
    }

    // Feeds a raw text to the client as a message received on the result channel.
    void deliver(std::string message) { client.handle_recv_msg(message); }
};

struct Call {
    ErrorCode code;
    ProbabilityMap result;
};

} // namespace

TEST_F(ResultDelivery, MessagesAreFiledByTaskIdAndTakenOnce)
{
    deliver(R"({"taskId":"t","n":1})");
    deliver(R"({"taskId":"t","n":2})"); // a second message for the same task is dropped
    deliver(R"({"taskId":5,"n":3})");   // an id that is not a text files under the empty id
    deliver("not json");
    deliver(R"({"n":4})");
    EXPECT_EQ(client.get_result_blocking("t"), R"({"taskId":"t","n":1})");
    // A filed message is handed out once; asking again yields the text "error".
    EXPECT_EQ(client.get_result_blocking("t"), "error");
    // The message with the numeric id is the one filed under the empty id.
    EXPECT_EQ(client.get_result_blocking(""), R"({"taskId":5,"n":3})");
    EXPECT_EQ(client.get_result_blocking(""), "error");
}

TEST_F(ResultDelivery, AFiledCallbackRunsOnceWithTheParsersCodeAndResult)
{
    std::vector<Call> calls;
    const std::function<void(ErrorCode, const ProbabilityMap&)> callback = [&](ErrorCode code,
                                                                               const ProbabilityMap& result) {
        calls.push_back({code, result});
    };
    next_task_id("cb");
    ASSERT_EQ(client.asynchronous_execute(url(kRun), kBody, callback, QTavrinOS::_parser_probability_result,
                                          ProbabilityMap{}),
              ErrorCode::NO_ERROR_FOUND);
    next_task_id("cb"); // a second filing for the same id leaves the first callback in place
    const std::function<void(ErrorCode, const ProbabilityMap&)> other = [&](ErrorCode, const ProbabilityMap&) {
        ADD_FAILURE() << "the later callback must not run";
    };
    ASSERT_EQ(
        client.asynchronous_execute(url(kRun), kBody, other, QTavrinOS::_parser_probability_result, ProbabilityMap{}),
        ErrorCode::NO_ERROR_FOUND);

    testing::internal::CaptureStdout();
    deliver(kBell);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, ErrorCode::NO_ERROR_FOUND);
    // The parser turned the taskResult text into the map with "0" at 1.0.
    EXPECT_EQ(calls[0].result, (ProbabilityMap{{"0", 1.0}}));

    // The entry is used up: the next message for the id is filed for a waiting caller.
    deliver(kBell);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(client.get_result_blocking("cb"), kBell);

    // A parser that reports an error still leads to one call, with its code and the default result.
    next_task_id("bad");
    ASSERT_EQ(client.asynchronous_execute(url(kRun), kBody, callback, QTavrinOS::_parser_probability_result,
                                          ProbabilityMap{}),
              ErrorCode::NO_ERROR_FOUND);
    deliver(R"({"taskId":"bad","taskResult":7})");
    ASSERT_EQ(calls.size(), 2u);
    // A numeric taskResult, which is not a text, makes the parser report JSON_FIELD_ERROR, and the
    // callback receives the empty map passed as the default.
    EXPECT_EQ(calls[1].code, ErrorCode::JSON_FIELD_ERROR);
    EXPECT_TRUE(calls[1].result.empty());
}

TEST_F(ResultDelivery, NothingIsFiledForAnEmptyCallbackOrARefusedSubmission)
{
    const auto read_expectation = [this](JsonMsg::JsonParser& message, double& value) {
        return client.parser_expectation_result(message, value);
    };
    const std::function<void(ErrorCode, double)> empty;
    next_task_id("e");
    // An empty std::function registers nothing, so the message for "e" is filed for a waiting
    // caller instead.
    EXPECT_EQ(client.asynchronous_execute(url(kRun), kBody, empty, read_expectation, 0.0), ErrorCode::NO_ERROR_FOUND);
    deliver(R"({"taskId":"e"})");
    EXPECT_EQ(client.get_result_blocking("e"), R"({"taskId":"e"})");

    bool called = false;
    const std::function<void(ErrorCode, double)> callback = [&](ErrorCode, double) { called = true; };
    // A reply with an empty taskId makes the submission fail with JSON_FIELD_ERROR and registers
    // no callback, so the following message for the empty id calls nothing.
    standin().script(R"([{"path": "/task/run", "times": 1, "reply": {"taskId": ""}}])");
    EXPECT_EQ(client.asynchronous_execute(url(kRun), kBody, callback, read_expectation, 0.0),
              ErrorCode::JSON_FIELD_ERROR);
    deliver(R"({"taskId":""})");
    EXPECT_FALSE(called);
}

TEST_F(ResultDelivery, ACallbackMayFileAnotherCallbackOnTheSameClient)
{
    int inner_calls = 0;
    const std::function<void(ErrorCode, const ProbabilityMap&)> inner = [&](ErrorCode, const ProbabilityMap&) {
        ++inner_calls;
    };
    const std::function<void(ErrorCode, const ProbabilityMap&)> outer = [&](ErrorCode, const ProbabilityMap&) {
        // Registering from inside a running callback must return normally, and the new entry then
        // serves the next message for its own id.
        next_task_id("inner");
        EXPECT_EQ(client.asynchronous_execute(url(kRun), kBody, inner, QTavrinOS::_parser_probability_result,
                                              ProbabilityMap{}),
                  ErrorCode::NO_ERROR_FOUND);
    };
    next_task_id("outer");
    ASSERT_EQ(
        client.asynchronous_execute(url(kRun), kBody, outer, QTavrinOS::_parser_probability_result, ProbabilityMap{}),
        ErrorCode::NO_ERROR_FOUND);
    testing::internal::CaptureStdout();
    deliver(R"({"taskId":"outer","taskResult":[]})");
    deliver(R"({"taskId":"inner","taskResult":[]})");
    testing::internal::GetCapturedStdout();
    // The inner callback ran exactly once, on its own message.
    EXPECT_EQ(inner_calls, 1);
}

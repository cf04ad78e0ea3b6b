#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/ChannelFixture.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"

using QTavrinOS::ErrorCode;
using tavrin_test::ChannelFixture;

namespace {

const char* const kRun = "/task/realQuantum/run";
const char* const kQuery = "/task/realQuantum/query";
const std::string kBody = R"({"QProg":["QINIT 2"],"token":"t"})";

class SynchronousExecution : public ChannelFixture {
protected:
    // Makes the channel refuse connections, so the client has to poll the query path.
    void refuse_channel() const { standin().control("POST", "channel", R"({"listening": false})"); }

    ErrorCode run_probability(std::map<std::string, double>& result)
    {
        // The probability parser adds its entries to `result` rather than clearing it, as the
        // "kept" entry in the first test shows.
        return client.synchronous_execute(url(kRun), kBody, QTavrinOS::_parser_probability_result, result);
    }

    /// A run whose parser only notes that it was called.
    ErrorCode run_noting_the_parser()
    {
        // Returns success without reading the reply, so a test can tell from `parser_called`
        // whether a path reached the parser.
        const auto parser = [this](JsonMsg::JsonParser&) {
            parser_called = true;
            return ErrorCode::NO_ERROR_FOUND;
        };
        return client.synchronous_execute(url(kRun), kBody, parser);
    }

    // Reset by tests that call the run more than once.
    bool parser_called = false;
};

} // namespace

TEST_F(SynchronousExecution, AResultOnTheChannelReachesTheParserWithoutPolling)
{
    // The pre-existing "kept" entry must survive alongside the parsed "00" and "11".
    std::map<std::string, double> result{{"kept", 1.0}};
    EXPECT_EQ(run_probability(result), ErrorCode::NO_ERROR_FOUND);
    const std::map<std::string, double> expected{{"00", 0.5}, {"11", 0.5}, {"kept", 1.0}};
    EXPECT_EQ(result, expected);
    // A result that arrives on the channel means no query is posted.
    EXPECT_TRUE(standin().requests(kQuery).empty());
    const auto frames = channel_frames_when_acknowledged();
    ASSERT_FALSE(frames.empty());
    // The last frame recorded on the channel has type 4.
    EXPECT_EQ(frames.back().type, 4);
}

TEST_F(SynchronousExecution, WithTheChannelRefusedItPollsUntilTheTaskLeavesTheWaitingStates)
{
    // With the channel refused, the task passes through states 1 and 5 and finishes in 3, giving
    // one poll per state, three in all.
    standin().script(R"([{"path": "/task/realQuantum/run", "task": {"task_id": "t-135", "states": ["1", "5", "3"]}}])");
    refuse_channel();
    std::map<std::string, double> result;
    EXPECT_EQ(run_probability(result), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(result, (std::map<std::string, double>{{"00", 0.5}, {"11", 0.5}}));

    // Every poll posts the submission reply itself.
    const auto submission_reply = R"({"errCode":0,"errInfo":"","taskId":"t-135","TavrinOSMachineFlag":true})";
    const auto polls = bodies(kQuery);
    ASSERT_EQ(polls.size(), 3u);
    for (const auto& body : polls) {
        EXPECT_EQ(body, submission_reply);
    }
}

TEST_F(SynchronousExecution, AResultThatCannotBeFiledFallsBackToPolling)
{
    // A result message without "taskId" is received but cannot be filed for the task.
    standin().script(R"([{"path": "channel", "frames": [{"type": 2, "body": "{}"}]}])");
    std::map<std::string, double> result;
    EXPECT_EQ(run_probability(result), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(standin().requests(kQuery).size(), 1u);
}

TEST_F(SynchronousExecution, PostsThatAllFailAreRetriedElevenTimes)
{
    // Every run post has its connection dropped: 11 tries, then `ERR_TCP_INIT_FATLT`, with nothing
    // printed, no channel opened and the result untouched.
    standin().script(R"([{"path": "/task/realQuantum/run", "close": true}])");
    std::map<std::string, double> result{{"kept", 1.0}};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_probability(result), ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(standin().requests(kRun).size(), 11u);
    EXPECT_TRUE(channel_frames().empty());
    EXPECT_EQ(result.size(), 1u);
}

TEST_F(SynchronousExecution, ARefusedSubmissionReturnsItsCodeAndPrintsOneLine)
{
    struct Case {
        const char* reply;
        bool vec;
        ErrorCode code;
        const char* printed;
    };
    // In each case the submission is refused before any channel frame. Code 12 gives
    // `ERR_PRE_ESTIMATE` even when "taskId" is missing, so the code is read before the id. Every
    // other malformed reply is a field error. The `_vec` variant prints no ", " between the code
    // and "errInfo".
    const Case cases[] = {
        {R"({"errCode": 12, "errInfo": "estimate failed", "taskId": "x"})", false, ErrorCode::ERR_PRE_ESTIMATE,
         "Task failed, errCode: 12, errInfo: estimate failed\n"},
        {R"({"errCode": 12, "errInfo": "estimate failed"})", true, ErrorCode::ERR_PRE_ESTIMATE,
         "Task failed, errCode: 12errInfo: estimate failed\n"},
        {R"("<html>busy</html>")", false, ErrorCode::JSON_FIELD_ERROR, "Task failed, errCode: 0, errInfo: \n"},
        {R"({"errCode": 0})", false, ErrorCode::JSON_FIELD_ERROR, "Task failed, errCode: 0, errInfo: \n"},
        // A code that is no integer, and a task id that names no task, are field errors.
        {R"({"errCode": "33", "taskId": "x"})", false, ErrorCode::JSON_FIELD_ERROR,
         "Task failed, errCode: 3, errInfo: \n"},
        {R"({"errCode": 0, "taskId": null})", false, ErrorCode::JSON_FIELD_ERROR,
         "Task failed, errCode: 0, errInfo: \n"},
        {R"({"errCode": 0, "taskId": 17})", false, ErrorCode::JSON_FIELD_ERROR, "Task failed, errCode: 0, errInfo: \n"},
        {R"({"errCode": 0, "taskId": "x"}, "nest": 150000)", false, ErrorCode::JSON_FIELD_ERROR,
         "Task failed, errCode: 0, errInfo: \n"},
    };
    for (const auto& c : cases) {
        // Clears earlier rules and records so each case starts with only its own run rule.
        standin().reset();
        standin().script(std::string(R"([{"path": "/task/realQuantum/run", "reply": )") + c.reply + "}]");
        std::vector<std::map<std::string, double>> result;
        testing::internal::CaptureStdout();
        const ErrorCode code =
            c.vec ? client.synchronous_execute_vec(url(kRun), kBody, QTavrinOS::_parser_probability_result_vec, result)
                  : client.synchronous_execute(url(kRun), kBody, QTavrinOS::_parser_probability_result_vec, result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.reply;
        EXPECT_EQ(code, c.code) << c.reply;
        EXPECT_TRUE(result.empty());
        EXPECT_TRUE(channel_frames().empty()) << c.reply;
    }
}

TEST_F(SynchronousExecution, ANegativeSubmissionCodeReadsAsZero)
{
    // A negative submission code is taken as 0, so the run goes ahead, and the task id "neg" is
    // the body of the first channel frame.
    standin().script(R"([{"path": "/task/realQuantum/run", "reply": {"errCode": -3, "taskId": "neg"}}])");
    std::map<std::string, double> result;
    EXPECT_EQ(run_probability(result), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(channel_frames_when(1).front().body, "neg");
}

TEST_F(SynchronousExecution, PollingThatEndsWithAnErrorCodeReturnsItWithoutTheParser)
{
    // The task fails in state 4 with code 7, which is returned as `ERR_UNSUPPORT_BACKEND_TYPE`
    // after two polls, and the parser is never reached.
    standin().script(R"([{"path": "/task/realQuantum/run", "task": {"states": ["2", "4"], "errCode": 7}}])");
    refuse_channel();
    EXPECT_EQ(run_noting_the_parser(), ErrorCode::ERR_UNSUPPORT_BACKEND_TYPE);
    EXPECT_FALSE(parser_called);
    EXPECT_EQ(standin().requests(kQuery).size(), 2u);
}

TEST_F(SynchronousExecution, AQueryThatNeverGetsThroughEndsThePolling)
{
    // Every query is dropped: 11 posts of the one query, then `ERR_TCP_INIT_FATLT`, and polling
    // stops there.
    standin().script(R"([{"path": "/task/realQuantum/query", "close": true}])");
    refuse_channel();
    EXPECT_EQ(run_noting_the_parser(), ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_FALSE(parser_called);
    EXPECT_EQ(standin().requests(kQuery).size(), 11u);
}

TEST_F(SynchronousExecution, ATaskThatEndedWithoutAResultFailsOnEveryPath)
{
    // A reply body with a readable result, so only the state and code in each case decide whether
    // the parser runs.
    const char* const finished =
        R"("taskId": "t-end", "errInfo": "", "taskResult": "{\"key\":[\"0\"],\"value\":[1.0]}")";
    struct Case {
        bool polled;         ///< the reply is a poll's, with the channel refused; else the channel's result message
        std::string members; ///< the reply's state and code
        ErrorCode code;
        bool parsed;
    };
    // The same rules hold on the channel and on the poll path. A failed or unknown state (4, 35,
    // 7) is `UNDEFINED_ERROR`. A null or missing state, or a code that is a string or a fraction,
    // is a field error. Only a finished state, here given as the number 3, reaches the parser.
    const Case cases[] = {
        {false, R"("taskState": "4", "errCode": 0)", ErrorCode::UNDEFINED_ERROR, false},
        {false, R"("taskState": "35", "errCode": 0)", ErrorCode::UNDEFINED_ERROR, false},
        {false, R"("taskState": null, "errCode": 0)", ErrorCode::JSON_FIELD_ERROR, false},
        {false, R"("taskState": "3", "errCode": "33")", ErrorCode::JSON_FIELD_ERROR, false},
        {false, R"("taskState": 3, "errCode": 0)", ErrorCode::NO_ERROR_FOUND, true},
        {true, R"("taskState": "4", "errCode": 0)", ErrorCode::UNDEFINED_ERROR, false},
        {true, R"("taskState": "7", "errCode": 0)", ErrorCode::UNDEFINED_ERROR, false},
        {true, R"("taskState": null, "errCode": 0)", ErrorCode::JSON_FIELD_ERROR, false},
        {true, R"("errCode": 0)", ErrorCode::JSON_FIELD_ERROR, false},
        {true, R"("taskState": "3", "errCode": 1.5)", ErrorCode::JSON_FIELD_ERROR, false},
        {true, R"("taskState": 3, "errCode": 0)", ErrorCode::NO_ERROR_FOUND, true},
    };
    for (const Case& c : cases) {
        standin().reset();
        const std::string reply = std::string("{") + finished + ", " + c.members + "}";
        // The run rule names the task "t-end", matching the "taskId" in the scripted reply.
        standin().script(R"([{"path": "/task/realQuantum/run", "task": {"task_id": "t-end"}}])");
        if (c.polled) {
            refuse_channel();
            standin().script(R"([{"path": "/task/realQuantum/query", "reply": )" + reply + "}]");
        } else {
            standin().script(R"([{"path": "channel", "frames": [{"type": 2, "body": )" + reply + "}]}]");
        }
        parser_called = false;
        EXPECT_EQ(run_noting_the_parser(), c.code) << c.members;
        EXPECT_EQ(parser_called, c.parsed) << c.members;
        // The channel path posts no query; the polled path posts exactly one.
        EXPECT_EQ(standin().requests(kQuery).size(), c.polled ? 1u : 0u) << c.members;
    }
}

TEST_F(SynchronousExecution, ATaskTheServiceReportsFailedPrintsItsCodeAndReason)
{
    struct Case {
        bool polled;
        bool vec;
        const char* printed;
    };
    // The same failure line whether the failed state comes on the channel or from a poll; only the
    // `_vec` variant drops the ", " before "errInfo".
    const Case cases[] = {
        {false, false, "Task failed, errCode: 35, errInfo: chip offline\n"},
        {false, true, "Task failed, errCode: 35errInfo: chip offline\n"},
        {true, false, "Task failed, errCode: 35, errInfo: chip offline\n"},
        {true, true, "Task failed, errCode: 35errInfo: chip offline\n"},
    };
    for (const Case& c : cases) {
        standin().reset();
        standin().script(R"([{"path": "/task/realQuantum/run",
                               "task": {"states": ["4"], "errCode": 35, "errInfo": "chip offline"}}])");
        if (c.polled) {
            refuse_channel();
        }
        std::vector<std::map<std::string, double>> result;
        testing::internal::CaptureStdout();
        const ErrorCode code =
            c.vec ? client.synchronous_execute_vec(url(kRun), kBody, QTavrinOS::_parser_probability_result_vec, result)
                  : client.synchronous_execute(url(kRun), kBody, QTavrinOS::_parser_probability_result_vec, result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.polled << c.vec;
        EXPECT_EQ(code, ErrorCode::ERR_CHIP_OFFLINE);
        EXPECT_TRUE(result.empty());
        // On the channel path the failure is learned without any query.
        EXPECT_EQ(standin().requests(kQuery).size(), c.polled ? 1u : 0u);
    }
}

TEST_F(SynchronousExecution, AChannelThatCarriesNothingIsGivenUpForPolling)
{
    // The receive time-out of the fixture is 1.5 s: each peer below keeps
    // sending for longer than that, and only the running task's statuses may
    // keep the wait on the channel.
    struct Case {
        const char* frames;
        bool polled;
    };
    // Frames with a bad magic or CRC, a type 1 status "4" repeated, and a single message sent one
    // byte every 150 ms all end in exactly one poll. The slow message fails even though each byte
    // arrives well within 1.5 s, since the whole message takes longer. Only type 1 status "2"
    // frames, about 0.6 s of them, followed by a type 2 message, keep the wait on the channel.
    const Case cases[] = {
        {R"([{"type": 2, "body": "{}", "magic": 1, "repeat": 50, "pause_ms": 100}])", true},
        {R"([{"type": 2, "body": "{}", "crc": 9, "repeat": 50, "pause_ms": 100}])", true},
        {R"([{"type": 1, "body": "4", "repeat": 50, "pause_ms": 100}])", true},
        {R"([{"type": 2, "byte_by_byte": true, "byte_pause_ms": 150}])", true},
        {R"([{"type": 1, "body": "2", "repeat": 6, "pause_ms": 100}, {"type": 2}])", false},
    };
    for (const Case& c : cases) {
        standin().reset();
        standin().script(std::string(R"([{"path": "channel", "frames": )") + c.frames + "}]");
        std::map<std::string, double> result;
        EXPECT_EQ(run_probability(result), ErrorCode::NO_ERROR_FOUND) << c.frames;
        EXPECT_EQ(result.size(), 2u) << c.frames;
        // A result reached without polling posts no query; each case given up on the channel posts
        // exactly one.
        EXPECT_EQ(standin().requests(kQuery).size(), c.polled ? 1u : 0u) << c.frames;
    }
}

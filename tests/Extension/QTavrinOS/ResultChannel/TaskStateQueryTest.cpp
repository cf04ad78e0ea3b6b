#include <cstddef>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"

using QTavrinOS::TavrinTaskQueryResult;
using tavrin_test::StandInFixture;

namespace {

const char* const kQuery = "/task/realQuantum/query";

class TaskStateQuery : public StandInFixture {
protected:
    void reply_once(const std::string& reply) const
    {
        standin().script(std::string(R"([{"path": "/task/realQuantum/query", "times": 1, "reply": )") + reply + "}]");
    }
};

} // namespace

TEST_F(TaskStateQuery, FillsTheRecordAndKeepsFieldsTheNextReplyLacks)
{
    client.set_token("secret-token");
    reply_once(R"({"taskId":"t1","taskState":"3","taskResult":["a","b"],"errCode":-1,"errInfo":"e",)"
               R"("qSTResult":"[]","qSTFidelity":"0.9","queueTime":12})");
    TavrinTaskQueryResult record;
    // taskResult arrives as an array here, so it fills taskResultVec and this text field keeps its
    // value.
    record.taskResult = "kept";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client.execute_query_task_state("t1", record));
    // A reply with queueTime prints it under a banner; the second reply lacks it and prints
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "------------------- get time info ---------------------------\nqueueTime: 12\n");
    EXPECT_EQ(record.taskId, "t1");
    EXPECT_EQ(record.taskState, "3");
    EXPECT_EQ(record.taskResultVec, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record.taskResult, "kept");
    EXPECT_EQ(record.errCode, std::numeric_limits<std::size_t>::max()); // -1 widened with its sign
    EXPECT_EQ(record.qSTFidelity, "0.9");

    // Here taskResult is a text, so it fills taskResult and the vector stays. qSTResult is a
    // number, so the earlier "[]" stays. taskState is a number and is read as its decimal text.
    reply_once(R"({"taskId":"t1","taskState":2,"taskResult":"r","errCode":0,"errInfo":"","qSTResult":5})");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client.execute_query_task_state("t1", record));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(record.taskResult, "r");
    EXPECT_EQ(record.taskResultVec, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record.qSTResult, "[]");
    EXPECT_EQ(record.errCode, 0u);
    EXPECT_EQ(record.taskState, "2") << "a state sent as a number reads as its decimal text";

    // The posted query names the task only: the token never travels with it.
    for (const auto& body : bodies(kQuery)) {
        EXPECT_EQ(body, R"({"taskId":"t1","TavrinOSMachineFlag":true})");
    }
}

TEST_F(TaskStateQuery, RefusalsLeaveTheRecordUnchanged)
{
    TavrinTaskQueryResult record;
    record.taskState = "untouched";
    EXPECT_FALSE(client.execute_query_task_state("t1", record)); // no token yet
    client.set_token("tok");
    EXPECT_FALSE(client.execute_query_task_state("", record));
    EXPECT_FALSE(client.query_task_state_execute(url(kQuery), R"({"taskId":5})", record));
    EXPECT_TRUE(standin().requests(kQuery).empty());

    reply_once(R"({"taskId":"t1","taskState":"3","taskResult":"","errCode":0})"); // no "errInfo"
    EXPECT_FALSE(client.execute_query_task_state("t1", record));
    reply_once(R"([1,2])");
    EXPECT_FALSE(client.execute_query_task_state("t1", record));
    EXPECT_EQ(record.taskState, "untouched");
}

TEST_F(TaskStateQuery, AFailedQuerySaysWhyAndWhetherItWentOut)
{
    using QTavrinOS::ErrorCode;
    using QTavrinOS::TaskQueryFailure;
    TavrinTaskQueryResult record;
    TaskQueryFailure failure;
    // may_pass is false for the refusals made before posting and true for every failure after a
    // post below.
    EXPECT_FALSE(client.execute_query_task_state("t1", record, failure));
    EXPECT_FALSE(failure.may_pass);
    EXPECT_EQ(failure.info, "the state query of task \"t1\" failed: no token is held");
    client.set_token("tok");
    EXPECT_FALSE(client.execute_query_task_state("", record, failure));
    EXPECT_FALSE(failure.may_pass);
    EXPECT_EQ(failure.code, ErrorCode::ERR_PARAMETER);
    EXPECT_TRUE(standin().requests(kQuery).empty());

    struct Case {
        const char* rule; ///< members of the query path's rule
        ErrorCode code;
        const char* why; ///< what follows "failed: "
    };
    // Neither an HTML 503 nor an array is a JSON object. A service error code gives
    // ERR_PRE_ESTIMATE with the service's text, or with the missing-field reason when that text is
    // empty. A dropped connection gives a post-failure text that goes on past the prefix.
    const Case cases[] = {
        {R"("status":503,"raw":true,"reply":"<html>503</html>")", ErrorCode::JSON_FIELD_ERROR,
         "the reply is not a JSON object"},
        {R"("reply":[1,2])", ErrorCode::JSON_FIELD_ERROR, "the reply is not a JSON object"},
        {R"("error_code":12,"error_info":"queue full")", ErrorCode::ERR_PRE_ESTIMATE, "queue full"},
        {R"("error_code":12,"error_info":"")", ErrorCode::ERR_PRE_ESTIMATE, "the reply lacks \"taskId\""},
        {R"("reply":{"taskId":"t1","taskState":"3","taskResult":"","errCode":0})", ErrorCode::JSON_FIELD_ERROR,
         "the reply lacks \"errInfo\""},
        {R"("close":true)", ErrorCode::JSON_FIELD_ERROR, "the post failed: "},
    };
    record.taskState = "untouched";
    for (const Case& c : cases) {
        standin().script(std::string(R"([{"path": "/task/realQuantum/query", )") + c.rule + "}]");
        // Cleared each round so a field left from the previous case cannot satisfy the checks.
        failure = {};
        EXPECT_FALSE(client.execute_query_task_state("t1", record, failure)) << c.rule;
        EXPECT_TRUE(failure.may_pass) << c.rule;
        EXPECT_EQ(failure.code, c.code) << c.rule;
        // rfind at position 0 returns 0 only when info starts with the expected prefix and reason.
        EXPECT_EQ(failure.info.rfind(std::string("the state query of task \"t1\" failed: ") + c.why, 0), 0u)
            << failure.info;
        standin().reset();
    }
    EXPECT_EQ(record.taskState, "untouched");
}

TEST_F(TaskStateQuery, ACodeOrStateThatCannotBeReadIsAFieldErrorNeverASuccess)
{
    client.set_token("query-test-token");
    struct Case {
        const char* members; ///< "errCode" and "taskState" of the reply
        const char* state;
        const char* fault;
    };
    // The replies are otherwise valid, so each call succeeds. An errCode that is not a JSON
    // integer (a text, null or 0.0), or a taskState that is neither a text nor an integer, sets
    // errCode to 3 and adds the fault to errInfo beside the service's text.
    const Case cases[] = {
        {R"("errCode":"33","taskState":"3")", "3", "\"errCode\" is not an integer"},
        {R"("errCode":null,"taskState":"3")", "3", "\"errCode\" is not an integer"},
        {R"("errCode":0.0,"taskState":"3")", "3", "\"errCode\" is not an integer"},
        {R"("errCode":0,"taskState":null)", "", "\"taskState\" is neither a text nor an integer"},
        {R"("errCode":0,"taskState":[3])", "", "\"taskState\" is neither a text nor an integer"},
    };
    for (const Case& c : cases) {
        reply_once(std::string(R"({"taskId":"t1","taskResult":[],"errInfo":"busy",)") + c.members + "}");
        TavrinTaskQueryResult record;
        ASSERT_TRUE(client.execute_query_task_state("t1", record)) << c.members;
        EXPECT_EQ(record.errCode, 3u) << c.members;
        EXPECT_EQ(record.taskState, c.state) << c.members;
        EXPECT_NE(record.errInfo.find(c.fault), std::string::npos) << record.errInfo;
        EXPECT_NE(record.errInfo.find("busy"), std::string::npos) << "the service's own text stays: " << record.errInfo;
    }
}

TEST_F(TaskStateQuery, TheTextFormRetriesUntilAPostGetsThrough)
{
    // The first three posts find the connection closed and the fourth is answered, so four
    // requests are counted.
    standin().script(R"([{"path": "/task/realQuantum/query", "times": 3, "close": true}])");
    std::string reply;
    EXPECT_TRUE(client.query_task_state_execute(url(kQuery), R"({"taskId":"t"})", reply));
    EXPECT_EQ(standin().requests(kQuery).size(), 4u);
    EXPECT_NE(reply.find(R"("taskId":"t")"), std::string::npos);

    standin().script(R"([{"path": "/task/realQuantum/query", "close": true}])");
    EXPECT_FALSE(client.query_task_state_execute(url(kQuery), R"({"taskId":"t"})", reply));
    EXPECT_EQ(standin().requests(kQuery).size(), 4u + 11u);
}

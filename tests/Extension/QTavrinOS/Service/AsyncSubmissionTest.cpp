#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Common/ErrorCode.h"

using QTavrinOS::ErrorCode;
using tavrin_test::StandInFixture;

namespace {

/// The text the service receives for a body: the flag member appended last.
std::string as_posted(const std::string& body)
{
    // Drops the closing brace and appends the flag member, so {"a":1} becomes
    // {"a":1,"TavrinOSMachineFlag":true}; the body must end in its closing brace.
    return body.substr(0, body.size() - 1) + R"(,"TavrinOSMachineFlag":true})";
}

} // namespace

class AsyncSubmission : public StandInFixture {};

TEST_F(AsyncSubmission, MeasureTasksPostTheirBodyOnceAndReturnTheTaskId)
{
    client.set_token("tok");
    CalcConfig config;
    config.chip_id = "72";
    config.ir = "QINIT 1";
    const std::string id = client.async_execute_measure_task(config);
    std::string vec_id = "unset";
    EXPECT_EQ(client.async_execute_measure_task_vec(config, vec_id), ErrorCode::NO_ERROR_FOUND);

    // Both bodies are posted in call order, once each, exactly as built plus the flag member.
    EXPECT_EQ(bodies("/task/realQuantum/run"),
              (std::vector<std::string>{as_posted(client.build_chip_measure_task_json_msg(config)),
                                        as_posted(client.build_chip_measure_task_json_msg_vec(config))}));
    const std::string tasks = standin().control("GET", "tasks");
    EXPECT_FALSE(id.empty());
    EXPECT_NE(tasks.find('"' + id + '"'), std::string::npos);
    EXPECT_NE(tasks.find('"' + vec_id + '"'), std::string::npos);
    EXPECT_NE(id, vec_id);
}

TEST_F(AsyncSubmission, ErrorMitigationGoesToItsOwnEndpoint)
{
    std::string id;
    EXPECT_EQ(client.async_execute_em_compute_task(R"({"ir":"p","expectations":["Z0"],"qem_method":1})", id),
              ErrorCode::NO_ERROR_FOUND);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(bodies("/task/realQuantum/em_compute").size(), 1u);

    // A parameter text without the required members throws before any post, so the count stays at
    // the one earlier submission.
    EXPECT_THROW(client.async_execute_em_compute_task(R"({"ir":"p"})", id), std::runtime_error);
    EXPECT_EQ(standin().requests().size(), 1u) << "a refused parameter text is never posted";
}

TEST_F(AsyncSubmission, RepliesWithoutAnAcceptedTaskIdFail)
{
    struct Case {
        std::string rule; // the rest of a rule for "/task/realQuantum/run"
        int code;
    };
    // Every case gives 3 except an integer errCode next to an accepted task id, whose code 7 is
    // passed on; string codes, empty or non-string ids and a closed connection all fail alike.
    const Case cases[] = {
        {R"("reply":{"taskId":""})", 3},
        {R"("reply":{"taskId":5})", 3},
        // without a task id the service's code is not passed on
        {R"("reply":{"errCode":33,"errInfo":"bad"})", 3},
        {R"("reply":{"errCode":33,"taskId":""})", 3},
        // a task id does not make a reported error a success
        {R"("reply":{"taskId":"t-1","errCode":7})", 7},
        // nor does a code that is no integer
        {R"("reply":{"taskId":"t-1","errCode":"33"})", 3},
        {R"("reply":{"taskId":"t-1","errCode":"0"})", 3},
        {R"("reply":{"taskId":"t-1"},"nest":150000)", 3},
        {R"("status":502,"raw":true,"reply":"<html>bad gateway</html>")", 3},
        {R"("close":true)", 3},
    };
    for (const auto& c : cases) {
        standin().reset();
        standin().script(R"([{"path":"/task/realQuantum/run",)" + c.rule + "}]");
        std::string id = "unchanged";
        EXPECT_EQ(QTavrinOS::to_int(client.asynchronous_execute(url("/task/realQuantum/run"), "{}", id)), c.code)
            << c.rule;
        EXPECT_EQ(id, "unchanged") << c.rule;
        EXPECT_EQ(standin().requests().size(), 1u) << "one post, no retry: " << c.rule;

        standin().script(R"([{"path":"/task/realQuantum/run",)" + c.rule + "}]");
        // The measure-task form reports the same failures as an empty task id.
        EXPECT_EQ(client.async_execute_measure_task(CalcConfig{}), "") << c.rule;
    }
}

TEST_F(AsyncSubmission, AcceptedTaskIdIsReturnedExactly)
{
    standin().script(R"([{"path":"/task/realQuantum/run","reply":{"errCode":0,"taskId":" id \u00e9 "}}])");
    std::string id;
    EXPECT_EQ(client.asynchronous_execute_vec(url("/task/realQuantum/run"), "{}", id), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(id, " id \xC3\xA9 ");
}

#include <string>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Common/ErrorCode.h"

using QTavrinOS::ErrorCode;
using QTavrinOS::QTavrinMachineImp;
using tavrin_test::StandInFixture;

TEST(NoiseLearningBody, CopiesWellTypedOptionalMembersInItsOwnOrder)
{
    struct Case {
        const char* parameters;
        const char* configuration;
    };
    // ChipID "99" never appears, since the body carries "72". The third row's string samples,
    // negative nl_shots, fractional pattern and object depths are all dropped, while the second
    // row keeps a negative pattern and an nl_shots of 0.
    const Case cases[] = {
        {R"({"ir":"p"})", "{}"},
        {R"({"qem_base_method":2,"depths":[3,1],"nl_shots":0,"samples":9,"noise_model_file":"n","file":"f",)"
         R"("pattern":-4,"ir":"p","ChipID":"99"})",
         R"({"pattern":-4,"file":"f","noise_model_file":"n","samples":9,"nl_shots":0,"depths":[3,1],)"
         R"("qem_base_method":2})"},
        {R"({"ir":"p","samples":"9","nl_shots":-1,"pattern":2.5,"depths":{}})", "{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QTavrinMachineImp::build_chip_noise_learning_task_json_msg(c.parameters),
                  std::string(R"({"ir":["p"],"callbackAddr":"TCP_CB","ChipID":"72","QMachineType":"5",)") +
                      R"("Configuration":)" + c.configuration + "}")
            << c.parameters;
    }
}

class NoiseLearning : public StandInFixture {};

TEST_F(NoiseLearning, SubmissionReturnsTheTaskIdOrAFailureText)
{
    std::string id;
    EXPECT_EQ(client.execute_noise_learning_task(R"({"ir":"QINIT 1"})", id), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(bodies("/task/realQuantum/noise_learning"),
              std::vector<std::string>{R"({"ir":["QINIT 1"],"callbackAddr":"TCP_CB","ChipID":"72",)"
                                       R"("QMachineType":"5","Configuration":{},"TavrinOSMachineFlag":true})"});
    EXPECT_NE(standin().control("GET", "tasks").find('"' + id + '"'), std::string::npos);

    // A numeric taskId gives JSON_FIELD_ERROR, and the id is overwritten with "task execute
    // error".
    standin().script(R"([{"path":"/task/realQuantum/noise_learning","times":1,"reply":{"errCode":0,"taskId":7}}])");
    EXPECT_EQ(client.execute_noise_learning_task(R"({"ir":"QINIT 1"})", id), ErrorCode::JSON_FIELD_ERROR);
    EXPECT_EQ(id, "task execute error");

    standin().script(R"([{"path":"/task/realQuantum/noise_learning","close":true}])");
    id.clear();
    EXPECT_EQ(client.execute_noise_learning_task(R"({"ir":"QINIT 1"})", id), ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(id, "task execute error");
    EXPECT_EQ(standin().requests("/task/realQuantum/noise_learning").size(), 1u + 1u + 11u);
}

TEST_F(NoiseLearning, BadParametersAreRefusedBeforeAnyPost)
{
    // Invalid JSON, a non-string ir and a missing ir are each refused with ERR_PARAMETER before
    // any request, and the id is left untouched.
    for (const char* parameters : {"not json", R"({"ir":5})", R"({"file":"f"})"}) {
        std::string id = "unchanged";
        EXPECT_EQ(client.execute_noise_learning_task(parameters, id), ErrorCode::ERR_PARAMETER) << parameters;
        EXPECT_EQ(id, "unchanged");
    }
    EXPECT_TRUE(standin().requests().empty());
}

class CompiledProgramQuery : public StandInFixture {};

TEST_F(CompiledProgramQuery, PostsTheTaskIdAndTheTokenAndPicksTheProgram)
{
    // Both calls get the same reply, and errCode may be the string "0"; the flag picks
    // compile_output_prog when false and without_compensate_prog when true.
    standin().script(R"([{"path":"/management/query/taskinfo","times":2,"reply":)"
                     R"({"errCode":"0","compile_output_prog":"with","without_compensate_prog":"without"}}])");
    client.set_token("tok");
    std::string prog;
    bool without = false;
    EXPECT_TRUE(client.execute_query_compile_prog("t-1", prog, without));
    EXPECT_EQ(prog, "with");
    without = true;
    EXPECT_TRUE(client.execute_query_compile_prog("t-1", prog, without));
    EXPECT_EQ(prog, "without");
    EXPECT_EQ(bodies("/management/query/taskinfo")[0], R"({"taskid":"t-1","token":"tok","TavrinOSMachineFlag":true})");

    // With an empty token the body has no token member; index 2 is the third post.
    client.set_token("");
    EXPECT_TRUE(client.execute_query_compile_prog("t-2", prog, without));
    EXPECT_EQ(bodies("/management/query/taskinfo")[2], R"({"taskid":"t-2","TavrinOSMachineFlag":true})");
}

TEST_F(CompiledProgramQuery, RefusedOrIncompleteRepliesFail)
{
    struct Case {
        const char* reply;
        bool ok;
        const char* stdout_part;
    };
    // A numeric errCode 0 is refused and prints empty errCode and errInfo lines, while a string
    // code other than "0" prints both. A reply without errCode is accepted. A missing program
    // member fails silently, an empty one prints a message, and a JSON array fails.
    const Case cases[] = {
        {R"({"errCode":0,"compile_output_prog":"a","without_compensate_prog":"b"})", false, "errCode: \nerrInfo: \n"},
        {R"({"errCode":"12","errInfo":"no task","compile_output_prog":"a","without_compensate_prog":"b"})", false,
         "errCode: 12\nerrInfo: no task\n"},
        {R"({"compile_output_prog":"a","without_compensate_prog":"b"})", true, ""},
        {R"({"errCode":"0","compile_output_prog":"a"})", false, ""},
        {R"({"errCode":"0","compile_output_prog":"a","without_compensate_prog":""})", false,
         "taskinfo does not have without_compensate_prog or compile_output_prog!!!\n"},
        {"[]", false, ""},
    };
    for (const auto& c : cases) {
        // reset clears the previous case's rule and records before the next rule is scripted.
        standin().reset();
        standin().script(std::string(R"([{"path":"/management/query/taskinfo","reply":)") + c.reply + "}]");
        std::string prog = "unchanged";
        bool without = false;
        testing::internal::CaptureStdout();
        const bool ok = client.execute_query_compile_prog("t", prog, without);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok) << c.reply;
        EXPECT_EQ(prog, c.ok ? "a" : "unchanged") << c.reply;
        EXPECT_EQ(out, c.stdout_part) << c.reply;
    }
}

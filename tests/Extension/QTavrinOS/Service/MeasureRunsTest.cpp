#include <map>
#include <string>
#include <vector>

#include "support/ServiceFixture.h"

namespace {

using MeasureRuns = tavrin_test::ServiceFixture;

// Every run form posts here, and only_body expects exactly one post per test.
const char* const kRunPath = "/task/realQuantum/run";
const std::map<std::string, double> kBellProbabilities{{"00", 0.5}, {"11", 0.5}};

/// The run options as the Python layer's defaults give them.
struct Defaults {
    int shot = 1000;
    std::string chip_id = "any_quantum_chip";
    bool is_amend = true;
    bool is_mapping = true;
    bool is_optimization = true;
    std::vector<unsigned int> specified_block;
    std::string describe;
    int point_label = 0;
};

TEST_F(MeasureRuns, OneProgramWithDefaultsSendsTheDocumentedTask)
{
    const Defaults d;
    const Zorvex3::QProg prog = bell_program();
    // With defaults the body has ChipID as given, TaskType 0 and Priority 0, no taskDescribe for
    // an empty describe, and the program as its halvetir(8) text.
    const auto result = service->run(prog, d.shot, d.chip_id, d.is_amend, d.is_mapping, d.is_optimization,
                                     d.specified_block, d.describe, d.point_label);
    EXPECT_EQ(result, kBellProbabilities);

    const auto body = only_body(kRunPath);
    EXPECT_STREQ((*body)["ChipID"].GetString(), "any_quantum_chip");
    EXPECT_EQ((*body)["TaskType"].GetInt(), 0);
    EXPECT_EQ((*body)["Priority"].GetUint(), 0u);
    EXPECT_FALSE(body->HasMember("taskDescribe"));
    ASSERT_EQ((*body)["QProg"].Size(), 1u);
    EXPECT_EQ(std::string((*body)["QProg"][0].GetString()), prog.halvetir(8));
    EXPECT_EQ(std::string((*body)["token"].GetString()), standin.token());

    const auto& configuration = (*body)["Configuration"];
    EXPECT_EQ(configuration["shot"].GetUint(), 1000u);
    EXPECT_TRUE(configuration["amendFlag"].GetBool());
    EXPECT_TRUE(configuration["mappingFlag"].GetBool());
    EXPECT_TRUE(configuration["circuitOptimization"].GetBool());
    // IsProbCount is false for probability runs and true for counts, and PulsePeriod is not sent.
    EXPECT_FALSE(configuration["IsProbCount"].GetBool());
    EXPECT_EQ(configuration["PointLabel"].GetUint(), 0u);
    EXPECT_TRUE(configuration["specified_block"].IsArray() && configuration["specified_block"].Empty());
    EXPECT_FALSE(configuration.HasMember("PulsePeriod"));
}

TEST_F(MeasureRuns, SeveralProgramsKeepTheirOrderAndEightDecimals)
{
    const Defaults d;
    // The first program's twelve-decimal angle shows the eight-decimal rounding: 0.123456789012 is
    // sent as 0.12345679.
    const std::vector<Zorvex3::QProg> programs{bell_program(0.123456789012), bell_program()};
    const auto results = service->run(programs, 300, "72", false, false, true, {1, 2}, "two programs", 7);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], kBellProbabilities);

    const auto body = only_body(kRunPath);
    ASSERT_EQ((*body)["QProg"].Size(), 2u);
    const std::string first = (*body)["QProg"][0].GetString();
    EXPECT_EQ(first, programs[0].halvetir(8));
    EXPECT_NE(first.find("0.12345679"), std::string::npos) << first;
    EXPECT_EQ(std::string((*body)["QProg"][1].GetString()), programs[1].halvetir(8));
    // A non-empty describe is sent as taskDescribe, and PointLabel 7 and specified_block {1, 2}
    // are copied into Configuration.
    EXPECT_STREQ((*body)["taskDescribe"].GetString(), "two programs");
    const auto& configuration = (*body)["Configuration"];
    EXPECT_EQ(configuration["shot"].GetUint(), 300u);
    EXPECT_FALSE(configuration["amendFlag"].GetBool());
    EXPECT_FALSE(configuration["mappingFlag"].GetBool());
    EXPECT_EQ(configuration["PointLabel"].GetUint(), 7u);
    ASSERT_EQ(configuration["specified_block"].Size(), 2u);
    EXPECT_EQ(configuration["specified_block"][1].GetUint(), 2u);
}

TEST_F(MeasureRuns, ProgramTextIsSentUnchanged)
{
    // Text given directly is not rounded, so the thirteen-decimal angle reaches the body as
    // written.
    const std::string text = "QINIT 1\nCREG 1\nRX q[0],(0.1234567890123)\nMEASURE q[0],c[0]";
    const auto result = service->run(text, 1000, "72", true, true, true, {}, "", 0);
    EXPECT_EQ(result, kBellProbabilities);
    const auto body = only_body(kRunPath);
    EXPECT_EQ(std::string((*body)["QProg"][0].GetString()), text);
}

TEST_F(MeasureRuns, CountsAlwaysSendAmendFalseAndProbCountTrue)
{
    // The counts call takes no amend option; with 1000 shots the default reply gives 500 counts
    // each for "00" and "11".
    const auto counts =
        service->real_chip_measure_prob_count(bell_program(), 1000, "any_quantum_chip", true, true, {}, "", 0);
    const std::map<std::string, size_t> expected{{"00", 500}, {"11", 500}};
    EXPECT_EQ(counts, expected);
    const auto body = only_body(kRunPath);
    EXPECT_FALSE((*body)["Configuration"]["amendFlag"].GetBool());
    EXPECT_TRUE((*body)["Configuration"]["IsProbCount"].GetBool());
}

TEST_F(MeasureRuns, ServiceRefusingTheTaskGivesEmptyResults)
{
    // error_code 33 on the post makes the run return an empty list, with or without error_info.
    standin.script(R"([{"path":"/task/realQuantum/run","error_code":33,"error_info":"bad task"}])");
    EXPECT_TRUE(service->run(std::vector<std::string>{"QINIT 1"}, 1000, "72", true, true, true, {}, "", 0).empty());

    standin.script(R"([{"path":"/task/realQuantum/run","error_code":33}])");
    // With logging switched on, the failure appears on standard output with the text checked
    // below.
    QTavrinOS::QTavrinLog::get_instance().set_log_on(true);
    testing::internal::CaptureStdout();
    const auto one = service->run(bell_program(), 1000, "72", true, true, true, {}, "", 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(one.empty());
    EXPECT_NE(log.find("Catch exceptiontask execute error!"), std::string::npos) << log;
}

TEST_F(MeasureRuns, FailedTaskNeverPassesItsPartialResultAsWhole)
{
    // The task reports an error and still carries results.
    standin.script(R"([{"path":"channel","frames":[{"type":2,"members":{"errCode":31,"errInfo":"terminated"}}]}])");
    // An errCode on the finished task discards the results it carries.
    EXPECT_TRUE(
        service->run(std::vector<Zorvex3::QProg>{bell_program()}, 1000, "72", true, true, true, {}, "", 0).empty());

    // Fewer results than programs.
    standin.script(
        R"([{"path":"channel","frames":[{"type":2,"members":{"taskResult":["{\"key\":[\"0\"],\"value\":[1.0]}"]}}]}])");
    // One result for two programs is not padded out; the whole list comes back empty.
    EXPECT_TRUE(
        service
            ->run(std::vector<Zorvex3::QProg>{bell_program(), bell_program()}, 1000, "72", true, true, true, {}, "", 0)
            .empty());
}

TEST_F(MeasureRuns, EmptyProgramListIsSentWithoutPrograms)
{
    // The reply is an empty taskResult, and the run still posts a body with ChipID but no QProg
    // member.
    standin.script(R"([{"path":"channel","frames":[{"type":2,"members":{"taskResult":[]}}]}])");
    EXPECT_TRUE(service->run(std::vector<Zorvex3::QProg>{}, 1000, "72", true, true, true, {}, "", 0).empty());
    const auto body = only_body(kRunPath);
    EXPECT_FALSE(body->HasMember("QProg"));
    EXPECT_STREQ((*body)["ChipID"].GetString(), "72");
}

TEST_F(MeasureRuns, NegativeCountsAreRefusedBeforeAnythingIsSent)
{
    // A shot count of -1 and a point label of -3 are both refused, and the run path receives no
    // body.
    EXPECT_TRUE(service->run(bell_program(), -1, "72", true, true, true, {}, "", 0).empty());
    EXPECT_TRUE(service->real_chip_measure_prob_count(bell_program(), 1000, "72", true, true, {}, "", -3).empty());
    EXPECT_TRUE(bodies(kRunPath).empty());
}

TEST_F(MeasureRuns, BackendOneProgramFormSendsTheOneProgramBody)
{
    // The backend is used directly with only a chip id and ir text; execute_measure_task posts
    // isPostProcess true and sends config.ir unchanged.
    QTavrinOS::QTavrinBackend backend;
    ASSERT_TRUE(backend.init(standin.base_url(), false));
    CalcConfig config;
    config.chip_id = "72";
    config.ir = bell_program().halvetir(8);
    std::map<std::string, double> result;
    EXPECT_EQ(backend.execute_measure_task(config, result), QTavrinOS::ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(result, kBellProbabilities);
    const auto body = only_body(kRunPath);
    EXPECT_TRUE((*body)["Configuration"]["isPostProcess"].GetBool());
    EXPECT_EQ(std::string((*body)["QProg"][0].GetString()), config.ir);
}

} // namespace

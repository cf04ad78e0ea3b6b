#include <string>
#include <vector>

#include "support/ServiceFixture.h"

namespace {

using AsyncTaskOperations = tavrin_test::ServiceFixture;

const char* const kRunPath = "/task/realQuantum/run";

bool is_standin_task_id(const std::string& id)
{
    // rfind from position 0 can only match at the start, so this is a prefix test: "standin-7"
    // passes, "x-standin-1" fails.
    return id.rfind("standin-", 0) == 0;
}

TEST_F(AsyncTaskOperations, OneProgramAndOneElementListPostTheSameTask)
{
    const Zorvex3::QProg prog = bell_program(0.5);
    // Across these tests the eighth argument surfaces as IsProbCount and the last one as
    // PointLabel, as the checks below show.
    const std::string one = service->async_run(prog, 500, "72", true, false, true, {3}, true, "d", 2);
    const std::string list =
        service->async_run(std::vector<Zorvex3::QProg>{prog}, 500, "72", true, false, true, {3}, true, "d", 2);
    EXPECT_TRUE(is_standin_task_id(one)) << one;
    EXPECT_TRUE(is_standin_task_id(list)) << list;
    // Each submission gets its own id even though the two bodies match.
    EXPECT_NE(one, list);

    const std::vector<std::string> posted = bodies(kRunPath);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], posted[1]);
    rapidjson::Document body;
    body.Parse(posted[0].c_str());
    EXPECT_TRUE(body["Configuration"]["IsProbCount"].GetBool());
    EXPECT_EQ(body["Configuration"]["PointLabel"].GetUint(), 2u);
    // A QProg object is posted as its halvetir(8) text.
    EXPECT_EQ(std::string(body["QProg"][0].GetString()), prog.halvetir(8));
}

TEST_F(AsyncTaskOperations, ProgramTextsGoOutUnchanged)
{
    // The long RX angle would lose equality if the text were reformatted on the way out.
    const std::vector<std::string> texts{"QINIT 1\nCREG 1\nRX q[0],(0.123456789012345)", "QINIT 2\nCREG 2"};
    EXPECT_TRUE(is_standin_task_id(service->async_run(texts, 1000, "72", true, true, true, {}, false, "", 0)));
    EXPECT_TRUE(is_standin_task_id(service->async_run(texts[0], 1000, "72", true, true, true, {}, false, "", 0)));
    const std::vector<std::string> posted = bodies(kRunPath);
    ASSERT_EQ(posted.size(), 2u);
    rapidjson::Document list;
    list.Parse(posted[0].c_str());
    ASSERT_EQ(list["QProg"].Size(), 2u);
    EXPECT_EQ(std::string(list["QProg"][0].GetString()), texts[0]);
    EXPECT_EQ(std::string(list["QProg"][1].GetString()), texts[1]);
    EXPECT_FALSE(list["Configuration"]["IsProbCount"].GetBool());
}

TEST_F(AsyncTaskOperations, TomographySubmissionsDifferOnlyInTaskType)
{
    const Zorvex3::QProg prog = bell_program();
    EXPECT_TRUE(is_standin_task_id(service->async_real_chip_QST(prog, 1000, "72", true, true, true, {}, "", 4)));
    EXPECT_TRUE(
        is_standin_task_id(service->async_real_chip_QST_density(prog, 1000, "72", true, true, true, {}, "", 4)));
    EXPECT_TRUE(
        is_standin_task_id(service->async_real_chip_QST_fidelity(prog, 1000, "72", true, true, true, {}, "", 4)));
    const std::vector<std::string> posted = bodies(kRunPath);
    ASSERT_EQ(posted.size(), 3u);
    // The density and fidelity forms post identical bodies; only the plain form differs, with
    // TaskType 2 against 4.
    EXPECT_EQ(posted[1], posted[2]);

    rapidjson::Document plain;
    rapidjson::Document density;
    plain.Parse(posted[0].c_str());
    density.Parse(posted[1].c_str());
    EXPECT_EQ(plain["TaskType"].GetInt(), 2);
    EXPECT_EQ(density["TaskType"].GetInt(), 4);
    for (const rapidjson::Document* body : {&plain, &density}) {
        EXPECT_FALSE((*body)["Configuration"]["IsProbCount"].GetBool());
        EXPECT_EQ((*body)["Configuration"]["PointLabel"].GetUint(), 4u);
        EXPECT_EQ((*body)["QProg"].Size(), 1u);
    }
}

TEST_F(AsyncTaskOperations, ExpectationSubmissionCarriesHamiltonianAndQubits)
{
    const Zorvex3::QProg prog = bell_program();
    const std::string id =
        service->async_real_chip_expectation(prog, "Z0 Z1", {0, 1}, 2000, "72", true, true, false, {}, "exp");
    EXPECT_TRUE(is_standin_task_id(id)) << id;
    const auto body = only_body(kRunPath);
    EXPECT_EQ((*body)["TaskType"].GetInt(), 5);
    EXPECT_EQ(std::string((*body)["QProg"][0].GetString()), prog.halvetir(8));
    const auto& configuration = (*body)["Configuration"];
    EXPECT_STREQ(configuration["hamiltonian"].GetString(), "Z0 Z1");
    ASSERT_EQ(configuration["qubits"].Size(), 2u);
    EXPECT_EQ(configuration["qubits"][1].GetUint(), 1u);
    EXPECT_FALSE(configuration["circuitOptimization"].GetBool());
    // The expectation body carries hamiltonian and qubits in its configuration but has no
    // PointLabel member.
    EXPECT_FALSE(configuration.HasMember("PointLabel"));
}

TEST_F(AsyncTaskOperations, FailedSubmissionGivesAnEmptyTaskId)
{
    // Non-string and empty ids, a service error with or without a task id, and a closed connection
    // must all count as failure.
    const char* const replies[] = {
        R"({"path":"/task/realQuantum/run","reply":{"taskId":5}})",
        R"({"path":"/task/realQuantum/run","reply":{"taskId":""}})",
        R"({"path":"/task/realQuantum/run","error_code":35,"error_info":"chip offline"})",
        R"({"path":"/task/realQuantum/run","reply":{"errCode":35,"errInfo":"chip offline","taskId":"t-1"}})",
        R"({"path":"/task/realQuantum/run","close":true})",
    };
    const Zorvex3::QProg prog = bell_program();
    for (const char* rule : replies) {
        // The rule is scripted again before each call so that both forms meet the same reply.
        standin.script(std::string("[") + rule + "]");
        EXPECT_EQ(service->async_run(prog, 1000, "72", true, true, true, {}, false, "", 0), "") << rule;
        standin.script(std::string("[") + rule + "]");
        EXPECT_EQ(service->async_real_chip_expectation(prog, "Z0", {0}, 1000, "72", true, true, true, {}, ""), "")
            << rule;
    }
}

TEST_F(AsyncTaskOperations, UnusableUrlGivesEmptyTaskIdsAndPostsNothing)
{
    // No host (the client refuses it), and a port that is no number (it throws).
    for (std::string url : {std::string("http://:8080"), std::string("http://127.0.0.1")}) {
        service->init_config(url, false);
        const Zorvex3::QProg prog = bell_program();
        EXPECT_EQ(service->async_run(prog, 1000, "72", true, true, true, {}, false, "", 0), "") << url;
        EXPECT_EQ(service->async_real_chip_QST(prog, 1000, "72", true, true, true, {}, "", 0), "") << url;
        EXPECT_EQ(service->async_real_chip_expectation(prog, "Z0", {0}, 1000, "72", true, true, true, {}, ""), "")
            << url;
    }
    // Neither URL led any of the three forms to post a body.
    EXPECT_TRUE(bodies(kRunPath).empty());
}

} // namespace

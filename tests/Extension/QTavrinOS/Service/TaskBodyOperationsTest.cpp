/*
 * Checks the service's body builders for real-chip tasks. Building must post nothing, and a built
 * body must match, byte for byte, what async_run posts to /task/realQuantum/run once as_posted
 * adds the transport's extra flag. The tests also cover the query body, the cases where an
 * unusable URL or bad options give empty text, and the rabbit::document helpers that append task
 * members to a document they are given.
 */
#include <string>
#include <vector>

#include "support/ServiceFixture.h"

namespace {

using TaskBodyOperations = tavrin_test::ServiceFixture;

const char* const kRunPath = "/task/realQuantum/run";

/// The body as the transport posts it: one more flag member at the end.
std::string as_posted(std::string body)
{
    // pop_back drops the closing brace, so the body must be non-empty and end in '}'. For example,
    // {"a":1} becomes {"a":1,"TavrinOSMachineFlag":true}.
    body.pop_back();
    return body + R"(,"TavrinOSMachineFlag":true})";
}

TEST_F(TaskBodyOperations, MeasureBodyIsTheOneTheSubmissionPosts)
{
    const std::vector<Zorvex3::QProg> programs{bell_program(), bell_program(1.0)};
    const std::string built =
        service->build_measure_task_msg(programs, 100, "72", false, true, false, {0, 1}, "body", 3, 6);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(bodies(kRunPath).empty()) << "building posts nothing";

    // The same task submitted (its priority is 0: the submission has no priority).
    const std::string again =
        service->build_measure_task_msg(programs, 100, "72", false, true, false, {0, 1}, "body", 3, 0);
    service->async_run(programs, 100, "72", false, true, false, {0, 1}, false, "body", 3);
    const std::vector<std::string> posted = bodies(kRunPath);
    ASSERT_EQ(posted.size(), 1u);
    // The posted body must equal the priority-0 build plus the flag, byte for byte.
    EXPECT_EQ(posted[0], as_posted(again));

    rapidjson::Document body;
    body.Parse(built.c_str());
    EXPECT_EQ(body["Priority"].GetUint(), 6u);
    EXPECT_EQ(body["Configuration"]["PointLabel"].GetUint(), 3u);
    // Two programs give a QProg array of size 2.
    EXPECT_EQ(body["QProg"].Size(), 2u);
}

TEST_F(TaskBodyOperations, ProtoBodyHasNoProgramsButLabelAndPriority)
{
    const std::string built = service->build_measure_task_proto_msg(100, "72", true, true, true, {}, "", 3, 6);
    rapidjson::Document body;
    body.Parse(built.c_str());
    ASSERT_TRUE(body.IsObject()) << built;
    EXPECT_FALSE(body.HasMember("QProg"));
    EXPECT_EQ(body["Configuration"]["PointLabel"].GetUint(), 3u);
    // The proto form puts Priority under Configuration, while the measure body puts it at the top
    // level.
    EXPECT_EQ(body["Configuration"]["Priority"].GetUint(), 6u);
    EXPECT_EQ(body["Configuration"]["shot"].GetUint(), 100u);
}

TEST_F(TaskBodyOperations, ExpectationAndTomographyBodies)
{
    const Zorvex3::QProg prog = bell_program();
    rapidjson::Document expectation;
    expectation.Parse(
        service->build_expectation_task_msg(prog, "X0 Y1", {1, 0}, 100, "72", true, true, true, {}, "").c_str());
    ASSERT_TRUE(expectation.IsObject());
    EXPECT_EQ(expectation["TaskType"].GetInt(), 5);
    // QProg is an array even for one program, and its first entry is the halvetir(8) text.
    EXPECT_EQ(std::string(expectation["QProg"][0].GetString()), prog.halvetir(8));
    EXPECT_STREQ(expectation["Configuration"]["hamiltonian"].GetString(), "X0 Y1");
    // The qubits keep the order {1, 0} they were given in.
    EXPECT_EQ(expectation["Configuration"]["qubits"][0].GetUint(), 1u);
    EXPECT_FALSE(expectation.HasMember("Priority"));

    rapidjson::Document tomography;
    tomography.Parse(service->build_qst_task_msg(prog, 100, "72", true, true, true, {}, "").c_str());
    ASSERT_TRUE(tomography.IsObject());
    // Tomography uses TaskType 2, where expectation uses 5, and writes no PointLabel.
    EXPECT_EQ(tomography["TaskType"].GetInt(), 2);
    EXPECT_FALSE(tomography["Configuration"].HasMember("PointLabel"));
    EXPECT_TRUE(bodies(kRunPath).empty());
}

TEST_F(TaskBodyOperations, QueryBodyCarriesTheLogInToken)
{
    EXPECT_EQ(service->build_query_msg("t-9"), R"({"token":")" + standin.token() + R"(","taskId":"t-9"})");
}

TEST_F(TaskBodyOperations, UnusableUrlOrBadOptionsGiveTheEmptyText)
{
    const Zorvex3::QProg prog = bell_program();
    // A priority of -1 gives empty text even while the URL can still be used.
    EXPECT_EQ(service->build_measure_task_proto_msg(100, "72", true, true, true, {}, "", 0, -1), "");
    std::string url = "http://:8080";
    // Once the URL has no host, every builder below returns empty text.
    service->init_config(url, false);
    EXPECT_EQ(service->build_measure_task_msg({prog}, 100, "72", true, true, true, {}, "", 0, 0), "");
    EXPECT_EQ(service->build_measure_task_proto_msg(100, "72", true, true, true, {}, "", 0, 0), "");
    EXPECT_EQ(service->build_expectation_task_msg(prog, "Z0", {0}, 100, "72", true, true, true, {}, ""), "");
    EXPECT_EQ(service->build_qst_task_msg(prog, 100, "72", true, true, true, {}, ""), "");
}

TEST_F(TaskBodyOperations, RealChipDocumentMembersInTheirOrder)
{
    rabbit::document doc;
    doc.parse(R"({"code":"old"})");
    // The existing "code" member is kept and a second "code" is appended, so names can repeat. The
    // numbers map as QMachineType 7, qubitNum 2, measureType 1, classicalbitNum 2, shot 500 and
    // chipId "72", and codeLen is 1000.
    service->construct_real_chip_task_json(doc, std::string(1000, 'x'), "k", false, false, false, 7, 2, 2, 1, 500,
                                           "72");
    EXPECT_EQ(doc.str(), R"({"code":"old","code":")" + std::string(1000, 'x') +
                             R"(","apiKey":"k","isAmend":false,"mappingFlag":false,"circuitOptimization":false,)"
                             R"("QMachineType":7,"codeLen":1000,"qubitNum":2,"measureType":1,"classicalbitNum":2,)"
                             R"("shot":500,"chipId":"72"})");

    rabbit::document cluster;
    cluster.parse("{}");
    service->construct_cluster_task_json(cluster, "QINIT 1", "k", 0, 3, 4, 5);
    // codeLen 7 is the length of "QINIT 1". The cluster form writes no shot and no chipId.
    EXPECT_EQ(cluster.str(), R"({"code":"QINIT 1","apiKey":"k","QMachineType":0,"codeLen":7,"qubitNum":3,)"
                             R"("measureType":5,"classicalbitNum":4})");
}

TEST_F(TaskBodyOperations, DocumentRootThatIsNoObjectIsRefusedBeforeAnyWrite)
{
    rabbit::document doc;
    doc.parse("[1]");
    // An array root is refused with rabbit::type_mismatch, and since the document text is
    // unchanged afterwards, nothing was written before the throw.
    EXPECT_THROW(service->construct_cluster_task_json(doc, "p", "k", 0, 1, 1, 1), rabbit::type_mismatch);
    EXPECT_EQ(doc.str(), "[1]");
}

} // namespace

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/StandInFixture.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "support/ServiceFixture.h"
#include "support/TestSupport.h"

namespace {

using QTavrinOS::QTavrinBackend;
using QTavrinOS::TavrinNoiseParams;
using tavrin_test::member_names;

using ExpectationOperations = tavrin_test::ServiceFixture;

// Shared by several tests; qem_method is present here, and the same request without it is refused
// before any post.
const char* const kEmParameters = R"({"ir":"QINIT 1\nH q[0]","expectations":["Z0","X0"],"qem_method":1})";

TEST(NoiseParams, KindsAndValueCounts)
{
    // One row per call: the noise kind, the single- and two-qubit value lists, and whether
    // build_noise_params should accept them.
    struct Case {
        unsigned int kind;
        std::vector<double> single;
        std::vector<double> two;
        bool accepted;
    };
    // Kind 3 takes three values in each list, and kinds 0, 5 and 6 take one each; wrong counts,
    // empty lists, kind 7 and the largest unsigned value are all refused.
    const Case cases[] = {
        {0, {0.01}, {0.02}, true},
        {3, {5.0, 2.0, 0.03}, {6.0, 3.0, 0.04}, true},
        {5, {0.1}, {0.2}, true},
        {6, {0.3}, {0.4}, true},
        {0, {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, false}, // one value per list for every kind but 3
        {3, {0.1}, {0.2}, false},
        {3, {1.0, 2.0, 3.0}, {1.0, 2.0}, false},
        {1, {}, {}, false},
        {7, {0.1}, {0.2}, false},
        {std::numeric_limits<unsigned int>::max(), {0.1}, {0.2}, false},
    };
    for (const Case& c : cases) {
        TavrinNoiseParams params;
        // "before" and the -1.0 values mark the fields, so the test can show that a refused call
        // leaves params untouched and that an accepted kind other than 3 leaves the extra fields
        // alone.
        params.noise_model = "before";
        params.single_p2 = params.double_p2 = params.single_pgate = params.double_pgate = -1.0;
        EXPECT_EQ(QTavrinBackend::build_noise_params(c.kind, c.single, c.two, params), c.accepted) << c.kind;
        if (!c.accepted) {
            EXPECT_EQ(params.noise_model, "before");
            continue;
        }
        // The first value of each list becomes the gate parameter, and with kind 3 the second and
        // third go to p2 and pgate; for example {5.0, 2.0, 0.03} gives single_p2 2.0 and
        // single_pgate 0.03.
        EXPECT_EQ(params.single_gate_param, c.single[0]);
        EXPECT_EQ(params.double_gate_param, c.two[0]);
        const bool decoherence = c.kind == 3;
        EXPECT_EQ(params.single_p2, decoherence ? c.single[1] : -1.0);
        EXPECT_EQ(params.double_p2, decoherence ? c.two[1] : -1.0);
        EXPECT_EQ(params.single_pgate, decoherence ? c.single[2] : -1.0);
        EXPECT_EQ(params.double_pgate, decoherence ? c.two[2] : -1.0);
    }

    // The model name follows the kind: 3 gives DECOHERENCE_KRAUS_OPERATOR and 1 gives
    // BIT_PHASE_FLIP_OPRATOR, and kind 1 with one value per list is accepted.
    TavrinNoiseParams params;
    ASSERT_TRUE(QTavrinBackend::build_noise_params(3, {1, 2, 3}, {4, 5, 6}, params));
    EXPECT_EQ(params.noise_model, "DECOHERENCE_KRAUS_OPERATOR");
    ASSERT_TRUE(QTavrinBackend::build_noise_params(1, {0.1}, {0.1}, params));
    EXPECT_EQ(params.noise_model, "BIT_PHASE_FLIP_OPRATOR");
}

TEST_F(ExpectationOperations, NoiseLearningPostsItsBodyInOrder)
{
    // ChipID "99" is given, yet the posted body carries "72", and the seven option members end up
    // under Configuration in an order that differs from the one given here.
    const std::string parameters = R"({"ChipID":"99","qem_base_method":2,"depths":[1,3],"nl_shots":100,)"
                                   R"("samples":0,"noise_model_file":"m.json","file":"f","pattern":-1,"ir":"QINIT 1"})";
    const std::string task_id = service->noise_learning(parameters);
    ASSERT_FALSE(task_id.empty());

    const auto body = only_body("/task/realQuantum/noise_learning");
    // The member order is checked exactly, "ir" is wrapped in a one-element array, and no token
    // member is sent on this path.
    EXPECT_EQ(member_names(*body), (std::vector<std::string>{"ir", "callbackAddr", "ChipID", "QMachineType",
                                                             "Configuration", "TavrinOSMachineFlag"}));
    EXPECT_EQ((*body)["ir"].Size(), 1u);
    EXPECT_STREQ((*body)["ir"][0].GetString(), "QINIT 1");
    EXPECT_STREQ((*body)["callbackAddr"].GetString(), "TCP_CB");
    EXPECT_STREQ((*body)["ChipID"].GetString(), "72");
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "5");
    const rapidjson::Value& configuration = (*body)["Configuration"];
    EXPECT_EQ(member_names(configuration), (std::vector<std::string>{"pattern", "file", "noise_model_file", "samples",
                                                                     "nl_shots", "depths", "qem_base_method"}));
    EXPECT_EQ(configuration["pattern"].GetInt(), -1);
    EXPECT_EQ(configuration["samples"].GetUint(), 0u);
    EXPECT_EQ(configuration["depths"][1].GetUint(), 3u);
    EXPECT_FALSE(body->HasMember("token"));
}

TEST_F(ExpectationOperations, FailedSubmissionsGiveNoTaskId)
{
    // Without "ir" nothing is posted; the failure text does not pass for an id.
    EXPECT_EQ(service->noise_learning(R"({"pattern":1})"), "");
    EXPECT_EQ(service->noise_learning("not json"), "");
    EXPECT_TRUE(bodies("/task/realQuantum/noise_learning").empty());

    // A reply with errCode 5 yields no id even though it carries a taskId.
    standin.script(R"([{"path":"/task/realQuantum/noise_learning","reply":{"errCode":5,"taskId":7}}])");
    EXPECT_EQ(service->noise_learning(R"({"ir":"QINIT 1"})"), "");

    EXPECT_EQ(service->async_em_compute(R"({"ir":"QINIT 1","expectations":["Z0"]})"), "");
    EXPECT_TRUE(bodies("/task/realQuantum/em_compute").empty());
    // The rule answers only the first request: its reply has errCode 0 but no taskId, so the first
    // call gives "", and the second falls back to the default reply and gets an id.
    standin.script(R"([{"path":"/task/realQuantum/em_compute","times":1,"reply":{"errCode":0}}])");
    EXPECT_EQ(service->async_em_compute(kEmParameters), "");
    EXPECT_FALSE(service->async_em_compute(kEmParameters).empty());
}

TEST_F(ExpectationOperations, ErrorMitigationValues)
{
    // The default reply yields one value per expectation, 0.5 for Z0 and 0.5 for X0, and the body
    // carries ChipID as the integer 72.
    EXPECT_EQ(service->em_compute(kEmParameters), (std::vector<double>{0.5, 0.5}));
    const auto body = only_body("/task/realQuantum/em_compute");
    EXPECT_EQ((*body)["ChipID"].GetInt(), 72);

    // The body count stays at one, so the request without qem_method was refused before any post.
    EXPECT_TRUE(service->em_compute(R"({"ir":"QINIT 1","expectations":["Z0"]})").empty());
    EXPECT_EQ(bodies("/task/realQuantum/em_compute").size(), 1u);

    // A value the reader refuses makes the whole list unusable.
    standin.script(R"([{"path":"/task/realQuantum/em_compute","task":{"members":{"taskResult":["0.5","1"]}}}])");
    EXPECT_TRUE(service->em_compute(kEmParameters).empty());
}

TEST_F(ExpectationOperations, ChipExpectationIsTheFirstValue)
{
    // taskResult holds two strings, and only the first, -0.5, is returned as the expectation.
    standin.script(R"([{"path":"/task/realQuantum/run","times":1,"task":{"members":{"taskResult":["-0.5","0.25"]}}}])");
    EXPECT_DOUBLE_EQ(service->real_chip_expectation(bell_program(), "Z0 Z1", {0, 1}, 500, "72", false, true, true, {3},
                                                    "expectation"),
                     -0.5);
    const auto body = only_body("/task/realQuantum/run");
    // Expectation runs post TaskType 5, whereas plain measure runs post 0; the Hamiltonian text
    // goes under Configuration, and the program goes out as its halvetir(8) text.
    EXPECT_EQ((*body)["TaskType"].GetInt(), 5);
    EXPECT_STREQ((*body)["Configuration"]["hamiltonian"].GetString(), "Z0 Z1");
    EXPECT_EQ((*body)["Configuration"]["qubits"].Size(), 2u);
    EXPECT_STREQ((*body)["QProg"][0].GetString(), bell_program().halvetir(8).c_str());
    EXPECT_EQ((*body)["Configuration"]["shot"].GetUint(), 500u);
    EXPECT_FALSE((*body)["Configuration"]["amendFlag"].GetBool());
}

TEST_F(ExpectationOperations, ChipExpectationFailureIsReportedBesideTheZero)
{
    // Three failures: a task state "4" with errCode 12 that is found by polling, a taskResult of
    // "1" and "0.5", and error_code 33 on the post itself.
    const char* const failing[] = {
        // The channel closes, so the failed state is found by polling.
        R"([{"path":"/task/realQuantum/run","times":1,"task":{"states":["4"],"errCode":12,"errInfo":"busy"}},)"
        R"({"path":"channel","times":1,"channel":"close"}])",
        R"([{"path":"/task/realQuantum/run","times":1,"task":{"members":{"taskResult":["1","0.5"]}}}])",
        R"([{"path":"/task/realQuantum/run","times":1,"error_code":33}])",
    };
    for (const char* rules : failing) {
        standin.script(rules);
        // The message is read from standard error; standard output is captured only to keep the
        // log out of the test output.
        tavrin_test::StderrCapture err;
        testing::internal::CaptureStdout();
        const double value =
            service->real_chip_expectation(bell_program(), "Z0", {0}, 1000, "72", true, true, true, {}, "");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(value, 0.0) << rules;
        EXPECT_NE(err.text().find("real_chip_expectation no expectation value: task execute error!"), std::string::npos)
            << rules;
    }
    // A shot count of -1 returns 0.0 before posting, so the run path still holds just the three
    // bodies from the loop.
    EXPECT_EQ(service->real_chip_expectation(bell_program(), "Z0", {0}, -1, "72", true, true, true, {}, ""), 0.0);
    EXPECT_EQ(bodies("/task/realQuantum/run").size(), 3u); // the negative shot count was never sent
}

TEST(ExpectationOperationsOffline, UninitialisedClientSendsNothing)
{
    // init was never called, so the text forms write "task not execute" and the value list stays
    // empty.
    QTavrinBackend backend;
    std::string text;
    std::vector<double> values;
    EXPECT_EQ(backend.execute_em_compute_task(kEmParameters, text, values), QTavrinOS::ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(text, "task not execute");
    std::string task_id;
    EXPECT_EQ(backend.execute_noise_learning_task(R"({"ir":"x"})", task_id), QTavrinOS::ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(task_id, "task not execute");
    EXPECT_EQ(backend.execute_expectation_task(CalcConfig{}, {}, values), QTavrinOS::ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_TRUE(values.empty());
}

} // namespace

/*
 * Tests the callback forms of the backend's task calls. Offline, every form returns
 * ERR_TCP_INIT_FATLT and never calls its callback; online, a submission posts once and needs a
 * task id. A callback is filed under its task id and runs once, when a synchronous run on the same
 * client receives that id's result message. A second callback under an id already filed is
 * dropped.
 */
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/Service/QTavrinBackend.h"
#include "support/CloudStandIn.h"
#include "support/ShortPauses.h"

namespace {

using QTavrinOS::ErrorCode;
using QTavrinOS::QTavrinBackend;

/// A backend initialised against the stand-in (not logged in), with every
/// pause of the client shortened.
class CallbackTasks : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.init(standin.base_url(), false)); }

    /// Every submission to "/task/run" gets the same task id, so that the
    /// result message of a synchronous run reaches callbacks filed before it.
    void share_task_id(const std::string& task_id) const
    {
        // The id goes inside a task member; share_task_id("shared-1") makes every simulator
        // submission answer with shared-1.
        standin.script(R"([{"path":"/task/run","task":{"task_id":")" + task_id + R"("}}])");
    }

    tavrin_test::ScopedPauses scoped_pauses;
    tavrin_test::CloudStandIn standin;
    QTavrinBackend backend;
};

TEST(CallbackTasksOffline, EveryFormReturns38AndFilesNothing)
{
    // init is never called on this backend.
    QTavrinBackend backend;
    int calls = 0;
    // A generic lambda takes any argument list, so one counter can be wrapped in every callback
    // type.
    const auto count = [&calls](auto&&...) { ++calls; };
    const QuantumHamiltonianData hamiltonian;
    const ErrorCode codes[] = {
        backend.execute_run_simulator_task("QINIT 1", QTavrinBackend::ProbabilityCallback(count), "c", 1u),
        backend.execute_run_simulator_task("QINIT 1", {0u}, QTavrinBackend::ProbabilityCallback(count), "c"),
        backend.execute_measure_task(CalcConfig{}, QTavrinBackend::ProbabilityCallback(count)),
        backend.execute_noise_measure_task("QINIT 1", {}, QTavrinBackend::NoiseProbabilityCallback(count), "c", 1u),
        backend.execute_partial_amplitude_task("QINIT 1", {"0"}, QTavrinBackend::AmplitudeCallback(count), "c"),
        backend.execute_single_amplitude_task("QINIT 1", "0", QTavrinBackend::SingleAmplitudeCallback(count), "c"),
        backend.execute_full_amplitude_expectation("QINIT 1", hamiltonian, {0u},
                                                   QTavrinBackend::ExpectationCallback(count), "c"),
    };
    for (const ErrorCode code : codes) {
        EXPECT_EQ(code, ErrorCode::ERR_TCP_INIT_FATLT);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(CallbackTasks, SubmissionPostsOnceAndNeedsATaskId)
{
    EXPECT_EQ(backend.execute_run_simulator_task("QINIT 2", QTavrinBackend::ProbabilityCallback(), "c", 8u),
              ErrorCode::NO_ERROR_FOUND);
    const auto requests = standin.requests("/task/run");
    ASSERT_EQ(requests.size(), 1u);
    // The shot count 8 given to the call must appear in the posted body as "shot":8.
    EXPECT_NE(requests[0].body.find("\"shot\":8"), std::string::npos) << requests[0].body;

    // An empty task id on the simulator path and a closed connection on the chip path both come
    // back as JSON_FIELD_ERROR.
    standin.script(R"([{"path":"/task/run","reply":{"errCode":0,"taskId":""}},)"
                   R"({"path":"/task/realQuantum/run","close":true}])");
    int calls = 0;
    EXPECT_EQ(backend.execute_single_amplitude_task(
                  "QINIT 1", "0", [&](ErrorCode, auto&) { ++calls; }, "c"),
              ErrorCode::JSON_FIELD_ERROR);
    EXPECT_EQ(backend.execute_measure_task(CalcConfig{}, [&](ErrorCode, const auto&) { ++calls; }),
              ErrorCode::JSON_FIELD_ERROR);
    // The second simulator post is the single-amplitude call; neither failed submission runs its
    // callback, so calls stays 0.
    EXPECT_EQ(standin.requests("/task/run").size(), 2u);
    EXPECT_EQ(standin.requests("/task/realQuantum/run").size(), 1u); // one post, never retried
    EXPECT_EQ(calls, 0);
}

TEST_F(CallbackTasks, FiledCallbackRunsOnceWhenAWaitReceivesItsResult)
{
    share_task_id("shared-1");
    int first_calls = 0;
    int second_calls = 0;
    std::complex<double> delivered;
    ErrorCode delivered_code = ErrorCode::UNDEFINED_ERROR;
    {
        // The basis state goes out of scope before the result arrives.
        const auto state = std::make_unique<std::string>("11");
        ASSERT_EQ(backend.execute_single_amplitude_task(
                      "QINIT 2", *state,
                      [&](ErrorCode code, const std::complex<double>& amplitude) {
                          ++first_calls;
                          delivered_code = code;
                          delivered = amplitude;
                      },
                      "c"),
                  ErrorCode::NO_ERROR_FOUND);
    }
    // A second callback under the same task id is dropped.
    ASSERT_EQ(backend.execute_single_amplitude_task(
                  "QINIT 2", "11", [&](ErrorCode, const std::complex<double>&) { ++second_calls; }, "c"),
              ErrorCode::NO_ERROR_FOUND);

    // A synchronous run of the same machine client receives the message of "shared-1".
    std::complex<double> waited;
    // Output printed while waiting is captured and then discarded after the probabilities run.
    testing::internal::CaptureStdout();
    EXPECT_EQ(backend.execute_single_amplitude_task("QINIT 2", "11", waited, "c"), ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(delivered_code, ErrorCode::NO_ERROR_FOUND);
    EXPECT_NEAR(delivered.real(), std::sqrt(0.5), 1e-15);
    EXPECT_EQ(second_calls, 0);

    // Once run, the entry is gone: the next message goes to the waiting run.
    std::map<std::string, double> probabilities;
    // If the shared-1 entry were still filed, this run would call it again; the counts staying at
    // 1 and 0 show it was removed.
    EXPECT_EQ(backend.execute_run_simulator_task("QINIT 2", probabilities, "c", 10u), ErrorCode::NO_ERROR_FOUND);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(second_calls, 0);
}

TEST_F(CallbackTasks, ReaderCodeReachesTheCallbackWithWhatItRead)
{
    share_task_id("shared-2");
    // The channel frame carries errCode 24, which the filed callback must receive as
    // CLUSTER_SIMULATE_CALC_ERR.
    standin.script(R"([{"path":"channel","frames":[{"type":2,"members":{"errCode":24,"errInfo":"no cluster"}}]}])");
    ErrorCode delivered = ErrorCode::NO_ERROR_FOUND;
    double value = -1.0;
    const QuantumHamiltonianData z_on_zero = {{{{0, 'Z'}}, {1.0, 0.0}}};
    ASSERT_EQ(backend.execute_full_amplitude_expectation(
                  "QINIT 1", z_on_zero, {0u},
                  [&](ErrorCode code, double expectation) {
                      delivered = code;
                      value = expectation;
                  },
                  "c"),
              ErrorCode::NO_ERROR_FOUND);
    double waited = 0.0;
    testing::internal::CaptureStdout();
    // The synchronous wait reads the error frame and hands it to the filed callback; its own
    // return code is not checked.
    backend.execute_full_amplitude_expectation("QINIT 1", z_on_zero, {0u}, waited, "c");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(delivered, ErrorCode::CLUSTER_SIMULATE_CALC_ERR);
    EXPECT_EQ(value, 0.0); // a fresh result, untouched by the reader
}

} // namespace

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Extension/QTavrinOS/ChannelFixture.h"

using QTavrinOS::ErrorCode;
using tavrin_test::ChannelFixture;

namespace {

class AmplitudeExpectationTasks : public ChannelFixture {};

const QuantumHamiltonianData kHamiltonian{{{{0, 'Z'}}, {1.0, 0.0}}};

} // namespace

TEST_F(AmplitudeExpectationTasks, TheExpectationArrivesOnTheChannelOrThroughPolling)
{
    for (const bool channel : {true, false}) {
        standin().reset();
        if (!channel) {
            // With listening off, the result must come through the query path, as the query count
            // below shows: one request when polling, none on the channel.
            standin().control("POST", "channel", R"({"listening": false})");
        }
        double value = -7.0;
        EXPECT_EQ(client.execute_full_amplitude_expectation("QINIT 1", kHamiltonian, {0}, value, "cluster"),
                  ErrorCode::NO_ERROR_FOUND);
        EXPECT_EQ(value, 0.25) << (channel ? "channel" : "polling");
        EXPECT_EQ(standin().requests("/task/run").size(), 1u);
        EXPECT_EQ(standin().requests("/task/realQuantum/query").size(), channel ? 0u : 1u);
    }
}

TEST_F(AmplitudeExpectationTasks, ARefusedSubmissionLeavesTheValue)
{
    standin().script(R"([{"path": "/task/run", "error_code": 6}])");
    double value = -7.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(client.execute_full_amplitude_expectation("QINIT 1", kHamiltonian, {0}, value, "cluster"),
              ErrorCode::EXCEED_MAX_QUBIT);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(value, -7.0);
}

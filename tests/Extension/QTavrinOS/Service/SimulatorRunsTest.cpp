#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QTavrinOS/Service/QTavrinBackend.h"
#include "support/ServiceFixture.h"
#include "support/ShortPauses.h"
#include "support/TestSupport.h"

namespace {

using QTavrinOS::ErrorCode;
using QTavrinOS::QTavrinBackend;

using SimulatorRuns = tavrin_test::ServiceFixture;

const std::map<std::string, double> kBell = {{"00", 0.5}, {"11", 0.5}};
// This is the amplitude of each Bell outcome, about 0.70711, because 0.70711 squared is 0.5.
// Parsed doubles can differ in the last bit, so comparisons against it use EXPECT_NEAR with 1e-15.
const double kHalfRoot = std::sqrt(0.5);

/// The text of a failure and what it wrote to standard error.
template <typename Action> std::pair<std::string, std::string> failure_of(const Action& action)
{
    // The capture starts before the action runs, so a report written just before a throw is still
    // in err.text() when the exception is caught.
    tavrin_test::StderrCapture err;
    try {
        action();
    } catch (const std::exception& e) {
        // what() is copied into a std::string here, while e is still alive.
        return {e.what(), err.text()};
    }
    // When nothing throws, the marker text is returned in place of a message, so an EXPECT_EQ on
    // the message fails with a readable value.
    return {"(no exception)", err.text()};
}

TEST_F(SimulatorRuns, ShotFormPostsTheSimulatorBody)
{
    Zorvex3::QProg prog = bell_program(0.25);
    // The program text is taken before the run, so that the comparison after the run shows
    // run_simulator left it unchanged.
    const std::string text = prog.halvetir(8);
    EXPECT_EQ(service->run_simulator(prog, 100), kBell);
    EXPECT_EQ(prog.halvetir(8), text); // the caller's program is not changed

    // In the shot form, the count goes under Configuration as an unsigned 100 and there is no
    // qubits member; this is what sets it apart from the qubit form in the next test.
    const auto body = only_body("/task/run");
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "0");
    EXPECT_STREQ((*body)["ClusterID"].GetString(), "any_cluster_backend");
    EXPECT_STREQ((*body)["QProg"].GetString(), text.c_str());
    EXPECT_EQ((*body)["Configuration"]["shot"].GetUint(), 100u);
    EXPECT_FALSE((*body)["Configuration"].HasMember("qubits"));
    EXPECT_STREQ((*body)["token"].GetString(), standin.token().c_str());
}

TEST_F(SimulatorRuns, QubitFormKeepsTheCallersOrder)
{
    Zorvex3::QProg prog = bell_program();
    // The qubits are given as {1, 0} and are read back as 1 then 0, so the service must keep the
    // caller's order and not sort it.
    EXPECT_EQ(service->run_simulator(prog, std::vector<size_t>{1, 0}), kBell);
    const auto body = only_body("/task/run");
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "0");
    EXPECT_STREQ((*body)["ClusterID"].GetString(), "any_cluster_backend");
    const rapidjson::Value& qubits = (*body)["Configuration"]["qubits"];
    ASSERT_EQ(qubits.Size(), 2u);
    EXPECT_EQ(qubits[0].GetUint(), 1u);
    EXPECT_EQ(qubits[1].GetUint(), 0u);
    EXPECT_FALSE((*body)["Configuration"].HasMember("shot"));
}

TEST_F(SimulatorRuns, CountsAndIndicesThatWouldWrapAreRefusedBeforeSending)
{
    Zorvex3::QProg prog = bell_program();
    // The message holds the rejected value, and the stderr report adds the method name in front of
    // it.
    const auto [negative, negative_report] = failure_of([&] { service->run_simulator(prog, -1); });
    EXPECT_EQ(negative, "shot must not be negative, got -1");
    EXPECT_NE(negative_report.find("run_simulator shot must not be negative"), std::string::npos);
    // size_t{1} << 32 is 4294967296, one more than a 32-bit unsigned can hold, so it would wrap to
    // 0 if sent. It is refused with std::invalid_argument.
    EXPECT_THROW(service->run_simulator(prog, std::vector<size_t>{0, size_t{1} << 32}), std::invalid_argument);
    EXPECT_TRUE(bodies("/task/run").empty());

    // The largest index that fits is sent as it is.
    EXPECT_EQ(service->run_simulator(prog, std::vector<size_t>{0xFFFFFFFFu}), kBell);
    const auto body = only_body("/task/run");
    // 0xFFFFFFFF is 4294967295, the largest 32-bit unsigned, and it arrives unchanged.
    EXPECT_EQ((*body)["Configuration"]["qubits"][0].GetUint(), 0xFFFFFFFFu);
}

TEST_F(SimulatorRuns, FailuresThrowWithOneReportLine)
{
    Zorvex3::QProg prog = bell_program();
    // Every /task/run answer carries error_code 33, so each case below fails on the remote side,
    // after posting.
    standin.script(R"([{"path":"/task/run","error_code":33}])");
    struct Case {
        std::function<void()> action;
        std::string message;
    };
    // Only the shot form puts the code into its message; the qubit form and both amplitude queries
    // throw the same general text.
    const Case cases[] = {
        {[&] { service->run_simulator(prog, 10); }, "Error: full_amplitude run error: 33"},
        {[&] { service->run_simulator(prog, std::vector<size_t>{0}); }, "QTAVRINOS MACHINE ERROR"},
        {[&] { service->single_amplitude_pmeasure(prog, "00"); }, "QTAVRINOS MACHINE ERROR"},
        {[&] { service->partial_amplitude_pmeasure(prog, {"00"}); }, "QTAVRINOS MACHINE ERROR"},
    };
    for (const Case& c : cases) {
        // Standard output is captured and thrown away, so that anything the failing call prints
        // stays out of the test log. Only stderr is checked.
        testing::internal::CaptureStdout();
        const auto [message, report] = failure_of(c.action);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(message, c.message);
        // The message must end a report line, with a space before it and a newline after it.
        EXPECT_NE(report.find(" " + c.message + "\n"), std::string::npos) << report;
        EXPECT_EQ(report.find('\n'), report.size() - 1) << report; // one line
    }
}

TEST_F(SimulatorRuns, AmplitudeQueries)
{
    Zorvex3::QProg prog = bell_program();
    const std::complex<double> one = service->single_amplitude_pmeasure(prog, "11");
    EXPECT_NEAR(one.real(), kHalfRoot, 1e-15);
    EXPECT_EQ(one.imag(), 0.0);
    auto body = only_body("/task/run");
    // A single-amplitude query posts QMachineType "3", a partial-amplitude query posts "2"
    // (checked below), and runs post "0".
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "3");

    standin.reset();
    const auto amplitudes = service->partial_amplitude_pmeasure(prog, {"00", "01"});
    ASSERT_EQ(amplitudes.size(), 2u);
    EXPECT_NEAR(amplitudes.at("00").real(), kHalfRoot, 1e-15);
    // "01" has no weight in a Bell state, so an exact complex zero is expected.
    EXPECT_EQ(amplitudes.at("01"), std::complex<double>(0.0, 0.0));
    body = only_body("/task/run");
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "2");
}

TEST_F(SimulatorRuns, BackendNoisyRunAndExpectation)
{
    QTavrinBackend backend;
    ASSERT_TRUE(backend.init(standin.base_url(), false));
    QTavrinOS::TavrinNoiseParams noise;
    // build_noise_params fills noise and reports success as a bool; the noisy run below depends on
    // that success.
    ASSERT_TRUE(QTavrinBackend::build_noise_params(5, {0.01}, {0.02}, noise));
    std::map<std::string, double> probabilities;
    // The program is passed as raw text, and the cluster id "cluster-7" appears unchanged in the
    // body, which is posted with QMachineType "1".
    EXPECT_EQ(backend.execute_noise_measure_task("QINIT 2", noise, probabilities, "cluster-7", 64),
              ErrorCode::NO_ERROR_FOUND);
    EXPECT_EQ(probabilities, kBell);
    auto body = only_body("/task/run");
    EXPECT_STREQ((*body)["QMachineType"].GetString(), "1");
    EXPECT_STREQ((*body)["ClusterID"].GetString(), "cluster-7");

    standin.reset();
    double value = 0.0;
    // This is one term: a Z on qubit 0 with coefficient 1+0i.
    const QuantumHamiltonianData z_on_zero = {{{{0, 'Z'}}, {1.0, 0.0}}};
    EXPECT_EQ(backend.execute_full_amplitude_expectation("QINIT 1", z_on_zero, {0}, value, "cluster-7"),
              ErrorCode::NO_ERROR_FOUND);
    EXPECT_DOUBLE_EQ(value, 0.25);
}

TEST(SimulatorRunsOffline, UninitialisedClientThrowsAndSendsNothing)
{
    // The override path names a file that does not exist, so no file there can change the URLs
    // tried below. It is reset after the loop so later tests see the default.
    QTavrinOS::UrlOverrideFile::set_path("/nonexistent/simulator-runs/sysinfo");
    // No host, or no port: the client never initialises and the log-in is
    // never tried; both give the invalid-URL code.
    for (const char* url : {"http://:8080", "http://127.0.0.1"}) {
        const tavrin_test::ScopedPauses short_waits;
        tavrin_test::StderrCapture start_up;
        Zorvex3::QTavrinService service(url, false, "key");
        // The start-up output is read and thrown away, so it is not mixed into the report checked
        // below.
        start_up.text();
        Zorvex3::QProg prog;
        const auto [message, report] = failure_of([&] { service.run_simulator(prog, 10); });
        // Here the shot form reports code 32, not the 33 that came from the remote side earlier.
        EXPECT_EQ(message, "Error: full_amplitude run error: 32") << url;
        EXPECT_NE(report.find("run_simulator Error: full_amplitude run error: 32"), std::string::npos) << report;
        EXPECT_EQ(failure_of([&] { service.partial_amplitude_pmeasure(prog, {"0"}); }).first,
                  "QTAVRINOS MACHINE ERROR");
    }
    QTavrinOS::UrlOverrideFile::reset_path();

    QTavrinBackend backend;
    std::map<std::string, double> result = {{"kept", 1.0}};
    // A backend with no init refuses at once. The output map keeps its one earlier entry instead
    // of being cleared.
    EXPECT_EQ(backend.execute_run_simulator_task("QINIT 1", result, "c", 10u), ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(result.size(), 1u);
    // 2+2i is a sentinel; it stays unchanged because the call fails.
    std::complex<double> amplitude{2.0, 2.0};
    EXPECT_EQ(backend.execute_single_amplitude_task("QINIT 1", "0", amplitude, "c"), ErrorCode::ERR_TCP_INIT_FATLT);
    EXPECT_EQ(amplitude, std::complex<double>(2.0, 2.0));
}

} // namespace

/*
 * Checks the exact JSON text that QTavrinMachineImp builds for each simulator task, comparing
 * whole strings so that member order, number format and which members appear all count. No request
 * is sent; the client is only constructed and, in some tests, given a token with set_token. The
 * bodies differ in QMachineType ("0" for runs and expectation, "1" for noise, "2" for partial
 * amplitude, "3" for single amplitude) and in what goes under Configuration.
 */
#include <string>

#include <gtest/gtest.h>

#include "QTavrinOS/Transport/QTavrinMachineImp.h"

using QTavrinOS::QTavrinMachineImp;
using QTavrinOS::TavrinNoiseParams;

TEST(SimulatorTaskBodies, ShotAndQubitBodies)
{
    QTavrinMachineImp client;
    client.set_token("tok");
    const std::string program(100, 'p');
    // The shot form writes measure_type 1, and QProgLength is the program's size, 100.
    EXPECT_EQ(client.build_run_simulator_task_json_msg(program, "x", 1000u),
              R"({"QProg":")" + program +
                  R"(","QMachineType":"0","QProgLength":100,"ClusterID":"x","token":"tok",)"
                  R"("Configuration":{"shot":1000,"measure_type":1},"callbackAddr":"TCP_CB"})");
    // The qubit form writes measure_type 2 and keeps the order [3,1]. An empty program and an
    // empty cluster still produce their members, with length 0.
    EXPECT_EQ(client.build_run_simulator_task_json_msg("", std::vector<unsigned int>{3, 1}, ""),
              R"({"QProg":"","QMachineType":"0","QProgLength":0,"ClusterID":"","token":"tok",)"
              R"("Configuration":{"qubits":[3,1],"measure_type":2},"callbackAddr":"TCP_CB"})");
}

TEST(SimulatorTaskBodies, ProgramLengthCountsBytes)
{
    QTavrinMachineImp client;
    // A count in characters would give 5 and miss the expected text.
    const std::string program = "// \xC3\xA9\xE2\x82\xAC"; // 3 ASCII + 2 + 3 bytes, 5 characters
    EXPECT_NE(client.build_run_simulator_task_json_msg(program, "c", 1u).find(R"("QProgLength":8,)"),
              std::string::npos);
}

TEST(SimulatorTaskBodies, OnlyThePartialAmplitudeBodyAlwaysCarriesAToken)
{
    QTavrinMachineImp client;
    // No token was set, yet the partial-amplitude body still carries "token":"".
    EXPECT_EQ(client.build_partial_amplitude_task_json_msg("p", {"00", "11"}, "c"),
              R"({"QProg":"p","QMachineType":"2","QProgLength":1,"ClusterID":"c","token":"",)"
              R"("Configuration":{"measure_type":2,"Amplitude":["00","11"]},"callbackAddr":"TCP_CB"})");
    EXPECT_EQ(client.build_single_amplitude_task_json_msg("p", "01", "c"),
              R"({"QProg":"p","QMachineType":"3","QProgLength":1,"ClusterID":"c",)"
              R"("Configuration":{"measure_type":2,"Amplitude":"01"},"callbackAddr":"TCP_CB"})");
    // The run body leaves token out when none is set, although the test above shows it appears
    // once set_token has been called.
    EXPECT_EQ(client.build_run_simulator_task_json_msg("p", "c", 1u).find("token"), std::string::npos);
}

TEST(SimulatorTaskBodies, NoiseBodySendsThreeParametersOnlyForDecoherence)
{
    QTavrinMachineImp client;
    TavrinNoiseParams noise{"DEPOLARIZING_KRAUS_OPERATOR", 0.01, 0.02, 5.0, 6.0, 7.0, 8.0};
    // Under depolarizing, each gate list carries the model and its one probability: 0.01 for
    // single gates and 0.02 for double gates.
    EXPECT_EQ(client.build_noise_measure_task_json_msg("p", noise, "c", 10u),
              R"({"QProg":"p","QMachineType":"1","QProgLength":1,"ClusterID":"c","Configuration":{"mode":1,)"
              R"("shot":10,"measure_type":1,"noisemodel":{"single_gate":["DEPOLARIZING_KRAUS_OPERATOR",0.01],)"
              R"("double_gate":["DEPOLARIZING_KRAUS_OPERATOR",0.02]}},"callbackAddr":"TCP_CB"})");
    noise.noise_model = "DECOHERENCE_KRAUS_OPERATOR";
    const std::string body = client.build_noise_measure_task_json_msg("p", noise, "c", 10u);
    // Under decoherence, the single gate gets 0.01, 5.0 and 7.0 (the 3rd and 5th numbers), and the
    // double gate gets 0.02, 6.0 and 8.0 (the 4th and 6th).
    EXPECT_NE(body.find(R"("single_gate":["DECOHERENCE_KRAUS_OPERATOR",0.01,5.0,7.0],)"
                        R"("double_gate":["DECOHERENCE_KRAUS_OPERATOR",0.02,6.0,8.0])"),
              std::string::npos)
        << body;
}

TEST(SimulatorTaskBodies, ExpectationBodyCarriesTheHamiltonianInQubitOrder)
{
    QTavrinMachineImp client;
    client.set_token("t");
    std::map<size_t, char> factors;
    // std::map keeps its keys sorted, so the emplace order does not matter. pauli_type ["X","Z"]
    // and pauli_parm [0,2] follow qubit order.
    factors.emplace(2, 'Z'); // inserted out of order on purpose
    factors.emplace(0, 'X');
    // The second term has no factors and a coefficient of -1+0.5i. It yields empty lists, and only
    // its real part, -1.0, goes into hamiltonian_param.
    const QuantumHamiltonianData hamiltonian = {{factors, {0.5, 0.0}}, {{}, {-1.0, 0.5}}};
    EXPECT_EQ(client.build_full_amplitude_expectation_task_json_msg("p", hamiltonian, {0, 2}, "c"),
              R"({"QProg":"p","QMachineType":"0","QProgLength":1,"ClusterID":"c","token":"t",)"
              R"("Configuration":{"qubits":[0,2],"hamiltonian":{"hamiltonian_value":{"pauli_type":[["X","Z"],[]],)"
              R"("pauli_parm":[[0,2],[]]},"hamiltonian_param":[0.5,-1.0]},"measure_type":3},"callbackAddr":"TCP_CB"})");
    // An empty Hamiltonian still writes every member, as empty arrays.
    EXPECT_NE(
        client.build_full_amplitude_expectation_task_json_msg("p", {}, {}, "c")
            .find(R"("hamiltonian":{"hamiltonian_value":{"pauli_type":[],"pauli_parm":[]},"hamiltonian_param":[]})"),
        std::string::npos);
}

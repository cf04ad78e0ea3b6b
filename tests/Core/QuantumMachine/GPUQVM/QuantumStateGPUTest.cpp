// Programs through the state driver on the GPU engine, against the same
// driver on the CPU engine: one device and several, every functor kind with
// controls and dagger, measurements, resets, probabilities and Kraus nodes.
#if ZORVEX_GPU_ENGINE

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/QuantumStateGPU.h"
#include "GpuTestSupport.h"
#include "Utils/RandomEngine.h"
#include "support/CircuitBuilders.h"
#include "support/EngineGates.h"
#include "support/StateVectorReference.h"

namespace {

using namespace Zorvex3;
using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using tavrin_test::Amplitudes;
using tavrin_test::max_distance;

constexpr size_t kQubits = 7;
constexpr size_t kAmplitudes = size_t(1) << kQubits;

/// The whole state on one device, on two, and on four.
const std::vector<std::pair<const char*, std::vector<size_t>>> kLayouts = {
    {"one device", {amplitude_bytes(kAmplitudes)}},
    {"two devices", {amplitude_bytes(80), amplitude_bytes(80)}},
    {"four devices", std::vector<size_t>(4, amplitude_bytes(40))},
};

/// Every kind that has a functor, with the number of targets and parameters it takes.
struct Kind {
    GateType type;
    size_t targets;
    size_t params;
};
const std::vector<Kind> kKinds = {
    {P0, 1, 0},    {P1, 1, 0},      {I, 1, 0},    {X, 1, 0},      {Y, 1, 0},   {Z, 1, 0},   {X1, 1, 0},  {Y1, 1, 0},
    {Z1, 1, 0},    {H, 1, 0},       {T, 1, 0},    {S, 1, 0},      {P, 1, 1},   {RX, 1, 1},  {RY, 1, 1},  {RZ, 1, 1},
    {RPHI, 1, 2},  {U1, 1, 1},      {U2, 1, 2},   {U3, 1, 3},     {U4, 1, 4},  {P00, 2, 0}, {P11, 2, 0}, {CNOT, 2, 0},
    {CZ, 2, 0},    {CU, 2, 4},      {CP, 2, 1},   {MS, 2, 0},     {RYY, 2, 1}, {RXX, 2, 1}, {RZZ, 2, 1}, {RZX, 2, 1},
    {ISWAP, 2, 0}, {SQISWAP, 2, 0}, {SWAP, 2, 0}, {ORACLE, 0, 0},
};

/// A seeded circuit: each kind once a round on random distinct qubits, with
/// up to two controls and a random dagger flag; general gates on 1 to 5 targets.
std::vector<QGate> random_circuit(unsigned seed, size_t n = kQubits, int rounds = 3)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> angle(-3.2, 3.2);
    std::uniform_int_distribution<size_t> pick(0, 3);
    std::vector<QGate> gates;
    for (int round = 0; round < rounds; ++round) {
        for (const Kind& kind : kKinds) {
            std::vector<size_t> qubits(n);
            for (size_t q = 0; q < n; ++q)
                qubits[q] = q;
            std::shuffle(qubits.begin(), qubits.end(), engine);
            const size_t targets = kind.targets != 0 ? kind.targets : 1 + (engine() % 5);
            const size_t controls = std::min<size_t>(pick(engine) % 3, n - targets);
            std::vector<size_t> target_list(qubits.begin(), qubits.begin() + targets);
            std::vector<size_t> control_list(qubits.begin() + targets, qubits.begin() + targets + controls);
            std::vector<double> params;
            for (size_t p = 0; p < kind.params; ++p)
                params.push_back(angle(engine));
            QGate gate = kind.type == ORACLE
                             ? QOracle(target_list, tavrin_test::random_unitary(Eigen::Index(1) << targets, engine()))
                             : QGate(kind.type, target_list, params);
            gate.control_in_place(control_list);
            gate.set_dagger(pick(engine) % 2 == 1);
            gates.push_back(gate);
        }
    }
    std::shuffle(gates.begin(), gates.end(), engine);
    return gates;
}

class QuantumStateGPU : public ::testing::Test {
protected:
    void TearDown() override { clear_random_seed(); }
};

void reset_qubit(QStateCPU<double>& engine, size_t q)
{
    engine.reset(q);
}
void reset_qubit(QStateGPU& engine, size_t q)
{
    engine.apply_reset(q);
}

template <typename S> void run_gates(QuantumState<S>& driver, const std::vector<QGate>& gates)
{
    for (const QGate& gate : gates)
        driver.process_gate(gate);
}

TEST_F(QuantumStateGPU, ASeededCircuitOfEveryKindMatchesTheCpuEngine)
{
    const auto start = tavrin_test::random_state(kQubits, 31);
    const auto gates = random_circuit(2024);
    QuantumState<QStateCPU<double>> cpu;
    cpu.init_state(start);
    run_gates(cpu, gates);
    const Amplitudes expected = cpu.state().get_state_vector();
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        QuantumState<QStateGPU> gpu;
        gpu.init_state(start);
        EXPECT_EQ(gpu.state().device().slices().size(), budgets.size());
        run_gates(gpu, gates);
        EXPECT_LE(max_distance(gpu.state().get_state_vector(), expected), 1e-12);

        // Probabilities, in and out of order, added onto what the vector holds.
        for (std::vector<size_t> qubits : {std::vector<size_t>{}, {3}, {6, 0, 2}, {1, 5, 4, 0}}) {
            std::vector<size_t> same = qubits;
            std::vector<double> on_gpu = {0.25}, on_cpu = {0.25};
            gpu.state().pmeasure(qubits, on_gpu);
            cpu.state().pmeasure(same, on_cpu);
            EXPECT_LE(max_distance(on_gpu, on_cpu), 1e-12);
        }
    }
}

TEST_F(QuantumStateGPU, AnOracleWithoutAMatrixIsRefused)
{
    HostDevices devices({amplitude_bytes(8)});
    tavrin_test::expect_oracles_without_matrix_refused<QStateGPU>();
}

TEST_F(QuantumStateGPU, StatesLargeEnoughForParallelLoopsGiveTheSameAmplitudes)
{
    // 2^12 amplitudes: every kernel, reduction and fill of the host back end
    // runs its OpenMP form, the devices' kernels in one team.
    constexpr size_t n = 12;
    const auto start = tavrin_test::random_state(n, 33);
    const auto gates = random_circuit(99, n, 1);
    QuantumState<QStateCPU<double>> cpu;
    cpu.init_state(start);
    run_gates(cpu, gates);
    set_random_seed(8);
    const bool cpu_outcome = cpu.state().apply_measure(7);
    HostDevices devices({amplitude_bytes(1500), amplitude_bytes(1500), amplitude_bytes(1500)});
    QuantumState<QStateGPU> gpu;
    gpu.init_state(start);
    run_gates(gpu, gates);
    set_random_seed(8);
    EXPECT_EQ(gpu.state().apply_measure(7), cpu_outcome);
    EXPECT_LE(max_distance(gpu.state().get_state_vector(), cpu.state().get_state_vector()), 1e-12);
}

TEST_F(QuantumStateGPU, MeasurementsResetsAndKrausNodesDrawAsOnTheCpuEngine)
{
    const auto start = tavrin_test::random_state(kQubits, 32);
    const auto gates = random_circuit(77);
    const double g = 0.35; // amplitude damping
    const Karus damping({4}, {{1, 0, 0, std::sqrt(1 - g)}, {0, std::sqrt(g), 0, 0}});
    // Each shot: the circuit, a Kraus node, a reset, measurements; the same
    // seed gives both engines the same draws, so their outcomes agree shot by shot.
    const auto run_shots = [&](auto& driver) {
        std::map<std::string, int> counts;
        for (int shot = 0; shot < 40; ++shot) {
            driver.init_state(start);
            run_gates(driver, gates);
            driver.process_karus(damping);
            reset_qubit(driver.state(), 1);
            std::string key;
            for (const size_t q : {6, 1, 3, 0}) {
                driver.process_measure(QMeasure(q, CBit(q)));
                std::vector<size_t> bit = {q};
                key += driver.get_cbit_vals(bit)[0] ? '1' : '0';
            }
            ++counts[key];
        }
        return counts;
    };

    set_random_seed(5);
    QuantumState<QStateCPU<double>> cpu;
    const auto cpu_counts = run_shots(cpu);
    const Amplitudes cpu_last = cpu.state().get_state_vector();
    for (const auto& [layout, budgets] : kLayouts) {
        SCOPED_TRACE(layout);
        HostDevices devices(budgets);
        set_random_seed(5);
        QuantumState<QStateGPU> gpu;
        EXPECT_EQ(run_shots(gpu), cpu_counts);
        EXPECT_LE(max_distance(gpu.state().get_state_vector(), cpu_last), 1e-12);
    }
    EXPECT_GT(cpu_counts.size(), 1u);
}

} // namespace

#endif

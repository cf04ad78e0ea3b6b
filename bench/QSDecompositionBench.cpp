// Synthesis costs and gate counts.
//
// BM_QSDecomposition: the quantum Shannon decomposition of a Haar-random
// n-qubit unitary. Its reference, measured in the same run, is the first step
// any such synthesis takes: one cosine-sine decomposition of the same matrix
// ("csd_ms", "ratio" = synthesis over reference). "two_qubit" counts the
// CNOT and CZ gates of the circuit beside the plain Shannon count
// (9/16) 4^n - (3/2) 2^n ("shannon", "count_ratio").
//
// BM_MultiControlledX and BM_Mcsu2RealDiagonal: the gate counts of the
// multi-controlled X with dirty ancillas and of a multi-controlled RY against
// their control count; the floor is the same number of gates made by the gate
// factory and appended to a circuit ("floor_us", "ratio").
#include <cmath>
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>

#include "GateListFloor.h"
#include "SecondsPerCall.h"

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/MultiControlledGates.h"
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Utils/RandomEngine.h"
#include "support/RandomUnitaries.h"

namespace {

using Eigen::MatrixXcd;
using Zorvex3::QCircuit;
using Zorvex3::QGate;

/// A Haar-random unitary from the framework's shared engine, seeded so that
/// every run times the same matrices.
MatrixXcd haar_unitary(Eigen::Index dim)
{
    Zorvex3::set_random_seed(20240711);
    Zorvex3::SharedEngine engine("QSD benchmark unitaries", Zorvex3::clock_seed);
    return tavrin_test::random_unitary(dim, engine);
}

std::vector<size_t> first_qubits(size_t n)
{
    std::vector<size_t> qubits(n);
    for (size_t q = 0; q < n; ++q)
        qubits[q] = q;
    return qubits;
}

void BM_QSDecomposition(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const MatrixXcd unitary = haar_unitary(Eigen::Index{1} << n);
    const auto qubits = first_qubits(n);
    const auto synthesize = [&] {
        Zorvex3::QSDecomposition qsd;
        return qsd.synthesize_qcircuit(unitary, qubits, Zorvex3::QSD, true);
    };
    QCircuit circuit;
    for (auto _ : state)
        circuit = synthesize();

    const double synthesis = seconds_per_call(synthesize);
    const double reference = seconds_per_call([&] {
        Zorvex3::QSDecomposition qsd;
        MatrixXcd L0, L1, R0, R1;
        std::vector<double> theta;
        qsd._cosine_sine_decomposition(unitary, L0, L1, theta, R0, R1);
        return theta.size();
    });
    const double shannon = 9.0 / 16.0 * std::pow(4.0, n) - 1.5 * std::pow(2.0, n);
    const auto count = static_cast<double>(two_qubit_gates(circuit.gate_operations(false)));
    state.counters["two_qubit"] = count;
    state.counters["shannon"] = shannon;
    state.counters["count_ratio"] = count / shannon;
    state.counters["csd_ms"] = reference * 1e3;
    state.counters["ratio"] = synthesis / reference;
}
BENCHMARK(BM_QSDecomposition)->DenseRange(3, 8)->Unit(benchmark::kMillisecond);

void BM_MultiControlledX(benchmark::State& state)
{
    const auto k = static_cast<size_t>(state.range(0));
    const auto controls = first_qubits(k);
    std::vector<size_t> ancillas;
    for (size_t a = 0; a + 2 < k; ++a)
        ancillas.push_back(k + 1 + a);
    const auto synthesize = [&] { return Zorvex3::synth_mcx_n_dirty_i15(static_cast<int>(k), controls, ancillas, k); };
    for (auto _ : state)
        benchmark::DoNotOptimize(synthesize());
    report_against_floor(state, synthesize().gate_operations(false), seconds_per_call(synthesize));
}
BENCHMARK(BM_MultiControlledX)->DenseRange(1, 6)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_Mcsu2RealDiagonal(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto controls = first_qubits(n);
    const QGate ry = Zorvex3::create_gate("RY", {0}, {0.7});
    const auto synthesize = [&] { return Zorvex3::mcsu2_real_diagonal(ry, static_cast<int>(n), controls, n); };
    for (auto _ : state)
        benchmark::DoNotOptimize(synthesize());
    report_against_floor(state, synthesize(), seconds_per_call(synthesize));
}
BENCHMARK(BM_Mcsu2RealDiagonal)->DenseRange(2, 8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

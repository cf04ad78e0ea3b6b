// Cost of the uniformly controlled decompositions against their floor: the
// same number of gates made through the gate factory and appended to a
// circuit, which any construction of that circuit must pay. The counter
// "ratio" is the decomposition's time over its floor's, measured in this run.
#include <cmath>
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>

#include "SecondsPerCall.h"

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Utils/UniformlyControlledGates.h"

namespace {

using Zorvex3::QCircuit;

// Times the uniformly controlled RZ decomposition and the general uniformly controlled
// decomposition. Each runs on n controls (qubits 1 to n) with target 0, over 2^n angles or 2x2
// blocks. After the benchmark loop, seconds_per_call times the decomposition again and also times
// a floor circuit of 2^n one-qubit gates and 2^n CNOTs, so the reported ratio compares two timings
// taken side by side. Angles step by 0.37 from 0.1, so all 2^n values differ.
std::vector<size_t> control_list(int n)
{
    std::vector<size_t> controls;
    for (int i = 0; i < n; ++i)
        controls.push_back(static_cast<size_t>(i + 1));
    return controls;
}

std::vector<double> angle_list(int n)
{
    std::vector<double> angles;
    for (int j = 0; j < (1 << n); ++j)
        angles.push_back(0.1 + 0.37 * j);
    return angles;
}

/// 2^n one-qubit gates made by `one_qubit` and 2^n CNOTs, appended to a circuit.
template <typename OneQubit> QCircuit floor_circuit(int n, OneQubit&& one_qubit)
{
    QCircuit circuit;
    const auto& maker = Zorvex3::QGateImplementation::getInstance();
    for (int i = 0; i < (1 << n); ++i) {
        circuit << one_qubit();
        // The CNOT's control is qubit 1 plus the trailing-zero count of i+1, taken modulo n. For n
        // = 2, i+1 runs 1, 2, 3, 4 with trailing zeros 0, 1, 0, 2, giving controls 1, 2, 1, 1.
        circuit << maker.implement(Zorvex3::CNOT, {1 + static_cast<size_t>(__builtin_ctz(i + 1) % n), 0}, {}, {});
    }
    return circuit;
}

void BM_UcrzDecomposition(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto controls = control_list(n);
    const auto angles = angle_list(n);
    const auto& maker = Zorvex3::QGateImplementation::getInstance();
    const auto rz = [&] { return maker.implement(Zorvex3::RZ, {0}, {}, {0.5}); };
    for (auto _ : state)
        benchmark::DoNotOptimize(Zorvex3::ucrz_decomposition(controls, 0, angles));
    // The decomposition is timed again outside the loop, so both sides of the ratio come from the
    // same helper in the same run.
    const double decomposition = seconds_per_call([&] { return Zorvex3::ucrz_decomposition(controls, 0, angles); });
    const double floor = seconds_per_call([&] { return floor_circuit(n, rz); });
    state.counters["floor_us"] = floor * 1e6;
    state.counters["ratio"] = decomposition / floor;
}
BENCHMARK(BM_UcrzDecomposition)
    ->DenseRange(1, 4)
    ->Arg(6)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Unit(benchmark::kMicrosecond);

void BM_UcDecomposition(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto controls = control_list(n);
    std::vector<Eigen::MatrixXcd> blocks;
    for (int j = 0; j < (1 << n); ++j) {
        const double t = 0.3 + 0.11 * j;
        Eigen::Matrix2cd u;
        // Each block [[c, -s·e^{it}], [s, c·e^{it}]] is unitary with determinant e^{it}. Since t
        // grows by 0.11 per block, no two blocks are equal.
        u << std::cos(t), -std::sin(t) * std::polar(1.0, t), std::sin(t), std::cos(t) * std::polar(1.0, t);
        blocks.emplace_back(u);
    }
    const auto& maker = Zorvex3::QGateImplementation::getInstance();
    const auto u4 = [&] { return maker.implement(Zorvex3::U4, {0}, {}, {0.1, 0.2, 0.3, 0.4}); };
    for (auto _ : state)
        benchmark::DoNotOptimize(Zorvex3::uc_decomposition(controls, 0, blocks, true));
    const double decomposition = seconds_per_call([&] { return Zorvex3::uc_decomposition(controls, 0, blocks, true); });
    const double floor = seconds_per_call([&] { return floor_circuit(n, u4); });
    state.counters["floor_us"] = floor * 1e6;
    state.counters["ratio"] = decomposition / floor;
}
BENCHMARK(BM_UcDecomposition)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

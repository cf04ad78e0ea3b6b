// Gates with n controls as lists of one- and two-qubit gates: time and gate
// counts against n.
//
// BM_XSyn: the multi-controlled X (x_syn). BM_SingleUnitarySyn: a Haar-random
// one-qubit unitary under n controls (single_unitary_syn), whose gate count
// grows polynomially in n. BM_LinearDepthDecompose: the same unitary as a U4
// gate with n controls through LinearDepthDecomposition::decompose, whose list
// has 2 * 3^(n-1) - 1 gates. The floor of each, measured in the same run, is
// the same gates made by the gate factory and appended to a circuit
// ("floor_us", "ratio" = synthesis over floor).
#include <vector>

#include <benchmark/benchmark.h>

#include "GateListFloor.h"
#include "SecondsPerCall.h"

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/ControlledGateSynthesis.h"
#include "Transpiler/Synthesis/LinearDepthDecomposition.h"
#include "Utils/RandomEngine.h"
#include "support/RandomUnitaries.h"

namespace {

using Zorvex3::QGate;

/// A Haar-random one-qubit unitary, the same in every run.
Eigen::Matrix2cd haar_unitary()
{
    Zorvex3::set_random_seed(20240805);
    Zorvex3::SharedEngine engine("controlled synthesis benchmark unitaries", Zorvex3::clock_seed);
    return tavrin_test::random_unitary(2, engine);
}

/// Controls 0 .. n-1; the target is n.
std::vector<size_t> controls_of(size_t n)
{
    std::vector<size_t> controls(n);
    for (size_t q = 0; q < n; ++q)
        controls[q] = q;
    return controls;
}

template <typename Synthesize> void run_against_floor(benchmark::State& state, Synthesize&& synthesize)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(synthesize());
    report_against_floor(state, synthesize(), seconds_per_call(synthesize));
}

void BM_XSyn(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto controls = controls_of(n);
    const QGate x = Zorvex3::create_gate("X", {n}, {});
    run_against_floor(state, [&] { return Zorvex3::x_syn(x, controls, n); });
}
BENCHMARK(BM_XSyn)->DenseRange(1, 8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_SingleUnitarySyn(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto controls = controls_of(n);
    const QGate u = Zorvex3::u4_gate(n, haar_unitary());
    run_against_floor(state, [&] { return Zorvex3::single_unitary_syn(u, controls, n); });
}
BENCHMARK(BM_SingleUnitarySyn)->DenseRange(1, 8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_LinearDepthDecompose(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const QGate u = Zorvex3::u4_gate(n, haar_unitary()).control(controls_of(n));
    const Zorvex3::LinearDepthDecomposition decomposition;
    run_against_floor(state, [&] { return decomposition.decompose(u); });
}
BENCHMARK(BM_LinearDepthDecompose)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);

} // namespace

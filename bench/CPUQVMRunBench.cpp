// CPUQVM<double>::run of a seeded 1D brickwork circuit (depth 20; each layer a
// random one of sqrt(X), sqrt(Y), sqrt(W) on every qubit, then CZ on
// alternating neighbour pairs) at n = 20, 24, 28, against the memory floor:
// one in-place pass over the machine's own amplitudes that reads and writes
// each once (a multiplication by a constant), on the same OpenMP team. Each
// iteration times the run and then the floor, so "x_floor" (run over floor)
// compares the two under the same machine load; the reported time is the run's.
//
// The circuit has no measurements: one pass, no sampling. Being wider than
// 10 qubits it is collected into blocks of up to 4 qubits before it runs.
// The machine is reused, so repeated runs write into memory it already has.
//
// n = 28 needs 8 GiB in double (the engine's state and the record's copy);
// skip it with --benchmark_filter='/2[04]/' when memory is short.
#include <algorithm>
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Core/QuantumMachine/CPUQVM.h"

#include "MemoryFloor.h"

namespace {

using tavrin_bench::floor_pass;
using tavrin_bench::median;

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

constexpr size_t depth = 20;

/// sqrt(W) for W = (X + Y) / sqrt(2): (1 + i)/2 I + (1 - i)/2 W, as for any
/// Hermitian P with P^2 = I.
Eigen::Matrix2cd sqrt_w()
{
    const std::complex<double> i(0, 1);
    Eigen::Matrix2cd w;
    w << 0, (1.0 - i) / std::sqrt(2.0), (1.0 + i) / std::sqrt(2.0), 0;
    return (1.0 + i) / 2.0 * Eigen::Matrix2cd::Identity() + (1.0 - i) / 2.0 * w;
}

QProg brickwork(size_t n, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> pick(0, 2);
    const Eigen::Matrix2cd w_root = sqrt_w();
    QProg program;
    for (size_t layer = 0; layer < depth; ++layer) {
        for (size_t q = 0; q < n; ++q) {
            const int choice = pick(engine);
            if (choice == 0)
                program << QGate(X1, {q}, {});
            else if (choice == 1)
                program << QGate(Y1, {q}, {});
            else
                program << u4_gate(q, w_root);
        }
        for (size_t q = layer % 2; q + 1 < n; q += 2)
            program << QGate(CZ, {q, q + 1}, {});
    }
    return program;
}

void BM_BrickworkRun(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const QProg program = brickwork(n, 2024);
    const size_t blocks = program.collect_nq_blocks(CPUQVM<double>::block_qubits).gate_operations(false).size();
    CPUQVM<double> machine;
    volatile double one = 1.0;

    std::vector<double> run_times, floor_times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        machine.run(program, 1, NoiseModel());
        const auto t1 = Clock::now();
        floor_pass(machine.current_state(), one);
        const auto t2 = Clock::now();
        run_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        floor_times.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(run_times.back());
    }
    const double run_s = median(run_times), floor_s = median(floor_times);
    state.counters["run_s"] = run_s;
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["x_floor"] = run_s / floor_s;
    state.counters["gates"] = static_cast<double>(program.gate_operations(false).size());
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["threads"] = omp_get_max_threads();
}

BENCHMARK(BM_BrickworkRun)->Arg(20)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BrickworkRun)->Arg(24)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BrickworkRun)->Arg(28)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

// CPUQVM<double>::run of a seeded 1D brickwork circuit (depth 20; each layer a
// random one of sqrt(X), sqrt(Y), sqrt(W) on every qubit, then CZ on
// alternating neighbour pairs) at n = 20, 24, 28, against the memory floor:
// one in-place pass over the machine's own amplitudes that reads and writes
// each once (a multiplication by a constant), on the same OpenMP team. Each
// iteration times the run and then the floor, so "x_floor" (run over floor)
// compares the two under the same machine load; the reported time is the run's.
// "bytes_per_amplitude" is the process's peak resident size during the runs
// (reset before each) over 2^n.
//
// The circuit has no measurements: one pass, no sampling. Being wider than
// 10 qubits it is regrouped into dense blocks before it runs; the counters
// give the plan (width, dense blocks, gates applied) and the measured dense
// costs it was made with (denseK: a K-qubit matrix over a one-qubit one).
// Every iteration runs on a fresh machine, so the run includes making its
// state in new memory, as a program's first run does. The kernel costs are
// measured once per process, before the first plan; "costs_s" is that
// one-time measurement, outside the timed runs. "reused_x_floor" is a second
// run on the same machine, which writes into memory it already has.
//
// Also: a random program of one- and two-qubit gates on 20 qubits run, and
// evolved, as it is and after QProg::fusion ("x_unfused": fused over
// unfused); and a small state on the per-shot road under a load that the
// benchmark starts itself (see BM_SmallStateShots).
//
// n = 28 needs 4 GiB in double; skip it with --benchmark_filter='/2[04]/'
// when memory is short, and never run two copies at once.
#include <algorithm>
#include <chrono>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Core/QuantumMachine/CPUQVM.h"
#include "Core/QuantumMachine/DenseBlocks.h"
#include "Core/QuantumMachine/KernelCosts.h"
#include "Transpiler/Framework/Transpiler.h"

#include "MemoryFloor.h"
#include "PeakMemory.h"
#include "support/CircuitBuilders.h"

namespace {

using tavrin_bench::floor_pass;
using tavrin_bench::median;
using tavrin_bench::PeakMemory;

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
    const auto costs_start = Clock::now();
    const KernelCosts& costs = measured_kernel_costs<double>(n);
    // The plan the machine makes for the program it runs (transpiled first).
    const DenseBlockPlan plan =
        plan_dense_blocks(Transpiler().transpile(program, {}, {}, 2, {}).gate_operations(false), costs);
    const double costs_s = std::chrono::duration<double>(Clock::now() - costs_start).count();
    volatile double one = 1.0;

    std::vector<double> run_times, floor_times, reused_times;
    double peak_bytes = 0;
    for (auto _ : state) {
        CPUQVM<double> machine;
        PeakMemory::reset();
        const auto t0 = Clock::now();
        machine.run(program, 1, NoiseModel());
        const auto t1 = Clock::now();
        peak_bytes = std::max(peak_bytes, PeakMemory::peak_bytes());
        floor_pass(machine.current_state(), one);
        const auto t2 = Clock::now();
        machine.run(program, 1, NoiseModel());
        const auto t3 = Clock::now();
        run_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        floor_times.push_back(std::chrono::duration<double>(t2 - t1).count());
        reused_times.push_back(std::chrono::duration<double>(t3 - t2).count());
        state.SetIterationTime(run_times.back());
    }
    const double run_s = median(run_times), floor_s = median(floor_times);
    state.counters["run_s"] = run_s;
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["x_floor"] = run_s / floor_s;
    state.counters["reused_x_floor"] = median(reused_times) / floor_s;
    state.counters["costs_s"] = costs_s;
    state.counters["gates"] = static_cast<double>(program.gate_operations(false).size());
    // The measured costs the plan was made with, over a dense one-qubit matrix.
    for (size_t k = 2; k <= KernelCosts::max_dense_qubits; ++k)
        state.counters["dense" + std::to_string(k)] = costs.dense(k) / costs.dense(1);
    state.counters["dense_blocks"] = static_cast<double>(plan.dense_blocks);
    state.counters["width"] = static_cast<double>(plan.width);
    state.counters["applied"] = static_cast<double>(plan.gates.size());
    state.counters["threads"] = omp_get_max_threads();
    state.counters["bytes_per_amplitude"] = peak_bytes / static_cast<double>(size_t{1} << n);
}

/// A seeded random program of one- and two-qubit gates on `qubits` qubits.
QProg random_program(size_t qubits, size_t gates)
{
    std::mt19937 engine(2024);
    QProg program;
    for (auto& gate : tavrin_test::random_one_and_two_qubit_gates(engine, gates, qubits))
        program << std::move(gate);
    return program;
}

/// The same random program run (or evolved) as it is and after QProg::fusion,
/// alternately, each beside the floor on the machine's amplitudes;
/// "x_unfused" is the fused program's median time over the unfused one's.
void time_fused_against_unfused(benchmark::State& state, bool through_evolve)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto gates = static_cast<size_t>(state.range(1));
    const QProg unfused = random_program(n, gates);
    QProg fused = unfused;
    fused.fusion();
    const QCircuit unfused_circuit = unfused.to_circuit(), fused_circuit = fused.to_circuit();
    std::vector<std::complex<double>> zero(size_t{1} << n);
    zero[0] = 1;
    CPUQVM<double> machine;
    volatile double one = 1.0;
    const auto time_one = [&](const QProg& program, const QCircuit& circuit) {
        const auto t0 = Clock::now();
        if (through_evolve)
            machine.evolve(circuit, zero);
        else
            machine.run(program, 1, NoiseModel());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> unfused_times, fused_times, floor_times;
    for (auto _ : state) {
        unfused_times.push_back(time_one(unfused, unfused_circuit));
        fused_times.push_back(time_one(fused, fused_circuit));
        const auto t0 = Clock::now();
        floor_pass(machine.current_state(), one);
        floor_times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        state.SetIterationTime(fused_times.back());
    }
    const double unfused_s = median(unfused_times), fused_s = median(fused_times), floor_s = median(floor_times);
    state.counters["unfused_ms"] = unfused_s * 1e3;
    state.counters["fused_ms"] = fused_s * 1e3;
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["x_unfused"] = fused_s / unfused_s;
    state.counters["x_floor"] = fused_s / floor_s;
    state.counters["fused_gates"] = static_cast<double>(fused.gate_operations(false).size());
    // The plans the machine makes: the unfused program transpiled first.
    const KernelCosts& costs = measured_kernel_costs<double>(n);
    const DenseBlockPlan unfused_plan =
        plan_dense_blocks(Transpiler().transpile(unfused, {}, {}, 2, {}).gate_operations(false), costs);
    const DenseBlockPlan fused_plan = plan_dense_blocks(fused.gate_operations(false), costs);
    state.counters["unfused_applied"] = static_cast<double>(unfused_plan.gates.size());
    state.counters["fused_applied"] = static_cast<double>(fused_plan.gates.size());
    state.counters["x_planned"] = fused_plan.cost / unfused_plan.cost;
}

void BM_FusedRun(benchmark::State& state)
{
    time_fused_against_unfused(state, false);
}

void BM_FusedEvolve(benchmark::State& state)
{
    time_fused_against_unfused(state, true);
}

/// Processes that each keep a core busy until the object goes; they die with
/// the benchmark too, should it be killed.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                for (volatile unsigned long spin = 0;; spin = spin + 1) {
                }
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses&) = delete;
    BusyProcesses& operator=(const BusyProcesses&) = delete;

private:
    std::vector<pid_t> m_children;
};

/// 50 gates on 12 qubits with a gate on qubit 0 after its measurement, so
/// that every shot is simulated on its own; then every qubit is measured.
QProg per_shot_program()
{
    std::mt19937 engine(7);
    const std::vector<QGate> gates = tavrin_test::random_one_and_two_qubit_gates(engine, 48, 12);
    QProg program;
    for (size_t i = 0; i < gates.size(); ++i) {
        if (i == gates.size() / 2)
            program << QMeasure(0, 0) << QGate(H, {0}, {});
        program << gates[i];
    }
    for (size_t q = 0; q < 12; ++q)
        program << QMeasure(q, q);
    return program;
}

/// 1000 shots of a small state on the per-shot road with 8 threads against
/// the same with one thread, alternately, while 8 busy processes that the
/// benchmark starts load the machine. "x_one_thread" is the median time on 8
/// threads over the median on one.
void BM_SmallStateShots(benchmark::State& state)
{
    const QProg program = per_shot_program();
    const int previous = omp_get_max_threads();
    CPUQVM<double> machine;
    const auto time_on = [&](int threads) {
        omp_set_num_threads(threads);
        const auto t0 = Clock::now();
        machine.run(program, 1000, NoiseModel());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> one_thread, eight_threads;
    {
        const BusyProcesses load(8);
        for (auto _ : state) {
            one_thread.push_back(time_on(1));
            eight_threads.push_back(time_on(8));
            state.SetIterationTime(eight_threads.back());
        }
    }
    omp_set_num_threads(previous);
    state.counters["one_thread_ms"] = median(one_thread) * 1e3;
    state.counters["eight_threads_ms"] = median(eight_threads) * 1e3;
    state.counters["x_one_thread"] = median(eight_threads) / median(one_thread);
}

BENCHMARK(BM_BrickworkRun)->Arg(20)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BrickworkRun)->Arg(24)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_BrickworkRun)->Arg(28)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

/// The programs fused and unfused runs and evolutions are timed on.
void fused_programs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"qubits", "gates"})
        ->Args({20, 2000})
        ->Args({20, 20000})
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FusedRun)->Apply(fused_programs);
BENCHMARK(BM_FusedEvolve)->Apply(fused_programs);

BENCHMARK(BM_SmallStateShots)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

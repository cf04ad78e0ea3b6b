// The circuit DAG on the transpiler's road: a program becomes a DAG, its edges
// are built, and it becomes a program again; and the depth analysis, whose
// layering by design peels the front off a copy of the DAG layer by layer.
//
// Each benchmark times its own floor in the same run and reports the ratio
// ("x_floor") beside the absolute rate, as these machines are shared:
//  - from_qprog: flattening the program, the element copy it starts with;
//  - build: one pass reading every node's qubits (to_qubits_dag);
//  - to_qprog: appending the same gates to a new program;
//  - get_depth: copying the DAG. The layering by copy and removal is timed
//    too, rebuilt from the DAG's public operations, to show how it scales.
#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QProg.h"
#include "MixedProgram.h"
#include "Transpiler/Framework/DAGQCircuit.h"

namespace {

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

constexpr size_t qubit_count = 20;

QProg build_program(size_t gate_count)
{
    return mixed_program(gate_count, qubit_count);
}

DAGQCircuit build_dag(size_t gate_count)
{
    DAGQCircuit dag;
    dag.from_qprog(build_program(gate_count), false, false);
    dag.build();
    return dag;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The best of three timings of `work`.
template <typename Work> double best_seconds(Work&& work)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

/// Runs `work` under the benchmark loop and reports gates per second and the
/// time of one run over the floor's.
template <typename Work> void measure(benchmark::State& state, size_t gate_count, double floor_seconds, Work&& work)
{
    const auto start = Clock::now();
    for (auto _ : state)
        work();
    const double per_run = seconds_since(start) / static_cast<double>(state.iterations());
    state.counters["gates_per_second"] = benchmark::Counter(
        static_cast<double>(gate_count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_floor"] = per_run / floor_seconds;
}

size_t gates_of(const benchmark::State& state)
{
    return static_cast<size_t>(state.range(0));
}

void BM_FromQProg(benchmark::State& state)
{
    const auto program = build_program(gates_of(state));
    const double floor = best_seconds([&] { benchmark::DoNotOptimize(program.flatten_operations()); });
    measure(state, gates_of(state), floor, [&] {
        DAGQCircuit dag;
        dag.from_qprog(program, false, false);
        benchmark::DoNotOptimize(dag.get_num_gates());
    });
}

void BM_Build(benchmark::State& state)
{
    auto dag = build_dag(gates_of(state));
    const double floor = best_seconds([&] { benchmark::DoNotOptimize(dag.to_qubits_dag()); });
    measure(state, gates_of(state), floor, [&] { dag.build(); });
}

void BM_ToQProg(benchmark::State& state)
{
    const auto dag = build_dag(gates_of(state));
    const auto gates = dag.gate_list();
    const double floor = best_seconds([&] {
        QProg program;
        for (const auto& gate : gates)
            program << gate;
        benchmark::DoNotOptimize(program.elements().data());
    });
    measure(state, gates_of(state), floor, [&] { benchmark::DoNotOptimize(dag.to_qprog().elements().data()); });
}

void BM_GetDepth(benchmark::State& state)
{
    const auto dag = build_dag(gates_of(state));
    const double floor = best_seconds([&] { DAGQCircuit copy(dag); });
    measure(state, gates_of(state), floor, [&] { benchmark::DoNotOptimize(dag.get_depth()); });
}

/// Layering as the copy-and-remove procedure does it: copy the DAG, then take
/// the front off layer by layer with remove_vertex.
size_t depth_by_copy_and_removal(const DAGQCircuit& dag)
{
    DAGQCircuit copy(dag);
    std::vector<size_t> front;
    for (const auto& node : copy.node_list())
        if (node.pre_nodes.empty())
            front.push_back(node.index);
    size_t depth = 0;
    std::vector<size_t> next;
    while (!front.empty()) {
        ++depth;
        next.clear();
        for (const auto index : front) {
            for (const DAGNode* successor : copy.node(index).post_nodes)
                if (successor->pre_nodes.size() == 1)
                    next.push_back(successor->index);
            copy.remove_vertex(index);
        }
        front.swap(next);
    }
    return depth;
}

void BM_DepthByCopyAndRemoval(benchmark::State& state)
{
    const auto dag = build_dag(gates_of(state));
    const double floor = best_seconds([&] { DAGQCircuit copy(dag); });
    measure(state, gates_of(state), floor, [&] { benchmark::DoNotOptimize(depth_by_copy_and_removal(dag)); });
}

BENCHMARK(BM_FromQProg)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToQProg)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDepth)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DepthByCopyAndRemoval)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace

// Level-2 optimisation: two-qubit blocks resynthesised call after call until
// nothing changes.
//  - BM_LevelTwo: random circuits of 10^3 to 10^5 gates (H, RZ, U3, CNOT, CZ,
//    RZX on 20 qubits); counters: two-qubit gates before and after, and
//    `x_floor`, the pass's time over its floor timed in the same run (copying
//    the DAG and collecting its blocks once, the reading no pass can skip).
//  - BM_Blocks: one resynthesis call over n blocks on disjoint qubit pairs
//    (CZ, U3, CZ, U3 each): 999 blocks run on the calling thread, 1000 and
//    more on four workers; `us_per_block` compares the two.
#include <chrono>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "SecondsPerCall.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Optimization/OptimizationPass.h"

namespace {

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

/// Times `work` on a fresh copy of `source` per iteration (the copy untimed);
/// returns the mean seconds of one call.
template <typename Work> double time_on_copies(benchmark::State& state, const DAGQCircuit& source, Work&& work)
{
    double total = 0;
    for (auto _ : state) {
        DAGQCircuit dag(source);
        const auto start = Clock::now();
        work(dag);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / static_cast<double>(state.iterations());
}

constexpr size_t qubit_count = 20;

TranspilationParameter level_two()
{
    return TranspilationParameter({}, "default", "default", "default", "default", "default", "default", 2, {});
}

size_t two_qubit_gates(const DAGQCircuit& dag)
{
    size_t count = 0;
    for (const auto& node : dag.node_list())
        count += node.gate.qubits_num() == 2 ? 1 : 0;
    return count;
}

DAGQCircuit random_circuit(size_t gate_count)
{
    std::mt19937 engine(2029);
    std::uniform_int_distribution<size_t> qubit(0, qubit_count - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::uniform_int_distribution<int> kind(0, 5);
    DAGQCircuit dag;
    for (size_t i = 0; i < gate_count; ++i) {
        const size_t a = qubit(engine);
        size_t b = qubit(engine);
        while (b == a)
            b = qubit(engine);
        switch (kind(engine)) {
        case 0:
            dag.append(QGate(H, {a}, {}));
            break;
        case 1:
            dag.append(QGate(RZ, {a}, {angle(engine)}));
            break;
        case 2:
            dag.append(QGate(U3, {a}, {angle(engine), angle(engine), angle(engine)}));
            break;
        case 3:
            dag.append(QGate(CNOT, {a, b}, {}));
            break;
        case 4:
            dag.append(QGate(CZ, {a, b}, {}));
            break;
        default:
            dag.append(QGate(RZX, {b, a}, {angle(engine)}));
            break;
        }
    }
    dag.build();
    return dag;
}

DAGQCircuit disjoint_blocks(size_t block_count)
{
    std::mt19937 engine(999);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    DAGQCircuit dag;
    for (size_t k = 0; k < block_count; ++k) {
        const size_t a = 2 * k;
        const size_t b = 2 * k + 1;
        dag.append(QGate(CZ, {a, b}, {}));
        dag.append(QGate(U3, {b}, {angle(engine), angle(engine), angle(engine)}));
        dag.append(QGate(CZ, {a, b}, {}));
        dag.append(QGate(U3, {a}, {angle(engine), angle(engine), angle(engine)}));
    }
    dag.build();
    return dag;
}

void BM_LevelTwo(benchmark::State& state)
{
    const DAGQCircuit source = random_circuit(static_cast<size_t>(state.range(0)));
    const OptimizationPass pass("pre", 2);
    const auto param = level_two();
    size_t after = 0;
    const double seconds = time_on_copies(state, source, [&](DAGQCircuit& dag) {
        pass.operate(dag, param);
        after = two_qubit_gates(dag);
    });
    const double floor = seconds_per_call([&] {
        DAGQCircuit dag(source);
        return dag.collect_2q_blocks().size();
    });
    state.counters["two_qubit_before"] = static_cast<double>(two_qubit_gates(source));
    state.counters["two_qubit_after"] = static_cast<double>(after);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = seconds / floor;
}

void BM_Blocks(benchmark::State& state)
{
    const auto block_count = static_cast<size_t>(state.range(0));
    const DAGQCircuit source = disjoint_blocks(block_count);
    const OptimizationPass pass("pre", 2);
    const double seconds =
        time_on_copies(state, source, [&](DAGQCircuit& dag) { benchmark::DoNotOptimize(pass.unitary_synthesis(dag)); });
    state.counters["workers"] = resynthesis_shares(block_count).empty() ? 1 : 4;
    state.counters["us_per_block"] = seconds * 1e6 / static_cast<double>(block_count);
}

} // namespace

BENCHMARK(BM_LevelTwo)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blocks)->Arg(999)->Arg(1000)->Arg(4000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Gate fusion of seeded random programs of 10^3 to 10^5 one- and two-qubit
// gates (fixed and parametric one-qubit kinds, CNOT, CZ, CU, RZX, SWAP, ISWAP,
// controlled RY, some daggered): on 16 qubits, where the single and pair
// passes run before the aggregation; on 20 qubits, where the aggregation runs
// alone; and on 5 qubits, where every segment start of the aggregation stays
// within its five-qubit limit, so a walk over every start would take time
// quadratic in the gate count.
//
// The floor, timed in the same run: copying and flattening the same program,
// the element copy that any rewrite of it starts with. "x_floor" is the
// fusion's time (its own copy included) over the floor's.
#include <chrono>
#include <random>
#include <utility>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QCircuitFusion.h"
#include "SecondsPerCall.h"
#include "support/CircuitBuilders.h"

namespace {

using namespace Zorvex3;

void BM_Fusion(benchmark::State& state)
{
    const auto qubits = static_cast<size_t>(state.range(0));
    const auto gates = static_cast<size_t>(state.range(1));
    std::mt19937 engine(2024);
    QProg program;
    for (auto& gate : tavrin_test::random_one_and_two_qubit_gates(engine, gates, qubits))
        program << std::move(gate);
    const double floor = seconds_per_call([&] {
        QProg copy = program;
        return copy.flatten().elements().size();
    });
    size_t fused_gates = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QProg copy = program;
        copy.fusion();
        fused_gates = copy.elements().size();
        benchmark::DoNotOptimize(fused_gates);
    }
    const double per_call = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    state.counters["gates_per_second"] = benchmark::Counter(
        static_cast<double>(gates) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fused_gates"] = static_cast<double>(fused_gates);
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["x_floor"] = per_call / floor;
}

BENCHMARK(BM_Fusion)
    ->ArgNames({"qubits", "gates"})
    ->ArgsProduct({{5, 16, 20}, {1000, 10000, 100000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

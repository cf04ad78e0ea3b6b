// Building a program of 10^6 gates and writing it as HalvetIR text with 8
// decimals, the form every cloud task carries.
#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QProg.h"
#include "MixedProgram.h"

namespace {

using namespace Zorvex3;

constexpr size_t gate_count = 1000000;
constexpr size_t qubit_count = 20;

QProg build_program()
{
    return mixed_program(gate_count, qubit_count);
}

void BM_BuildProgram(benchmark::State& state)
{
    for (auto _ : state) {
        auto program = build_program();
        benchmark::DoNotOptimize(program);
    }
    state.counters["gates_per_second"] = benchmark::Counter(
        static_cast<double>(gate_count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Building is bound by first touches of the element list, so its speed
    // follows the size of one element.
    state.counters["element_bytes"] = static_cast<double>(sizeof(ProgElement));
}

void BM_WriteHalvetIR(benchmark::State& state)
{
    const auto program = build_program();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto text = program.halvetir(8);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["gates_per_second"] = benchmark::Counter(
        static_cast<double>(gate_count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["text_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_BuildProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteHalvetIR)->Unit(benchmark::kMillisecond);

} // namespace

// Building a program of 10^6 gates and writing it as HalvetIR text with 8
// decimals, the form every cloud task carries.
#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QProg.h"

namespace {

using namespace Zorvex3;

constexpr size_t gate_count = 1000000;
constexpr size_t qubit_count = 20;

/// A mix of one- and two-qubit gates with and without parameters.
QProg build_program()
{
    QProg program;
    for (size_t i = 0; i < gate_count; ++i) {
        const size_t q = i % qubit_count;
        switch (i % 4) {
        case 0:
            program << QGate(H, {q}, {});
            break;
        case 1:
            program << QGate(RX, {q}, {0.125 * static_cast<double>(i % 7)});
            break;
        case 2:
            program << QGate(CNOT, {q, (q + 1) % qubit_count}, {});
            break;
        default:
            program << QGate(U3, {q}, {0.1, 0.2, 0.3});
        }
    }
    return program;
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

// The noisy-program builder rebuilding a program of 1000 one- and two-qubit
// gates (H, RX, CNOT, RZ, CZ on 8 qubits) and 8 measurements, as every noisy
// shot does, against the floor of copying the same elements into a new
// program. Two models put an error after every gate: Pauli form
// (depolarizing, sampled into a circuit per gate) and Kraus form (amplitude
// damping, a Kraus node per gate); both carry a read-out table. Each iteration
// times the floor and then the build, so "x_floor" compares the two under the
// same machine load; the reported time is the build's.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/Noise/NoiseCircuit.h"

#include "MemoryFloor.h"

namespace {

using tavrin_bench::median;

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

constexpr size_t qubits = 8;
constexpr size_t gate_count = 1000;

QProg program_of()
{
    QProg program;
    for (size_t i = 0; program.elements().size() < gate_count; ++i) {
        const size_t q = i % qubits, next = (i + 1) % qubits, far = (i + qubits / 2) % qubits;
        program << QGate(H, {q}, {}) << QGate(RX, {next}, {0.1 * static_cast<double>(i)}) << QGate(CNOT, {q, next}, {})
                << QGate(RZ, {far}, {0.3}) << QGate(CZ, {far, q}, {});
    }
    for (size_t q = 0; q < qubits; ++q)
        program << QMeasure(q, q);
    return program;
}

NoiseModel model_of(const QuantumError& error)
{
    NoiseModel model;
    model.add_all_qubit_quantum_error(error, std::vector<GateType>{H, RX, RZ, CNOT, CZ});
    model.add_all_qubit_read_out_error({{0.97, 0.03}, {0.05, 0.95}});
    return model;
}

void run_build(benchmark::State& state, const NoiseModel& model)
{
    const QProg program = program_of();
    const auto ops = program.operations();
    auto& builder = NoiseCircuit::get_instance();
    std::vector<double> ratios;
    size_t elements = 0;
    for (auto _ : state) {
        const auto floor_start = Clock::now();
        QProg copy;
        for (const auto& element : ops)
            copy.append(element);
        benchmark::DoNotOptimize(copy);
        const auto build_start = Clock::now();
        const QProg noisy = builder.build(program, model);
        const auto build_end = Clock::now();
        benchmark::DoNotOptimize(noisy);
        elements = noisy.elements().size();
        const double floor = std::chrono::duration<double>(build_start - floor_start).count();
        const double build = std::chrono::duration<double>(build_end - build_start).count();
        state.SetIterationTime(build);
        ratios.push_back(build / floor);
    }
    state.counters["x_floor"] = median(ratios);
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["gates_per_s"] =
        benchmark::Counter(static_cast<double>(gate_count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BuildPauliForm(benchmark::State& state)
{
    run_build(state, model_of(depolarizing_error(0.01)));
}

void BM_BuildKarusForm(benchmark::State& state)
{
    run_build(state, model_of(amplitude_damping_error(0.01)));
}

BENCHMARK(BM_BuildPauliForm)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildKarusForm)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// A program of 1000 one- and two-qubit gates walked through the state driver
// over the double-precision CPU engine, against the floor of the same engine
// calls made directly with arguments prepared once. The difference is what
// the driver adds per gate (its matrix, its merged controls, its argument
// copies), which matters most on small states that runs simulate shot by
// shot. States of up to 9 qubits keep every engine loop on the calling thread
// (512 items or fewer), so the figures do not depend on the machine's load of
// OpenMP teams. Each iteration times the floor and then the walk, so "x_floor"
// compares the two under the same machine load; the reported time is the walk's.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumMachine/QuantumState.h"

#include "MemoryFloor.h"

namespace {

using tavrin_bench::median;

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

constexpr size_t gate_count = 1000;

QProg program_of(size_t n)
{
    QProg program;
    for (size_t i = 0; program.elements().size() < gate_count; ++i) {
        const size_t q = i % n, next = (i + 1) % n, far = (i + n / 2) % n;
        program << QGate(H, {q}, {}) << QGate(RX, {next}, {0.1 * static_cast<double>(i)}) << QGate(CNOT, {q, next}, {})
                << QGate(RZ, {far}, {0.3}) << QGate(CZ, {far, q == far ? next : q}, {});
    }
    return program;
}

/// One engine call with its arguments, prepared before timing.
struct PreparedCall {
    std::vector<size_t> targets;
    GateMatrix matrix;
    GateType type;
};

std::vector<PreparedCall> prepare(const QProg& program)
{
    std::vector<PreparedCall> calls;
    for (const auto& gate : program.gate_operations(false))
        calls.push_back({gate.target_qubits(), GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false)),
                         gate.gate_type()});
    return calls;
}

void floor_walk(QStateCPU<double>& engine, std::vector<PreparedCall>& calls)
{
    for (auto& call : calls) {
        if (call.targets.size() == 1)
            engine.apply_single_gate(call.targets[0], call.matrix, false, call.type);
        else
            engine.apply_double_gate(call.targets[0], call.targets[1], call.matrix, false, call.type);
    }
}

void BM_DriverWalk(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const QProg program = program_of(n);
    const auto ops = program.operations();
    auto calls = prepare(program);

    QuantumState<QStateCPU<double>> driver;
    driver.state().set_qubits_num(n);
    driver.state().init_state();
    QStateCPU<double> direct(n);
    direct.init_state();

    std::vector<double> floor_times, walk_times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floor_walk(direct, calls);
        const auto t1 = Clock::now();
        driver.process_operations(ops, false);
        const auto t2 = Clock::now();
        floor_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        walk_times.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(walk_times.back());
    }
    const double floor_s = median(floor_times), walk_s = median(walk_times);
    state.counters["floor_ns_per_gate"] = floor_s * 1e9 / gate_count;
    state.counters["walk_ns_per_gate"] = walk_s * 1e9 / gate_count;
    state.counters["x_floor"] = walk_s / floor_s;
}

BENCHMARK(BM_DriverWalk)->ArgName("n")->Arg(4)->Arg(9)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

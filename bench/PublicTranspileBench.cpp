// The public transpile forms as their callers use them:
//  - the CPU virtual machine's call, transpile(prog, {}, {}, 2, {}), on 12 to
//    20 qubits at 10^3 to 10^5 one- and two-qubit gates with a doubly
//    controlled X in every fifty (unrolling, level-2 optimisation, no chip,
//    no translation);
//  - the chip-description form on the 20-qubit Tokyo-style chip into
//    {RPHI, CZ} at level 1 (layout, routing and the RPhi road).
// Each benchmark times its floor in the same run, flattening the same
// program (what the virtual machine did before it transpiled), and reports
// the ratio ("x_floor") beside the time per call.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "SecondsPerCall.h"
#include "Transpiler/Framework/Transpiler.h"
#include "support/ChipShapes.h"

namespace {

using namespace Zorvex3;

QProg random_program(size_t qubits, size_t gates, bool with_toffoli)
{
    std::mt19937 engine(31);
    std::uniform_int_distribution<size_t> qubit(0, qubits - 1);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    QProg program;
    for (size_t i = 0; i < gates; ++i) {
        const size_t a = qubit(engine);
        const size_t b = (a + 1 + qubit(engine) % (qubits - 1)) % qubits;
        switch (i % 5) {
        case 0:
            program << QGate(H, {a}, {});
            break;
        case 1:
            program << QGate(RZ, {a}, {angle(engine)});
            break;
        case 2:
            program << QGate(CNOT, {a, b}, {});
            break;
        case 3:
            program << QGate(U3, {b}, {angle(engine), angle(engine), angle(engine)});
            break;
        default:
            if (with_toffoli && i % 50 == 4 && qubits > 2)
                program << QGate(X, {(b + 1) % qubits == a ? (a + 1) % qubits : (b + 1) % qubits}, {a, b}, {});
            else
                program << QGate(CZ, {a, b}, {});
        }
    }
    for (size_t q = 0; q < qubits; ++q)
        program << QMeasure(Qubit(q), CBit(q));
    return program;
}

void report(benchmark::State& state, const QProg& program, double seconds_per_call_measured)
{
    const double floor = seconds_per_call([&] { return program.flatten(); });
    state.counters["s_per_call"] = seconds_per_call_measured;
    state.counters["floor_s"] = floor;
    state.counters["x_floor"] = seconds_per_call_measured / floor;
}

// Args: qubits, gates.
void BM_VirtualMachineTranspile(benchmark::State& state)
{
    const QProg program =
        random_program(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)), true);
    Transpiler transpiler;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(transpiler.transpile(program, {}, {}, 2, {}));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, program, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VirtualMachineTranspile)
    ->Args({12, 1000})
    ->Args({16, 10000})
    ->Args({20, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Args: gates.
void BM_ChipFormTokyoRPhi(benchmark::State& state)
{
    const QProg program = random_program(20, static_cast<size_t>(state.range(0)), false);
    ChipBackend backend;
    backend.topology = tavrin_test::tokyo_chip();
    backend.basic_gates = {"RPHI", "CZ"};
    Transpiler transpiler;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(transpiler.transpile(program, backend, {}, 1));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, program, total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChipFormTokyoRPhi)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The final translation step of the public transpile forms: a gate list
// merged and translated into {CZ, U3} at level 1 by merage_and_translation.
//
// Two gate mixes on 20 qubits:
//  - light: H, RX, RZ, U3, CNOT, CZ, nothing above CZ, so the list runs on
//    the calling thread up to 20000 gates and in twenty chunks beyond;
//  - heavy: a third of the gates above CZ (CP, SWAP, RZZ, controlled RY), so
//    from 10^4 gates on more than 2000 of them start the twenty chunks.
// Each benchmark times its floor in the same run, copying the same gate list,
// and reports the ratio ("x_floor") beside the absolute rate ("chunked" is 1
// where the chunks run).
#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/Translation/BasicTranslationPass.h"

namespace {

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;

constexpr size_t qubit_count = 20;
const std::vector<GateType> basic = {CZ, U3};

std::vector<QGate> random_gates(size_t count, bool heavy)
{
    std::mt19937 engine(2024);
    std::uniform_int_distribution<size_t> qubit(0, qubit_count - 1);
    std::uniform_int_distribution<int> shape(0, 5);
    std::uniform_real_distribution<double> angle(-3.0, 3.0);
    std::vector<QGate> gates;
    gates.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t a = qubit(engine);
        const size_t b = (a + 1 + qubit(engine) % (qubit_count - 1)) % qubit_count;
        const int s = shape(engine);
        if (s == 0)
            gates.push_back(QGate(H, {a}, {}));
        else if (s == 1)
            gates.push_back(QGate(RX, {a}, {angle(engine)}));
        else if (s == 2)
            gates.push_back(QGate(U3, {a}, {angle(engine), angle(engine), angle(engine)}));
        else if (s == 3)
            gates.push_back(heavy ? QGate(CP, {a, b}, {angle(engine)}) : QGate(RZ, {a}, {angle(engine)}));
        else if (s == 4)
            gates.push_back(heavy ? QGate(RY, {b}, {a}, {angle(engine)}) : QGate(CNOT, {a, b}, {}));
        else
            gates.push_back(heavy ? (i % 2 ? QGate(SWAP, {a, b}, {}) : QGate(RZZ, {a, b}, {angle(engine)}))
                                  : QGate(CZ, {a, b}, {}));
    }
    return gates;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The best of three copies of the gate list.
double copy_floor_seconds(const std::vector<QGate>& gates)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        std::vector<QGate> copy = gates;
        benchmark::DoNotOptimize(copy.data());
        best = std::min(best, seconds_since(start));
    }
    return best;
}

void BM_MergeAndTranslation(benchmark::State& state)
{
    const BasicTranslationPass pass("default", 1);
    const auto count = static_cast<size_t>(state.range(0));
    TranslationInput list = pass.prepare_translation(random_gates(count, state.range(1) != 0));
    const double floor = copy_floor_seconds(list.gates);
    const int level = 1;

    const auto start = Clock::now();
    for (auto _ : state) {
        QProg out;
        auto present = list.present;
        pass.merage_and_translation(list.gates, out, present, list.max_qubit, list.heavy_count, level, basic);
        benchmark::DoNotOptimize(out.elements().data());
    }
    const double per_run = seconds_since(start) / static_cast<double>(state.iterations());
    state.counters["gates_per_second"] = benchmark::Counter(
        static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_floor"] = per_run / floor;
    state.counters["chunked"] = (list.heavy_count > 2000 || count > 20000) ? 1 : 0;
}

BENCHMARK(BM_MergeAndTranslation)
    ->ArgNames({"gates", "heavy"})
    ->Args({10000, 0})
    ->Args({20000, 0})
    ->Args({20001, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

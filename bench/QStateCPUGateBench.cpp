// Gates of the CPU state engine against the memory floor:
// one in-place pass over the same amplitudes that reads and writes each once
// (a multiplication by a constant), on the same OpenMP team. Each iteration
// times the floor pass and then the gate, so the ratio "x_floor" compares the
// two under the same machine load; the reported time is the gate's.
//
// Arguments shared by the benchmarks: `route` 0 takes the widest vector
// kernels the processor has (AVX-512, else AVX2), 1 holds the engine to the
// AVX2 kernels, 2 to the portable ones; `threads` 0 runs on the whole OpenMP
// team, 1 on one thread (the floor too).
#include <algorithm>
#include <chrono>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "support/StateVectorReference.h"

#include "MemoryFloor.h"

namespace {

using tavrin_bench::floor_pass;
using tavrin_bench::median;

using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;
using Zorvex3::VectorRoute;
using Clock = std::chrono::steady_clock;

/// The one engine alive at a time: states of 28 qubits take 4 GiB in double.
struct EngineHolder {
    std::unique_ptr<QStateCPU<double>> d;
    std::unique_ptr<QStateCPU<float>> f;
    size_t n = 0;

    template <typename T> QStateCPU<T>& get(size_t qubits)
    {
        auto& slot = slot_of<T>();
        if (!slot || n != qubits) {
            d.reset();
            f.reset();
            n = qubits;
            slot = std::make_unique<QStateCPU<T>>(qubits);
            slot->init_state();
            // Spread the state evenly so no value is a denormal or a zero.
            const T value = static_cast<T>(1.0 / std::sqrt(static_cast<double>(size_t{1} << qubits)));
            auto& a = slot->current_state();
#pragma omp parallel for schedule(static)
            for (long i = 0; i < static_cast<long>(a.size()); ++i)
                a[i] = std::complex<T>(value, 0);
        }
        return *slot;
    }

    template <typename T> std::unique_ptr<QStateCPU<T>>& slot_of()
    {
        if constexpr (std::is_same_v<T, double>)
            return d;
        else
            return f;
    }
};

EngineHolder& holder()
{
    static EngineHolder h;
    return h;
}

/// The route and team size a benchmark asks for, held for its run.
class RunSettings {
public:
    RunSettings(int route, int threads) : m_previous_threads(omp_get_max_threads())
    {
        const VectorRoute limits[] = {VectorRoute::AVX512, VectorRoute::AVX2, VectorRoute::PORTABLE};
        Zorvex3::set_vector_route_limit(limits[route]);
        if (threads > 0)
            omp_set_num_threads(threads);
    }
    ~RunSettings()
    {
        Zorvex3::set_vector_route_limit(VectorRoute::AVX512);
        omp_set_num_threads(m_previous_threads);
    }
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    /// Whether the processor has the route asked for.
    static bool available(int route) { return route != 1 || Zorvex3::is_supported_avx2(); }

private:
    int m_previous_threads;
};

/// Times `apply_once()` against the floor pass over the engine's amplitudes, the
/// floor first in each iteration, and reports both medians and their ratio.
template <typename T, typename Apply>
void time_against_floor(benchmark::State& state, QStateCPU<T>& engine, Apply apply_once)
{
    volatile double one = 1.0;
    const T factor = static_cast<T>(one);
    std::vector<double> floor_times, gate_times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floor_pass(engine.current_state(), factor);
        const auto t1 = Clock::now();
        apply_once();
        const auto t2 = Clock::now();
        floor_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        gate_times.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(gate_times.back());
    }
    const double floor_s = median(floor_times), gate_s = median(gate_times);
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["gate_ms"] = gate_s * 1e3;
    state.counters["x_floor"] = gate_s / floor_s;
    state.counters["threads"] = omp_get_max_threads();
    state.counters["vector_route"] = static_cast<int>(Zorvex3::vector_route());
}

GateMatrix row_major(const Eigen::MatrixXcd& m)
{
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
}

enum class Gate { H_LOW, H_MID, H_HIGH, CNOT, CZ, DENSE2, DENSE1, DENSE2_CONTROLLED, DENSE2_CONTROL_FORM };

template <typename T>
void apply(QStateCPU<T>& engine, Gate gate, size_t n, GateMatrix& h, GateMatrix& cnot, GateMatrix& dense)
{
    const size_t mid = n / 2;
    std::vector<size_t> control = {n - 1};
    std::vector<size_t> pair = {1, mid};
    switch (gate) {
    case Gate::H_LOW:
        return engine.apply_single_gate(0, h, false, Zorvex3::H);
    case Gate::H_MID:
        return engine.apply_single_gate(mid, h, false, Zorvex3::H);
    case Gate::H_HIGH:
        return engine.apply_single_gate(n - 1, h, false, Zorvex3::H);
    case Gate::CNOT:
        return engine.apply_double_gate(mid, 1, cnot, false, Zorvex3::CNOT);
    case Gate::CZ:
        return engine.apply_double_gate(1, mid, cnot, false, Zorvex3::CZ);
    case Gate::DENSE2:
        return engine.apply_double_gate(1, mid, dense, false, Zorvex3::ORACLE);
    case Gate::DENSE1:
        return engine.apply_single_gate(mid, dense, false, Zorvex3::U3);
    case Gate::DENSE2_CONTROLLED:
        return engine.apply_double_gate_with_control(1, mid, control, dense, false, Zorvex3::ORACLE);
    case Gate::DENSE2_CONTROL_FORM:
        return engine.apply_control_gate(pair, control, dense, false);
    }
}

bool dense(Gate gate)
{
    return gate >= Gate::DENSE2;
}

template <typename T> void BM_Gate(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto gate = static_cast<Gate>(state.range(1));
    const int route = static_cast<int>(state.range(2));
    if (!RunSettings::available(route)) {
        state.SkipWithError("this processor has no usable AVX2 and FMA");
        return;
    }
    const RunSettings settings(route, static_cast<int>(state.range(3)));
    QStateCPU<T>& engine = holder().get<T>(n);
    // A unitary dense matrix keeps the norm, so repeated passes stay finite.
    // The named kernels read no entry; the matrices are the gates' own all the same.
    GateMatrix h = row_major(Zorvex3::GateUnitaryMatrix::H());
    GateMatrix cnot = row_major(Zorvex3::GateUnitaryMatrix::CNOT());
    const GateMatrix dense_two = row_major(Zorvex3::GateUnitaryMatrix::RXX(0.3) * Zorvex3::GateUnitaryMatrix::RZX(1.1));
    const GateMatrix dense_one = row_major(Zorvex3::GateUnitaryMatrix::U3(0.3, 1.1, -0.7));
    time_against_floor(state, engine, [&] {
        GateMatrix dense = gate == Gate::DENSE1 ? dense_one : dense_two;
        apply(engine, gate, n, h, cnot, dense);
    });
}

void gate_arguments(benchmark::internal::Benchmark* b)
{
    for (const int n : {20, 24, 26, 28})
        for (int g = 0; g <= static_cast<int>(Gate::DENSE2_CONTROL_FORM); ++g)
            for (const int route : {0, 1, 2}) {
                if (route > 0 && !dense(static_cast<Gate>(g)))
                    continue;
                b->Args({n, g, route, 0});
                if (n == 26 && dense(static_cast<Gate>(g)))
                    b->Args({n, g, route, 1});
            }
    b->ArgNames({"n", "gate", "route", "threads"});
}

// Gates: 0 H(0), 1 H(n/2), 2 H(n-1), 3 CNOT(control n/2, target 1), 4 CZ(1, n/2),
// 5 dense two-qubit matrix on (1, n/2) through apply_double_gate, 6 dense
// one-qubit matrix on n/2, 7 gate 5 controlled by qubit n-1 through
// apply_double_gate_with_control, 8 the same through apply_control_gate. The
// dense gates run on every route, on the whole team and, at n = 26, on one thread.
BENCHMARK_TEMPLATE(BM_Gate, double)
    ->Apply(gate_arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_Gate, float)->Apply(gate_arguments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

/// Where the k targets of a dense gate lie: 0 spread evenly from qubit 3 to
/// n - 1 (no lane qubit of the 256-bit double kernels is a target), 1 spread
/// from qubit 0 to n - 1 (qubit 0 is), 2 the lowest k qubits.
std::vector<size_t> dense_targets(size_t n, size_t k, int placement)
{
    std::vector<size_t> targets;
    const size_t first = placement == 0 ? 3 : 0;
    for (size_t i = 0; i < k; ++i)
        targets.push_back(placement == 2 ? i : first + i * (n - 1 - first) / (k - 1));
    return targets;
}

/// Dense gates on 2 to 5 targets through apply_gate.
template <typename T> void BM_DenseGate(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0)), k = static_cast<size_t>(state.range(1));
    const int route = static_cast<int>(state.range(2));
    if (!RunSettings::available(route)) {
        state.SkipWithError("this processor has no usable AVX2 and FMA");
        return;
    }
    const RunSettings settings(route, static_cast<int>(state.range(4)));
    QStateCPU<T>& engine = holder().get<T>(n);
    const std::vector<size_t> targets = dense_targets(n, k, static_cast<int>(state.range(3)));
    const GateMatrix gate = row_major(tavrin_test::random_unitary(Eigen::Index{1} << k, 7));
    time_against_floor(state, engine, [&] {
        std::vector<size_t> t = targets;
        GateMatrix m = gate;
        engine.apply_gate(t, m, false);
    });
}

void dense_arguments(benchmark::internal::Benchmark* b)
{
    for (const int n : {26, 28})
        for (const int placement : {0, 1, 2})
            for (const int k : {2, 3, 4, 5})
                for (const int route : {0, 1, 2}) {
                    b->Args({n, k, route, placement, 0});
                    if (n == 26)
                        b->Args({n, k, route, placement, 1});
                }
    b->ArgNames({"n", "k", "route", "placement", "threads"});
}

BENCHMARK_TEMPLATE(BM_DenseGate, double)
    ->Apply(dense_arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_DenseGate, float)
    ->Apply(dense_arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

} // namespace

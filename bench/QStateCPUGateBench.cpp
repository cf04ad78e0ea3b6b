// One- and two-qubit gates of the CPU state engine against the memory floor:
// one in-place pass over the same amplitudes that reads and writes each once
// (a multiplication by a constant), on the same OpenMP team. Each iteration
// times the floor pass and then the gate, so the ratio "x_floor" compares the
// two under the same machine load; the reported time is the gate's.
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
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

namespace {

using Zorvex3::GateMatrix;
using Zorvex3::QStateCPU;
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

/// The floor: every amplitude read, multiplied by a constant and written back.
template <typename T> void floor_pass(std::vector<std::complex<T>>& a, T factor)
{
    std::complex<T>* const p = a.data();
    const long count = static_cast<long>(a.size());
#pragma omp parallel for schedule(static)
    for (long i = 0; i < count; ++i)
        p[i] *= factor;
}

enum class Gate { H_LOW, H_MID, H_HIGH, CNOT, CZ, DENSE2 };

template <typename T>
void apply(QStateCPU<T>& engine, Gate gate, size_t n, GateMatrix& h, GateMatrix& cnot, GateMatrix& dense)
{
    const size_t mid = n / 2;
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
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename T> void BM_Gate(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto gate = static_cast<Gate>(state.range(1));
    QStateCPU<T>& engine = holder().get<T>(n);
    // A unitary dense matrix keeps the norm, so repeated passes stay finite.
    // The named kernels read no entry; the matrices are the gates' own all the same.
    GateMatrix h = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Zorvex3::GateUnitaryMatrix::H());
    GateMatrix cnot = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Zorvex3::GateUnitaryMatrix::CNOT());
    const GateMatrix dense_gate = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(
        Eigen::MatrixXcd(Zorvex3::GateUnitaryMatrix::RXX(0.3) * Zorvex3::GateUnitaryMatrix::RZX(1.1)));
    volatile double one = 1.0;
    const T factor = static_cast<T>(one);

    std::vector<double> floor_times, gate_times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floor_pass(engine.current_state(), factor);
        const auto t1 = Clock::now();
        GateMatrix dense = dense_gate;
        apply(engine, gate, n, h, cnot, dense);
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
}

void gate_arguments(benchmark::internal::Benchmark* b)
{
    for (const int n : {20, 24, 26, 28})
        for (int g = 0; g <= static_cast<int>(Gate::DENSE2); ++g)
            b->Args({n, g});
    b->ArgNames({"n", "gate"});
}

// Gates: 0 H(0), 1 H(n/2), 2 H(n-1), 3 CNOT(control n/2, target 1), 4 CZ(1, n/2),
// 5 dense two-qubit matrix on (1, n/2).
BENCHMARK_TEMPLATE(BM_Gate, double)
    ->Apply(gate_arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK_TEMPLATE(BM_Gate, float)->Apply(gate_arguments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

// The GPU engine's host back end beside the CPU engine and the memory floor:
// H, CNOT, a dense two-qubit gate and a measurement at 24 and 26 qubits, on one
// simulated device and spread over four. Each iteration times the floor pass
// (one in-place pass over as many amplitudes), the CPU engine and then the host
// back end on the same operation, so "x_cpu" and "x_floor" compare them under
// the same machine load; the reported time is the host back end's.
#if ZORVEX_GPU_ENGINE

#include <algorithm>
#include <chrono>
#include <complex>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"
#include "Core/QuantumMachine/GPUQVM/HostPlatform.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"

#include "MemoryFloor.h"

namespace {

using tavrin_bench::floor_pass;
using tavrin_bench::median;

using Clock = std::chrono::steady_clock;
using Matrix = std::vector<std::complex<double>>;

enum class Operation { H, CNOT, DENSE2, MEASURE };

/// One pair of engines alive at a time: a state of 26 qubits takes 1 GiB.
struct EngineHolder {
    std::unique_ptr<QStateGPU> gpu;
    std::unique_ptr<Zorvex3::QStateCPU<double>> cpu;
    size_t n = 0;
    int devices = 0;

    void prepare(size_t qubits, int device_count)
    {
        if (gpu && n == qubits && devices == device_count)
            return;
        gpu.reset();
        cpu.reset();
        n = qubits;
        devices = device_count;
        const size_t amplitudes = size_t(1) << qubits;
        // Equal slices: each device's budget is its share of the amplitudes.
        QCuda::use_platform(std::make_shared<QCuda::HostPlatform>(std::vector<size_t>(
            static_cast<size_t>(device_count), amplitudes / static_cast<size_t>(device_count) * 16)));
        // An even spread: no amplitude is zero or denormal.
        const Matrix even(amplitudes, std::complex<double>(1.0 / std::sqrt(static_cast<double>(amplitudes)), 0));
        gpu = std::make_unique<QStateGPU>();
        gpu->init_state(qubits, even);
        cpu = std::make_unique<Zorvex3::QStateCPU<double>>();
        cpu->init_state(qubits, even);
    }
};

EngineHolder& holder()
{
    static EngineHolder h;
    return h;
}

template <typename Engine> void run(Engine& engine, Operation operation, size_t n, const Matrix& dense_gate)
{
    const size_t mid = n / 2;
    Matrix h = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Zorvex3::GateUnitaryMatrix::H());
    Matrix cnot = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(Zorvex3::GateUnitaryMatrix::CNOT());
    Matrix dense = dense_gate;
    switch (operation) {
    case Operation::H:
        return engine.apply_single_gate(mid, h, false, Zorvex3::H);
    case Operation::CNOT:
        return engine.apply_double_gate(mid, 1, cnot, false, Zorvex3::CNOT);
    case Operation::DENSE2:
        return engine.apply_double_gate(1, mid, dense, false, Zorvex3::ORACLE);
    case Operation::MEASURE:
        engine.apply_measure(mid);
        return;
    }
}

void BM_HostBackEnd(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto operation = static_cast<Operation>(state.range(1));
    const auto devices = static_cast<int>(state.range(2));
    EngineHolder& engines = holder();
    engines.prepare(n, devices);
    const Matrix dense_gate = Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(
        Eigen::MatrixXcd(Zorvex3::GateUnitaryMatrix::RXX(0.3) * Zorvex3::GateUnitaryMatrix::RZX(1.1)));
    std::vector<std::complex<double>> floor_state(size_t(1) << n, std::complex<double>(0.5, 0));
    volatile double one = 1.0;

    std::vector<double> floor_times, cpu_times, times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floor_pass(floor_state, one);
        const auto t1 = Clock::now();
        run(*engines.cpu, operation, n, dense_gate);
        const auto t2 = Clock::now();
        run(*engines.gpu, operation, n, dense_gate);
        const auto t3 = Clock::now();
        floor_times.push_back(std::chrono::duration<double>(t1 - t0).count());
        cpu_times.push_back(std::chrono::duration<double>(t2 - t1).count());
        times.push_back(std::chrono::duration<double>(t3 - t2).count());
        state.SetIterationTime(times.back());
    }
    const double floor_s = median(floor_times), cpu_s = median(cpu_times), gpu_s = median(times);
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["cpu_ms"] = cpu_s * 1e3;
    state.counters["host_ms"] = gpu_s * 1e3;
    state.counters["x_cpu"] = gpu_s / cpu_s;
    state.counters["x_floor"] = gpu_s / floor_s;
    state.counters["threads"] = omp_get_max_threads();
}

void arguments(benchmark::internal::Benchmark* b)
{
    for (const int n : {24, 26})
        for (int operation = 0; operation <= static_cast<int>(Operation::MEASURE); ++operation)
            for (const int devices : {1, 4})
                b->Args({n, operation, devices});
    b->ArgNames({"n", "op", "devices"});
}

// Operations: 0 H(n/2), 1 CNOT(control n/2, target 1), 2 dense two-qubit matrix on
// (1, n/2), 3 measurement of qubit n/2.
BENCHMARK(BM_HostBackEnd)->Apply(arguments)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

#endif

// The matrix-product-state engine against its dominant cost, the SVD of the
// split, timed in the same iteration under the same machine load:
// - GHZ chains of 25 to 100 qubits (bond dimension 2): the time per CNOT of the
//   chain beside one split SVD of a 4 x 4 matrix;
// - Ising Trotter steps (RZZ on neighbours, RX on all) on 20 qubits, run until
//   the middle bond reaches chi = 64, 128, 256: one RZZ on the middle pair
//   beside one SVD of a 2 chi x 2 chi matrix (divide and conquer, as the split
//   takes it at that size); both SVDs alone, one-sided Jacobi up to side 64;
// - 1000 sampled shots of all 50 qubits of a GHZ chain, beside the splits one
//   shot makes (49 SVDs of 4 x 4) times 1000 on the calling thread, and 50
//   collapsing measurements of that chain one after another.
// "x_svd" / "x_floor" is the median time over the median of its reference.
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <omp.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "MemoryFloor.h"

namespace {

using Zorvex3::GateMatrix;
using Zorvex3::QStateMPS;
using Clock = std::chrono::steady_clock;
using tavrin_bench::median;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

GateMatrix flat(const Eigen::MatrixXcd& m)
{
    return Zorvex3::GateUnitaryMatrixUtils::matrix_to_vector_row_major(m);
}

Eigen::MatrixXcd random_matrix(Eigen::Index side, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd m(side, side);
    for (Eigen::Index i = 0; i < m.size(); ++i)
        m(i) = {normal(engine), normal(engine)};
    return m;
}

/// One SVD of m on the calling thread, as the engine's split takes it.
template <typename Svd> double time_svd(const Eigen::MatrixXcd& m)
{
    const int team = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto start = Clock::now();
    Svd svd(m, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
    const double seconds = seconds_since(start);
    omp_set_num_threads(team);
    return seconds;
}

double time_split_svd(const Eigen::MatrixXcd& m)
{
    return m.rows() <= 16 ? time_svd<Eigen::JacobiSVD<Eigen::MatrixXcd>>(m)
                          : time_svd<Eigen::BDCSVD<Eigen::MatrixXcd>>(m);
}

/// `count` split SVDs of m one after another on the calling thread.
double serial_splits(const Eigen::MatrixXcd& m, size_t count)
{
    double total = 0;
    for (size_t i = 0; i < count; ++i)
        total += time_split_svd(m);
    return total;
}

QStateMPS ghz(size_t n)
{
    QStateMPS mps;
    mps.init_state(n, {});
    GateMatrix h = flat(Zorvex3::GateUnitaryMatrix::H());
    mps.apply_single_gate(0, h, false, Zorvex3::H);
    for (size_t q = 0; q + 1 < n; ++q) {
        GateMatrix cnot = flat(Zorvex3::GateUnitaryMatrix::CNOT());
        mps.apply_double_gate(q, q + 1, cnot, false, Zorvex3::CNOT);
    }
    return mps;
}

void BM_GhzChainGate(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const Eigen::MatrixXcd four = random_matrix(4, 1);
    std::vector<double> gate_times, svd_times;
    for (auto _ : state) {
        const auto start = Clock::now();
        QStateMPS chain = ghz(n);
        gate_times.push_back(seconds_since(start) / static_cast<double>(n - 1));
        benchmark::DoNotOptimize(chain.lambda().data());
        svd_times.push_back(serial_splits(four, n - 1) / static_cast<double>(n - 1));
        state.SetIterationTime(gate_times.back());
    }
    const double gate_s = median(gate_times), svd_s = median(svd_times);
    state.counters["chi"] = 2;
    state.counters["gate_us"] = gate_s * 1e6;
    state.counters["svd_us"] = svd_s * 1e6;
    state.counters["x_svd"] = gate_s / svd_s;
}
BENCHMARK(BM_GhzChainGate)->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// Chains of the Ising Trotter evolution on 20 qubits, kept once the middle
/// bond first reaches each asked dimension.
constexpr size_t ISING_QUBITS = 20;

void ising_step(QStateMPS& mps)
{
    GateMatrix rzz = flat(Zorvex3::GateUnitaryMatrix::RZZ(0.9));
    GateMatrix rx = flat(Zorvex3::GateUnitaryMatrix::RX(0.7));
    for (const size_t start : {0, 1})
        for (size_t q = start; q + 1 < ISING_QUBITS; q += 2) {
            GateMatrix m = rzz;
            mps.apply_double_gate(q, q + 1, m, false, Zorvex3::RZZ);
        }
    for (size_t q = 0; q < ISING_QUBITS; ++q) {
        GateMatrix m = rx;
        mps.apply_single_gate(q, m, false, Zorvex3::RX);
    }
}

const QStateMPS& ising_chain(size_t chi)
{
    static std::map<size_t, QStateMPS> kept;
    static QStateMPS evolving = [] {
        QStateMPS mps;
        mps.init_state(ISING_QUBITS, {});
        return mps;
    }();
    while (kept.count(chi) == 0) {
        ising_step(evolving);
        const size_t middle = evolving.bond_dimensions()[ISING_QUBITS / 2 - 1];
        for (const size_t wanted : {64, 128, 256})
            if (middle >= wanted && kept.count(wanted) == 0)
                kept[wanted].init_state(evolving);
    }
    return kept.at(chi);
}

void BM_IsingMiddleGate(benchmark::State& state)
{
    const auto wanted = static_cast<size_t>(state.range(0));
    const QStateMPS& chain = ising_chain(wanted);
    const size_t c = ISING_QUBITS / 2 - 1;
    const auto chi = static_cast<Eigen::Index>(chain.bond_dimensions()[c]);
    const Eigen::MatrixXcd split = random_matrix(2 * chi, 2);
    GateMatrix rzz = flat(Zorvex3::GateUnitaryMatrix::RZZ(0.9));
    std::vector<double> gate_times, svd_times;
    for (auto _ : state) {
        QStateMPS copy;
        copy.init_state(chain);
        GateMatrix m = rzz;
        const auto start = Clock::now();
        copy.apply_double_gate(c, c + 1, m, false, Zorvex3::RZZ);
        gate_times.push_back(seconds_since(start));
        svd_times.push_back(time_split_svd(split));
        state.SetIterationTime(gate_times.back());
    }
    const double gate_s = median(gate_times), svd_s = median(svd_times);
    state.counters["chi"] = static_cast<double>(chi);
    state.counters["gate_ms"] = gate_s * 1e3;
    state.counters["svd_ms"] = svd_s * 1e3;
    state.counters["x_svd"] = gate_s / svd_s;
}
BENCHMARK(BM_IsingMiddleGate)->Arg(64)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The two SVDs side by side: one-sided Jacobi (the most accurate, used up to
/// side 16) and divide and conquer (used above).
template <typename Svd> void BM_Svd(benchmark::State& state)
{
    const Eigen::MatrixXcd m = random_matrix(state.range(0), 3);
    for (auto _ : state)
        state.SetIterationTime(time_svd<Svd>(m));
}
BENCHMARK_TEMPLATE(BM_Svd, Eigen::JacobiSVD<Eigen::MatrixXcd>)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Svd, Eigen::BDCSVD<Eigen::MatrixXcd>)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr size_t SAMPLED_QUBITS = 50;
constexpr int SHOTS = 1000;

std::vector<size_t> every_qubit(size_t n)
{
    std::vector<size_t> qubits(n);
    std::iota(qubits.begin(), qubits.end(), size_t{0});
    return qubits;
}

void BM_SampleShots(benchmark::State& state)
{
    QStateMPS chain = ghz(SAMPLED_QUBITS);
    const std::vector<size_t> all = every_qubit(SAMPLED_QUBITS);
    const Eigen::MatrixXcd four = random_matrix(4, 4);
    std::vector<double> sample_times, floor_times;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto samples = chain.measure_all_noncollapsing(all, SHOTS);
        sample_times.push_back(seconds_since(start));
        benchmark::DoNotOptimize(samples.data());
        floor_times.push_back(serial_splits(four, SAMPLED_QUBITS - 1) * SHOTS);
        state.SetIterationTime(sample_times.back());
    }
    const double sample_s = median(sample_times), floor_s = median(floor_times);
    state.counters["shots"] = SHOTS;
    state.counters["sample_ms"] = sample_s * 1e3;
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["x_floor"] = sample_s / floor_s;
    state.counters["threads"] = omp_get_max_threads();
}
BENCHMARK(BM_SampleShots)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MeasureEveryQubit(benchmark::State& state)
{
    const QStateMPS chain = ghz(SAMPLED_QUBITS);
    const std::vector<size_t> all = every_qubit(SAMPLED_QUBITS);
    const Eigen::MatrixXcd four = random_matrix(4, 5);
    std::vector<double> measure_times, floor_times;
    for (auto _ : state) {
        QStateMPS copy;
        copy.init_state(chain);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(copy.apply_measure(all).data());
        measure_times.push_back(seconds_since(start));
        floor_times.push_back(serial_splits(four, SAMPLED_QUBITS - 1));
        state.SetIterationTime(measure_times.back());
    }
    const double measure_s = median(measure_times), floor_s = median(floor_times);
    state.counters["measure_us"] = measure_s * 1e6;
    state.counters["floor_us"] = floor_s * 1e6;
    state.counters["x_floor"] = measure_s / floor_s;
}
BENCHMARK(BM_MeasureEveryQubit)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

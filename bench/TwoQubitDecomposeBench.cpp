// Two-qubit synthesis into CZ and U4 gates: decompositions per second on one
// core and on all cores, for seeded random targets of each class (the optimal
// CZ count 0, 1, 2 or 3 by their Weyl coordinates), with the circuit built as
// decompose returns it. The reference in the same run is the Weyl record of the
// same targets alone; the ratio shows what the traces, the layers and the gate
// building add. Outside the timed loops every target is checked once: its CZ
// count and the largest entry-wise error of the circuit's product against the
// target, global phase included.
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Synthesis/TwoQubitBasisDecomposer.h"
#include "support/TwoQubitUnitaries.h"

namespace {

using namespace Zorvex3;

constexpr size_t kTargetsPerClass = 1024;
constexpr double kQuarterPi = 0.7853981633974483;

/// Targets whose optimal CZ count is `count`: products of one-qubit gates,
/// CZ between random local gates, Ud(a, b, 0) between random local gates, and
/// Haar-random unitaries.
std::vector<Eigen::Matrix4cd> make_targets(int count)
{
    std::mt19937_64 rng(1000 + static_cast<std::uint64_t>(count));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<Eigen::Matrix4cd> targets;
    targets.reserve(kTargetsPerClass);
    for (size_t k = 0; k < kTargetsPerClass; ++k) {
        switch (count) {
        case 0:
            targets.push_back(tavrin_test::kron(tavrin_test::haar_unitary<2>(rng), tavrin_test::haar_unitary<2>(rng)));
            break;
        case 1:
            targets.push_back(tavrin_test::locally_equivalent(tavrin_test::canonical_gate(kQuarterPi, 0, 0), rng));
            break;
        case 2: {
            // Away from the special classes: 0.1 <= b <= a - 0.1 <= pi/4 - 0.1.
            const double a = 0.2 + (kQuarterPi - 0.3) * uniform(rng);
            const double b = 0.1 + (a - 0.2) * uniform(rng);
            targets.push_back(tavrin_test::locally_equivalent(tavrin_test::canonical_gate(a, b, 0), rng));
            break;
        }
        default:
            targets.push_back(tavrin_test::haar_unitary<4>(rng));
        }
    }
    return targets;
}

const std::vector<Eigen::Matrix4cd>& targets_of(int count)
{
    static const std::array<std::vector<Eigen::Matrix4cd>, 4> all = {make_targets(0), make_targets(1), make_targets(2),
                                                                     make_targets(3)};
    return all[static_cast<size_t>(count)];
}

struct ClassCheck {
    std::array<double, 4> cz_share{};
    double max_error = 0;
};

/// The circuit's unitary over qubits 0 and 1 (qubit q is bit q).
Eigen::MatrixXcd unitary_on_qubits_0_1(QCircuit circuit)
{
    circuit << QGate(GateType::I, {0}, {}) << QGate(GateType::I, {1}, {});
    return circuit.matrix();
}

/// CZ counts and the largest product error of one class, computed once.
const ClassCheck& check_of(int count)
{
    static const std::array<ClassCheck, 4> checks = [] {
        std::array<ClassCheck, 4> all;
        for (int c = 0; c < 4; ++c) {
            for (const auto& target : targets_of(c)) {
                const QCircuit circuit = TwoQubitBasisDecomposer::getInstance().decompose(target, {0, 1});
                size_t czs = 0;
                for (const auto& gate : circuit.gate_operations(false))
                    czs += gate.gate_type() == CZ ? 1 : 0;
                all[static_cast<size_t>(c)].cz_share[std::min<size_t>(czs, 3)] += 1.0 / kTargetsPerClass;
                const Eigen::MatrixXcd expected = QOracle({0, 1}, target).matrix(true);
                const double error = (unitary_on_qubits_0_1(circuit) - expected).cwiseAbs().maxCoeff();
                all[static_cast<size_t>(c)].max_error = std::max(all[static_cast<size_t>(c)].max_error, error);
            }
        }
        return all;
    }();
    return checks[static_cast<size_t>(count)];
}

void report_check(benchmark::State& state, int count)
{
    const ClassCheck& check = check_of(count);
    for (size_t k = 0; k < 4; ++k)
        state.counters["cz" + std::to_string(k)] = check.cz_share[k];
    state.counters["max_error"] = check.max_error;
}

void BM_Decompose(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto& targets = targets_of(count);
    const auto& decomposer = TwoQubitBasisDecomposer::getInstance();
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        QCircuit circuit = decomposer.decompose(targets[next++ % targets.size()], {0, 1});
        benchmark::DoNotOptimize(circuit);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        report_check(state, count);
}

void BM_WeylRecord(benchmark::State& state)
{
    const auto& targets = targets_of(static_cast<int>(state.range(0)));
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        TwoQubitWeylDecomposition record(targets[next++ % targets.size()], 1e-15);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}

const int kAllCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(BM_WeylRecord)->DenseRange(0, 3)->Threads(1)->Threads(kAllCores)->UseRealTime();
BENCHMARK(BM_Decompose)->DenseRange(0, 3)->Threads(1)->Threads(kAllCores)->UseRealTime();

} // namespace

#include "Core/QuantumMachine/KernelCosts.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <omp.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

namespace Zorvex3 {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t smallest_measured_qubits = 14;
constexpr size_t largest_measured_qubits = 24;
constexpr int runs_per_placement = 2;

/// Three lists of k targets in an n-qubit state: the lowest k qubits, k from
/// the middle, and k spread over the whole register.
std::vector<std::vector<size_t>> placements(size_t n, size_t k)
{
    std::vector<size_t> lowest(k), middle(k), spread(k);
    for (size_t i = 0; i < k; ++i) {
        lowest[i] = i;
        middle[i] = n / 2 - k / 2 + i;
        spread[i] = (2 * i + 1) * n / (2 * k);
    }
    return {lowest, middle, spread};
}

/// The unitary discrete Fourier matrix of side 2^k, row by row: every entry
/// non-zero, so a dense kernel does all its work, and the state keeps its norm
/// however often it is applied.
GateMatrix fourier_matrix(size_t k)
{
    const size_t d = size_t{1} << k;
    const double angle = 2 * M_PI / static_cast<double>(d), scale = 1 / std::sqrt(static_cast<double>(d));
    GateMatrix m(d * d);
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c)
            m[r * d + c] = std::polar(scale, angle * static_cast<double>((r * c) % d));
    return m;
}

/// The engine call the state driver makes for a gate of `kind` without
/// controls on these targets.
template <typename T>
void apply_as_driver(QStateCPU<T>& engine, std::vector<size_t>& targets, GateMatrix& matrix, GateType kind)
{
    if (targets.size() == 1)
        engine.apply_single_gate(targets[0], matrix, false, kind);
    else if (targets.size() == 2)
        engine.apply_double_gate(targets[0], targets[1], matrix, false, kind);
    else
        engine.apply_gate(targets, matrix, false);
}

/// The mean over the target placements of the fastest of a few applications.
template <typename T> double placed_cost(size_t qubits, const GateMatrix& matrix, GateType kind, size_t targets)
{
    QStateCPU<T> engine;
    engine.init_state(qubits, {});
    const auto lists = placements(qubits, targets);
    double total = 0;
    for (const auto& list : lists) {
        double fastest = std::numeric_limits<double>::infinity();
        for (int run = 0; run < runs_per_placement; ++run) {
            GateMatrix m = matrix; // the engine may leave it changed
            std::vector<size_t> t = list;
            const auto start = Clock::now();
            apply_as_driver(engine, t, m, kind);
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        total += fastest;
    }
    return total / static_cast<double>(lists.size());
}

template <typename T> class MeasuredKernelCosts final : public KernelCosts {
public:
    explicit MeasuredKernelCosts(size_t qubits) : m_qubits(qubits)
    {
        for (size_t k = 1; k <= max_dense_qubits; ++k)
            m_dense[k] = placed_cost<T>(qubits, fourier_matrix(k), ORACLE, k);
    }

    double dense(size_t k) const override { return m_dense.at(k); }

    double alone(const QGate& gate) const override
    {
        const size_t targets = gate.target_qubits().size();
        if (gate.gate_type() == ORACLE || targets > 2)
            return dense(std::min(targets, max_dense_qubits));
        const std::pair<GateType, size_t> shape{gate.gate_type(), targets};
        const std::lock_guard<std::mutex> held(m_mutex);
        auto found = m_alone.find(shape);
        if (found == m_alone.end()) {
            const GateMatrix matrix = GateUnitaryMatrixUtils::matrix_to_vector_row_major(gate.matrix(false));
            found = m_alone.emplace(shape, placed_cost<T>(m_qubits, matrix, gate.gate_type(), targets)).first;
        }
        return found->second;
    }

private:
    size_t m_qubits;
    std::array<double, max_dense_qubits + 1> m_dense{};
    mutable std::mutex m_mutex;
    mutable std::map<std::pair<GateType, size_t>, double> m_alone;
};

} // namespace

template <typename T> const KernelCosts& measured_kernel_costs(size_t n)
{
    const size_t qubits = std::clamp(n, smallest_measured_qubits, largest_measured_qubits);
    const std::pair<size_t, int> key{qubits, omp_get_max_threads()};
    static std::mutex mutex;
    static std::map<std::pair<size_t, int>, std::unique_ptr<MeasuredKernelCosts<T>>> measured;
    const std::lock_guard<std::mutex> held(mutex);
    auto& costs = measured[key];
    if (!costs)
        costs = std::make_unique<MeasuredKernelCosts<T>>(qubits);
    return *costs;
}

template const KernelCosts& measured_kernel_costs<double>(size_t);
template const KernelCosts& measured_kernel_costs<float>(size_t);

} // namespace Zorvex3

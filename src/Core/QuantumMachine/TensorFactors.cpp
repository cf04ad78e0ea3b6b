#include "Core/QuantumMachine/TensorFactors.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>

namespace Zorvex3 {
namespace {

constexpr size_t widest_factored = 5;
constexpr double entry_tolerance = 1e-12;

/// The bits of `value` placed, lowest first, at the set bits of `mask`.
size_t scatter(size_t value, size_t mask)
{
    size_t out = 0;
    for (size_t bit = 1; mask != 0; bit <<= 1) {
        const size_t lowest = mask & (~mask + 1);
        if ((value & bit) != 0)
            out |= lowest;
        mask ^= lowest;
    }
    return out;
}

/// The bits of `index` at the set bits of `mask`, packed lowest first.
size_t gather(size_t index, size_t mask)
{
    size_t out = 0;
    for (size_t bit = 1; mask != 0; bit <<= 1) {
        const size_t lowest = mask & (~mask + 1);
        if ((index & lowest) != 0)
            out |= bit;
        mask ^= lowest;
    }
    return out;
}

size_t bit_count(size_t mask)
{
    return static_cast<size_t>(__builtin_popcountll(mask));
}

struct Factors {
    Eigen::MatrixXcd on_a, on_b;
};

/// u as on_a (x) on_b, on_a acting on the index bits of `mask_a` and on_b on
/// the others, when it is such a product: both read from the rows and columns
/// through u's largest entry, then every entry checked.
std::optional<Factors> split(const Eigen::MatrixXcd& u, size_t mask_a, size_t mask_b)
{
    Eigen::Index pivot_row = 0, pivot_col = 0;
    u.cwiseAbs().maxCoeff(&pivot_row, &pivot_col);
    const std::complex<double> pivot = u(pivot_row, pivot_col);
    if (pivot == 0.0)
        return std::nullopt;
    const auto row_a = gather(static_cast<size_t>(pivot_row), mask_a);
    const auto col_a = gather(static_cast<size_t>(pivot_col), mask_a);
    const auto row_b = gather(static_cast<size_t>(pivot_row), mask_b);
    const auto col_b = gather(static_cast<size_t>(pivot_col), mask_b);
    const auto at = [&u](size_t row, size_t col) {
        return u(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(col));
    };

    const auto da = Eigen::Index{1} << bit_count(mask_a), db = Eigen::Index{1} << bit_count(mask_b);
    Factors f{Eigen::MatrixXcd(da, da), Eigen::MatrixXcd(db, db)};
    for (Eigen::Index r = 0; r < da; ++r)
        for (Eigen::Index c = 0; c < da; ++c)
            f.on_a(r, c) = at(scatter(static_cast<size_t>(r), mask_a) | scatter(row_b, mask_b),
                              scatter(static_cast<size_t>(c), mask_a) | scatter(col_b, mask_b));
    for (Eigen::Index r = 0; r < db; ++r)
        for (Eigen::Index c = 0; c < db; ++c)
            f.on_b(r, c) = at(scatter(row_a, mask_a) | scatter(static_cast<size_t>(r), mask_b),
                              scatter(col_a, mask_a) | scatter(static_cast<size_t>(c), mask_b)) /
                           pivot;
    for (size_t r = 0; r < static_cast<size_t>(u.rows()); ++r)
        for (size_t c = 0; c < static_cast<size_t>(u.cols()); ++c) {
            const auto a =
                f.on_a(static_cast<Eigen::Index>(gather(r, mask_a)), static_cast<Eigen::Index>(gather(c, mask_a)));
            const auto b =
                f.on_b(static_cast<Eigen::Index>(gather(r, mask_b)), static_cast<Eigen::Index>(gather(c, mask_b)));
            if (std::abs(at(r, c) - a * b) > entry_tolerance)
                return std::nullopt;
        }
    // Shares the scale evenly, so each factor of a unitary is unitary up to a phase.
    const double balance =
        std::sqrt(f.on_b.norm() / f.on_a.norm() * std::sqrt(static_cast<double>(da) / static_cast<double>(db)));
    f.on_a *= balance;
    f.on_b /= balance;
    return f;
}

/// Adds the factors of u (on `qubits`, ascending, bit t of u's index being
/// qubits[t]) to `out`, splitting off the smallest groups first.
void factor(const Eigen::MatrixXcd& u, const std::vector<size_t>& qubits, std::vector<QGate>& out)
{
    const size_t k = qubits.size(), all = (size_t{1} << k) - 1;
    for (size_t size = 1; size <= k / 2; ++size) {
        for (size_t mask_a = 1; mask_a < all; ++mask_a) {
            // Each split once: the group of `size` qubits, holding the lowest
            // one when both groups are of one size.
            if (bit_count(mask_a) != size || (2 * size == k && (mask_a & 1) == 0))
                continue;
            const size_t mask_b = all ^ mask_a;
            if (const auto f = split(u, mask_a, mask_b)) {
                std::vector<size_t> on_a, on_b;
                for (size_t t = 0; t < k; ++t)
                    ((mask_a >> t) & 1 ? on_a : on_b).push_back(qubits[t]);
                factor(f->on_a, on_a, out);
                factor(f->on_b, on_b, out);
                return;
            }
        }
    }
    out.emplace_back(u, qubits);
}

} // namespace

std::vector<QGate> tensor_factors(const QGate& gate)
{
    std::vector<size_t> qubits = gate.qubits();
    std::sort(qubits.begin(), qubits.end());
    const bool distinct = std::adjacent_find(qubits.begin(), qubits.end()) == qubits.end();
    if (gate.gate_type() != ORACLE || qubits.size() < 2 || qubits.size() > widest_factored || !distinct)
        return {gate};
    std::vector<QGate> factors;
    // matrix(true) takes the gate's smallest qubit as bit 0, its controls and dagger applied.
    factor(gate.matrix(true), qubits, factors);
    if (factors.size() == 1)
        return {gate};
    return factors;
}

} // namespace Zorvex3

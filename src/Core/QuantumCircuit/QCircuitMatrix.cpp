// The unitary of a circuit as the exact product of its flattened gates'
// matrices, each embedded into the qubits 0 .. highest. Qubit q is bit q of
// the row and column index.
//
// Column j of the unitary is the circuit applied to the basis state |j>: the
// columns are built one at a time, every gate in turn, so that a column stays
// in cache while the gates pass over it, and columns are independent.
#include "Core/QuantumCircuit/QCircuit.h"

#include <algorithm>
#include <complex>

namespace Zorvex3 {

namespace {

using cd = std::complex<double>;

// Below this many amplitude updates (columns times gates times side) a thread
// team costs more than it saves.
constexpr double parallel_work_threshold = 1 << 20;

/// One non-zero entry of a gate matrix row: the local column and the value.
struct RowEntry {
    size_t column;
    cd value;
};

/// One gate ready to be applied to a column: its qubits in ascending order,
/// the index offset of each local basis state (bit i of the local index on the
/// i-th smallest qubit) and its matrix in that local basis, both densely (row
/// by row) and as the non-zero entries of each row, row r holding
/// entries[row_starts[r] .. row_starts[r + 1]). Most gates are permutations
/// or diagonals with phases, so the sparse rows skip most products.
struct GatePlan {
    std::vector<size_t> sorted_qubits;
    std::vector<size_t> offsets;
    std::vector<cd> rows;
    std::vector<RowEntry> entries;
    std::vector<size_t> row_starts;
    size_t local_dim = 1;
};

GatePlan plan_gate(const QGate& gate)
{
    GatePlan plan;
    plan.sorted_qubits = gate.qubits();
    std::sort(plan.sorted_qubits.begin(), plan.sorted_qubits.end());
    plan.local_dim = size_t{1} << plan.sorted_qubits.size();
    plan.offsets.resize(plan.local_dim);
    for (size_t local = 0; local < plan.local_dim; ++local) {
        size_t offset = 0;
        for (size_t i = 0; i < plan.sorted_qubits.size(); ++i)
            if ((local >> i) & 1U)
                offset |= size_t{1} << plan.sorted_qubits[i];
        plan.offsets[local] = offset;
    }
    const Eigen::MatrixXcd m = gate.matrix(true);
    plan.rows.resize(plan.local_dim * plan.local_dim);
    plan.row_starts.push_back(0);
    for (size_t r = 0; r < plan.local_dim; ++r) {
        for (size_t c = 0; c < plan.local_dim; ++c) {
            const cd value = m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c));
            plan.rows[r * plan.local_dim + c] = value;
            if (value != cd(0))
                plan.entries.push_back({c, value});
        }
        plan.row_starts.push_back(plan.entries.size());
    }
    return plan;
}

/// The product written out, so no library call guards it against infinities.
inline cd multiply(cd a, cd b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

/// column = G * column for a gate on one qubit: pairs of entries 2^q apart.
void apply_one_qubit(const GatePlan& plan, cd* column, size_t dim)
{
    const size_t step = size_t{1} << plan.sorted_qubits[0];
    const cd g00 = plan.rows[0], g01 = plan.rows[1], g10 = plan.rows[2], g11 = plan.rows[3];
    if (g01 == cd(0) && g10 == cd(0)) {
        for (size_t block = 0; block < dim; block += 2 * step)
            for (size_t i = block; i < block + step; ++i) {
                column[i] = multiply(g00, column[i]);
                column[i + step] = multiply(g11, column[i + step]);
            }
        return;
    }
    for (size_t block = 0; block < dim; block += 2 * step) {
        cd* low = column + block;
        cd* high = low + step;
        for (size_t i = 0; i < step; ++i) {
            const cd a = low[i], b = high[i];
            low[i] = multiply(g00, a) + multiply(g01, b);
            high[i] = multiply(g10, a) + multiply(g11, b);
        }
    }
}

/// column = G * column for the gate of `plan`; `scratch` holds local_dim entries.
void apply_to_column(const GatePlan& plan, cd* column, size_t dim, cd* scratch)
{
    if (plan.local_dim == 2) {
        apply_one_qubit(plan, column, dim);
        return;
    }
    const size_t groups = dim / plan.local_dim;
    for (size_t group = 0; group < groups; ++group) {
        // The group's first index: its number with a 0 bit put in at every gate qubit.
        size_t base = group;
        for (const size_t q : plan.sorted_qubits)
            base = ((base >> q) << (q + 1)) | (base & ((size_t{1} << q) - 1));
        for (size_t l = 0; l < plan.local_dim; ++l)
            scratch[l] = column[base | plan.offsets[l]];
        for (size_t l = 0; l < plan.local_dim; ++l) {
            cd sum = 0;
            for (size_t e = plan.row_starts[l]; e < plan.row_starts[l + 1]; ++e)
                sum += multiply(plan.entries[e].value, scratch[plan.entries[e].column]);
            column[base | plan.offsets[l]] = sum;
        }
    }
}

} // namespace

Eigen::MatrixXcd QCircuit::matrix() const
{
    const auto used = qubits();
    const size_t qubit_count = used.empty() ? 0 : *std::max_element(used.begin(), used.end()) + 1;
    // Beyond this the side 2^n does not fit an index, let alone the memory.
    constexpr size_t widest = 31;
    if (qubit_count > widest)
        ZORVEX_THROW(std::runtime_error,
                     "the unitary of a circuit on qubits 0 to " << qubit_count - 1 << " is too large to build");
    const size_t dim = size_t{1} << qubit_count;

    std::vector<GatePlan> plans;
    size_t widest_gate = 1;
    for (const auto& gate : gate_operations(false)) {
        plans.push_back(plan_gate(gate));
        widest_gate = std::max(widest_gate, plans.back().local_dim);
    }

    const auto side = static_cast<Eigen::Index>(dim);
    Eigen::MatrixXcd unitary = Eigen::MatrixXcd::Identity(side, side);
    const bool parallel = static_cast<double>(dim) * static_cast<double>(dim) * static_cast<double>(plans.size()) >=
                          parallel_work_threshold;
#pragma omp parallel if (parallel)
    {
        std::vector<cd> scratch(widest_gate);
#pragma omp for schedule(static)
        for (Eigen::Index column = 0; column < side; ++column)
            for (const auto& plan : plans)
                apply_to_column(plan, &unitary(0, column), dim, scratch.data());
    }
    return unitary;
}

} // namespace Zorvex3

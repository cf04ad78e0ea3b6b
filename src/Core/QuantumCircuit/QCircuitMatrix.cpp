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

/// One gate ready to be applied to a column: its qubits in ascending order,
/// the index offset of each local basis state (bit i of the local index on the
/// i-th smallest qubit) and its matrix in that local basis. A matrix with one
/// non-zero entry per row (a diagonal or a permutation with phases: CNOT, CZ,
/// T, RZ, SWAP, ...) is kept as that entry's column and value per row; any
/// other densely, row by row.
struct GatePlan {
    std::vector<size_t> sorted_qubits;
    std::vector<size_t> offsets;
    size_t local_dim = 1;
    bool one_entry_per_row = true;
    std::vector<size_t> source;
    std::vector<cd> factor;
    std::vector<cd> dense;
};

GatePlan plan_gate(const QGate& gate)
{
    GatePlan plan;
    plan.sorted_qubits = gate.qubits();
    std::sort(plan.sorted_qubits.begin(), plan.sorted_qubits.end());
    const size_t L = size_t{1} << plan.sorted_qubits.size();
    plan.local_dim = L;
    plan.offsets.resize(L);
    for (size_t local = 0; local < L; ++local) {
        size_t offset = 0;
        for (size_t i = 0; i < plan.sorted_qubits.size(); ++i)
            if ((local >> i) & 1U)
                offset |= size_t{1} << plan.sorted_qubits[i];
        plan.offsets[local] = offset;
    }

    const Eigen::MatrixXcd m = gate.matrix(true);
    plan.dense.resize(L * L);
    plan.source.assign(L, 0);
    plan.factor.assign(L, cd(0));
    for (size_t r = 0; r < L; ++r) {
        size_t non_zero = 0;
        for (size_t c = 0; c < L; ++c) {
            const cd value = m(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(c));
            plan.dense[r * L + c] = value;
            if (value == cd(0))
                continue;
            ++non_zero;
            plan.source[r] = c;
            plan.factor[r] = value;
        }
        plan.one_entry_per_row = plan.one_entry_per_row && non_zero <= 1;
    }
    return plan;
}

/// The product written out, so no library call guards it against infinities.
inline cd multiply(cd a, cd b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

/// Calls visit(base) for the first index of every group of local_dim entries
/// the gate mixes: base has a 0 bit at every gate qubit.
template <typename Visit> void for_each_group(const GatePlan& plan, size_t dim, Visit&& visit)
{
    const auto& q = plan.sorted_qubits;
    if (q.size() == 1) {
        const size_t s0 = size_t{1} << q[0];
        for (size_t block = 0; block < dim; block += 2 * s0)
            for (size_t base = block; base < block + s0; ++base)
                visit(base);
        return;
    }
    if (q.size() == 2) {
        const size_t s0 = size_t{1} << q[0], s1 = size_t{1} << q[1];
        for (size_t high = 0; high < dim; high += 2 * s1)
            for (size_t block = high; block < high + s1; block += 2 * s0)
                for (size_t base = block; base < block + s0; ++base)
                    visit(base);
        return;
    }
    for (size_t group = 0; group < dim / plan.local_dim; ++group) {
        size_t base = group;
        for (const size_t qubit : q)
            base = ((base >> qubit) << (qubit + 1)) | (base & ((size_t{1} << qubit) - 1));
        visit(base);
    }
}

/// column = G * column for a dense gate on one qubit: pairs of entries 2^q apart.
void apply_dense_one_qubit(const GatePlan& plan, cd* column, size_t dim)
{
    const size_t step = plan.offsets[1];
    const cd g00 = plan.dense[0], g01 = plan.dense[1], g10 = plan.dense[2], g11 = plan.dense[3];
    for_each_group(plan, dim, [&](size_t base) {
        const cd a = column[base], b = column[base + step];
        column[base] = multiply(g00, a) + multiply(g01, b);
        column[base + step] = multiply(g10, a) + multiply(g11, b);
    });
}

/// column = G * column; `scratch` holds local_dim entries.
void apply_to_column(const GatePlan& plan, cd* column, size_t dim, cd* scratch)
{
    const size_t L = plan.local_dim;
    const size_t* offsets = plan.offsets.data();
    const auto gather = [&](size_t base) {
        for (size_t l = 0; l < L; ++l)
            scratch[l] = column[base + offsets[l]];
    };
    if (plan.one_entry_per_row) {
        const size_t* source = plan.source.data();
        const cd* factor = plan.factor.data();
        for_each_group(plan, dim, [&](size_t base) {
            gather(base);
            for (size_t l = 0; l < L; ++l)
                column[base + offsets[l]] = multiply(factor[l], scratch[source[l]]);
        });
        return;
    }
    if (L == 2) {
        apply_dense_one_qubit(plan, column, dim);
        return;
    }
    const cd* dense = plan.dense.data();
    for_each_group(plan, dim, [&](size_t base) {
        gather(base);
        for (size_t l = 0; l < L; ++l) {
            cd sum = 0;
            for (size_t m = 0; m < L; ++m)
                sum += multiply(dense[l * L + m], scratch[m]);
            column[base + offsets[l]] = sum;
        }
    });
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

// Two-qubit block resynthesis: each block with two or more two-qubit gates
// becomes at most two U4 gates or one ORACLE; above 999 blocks the blocks are
// shared among four worker threads.
#include <algorithm>
#include <complex>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Optimization/OptimizationPass.h"
#include "Transpiler/Synthesis/TwoQubitProductGate.h"
#include "Utils/Utils.h"

namespace Zorvex3 {
namespace {

constexpr size_t serial_limit = 999;
constexpr size_t worker_count = 4;

/// The block pair ascending (q0 low), or an error for a block not on two qubits.
std::pair<size_t, size_t> block_pair(const Block2q& block)
{
    if (block.qubits.size() != 2)
        throw std::runtime_error("unitary_synthesis error");
    return {std::min(block.qubits[0], block.qubits[1]), std::max(block.qubits[0], block.qubits[1])};
}

/// The gate's matrix over the pair, q0 the low index bit; matrix(true) of a
/// two-qubit gate is in that order already.
Eigen::Matrix4cd on_pair(const QGate& gate, size_t q0, size_t q1)
{
    const auto qubits = gate.qubits();
    if (qubits.size() == 2 && std::min(qubits[0], qubits[1]) == q0 && std::max(qubits[0], qubits[1]) == q1)
        return gate.matrix(true);
    if (qubits.size() == 1 && qubits[0] == q0)
        return Utils::tensor_product(Eigen::Matrix2cd::Identity(), gate.matrix(true));
    if (qubits.size() == 1 && qubits[0] == q1)
        return Utils::tensor_product(gate.matrix(true), Eigen::Matrix2cd::Identity());
    throw std::runtime_error("unitary_synthesis error");
}

/// The rank bound on the realigned matrix, and the bound on how far the
/// product of the split factors may lie from the block (Frobenius norm).
constexpr double product_bound = 1e-6;

/// Whether the realigned matrix of m has one singular value above the bound.
/// Column 2i + j holds the block (i, j) row by row: rank 1 exactly for a (x) b.
bool has_rank_one_realignment(const Eigen::Matrix4cd& m)
{
    Eigen::Matrix4cd realigned;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            realigned.col(2 * i + j) << m(2 * i, 2 * j), m(2 * i, 2 * j + 1), m(2 * i + 1, 2 * j),
                m(2 * i + 1, 2 * j + 1);
    const Eigen::Vector4d singular = Eigen::JacobiSVD<Eigen::Matrix4cd>(realigned).singularValues();
    return (singular.array() > product_bound).count() == 1;
}

/// The matrix of SU(2) nearest to m in the Frobenius norm.
Eigen::Matrix2cd nearest_special_unitary(const Eigen::Matrix2cd& m)
{
    // The SU(2) matrices are the unit vectors of the real span of I, iX, iY
    // and iZ: the nearest one is m's projection onto that span, normalised.
    const std::complex<double> p = (m(0, 0) + std::conj(m(1, 1))) / 2.0;
    const std::complex<double> q = (m(1, 0) - std::conj(m(0, 1))) / 2.0;
    const double norm = std::sqrt(std::norm(p) + std::norm(q));
    Eigen::Matrix2cd u;
    u << p / norm, -std::conj(q) / norm, q / norm, std::conj(p) / norm;
    return u;
}

/// Whether z is a principal square root: on the right half of the plane, or
/// on the upper half of the imaginary axis.
bool is_principal_root(std::complex<double> z)
{
    return z.real() > 0 || (z.real() == 0 && z.imag() >= 0);
}

/// The factors (a, b) of decomposeTensorProduct when is_tensor_product(m),
/// else nothing: a block unitary without them goes to two-qubit synthesis.
std::optional<std::pair<Eigen::Matrix2cd, Eigen::Matrix2cd>> product_factors(const Eigen::Matrix4cd& m)
{
    if (!has_rank_one_realignment(m))
        return std::nullopt;
    Eigen::Matrix2cd a;
    Eigen::Matrix2cd b;
    try {
        decomposeTensorProduct(m, a, b);
    } catch (const std::runtime_error&) {
        // Only a matrix that is not unitary gets here, one of rank-one
        // realignment with a singular factor, say.
        return std::nullopt;
    }
    // Written so that factors that are not numbers fail too.
    if (!((Utils::tensor_product(a, b) - m).norm() <= product_bound))
        return std::nullopt;
    return std::make_pair(a, b);
}

bool is_identity(const Eigen::Matrix2cd& m)
{
    return Utils::matrix_distance_squared(m, Eigen::Matrix2cd::Identity()) < 1e-12;
}

void run_tasks(const DAGQCircuit& dag, const std::vector<Block2q>& blocks, const std::vector<size_t>& numbers,
               std::vector<QCircuit>& results, std::vector<char>& done)
{
    for (const size_t k : numbers)
        task(dag, blocks[k], static_cast<int>(k), results, done);
}

/// The tasks of every share on a thread of its own; the first worker's error,
/// in worker order, is rethrown once all have ended.
void run_workers(const DAGQCircuit& dag, const std::vector<Block2q>& blocks,
                 const std::vector<std::vector<size_t>>& shares, std::vector<QCircuit>& results,
                 std::vector<char>& done)
{
    std::vector<std::exception_ptr> errors(shares.size());
    std::vector<std::thread> workers;
    workers.reserve(shares.size());
    for (size_t i = 0; i < shares.size(); ++i)
        workers.emplace_back([&, i] {
            try {
                run_tasks(dag, blocks, shares[i], results, done);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    for (auto& worker : workers)
        worker.join();
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace

std::vector<std::vector<size_t>> resynthesis_shares(size_t block_count)
{
    if (block_count <= serial_limit)
        return {};
    const size_t quarter = block_count / worker_count;
    std::vector<std::vector<size_t>> shares(worker_count);
    for (size_t i = 0; i < worker_count; ++i) {
        for (size_t k = i * quarter; k < (i + 1) * quarter; ++k)
            shares[i].push_back(k);
        if (worker_count * quarter + i < block_count)
            shares[i].push_back(worker_count * quarter + i);
    }
    return shares;
}

bool is_tensor_product(const Eigen::Matrix4cd& m)
{
    return product_factors(m).has_value();
}

void decomposeTensorProduct(const Eigen::Matrix4cd& m, Eigen::Matrix2cd& a, Eigen::Matrix2cd& b)
{
    const auto [left, right, phase] = decompose_two_qubit_product_gate(m);
    a = std::polar(1.0, phase) * nearest_special_unitary(left);
    b = nearest_special_unitary(right);
    // The split leaves the sign of the pair (a, b) open. The one kept makes a's
    // entry of the first block of the top row that is not zero a principal
    // root, so that a product keeps the U4 angles it always had.
    const bool top_left = std::norm(m(0, 0)) > 1e-10 || std::norm(m(0, 1)) > 1e-10;
    if (!is_principal_root(top_left ? a(0, 0) : a(0, 1))) {
        a = -a;
        b = -b;
    }
}

void task(const DAGQCircuit& dag, const Block2q& block, int k, std::vector<QCircuit>& results, std::vector<char>& done)
{
    size_t two_qubit = 0;
    for (const size_t index : block.nodes) {
        const QGate& gate = dag.node(index).gate;
        if (!is_unitary_kind(gate.gate_type()))
            return;
        two_qubit += gate.qubits_num() == 2 ? 1 : 0;
    }
    if (two_qubit < 2)
        return;

    const auto [q0, q1] = block_pair(block);
    Eigen::Matrix4cd U = Eigen::Matrix4cd::Identity();
    for (const size_t index : block.nodes)
        U = on_pair(dag.node(index).gate, q0, q1) * U;

    QCircuit& result = results[static_cast<size_t>(k)];
    if (const auto factors = product_factors(U)) {
        const auto& [a, b] = *factors;
        if (!is_identity(a))
            result << u4_gate_from_matrix(a, q1);
        if (!is_identity(b))
            result << u4_gate_from_matrix(b, q0);
    } else {
        result << QOracle({q0, q1}, U);
    }
    done[static_cast<size_t>(k)] = 1;
}

bool OptimizationPass::unitary_synthesis(DAGQCircuit& dag) const
{
    const std::vector<Block2q> blocks = dag.collect_2q_blocks();
    std::vector<QCircuit> results(blocks.size());
    std::vector<char> done(blocks.size(), 0);
    const auto shares = resynthesis_shares(blocks.size());
    if (shares.empty()) {
        for (size_t k = 0; k < blocks.size(); ++k)
            task(dag, blocks[k], static_cast<int>(k), results, done);
    } else {
        run_workers(dag, blocks, shares, results, done);
    }
    if (std::find(done.begin(), done.end(), 1) == done.end())
        return false;

    std::map<size_t, std::vector<QGate>> insertions;
    std::vector<size_t> removals;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (!done[k])
            continue;
        size_t anchor = blocks[k].nodes.front();
        for (const size_t index : blocks[k].nodes)
            if (dag.node(index).gate.qubits_num() == 2)
                anchor = index;
        auto& list = insertions[anchor];
        for (auto& gate : results[k].gate_operations(false))
            list.push_back(std::move(gate));
        removals.insert(removals.end(), blocks[k].nodes.begin(), blocks[k].nodes.end());
    }
    dag.batch_insert(insertions);
    dag.remove_vertexs_need_build(removals);
    dag.build();
    dag.reallocate_index();
    return true;
}

} // namespace Zorvex3

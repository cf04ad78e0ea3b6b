// Two-qubit block resynthesis: each block with two or more two-qubit gates
// becomes at most two U4 gates or one ORACLE; above 999 blocks the blocks are
// shared among four worker threads.
#include <algorithm>
#include <complex>
#include <exception>
#include <map>
#include <stdexcept>
#include <thread>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "Transpiler/Optimization/OptimizationPass.h"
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
    // Column 2i + j holds the block (i, j) row by row: rank 1 exactly for a (x) b.
    Eigen::Matrix4cd realigned;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            realigned.col(2 * i + j) << m(2 * i, 2 * j), m(2 * i, 2 * j + 1), m(2 * i + 1, 2 * j),
                m(2 * i + 1, 2 * j + 1);
    const Eigen::Vector4d singular = Eigen::JacobiSVD<Eigen::Matrix4cd>(realigned).singularValues();
    return (singular.array() > 1e-6).count() == 1;
}

void decomposeTensorProduct(const Eigen::Matrix4cd& m, Eigen::Matrix2cd& a, Eigen::Matrix2cd& b)
{
    const auto block = [&](int i, int j) { return Eigen::Matrix2cd(m.block<2, 2>(2 * i, 2 * j)); };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            a(i, j) = std::sqrt(block(i, j).determinant());
    if (std::norm(m(0, 0)) > 1e-10 || std::norm(m(0, 1)) > 1e-10)
        b = block(0, 0) / a(0, 0);
    else
        b = block(0, 1) / a(0, 1);
    // Each square root is fixed up to sign; the sign that matches b is kept.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (!block(i, j).isApprox(a(i, j) * b, 1e-10))
                a(i, j) = -a(i, j);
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
    if (is_tensor_product(U)) {
        Eigen::Matrix2cd a;
        Eigen::Matrix2cd b;
        decomposeTensorProduct(U, a, b);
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

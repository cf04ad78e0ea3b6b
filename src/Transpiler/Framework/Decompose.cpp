/*
 * Turns a program, a circuit or a unitary matrix into gates from the caller's basic set, with no
 * chip involved. The program form flattens the program into a DAG, unrolls it and translates it at
 * level 1. The circuit form adds a level-2 pre-optimization and a final translation that merges
 * one-qubit runs. The matrix form synthesizes the matrix with Shannon decomposition, then
 * translates.
 */
#include "Transpiler/Framework/Decompose.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"
#include "Transpiler/Optimization/OptimizationPass.h"
#include "Transpiler/Synthesis/QSDecomposition.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "Transpiler/Unrolling/InitPass.h"

namespace Zorvex3 {
namespace {

/// A run without a chip: empty topology, routing "decay", everything else "default".
TranspilationParameter chipless_parameter(int level, const std::vector<GateType>& basic)
{
    // An empty topology makes the parameter skip building the coupling-graph tables.
    return TranspilationParameter({}, "default", "default", "decay", "default", "default", "default", level, basic);
}

/// The number of qubits of a 2^k x 2^k matrix, after the shape checks.
size_t matrix_qubit_count(const Eigen::MatrixXcd& matrix)
{
    if (matrix.rows() != matrix.cols())
        throw std::runtime_error("decompose: The matrix must be a square matrix.");
    const auto d = static_cast<size_t>(matrix.rows());
    // Clearing the lowest set bit leaves zero only for powers of two: 8 & 7 = 0 passes, 6 & 5 = 4
    // fails; zero is refused first.
    if (d == 0 || (d & (d - 1)) != 0)
        throw std::runtime_error("decompose: Matrix dimension must be a positive power of 2.");
    size_t k = 0;
    // Smallest k with 2^k reaching d, so d = 8 gives k = 3.
    while ((size_t{1} << k) < d)
        ++k;
    return k;
}

/// The DAG's gates through the final translation step, with one-qubit runs merged.
QProg translated_with_merge(DAGQCircuit& dag, const BasicTranslationPass& translation,
                            const std::vector<GateType>& basic)
{
    TranslationInput input = translation.prepare_translation(dag.gate_list());
    QProg result;
    // Level 2 here matches the level-2 parameter built for this form.
    translation.merage_and_translation(input.gates, result, input.present, input.max_qubit, input.heavy_count, 2,
                                       basic);
    return result;
}

} // namespace

QProg decompose(const QProg& prog, std::vector<std::string> basic_gates)
{
    const auto basic = basic_gate_types(basic_gates);
    const auto param = chipless_parameter(1, basic);
    DAGQCircuit dag;
    // Controls are not counted, so gates with more than five controls pass; branch, loop and Kraus
    // elements make this throw.
    dag.from_qprog(prog, false, false);
    InitPass("default", 1).operate(dag, param);
    BasicTranslationPass("default", 1).operate(dag, param);
    return dag.to_qprog();
}

QCircuit decompose(const QCircuit& circuit, std::vector<std::string> basic_gates)
{
    const auto basic = basic_gate_types(basic_gates);
    const auto param = chipless_parameter(2, basic);
    DAGQCircuit dag;
    // Only unitary gate kinds become nodes; measurements and other non-unitary operations are
    // dropped.
    dag.from_circuit(circuit, false);
    InitPass("default", 1).operate(dag, param);
    OptimizationPass("pre", 2).operate(dag, param);
    const BasicTranslationPass translation("default", 1);
    return translated_with_merge(dag, translation, basic).to_circuit();
}

QCircuit decompose(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits,
                   const std::vector<std::string>& basic_gates)
{
    const auto basic = basic_gate_types(basic_gates);
    const size_t k = matrix_qubit_count(matrix);
    // No qubits given means 0..k-1, so a 4x4 matrix acts on {0, 1}.
    if (qubits.empty()) {
        for (size_t q = 0; q < k; ++q)
            qubits.push_back(q);
    } else if (qubits.size() != k) {
        throw std::runtime_error(fmt::format(
            "decompose: The number of qubits: {},but the number corresponding to the matrix is {}", qubits.size(), k));
    }
    // The given order is not kept: {3, 1} acts as {1, 3}.
    std::sort(qubits.begin(), qubits.end());
    const auto param = chipless_parameter(1, basic);
    QSDecomposition shannon;
    DAGQCircuit dag;
    dag.from_circuit(shannon.synthesize_qcircuit(matrix, qubits, QSD, true), false);
    BasicTranslationPass("default", 1).operate(dag, param);
    // The circuit is rebuilt from the DAG's nodes when it is stale.
    return dag.circuit();
}

} // namespace Zorvex3

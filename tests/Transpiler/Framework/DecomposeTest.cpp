/*
 * Tests the three decompose overloads, taking a matrix, a circuit or a program. It checks the
 * order in which the matrix input is validated. It also checks that output uses only the requested
 * basic gates and keeps the input unitary up to a global phase.
 */
#include "Transpiler/Framework/Decompose.h"

#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/NearProductBlocks.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::thrown_text;

namespace {

// The basic gate set used by most cases.
const std::vector<std::string> cz_u3 = {"CZ", "U3"};

::testing::AssertionResult only_kinds(const std::vector<QGate>& gates, const std::vector<GateType>& kinds)
{
    // Reports the first gate whose kind is outside the allowed list.
    for (const auto& gate : gates)
        if (std::find(kinds.begin(), kinds.end(), gate.gate_type()) == kinds.end())
            return ::testing::AssertionFailure() << tavrin_test::describe(gate) << " is not basic";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Decompose, MatrixFormChecksItsInputInOrder)
{
    const Eigen::MatrixXcd four = Eigen::MatrixXcd::Identity(4, 4);
    // The errors come in order: square shape, then power-of-two size, then qubit count against
    // dimension. The last call pairs a non-square matrix with an unknown name and still gets the
    // name error, so gate names are checked before the matrix.
    EXPECT_EQ(thrown_text([&] { decompose(Eigen::MatrixXcd::Zero(2, 3), {}, cz_u3); }),
              "decompose: The matrix must be a square matrix.");
    EXPECT_EQ(thrown_text([&] { decompose(Eigen::MatrixXcd::Identity(6, 6), {}, cz_u3); }),
              "decompose: Matrix dimension must be a positive power of 2.");
    // A 4x4 matrix spans 2 qubits, but 3 are given.
    EXPECT_EQ(thrown_text([&] {
                  decompose(four, {1, 2, 3}, cz_u3);
              }),
              "decompose: The number of qubits: 3,but the number corresponding to the matrix is 2");
    EXPECT_EQ(thrown_text([&] {
                  decompose(Eigen::MatrixXcd::Zero(2, 3), {}, {"CZ", "NOPE"});
              }),
              "NOPE not supported by the basic_gates");
}

TEST(Decompose, MatrixFormSynthesisesOnTheSortedQubits)
{
    const Eigen::MatrixXcd u = tavrin_test::random_unitary(4, 5);
    // The qubits are given as {5, 2}; synthesis uses them sorted, so qubit 2 plays the matrix's
    // first qubit. Mapping 2 to 0 and 5 to 1 must then reproduce u.
    const auto gates = decompose(u, {5, 2}, cz_u3).gate_operations(false);
    EXPECT_TRUE(only_kinds(gates, {CZ, U3}));
    std::vector<QGate> local = gates;
    for (auto& gate : local)
        gate.remap_qubits([](size_t q) { return q == 2 ? size_t{0} : size_t{1}; });
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(local, 2), u, 1e-9));

    // With no qubits given, an 8x8 matrix is checked as a 3-qubit unitary.
    const Eigen::MatrixXcd w = tavrin_test::random_unitary(8, 6);
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(
        tavrin_test::unitary_of(decompose(w, {}, cz_u3).gate_operations(false), 3), w, 1e-9));
}

TEST(Decompose, CircuitAndProgramFormsKeepTheUnitary)
{
    QCircuit circuit;
    circuit << make_gate(H, {0}) << make_gate(X, {2}, {0, 1}, {}) << make_gate(CZ, {1, 2})
            << make_gate(RZX, {2, 1}, {0.4}) << make_gate(CU, {1, 0}, {0.1, 0.2, 0.3, 0.4});
    // The reference unitary comes from the original gates, which include a doubly controlled X,
    // RZX and CU.
    const Eigen::MatrixXcd expected = tavrin_test::unitary_of(circuit.gate_operations(false), 3);

    const auto from_circuit = decompose(circuit, cz_u3).gate_operations(false);
    EXPECT_TRUE(only_kinds(from_circuit, {CZ, U3}));
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(from_circuit, 3), expected, 1e-9));

    QProg prog;
    prog << circuit;
    const auto from_prog = decompose(prog, {"CNOT", "U3"}).gate_operations(false);
    EXPECT_TRUE(only_kinds(from_prog, {CNOT, U3}));
    EXPECT_TRUE(tavrin_test::matrices_near_up_to_phase(tavrin_test::unitary_of(from_prog, 3), expected, 1e-9));
    // An unknown basic gate name is refused with its name in the message.
    EXPECT_EQ(thrown_text([&] { decompose(circuit, {"CZ", "U9"}); }), "U9 not supported by the basic_gates");
}

// A block that is a tensor product only nearly keeps its unitary in every gate
// set: a near-identity one must not come back as Z on one of its qubits.
TEST(Decompose, NearProductBlocksKeepTheirUnitaryInEveryGateSet)
{
    const std::vector<std::pair<std::vector<std::string>, std::vector<GateType>>> gate_sets = {
        {{"CZ", "U3"}, {CZ, U3}}, {{"CNOT", "RX", "RZ"}, {CNOT, RX, RZ}}, {{"CNOT", "U3"}, {CNOT, U3}}};
    for (const auto& block : tavrin_test::near_product_blocks()) {
        QCircuit circuit;
        for (const auto& gate : block.gates)
            circuit << gate;
        const Eigen::MatrixXcd expected = tavrin_test::reference_unitary(block.gates, 2);
        for (const auto& [names, kinds] : gate_sets) {
            const auto out = decompose(circuit, names).gate_operations(false);
            EXPECT_TRUE(only_kinds(out, kinds)) << block.name;
            // An overlap of at least 1-1e-6 with the reference means the block was not replaced by
            // a different near-identity unitary.
            EXPECT_GE(tavrin_test::overlap(expected, tavrin_test::reference_unitary(out, 2)), 1 - 1e-6)
                << block.name << " into " << names[0] << ", " << names[1];
        }
    }
}

// Circuit unitaries by simulation and on ordered qubit lists, checked against
// hand-written matrices and a plain state-vector reference.
#include "Core/QuantumInformation/Unitary.h"
#include "Utils/Utils.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"
#include "support/TestSupport.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace Zorvex3;
using QuantumInformation::Matrix;
using QuantumInformation::Unitary;
using tavrin_test::make_gate;
using tavrin_test::matrices_near;
using tavrin_test::matrix_rows;
using tavrin_test::thrown_text;
using C = std::complex<double>;
using Order = std::vector<size_t>;

// The qubit-system setting passed to every `Unitary` built below.
constexpr auto qubit_system = Unitary::QUBIT_SYSTEM;

// The circuit's matrix by simulation, with qubit q as bit q.
Eigen::MatrixXcd simulated(const QCircuit& circuit)
{
    return Unitary(circuit, qubit_system).to_eigen();
}

// The circuit's matrix on a given qubit order, where the first qubit listed is the high bit.
Eigen::MatrixXcd on_order(Order order, const QCircuit& circuit)
{
    return Unitary(std::move(order), circuit, qubit_system).to_eigen();
}

// Appends gates in the given order, so the first gate acts first.
QCircuit circuit_of(const std::vector<QGate>& gates)
{
    QCircuit circuit;
    for (const auto& gate : gates)
        circuit << gate;
    return circuit;
}

/// Random gates with a nested circuit carrying a dagger and a control run.
QCircuit random_circuit(size_t qubits, size_t gates, unsigned seed)
{
    // The first half of the gates, a nested block, then the second half. The block acts on the
    // lower qubits - 1 qubits, so the top qubit can control it without overlapping a target.
    std::mt19937 engine(seed);
    QCircuit circuit = circuit_of(tavrin_test::random_one_and_two_qubit_gates(engine, gates / 2, qubits));
    const QCircuit inner = circuit_of(tavrin_test::random_one_and_two_qubit_gates(engine, 6, qubits - 1));
    circuit << inner.dagger().control({qubits - 1});
    for (const auto& gate : tavrin_test::random_one_and_two_qubit_gates(engine, gates / 2, qubits))
        circuit << gate;
    return circuit;
}

TEST(Unitary, SimulatedMatricesOfSmallCircuits)
{
    // X on qubit 1 makes a two-qubit matrix in which qubit 1 is bit 1, so basis 0 goes to 2 and 1
    // goes to 3.
    const auto x_on_one = simulated(circuit_of({make_gate(X, {1})}));
    EXPECT_TRUE(matrices_near(x_on_one, matrix_rows({0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0})));
    const auto cnot = simulated(circuit_of({make_gate(CNOT, {0, 1})}));
    EXPECT_TRUE(matrices_near(cnot, matrix_rows({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0})));
    // An empty circuit gives the 1x1 matrix [1].
    EXPECT_TRUE(matrices_near(simulated(QCircuit()), matrix_rows({1})));
}

// Small circuits run on the calling thread, wider ones in column batches on
// the pool; both give the reference unitary.
TEST(Unitary, SimulatedMatchesTheReference)
{
    // Three qubits stay on the calling thread, while eight take the batched path. The qubit count
    // also serves as the seed.
    for (const size_t qubits : {3U, 8U}) {
        const QCircuit circuit = random_circuit(qubits, 40, static_cast<unsigned>(qubits));
        EXPECT_TRUE(matrices_near(simulated(circuit),
                                  tavrin_test::reference_unitary(circuit.gate_operations(false), qubits), 1e-12))
            << qubits << " qubits";
    }
}

TEST(Unitary, ErrorOfAColumnBatchReachesTheCaller)
{
    tavrin_test::StderrCapture capture;
    QCircuit circuit = random_circuit(8, 10, 3);
    // X with qubit 7 as both target and control fails inside the batched simulation, and the same
    // message must come back out of `simulated`.
    circuit << make_gate(X, {7}, {7}, {});
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { simulated(circuit); }), "Repeated qubit positions found.");
}

TEST(Unitary, GateOnAnOrderTakesTheFirstQubitAsHighBit)
{
    // On order {0, 1}, qubit 0 is the high factor, so the matrix is X ⊗ I. Reversing the order
    // gives I ⊗ X.
    const Eigen::Matrix2cd x = matrix_rows({0, 1, 1, 0});
    const Eigen::Matrix2cd id = Eigen::Matrix2cd::Identity();
    const QGate x_on_zero = make_gate(X, {0});
    EXPECT_TRUE(matrices_near(Unitary({0, 1}, x_on_zero, qubit_system).to_eigen(), Utils::tensor_product(x, id)));
    EXPECT_TRUE(matrices_near(Unitary({1, 0}, x_on_zero, qubit_system).to_eigen(), Utils::tensor_product(id, x)));

    // A controlled, daggered gate: S^dagger on qubit 0 where qubit 2 is 1, order {2, 1, 0}.
    const QGate controlled = make_gate(S, {0}, {2}, {}).dagger();
    // Qubit 2 is bit 2 and qubit 0 is bit 0. Control set means indices 4–7, and S† puts -i where
    // bit 0 is 1: 5 and 7.
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(8, 8);
    expected(5, 5) = expected(7, 7) = C(0, -1);
    EXPECT_TRUE(matrices_near(Unitary({2, 1, 0}, controlled, qubit_system).to_eigen(), expected));

    // A barrier is the identity of its qubits.
    EXPECT_TRUE(matrices_near(Unitary({1, 0, 2}, make_gate(BARRIER, {0, 2}), qubit_system).to_eigen(),
                              Eigen::MatrixXcd::Identity(8, 8)));
}

// On the order {n-1, ..., 0} qubit q is bit q, as in the simulated matrix.
TEST(Unitary, CircuitOnDescendingOrderEqualsTheSimulatedMatrix)
{
    // Seeds 1–4 give different random circuits. Each must match the simulated matrix on the
    // descending order.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const QCircuit circuit = random_circuit(4, 30, seed * 7);
        EXPECT_TRUE(matrices_near(on_order({3, 2, 1, 0}, circuit), simulated(circuit), 1e-12)) << "seed " << seed;
    }
    // An empty circuit on three listed qubits is the 8x8 identity, not the 1x1 of simulation.
    EXPECT_TRUE(matrices_near(on_order({0, 1, 2}, QCircuit()), Eigen::MatrixXcd::Identity(8, 8)));
}

TEST(Unitary, OrderedListsAreChecked)
{
    const QGate x_on_two = make_gate(X, {2});
    // An empty order is refused before the gate is looked at, and the message quotes that
    // requirement.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { Unitary({}, x_on_two, qubit_system); }),
              "\nError: \t<Code Pos> : Unitary Unitary::Unitary\n"
              "\t<Requirement>: The input all_qbits_with_order.size() shuldn't be 0.\n"
              "\t<Problem>:Here, all_qbits_with_order.size() == 0.\n");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  // Qubit 2 of the gate is missing from {0, 1}.
                  Unitary({0, 1}, x_on_two, qubit_system);
              }),
              "\nError:\n\t<Code Pos>Unitary Unitary::from_gate\n"
              "\t<Requstment>qgate's qbits must be in all_qbits_with_order.\n"
              "\t<Problem>Here,some qbits of qgate aren't in all_qbits_with_order..\n");
    // The order must hold exactly 0 to m-1 once each: {0, 2} skips 1, and {0, 2, 2} repeats 2.
    EXPECT_THROW(Unitary({0, 2}, x_on_two, qubit_system), std::runtime_error);    // not 0 to m-1
    EXPECT_THROW(Unitary({0, 2, 2}, x_on_two, qubit_system), std::runtime_error); // repeated
    // ECHO has no matrix here, and the refusal names its enum value.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { Unitary({0}, make_gate(ECHO, {0}), qubit_system); }),
              "\nError: \t<Code Pos> : Unitary Unitary::from_gate\n"
              "\t<Problem>:Don't support the GateType with enum val :57\n");
}

TEST(Unitary, FixedMatricesAndHighestQubit)
{
    const auto toffoli = Unitary::toffoli_matrix().entries();
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(8, 8);
    // Swapping rows 6 and 7 of the 8x8 identity gives Toffoli with the target as the low bit.
    // Summing absolute values to 8 also rules out small stray entries.
    expected.row(6).swap(expected.row(7));
    EXPECT_TRUE(matrices_near(toffoli, expected));
    EXPECT_EQ(toffoli.cwiseAbs().sum(), 8.0);

    // `matrix_from_gate` gives the gate's own matrix, without expansion or reordering.
    EXPECT_TRUE(matrices_near(Unitary::matrix_from_gate(make_gate(CNOT, {3, 1})).entries(),
                              make_gate(CNOT, {3, 1}).matrix(false)));
    QCircuit nested;
    // The maximum qubit is found inside the nested circuit (6), not only among top-level gates. An
    // empty circuit gives 0.
    nested << circuit_of({make_gate(CNOT, {1, 6})}) << make_gate(H, {2});
    EXPECT_EQ(Unitary::get_circuit_max_qbit_idx(nested), 6U);
    EXPECT_EQ(Unitary::get_circuit_max_qbit_idx(QCircuit()), 0U);
}

TEST(MatrixInterface, ConvertReordersAndExpands)
{
    // A random 4x4 unitary from seed 11.
    const Eigen::MatrixXcd m = tavrin_test::random_unitary(4, 11);
    const Matrix<C> two(m);
    // Converting to the same order leaves the matrix unchanged.
    EXPECT_TRUE(matrices_near(two.convert({0, 1}, {0, 1}).entries(), m));
    // Exchanging the two qubits exchanges the two bits of both indices.
    const int swapped[] = {0, 2, 1, 3};
    Eigen::MatrixXcd exchanged(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            exchanged(i, j) = m(swapped[i], swapped[j]);
    EXPECT_TRUE(matrices_near(two.convert({1, 0}, {0, 1}).entries(), exchanged));
    // On a wider order the other qubit sees the identity: qubit 2, the most
    // significant bit, leaves the pair's matrix in both diagonal blocks.
    Eigen::MatrixXcd widened = Eigen::MatrixXcd::Zero(8, 8);
    widened.topLeftCorner(4, 4) = widened.bottomRightCorner(4, 4) = m;
    EXPECT_TRUE(matrices_near(two.convert({1, 0}, {2, 1, 0}).entries(), widened));

    // An empty self order is refused first, with this exact message.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  two.convert({}, {0, 1});
              }),
              "Error: \t<Code Pos> : MatrixInterface Matrix::convert\n"
              "\t<Requirement>: The input param self shouldn't be 0.\n\t<Problem>: Here, it's 0.\n");
    EXPECT_THROW(two.convert({0, 1}, {}), std::runtime_error);
    // Three qubits need side 8, but the matrix has side 4. Qubit 3 is not in the target order.
    EXPECT_THROW(two.convert({0, 1, 2}, {0, 1, 2}), std::runtime_error); // side is 4, not 8
    EXPECT_THROW(two.convert({0, 3}, {0, 1, 2}), std::runtime_error);    // 3 not in the target
}

TEST(MatrixInterface, EntriesAndProducts)
{
    // `Matrix<C>(3)` is the 3x3 identity. Reading outside it, as at(7, 7), gives 0, while writing
    // outside it throws.
    Matrix<C> identity(3);
    EXPECT_EQ(identity.at(1, 1), C(1));
    EXPECT_EQ(identity.at(0, 2), C(0));
    EXPECT_EQ(identity.at(7, 7), C(0));
    identity.set(0, 2, C(0, 5));
    EXPECT_EQ(identity.at(0, 2), C(0, 5));
    EXPECT_THROW(identity.set(3, 0, 1.0), std::out_of_range);
    // A default matrix has no rows.
    EXPECT_EQ(Matrix<C>().row_total(), 0U);

    const Matrix<C> a(matrix_rows({1, 2, 3, 4}));
    const Matrix<C> b(matrix_rows({0, 1, 1, 0}));
    // b swaps two columns, so the result {2, 1, 4, 3} is a·b, with a written on the left.
    EXPECT_TRUE(matrices_near(a.matrix_multply_on_left(b).entries(), matrix_rows({2, 1, 4, 3})));
    // A 2x2 times a 3x3 is refused, and the message states the size rule.
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { a.matrix_multply_on_left(identity); }),
              "Error.\n\t<Code Pos> MatrixInterface matrix_multply_on_left\n"
              "\t<Request> col_total() == other.row_total() \n"
              "\t<Problem>Here,col_total() != other.row_total()\n");
}

} // namespace

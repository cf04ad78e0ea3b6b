#include "Core/QuantumCircuit/QCircuit.h"
#include "Utils/Utils.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;
using tavrin_test::matrices_near;
using C = std::complex<double>;

Eigen::Matrix2cd hadamard()
{
    const double r = 1.0 / std::sqrt(2.0);
    Eigen::Matrix2cd h;
    h << r, r, r, -r;
    return h;
}

TEST(QCircuitMatrix, QubitZeroIsTheLeastSignificantBit)
{
    // H on qubit 1 of a two-qubit space: H (x) I, qubit 1 being the high bit.
    QCircuit on_high;
    on_high << make_gate(H, {1}) << make_gate(I, {0});
    Eigen::MatrixXcd expected = Utils::tensor_product(hadamard(), Eigen::Matrix2cd::Identity());
    EXPECT_TRUE(matrices_near(on_high.matrix(), expected));

    // CNOT with control 0 and target 1 swaps the basis states 1 (|q1=0,q0=1>) and 3.
    QCircuit cnot;
    cnot << make_gate(CNOT, {0, 1});
    Eigen::MatrixXcd permutation = Eigen::MatrixXcd::Zero(4, 4);
    permutation(0, 0) = permutation(2, 2) = 1;
    permutation(3, 1) = permutation(1, 3) = 1;
    EXPECT_TRUE(matrices_near(cnot.matrix(), permutation));
}

TEST(QCircuitMatrix, ProductFollowsGateOrderAndControlsAndDagger)
{
    // S then H on qubit 0: the matrix is H * S.
    QCircuit circuit;
    circuit << make_gate(S, {0}) << make_gate(H, {0});
    Eigen::Matrix2cd s;
    s << 1, 0, 0, C(0, 1);
    EXPECT_TRUE(matrices_near(circuit.matrix(), Eigen::MatrixXcd(hadamard() * s)));
    EXPECT_TRUE(matrices_near(circuit.dagger().matrix(), Eigen::MatrixXcd((hadamard() * s).adjoint())));

    // The same circuit controlled by qubit 1 acts only where bit 1 is set.
    const QCircuit controlled = circuit.control({1});
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Identity(4, 4);
    expected.block(2, 2, 2, 2) = hadamard() * s;
    EXPECT_TRUE(matrices_near(controlled.matrix(), expected));
}

TEST(QCircuitMatrix, SizeCoversEveryQubitUpToTheHighest)
{
    EXPECT_TRUE(matrices_near(QCircuit().matrix(), Eigen::MatrixXcd::Identity(1, 1)));
    QCircuit circuit(3);
    circuit << make_gate(X, {0});
    Eigen::MatrixXcd expected = Eigen::MatrixXcd::Zero(8, 8);
    for (int i = 0; i < 8; ++i)
        expected(i ^ 1, i) = 1;
    EXPECT_TRUE(matrices_near(circuit.matrix(), expected));

    // A qubit index whose 2^(index+1) side overflows is refused, not shifted past 64 bits.
    tavrin_test::StderrCapture capture;
    QCircuit wide;
    wide << make_gate(X, {70});
    EXPECT_THROW(wide.matrix(), std::runtime_error);
}

} // namespace

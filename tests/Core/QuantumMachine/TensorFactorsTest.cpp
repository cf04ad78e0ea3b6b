// Dense gates split into the tensor factors they are products of, checked
// against the unitary of the gate they came from.
#include "Core/QuantumMachine/TensorFactors.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"

namespace {

using namespace Zorvex3;
using Lists = std::set<std::vector<size_t>>;

/// The dense gate on `qubits` made of random unitaries on groups of its local
/// positions (position t standing for qubits[t], ascending).
QGate product_gate(const std::vector<size_t>& qubits, const std::vector<std::vector<size_t>>& groups, unsigned seed)
{
    std::vector<QGate> local;
    for (const auto& group : groups)
        local.emplace_back(tavrin_test::random_unitary(Eigen::Index{1} << group.size(), seed++), group);
    return QGate(tavrin_test::reference_unitary(local, qubits.size()), qubits);
}

Lists qubit_lists(const std::vector<QGate>& gates)
{
    Lists lists;
    for (const auto& gate : gates)
        lists.insert(gate.qubits());
    return lists;
}

TEST(TensorFactors, ProductsSplitIntoTheirFactorsAndNothingElse)
{
    const struct {
        const char* name;
        QGate gate;
        Lists factors;
    } cases[] = {
        {"one-qubit and two-qubit factor", product_gate({1, 4, 6}, {{0}, {1, 2}}, 1), {{1}, {4, 6}}},
        {"three one-qubit factors", product_gate({2, 3, 9}, {{0}, {1}, {2}}, 4), {{2}, {3}, {9}}},
        {"five qubits, interleaved groups", product_gate({0, 2, 5, 7, 8}, {{0, 3}, {1, 2, 4}}, 7), {{0, 7}, {2, 5, 8}}},
        {"entangling three-qubit gate", product_gate({1, 2, 3}, {{0, 1, 2}}, 9), {{1, 2, 3}}},
        {"entangling pair beside a qubit", product_gate({0, 1, 2, 3}, {{0, 2}, {1}, {3}}, 11), {{0, 2}, {1}, {3}}},
        {"named kind", tavrin_test::make_gate(CNOT, {3, 1}), {{3, 1}}},
    };
    for (const auto& c : cases) {
        const std::vector<QGate> factors = tensor_factors(c.gate);
        EXPECT_EQ(qubit_lists(factors), c.factors) << c.name;
        const size_t n = 10;
        EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::reference_unitary(factors, n),
                                               tavrin_test::reference_unitary({c.gate}, n), 1e-12))
            << c.name;
    }
}

TEST(TensorFactors, DaggerAndControlsAreFactoredWithTheGate)
{
    QGate daggered = product_gate({0, 3, 4}, {{0, 2}, {1}}, 13).dagger();
    const std::vector<QGate> factors = tensor_factors(daggered);
    EXPECT_EQ(qubit_lists(factors), (Lists{{0, 4}, {3}}));
    EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::reference_unitary(factors, 5),
                                           tavrin_test::reference_unitary({daggered}, 5), 1e-12));

    // A control entangles its targets with it: nothing splits off.
    QGate controlled = product_gate({1, 2}, {{0}, {1}}, 15);
    controlled.control_in_place({0});
    EXPECT_EQ(tensor_factors(controlled).size(), 1U);
}

} // namespace

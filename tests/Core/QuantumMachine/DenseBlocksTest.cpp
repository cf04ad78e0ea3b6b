// Regrouping gate lists into dense blocks: the plan keeps the list's unitary,
// follows the costs it is given, never reaches across a gate it cannot take,
// and takes dense gates of a fused program as they are.
#include "Core/QuantumMachine/DenseBlocks.h"

#include <algorithm>
#include <array>
#include <random>

#include <gtest/gtest.h>

#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/MatrixAssert.h"
#include "support/StateVectorReference.h"

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;

/// Costs given by hand: every gate alone costs `alone`, a dense matrix on k
/// qubits dense[k].
class FixedCosts final : public KernelCosts {
public:
    FixedCosts(double alone, std::array<double, 6> dense) : m_alone(alone), m_dense(dense) {}
    double dense(size_t k) const override { return m_dense.at(k); }
    double alone(const QGate&) const override { return m_alone; }

private:
    double m_alone;
    std::array<double, 6> m_dense;
};

const FixedCosts dense_is_cheap(1.0, {0, 0.5, 0.5, 0.5, 0.5, 0.5});
const FixedCosts dense_is_dear(1.0, {0, 50, 50, 50, 50, 50});

std::vector<QGate> random_gates(unsigned seed, size_t count, size_t qubits)
{
    std::mt19937 engine(seed);
    return tavrin_test::random_one_and_two_qubit_gates(engine, count, qubits);
}

/// The widest block among the plan's gates.
size_t widest_gate(const DenseBlockPlan& plan)
{
    size_t widest = 0;
    for (const auto& gate : plan.gates)
        widest = std::max(widest, gate.qubits().size());
    return widest;
}

TEST(DenseBlocks, PlanKeepsTheUnitaryOfTheGates)
{
    constexpr size_t n = 7;
    // One- and two-qubit gates alone are also grouped as the circuit model's
    // block collection groups them; wider gates, daggered and controlled ones,
    // and a dense gate listing its qubits out of order take the other road.
    const std::vector<QGate> pairs = random_gates(3, 120, n);
    std::vector<QGate> mixed = pairs;
    mixed.insert(mixed.begin() + 10, make_gate(TOFFOLI, {2, 6, 4}));
    mixed.insert(mixed.begin() + 30, make_gate(Zorvex3::U3, {5}, {0, 3}, {0.3, 0.2, 0.1}).dagger());
    mixed.insert(mixed.begin() + 50, QGate(tavrin_test::random_unitary(8, 5), {6, 1, 3}));
    mixed.insert(mixed.begin() + 70, make_gate(Zorvex3::SWAP, {4, 2}).dagger());

    const struct {
        const char* name;
        const KernelCosts& costs;
        bool blocks;
    } cases[] = {{"dense blocks pay", dense_is_cheap, true}, {"no block pays", dense_is_dear, false}};
    const std::vector<QGate>* const lists[] = {&pairs, &mixed};
    for (const auto* gates : lists) {
        const Eigen::MatrixXcd expected = tavrin_test::reference_unitary(*gates, n);
        for (const auto& c : cases) {
            const DenseBlockPlan plan = plan_dense_blocks(*gates, c.costs);
            EXPECT_EQ(plan.dense_blocks > 0, c.blocks) << c.name;
            EXPECT_EQ(plan.gates.size() < gates->size(), c.blocks) << c.name;
            EXPECT_LE(plan.cost, plan.cost_alone) << c.name;
            EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::reference_unitary(plan.gates, n), expected, 1e-10))
                << c.name << ", " << gates->size() << " gates";
        }
    }
}

// Each width costs its blocks at the given prices; the cheapest one is taken.
TEST(DenseBlocks, WidthFollowsTheCosts)
{
    // A chain of CZ and one-qubit gates over 8 qubits: wider blocks hold more
    // gates each, so fewer blocks cover the chain.
    std::vector<QGate> gates;
    for (size_t layer = 0; layer < 6; ++layer) {
        for (size_t q = 0; q < 8; ++q)
            gates.push_back(make_gate(layer % 2 ? Zorvex3::H : Zorvex3::T, {q}));
        for (size_t q = layer % 2; q + 1 < 8; q += 2)
            gates.push_back(make_gate(CZ, {q, q + 1}));
    }
    const struct {
        std::array<double, 6> dense;
        size_t width;
    } cases[] = {
        {{0, 1, 1, 1, 1, 1}, 5},      // every width as cheap: the widest covers the most
        {{0, 1, 1, 1, 1, 100}, 4},    // five-qubit matrices too dear
        {{0, 1, 1, 1, 100, 100}, 3},  //
        {{0, 1, 1, 100, 100, 100}, 2} //
    };
    for (const auto& c : cases) {
        const DenseBlockPlan plan = plan_dense_blocks(gates, FixedCosts(1.0, c.dense));
        EXPECT_EQ(plan.width, c.width);
        EXPECT_LE(widest_gate(plan), c.width);
    }
}

// Barriers go; a gate naming a qubit twice stays where it was, for the driver
// to refuse, and no block reaches across it.
TEST(DenseBlocks, GatesABlockCannotTakeStayInOrder)
{
    QGate twice = make_gate(CNOT, {1, 2});
    twice.control_in_place({2});
    const std::vector<QGate> gates = {make_gate(CZ, {1, 2}),         make_gate(Zorvex3::H, {1}),
                                      make_gate(BARRIER, {0, 1, 2}), twice,
                                      make_gate(Zorvex3::H, {2}),    make_gate(CZ, {1, 2})};
    const DenseBlockPlan plan = plan_dense_blocks(gates, dense_is_cheap);
    ASSERT_EQ(plan.gates.size(), 3U);
    EXPECT_EQ(plan.gates[0].gate_type(), ORACLE); // CZ, then H 1
    EXPECT_EQ(plan.gates[0].qubits(), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(plan.gates[1].control_qubits(), (std::vector<size_t>{2}));
    EXPECT_EQ(plan.gates[2].gate_type(), ORACLE); // H 2, then CZ
    const Eigen::MatrixXcd first = tavrin_test::reference_unitary({gates[0], gates[1]}, 3);
    const Eigen::MatrixXcd last = tavrin_test::reference_unitary({gates[4], gates[5]}, 3);
    EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::reference_unitary({plan.gates[0]}, 3), first, 1e-12));
    EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::reference_unitary({plan.gates[2]}, 3), last, 1e-12));
}

// A fused program's dense gates are blocks already: they stay one gate each,
// and gates around them join them where the width allows.
TEST(DenseBlocks, DenseGatesOfAFusedProgramAreTakenAsTheyAre)
{
    constexpr size_t n = 10;
    QProg program;
    for (const auto& gate : random_gates(9, 400, n))
        program << gate;
    const std::vector<QGate> unfused = program.gate_operations(false);
    program.fusion();
    const std::vector<QGate> fused = program.gate_operations(false);
    ASSERT_TRUE(std::any_of(fused.begin(), fused.end(), [](const QGate& g) { return g.qubits().size() >= 3; }));

    const DenseBlockPlan plan = plan_dense_blocks(fused, dense_is_cheap);
    EXPECT_LE(plan.gates.size(), fused.size());
    EXPECT_LE(widest_gate(plan), KernelCosts::max_dense_qubits);
    const auto start = tavrin_test::random_state(n, 4);
    EXPECT_LT(tavrin_test::max_distance(tavrin_test::apply_gates_reference(start, plan.gates),
                                        tavrin_test::apply_gates_reference(start, unfused)),
              1e-10);
}

} // namespace

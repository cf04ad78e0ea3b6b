#include "Transpiler/Routing/SabreGateQueues.h"
#include "Transpiler/Routing/RoutingPass.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;
using Queue = std::list<std::pair<int, int>>;

TEST(SabreGateQueues, EveryTwoQubitGateIsQueuedUnderBothQubitsInGateOrder)
{
    const RoutingPass pass("default", 1);
    const auto queues = pass.get_q2_gates_layers_list({{0, 2, 0}, {2, 1, 1}});
    ASSERT_EQ(queues.size(), 3u);
    EXPECT_EQ(queues[0], (Queue{{0, 2}}));
    EXPECT_EQ(queues[1], (Queue{{1, 2}}));
    EXPECT_EQ(queues[2], (Queue{{0, 0}, {1, 1}}));
    EXPECT_TRUE(pass.get_q2_gates_layers_list({}).empty());
    // Qubits without two-qubit gates below the largest one get empty queues.
    const auto sparse = pass.get_q2_gates_layers_list({{4, 3, 7}});
    ASSERT_EQ(sparse.size(), 5u);
    EXPECT_TRUE(sparse[0].empty() && sparse[1].empty() && sparse[2].empty());
    EXPECT_EQ(sparse[4], (Queue{{7, 3}}));
}

TEST(SabreGateQueues, OneQubitGatesGoOutWithTheNextTwoQubitGateOnTheirQubit)
{
    // H 0, X 1, CNOT(0,1), Z 0: the CNOT carries H then X; Z waits for no gate.
    EXPECT_EQ(get_precessor_single_gates_map({{0}, {1}, {0, 1}, {0}}),
              (std::vector<std::vector<size_t>>{{}, {}, {0, 1}, {}}));
    // Gates on the first qubit come first whatever their order; a barrier
    // (no qubits) neither carries nor separates; each gate is carried once.
    EXPECT_EQ(get_precessor_single_gates_map({{1}, {0}, {}, {1}, {0, 1}, {0}, {2, 0}, {1, 0}}),
              (std::vector<std::vector<size_t>>{{}, {}, {}, {}, {1, 0, 3}, {}, {5}, {}}));
}

TEST(SabreGateQueues, RelabellingReplacesQubitsThroughTheTableAndKeepsTheRest)
{
    const std::vector<int> table{3, 1};
    struct Case {
        QGate gate;
        std::string expected;
    };
    const std::vector<Case> cases{
        {make_gate(H, {5}), "H 5"},                        // beyond the table: unchanged
        {cnot(0, 1), "CNOT 3,1"},                          // both qubits targets
        {make_gate(X, {1}, {0}, {}), "X 1 c=3"},           // control 0, target 1
        {make_gate(RZ, {0}, {0.25}).dagger(), "RZ 3 dag"}, // dagger flag kept
    };
    for (const auto& c : cases) {
        const QGate relabelled = remap_qgate(c.gate, table);
        EXPECT_EQ(describe(relabelled), c.expected);
        EXPECT_EQ(relabelled.parameters(), c.gate.parameters());
        EXPECT_EQ(relabelled.gate_type(), c.gate.gate_type());
    }
}

} // namespace

/*
 * Tests pre_handle from InitPass on unbuilt DAGs. Controlled MS, ISWAP, RZZ and SWAP must keep
 * their exact unitary, including the global phase. A 2001-gate list must give the same gates as
 * its two halves handled separately and joined. It must also leave node indices ending at one less
 * than the gate count.
 */
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Transpiler/Unrolling/InitPass.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/EmbeddedMatrices.h"
#include "support/MatrixAssert.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::make_gate;

TEST(PreHandle, ControlledGatesKeepTheirExactUnitary)
{
    // MS and ISWAP translate with a phase left over; under a control it must be taken back.
    const std::vector<QGate> cases = {make_gate(MS, {1, 0}, {2}, {}), make_gate(ISWAP, {0, 2}, {1}, {}),
                                      make_gate(RZZ, {0, 1}, {2}, {0.8}).set_dagger(true),
                                      make_gate(SWAP, {2, 1}, {0}, {})};
    for (const auto& gate : cases) {
        SCOPED_TRACE(tavrin_test::describe(gate));
        auto dag = tavrin_test::unbuilt_dag({gate});
        // The result is compared exactly, not up to a phase, against the gate's matrix embedded on
        // qubits 0 to 2.
        pre_handle(dag);
        EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::unitary_of(dag.gate_list(), 3),
                                               tavrin_test::embed(gate.matrix(true), {0, 1, 2}, 3), 1e-9));
    }
}

TEST(PreHandle, ChunkedTranslationKeepsTheOnePieceOrder)
{
    std::mt19937 engine(7);
    std::vector<QGate> gates;
    // TOFFOLI gates are dropped from the random draw, and SWAP gates on qubits 0 and 3 pad the
    // list back to 2001.
    for (const auto& gate : tavrin_test::random_gates(engine, 2001, 5))
        if (gate.gate_type() != TOFFOLI)
            gates.push_back(gate);
    while (gates.size() < 2001)
        gates.push_back(make_gate(SWAP, {0, 3}));
    ASSERT_EQ(gates.size(), 2001U);

    // Two halves of at most 2000 gates run in one piece each.
    auto first = tavrin_test::unbuilt_dag(std::vector<QGate>(gates.begin(), gates.begin() + 1000));
    auto second = tavrin_test::unbuilt_dag(std::vector<QGate>(gates.begin() + 1000, gates.end()));
    pre_handle(first);
    pre_handle(second);
    auto expected = tavrin_test::describe(first.gate_list());
    for (const auto& text : tavrin_test::describe(second.gate_list()))
        expected.push_back(text);

    auto whole = tavrin_test::unbuilt_dag(gates);
    pre_handle(whole);
    EXPECT_EQ(tavrin_test::describe(whole.gate_list()), expected);
    // The last node index is the gate count minus one, so the nodes are numbered densely.
    EXPECT_EQ(whole.nodes().back(), static_cast<int>(expected.size() - 1));
}

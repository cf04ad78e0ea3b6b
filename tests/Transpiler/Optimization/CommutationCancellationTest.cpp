/*
 * Tests the commutation check and commutation cancellation of OptimizationPass, and the string
 * keys its maps use. Each case builds a DAG from a short gate list and compares which node indices
 * survive, together with the unitary before and after.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Transpiler/Optimization/OptimizationPass.h"
#include "support/CircuitBuilders.h"
#include "support/DAGBuilders.h"
#include "support/MatrixAssert.h"
#include "support/TranslationUnitaries.h"

using namespace Zorvex3;
using tavrin_test::cnot;
using tavrin_test::describe;
using tavrin_test::make_gate;

TEST(CommutationCancellation, CommutationIsExact)
{
    struct Case {
        QGate a;
        QGate b;
        bool commute;
    };
    // Commutation is exact matrix equality of AB and BA, so gates that commute only up to a global
    // phase count as not commuting.
    const std::vector<Case> cases = {
        {make_gate(X, {0}), make_gate(Z, {0}), false}, // they commute only up to a phase of -1
        {make_gate(Z, {0}), make_gate(T, {0}), true},
        {make_gate(H, {0}), make_gate(H, {0}), true},
        {make_gate(X, {0}), make_gate(Z, {1}), true},
        {cnot(0, 1), cnot(1, 2), false},
        {make_gate(CZ, {0, 1}), make_gate(Z, {0}), true},
        {make_gate(CZ, {0, 1}), make_gate(X, {0}), false},
        {cnot(1, 0), make_gate(X, {0}), true},
        {cnot(1, 0), make_gate(Z, {1}), true},
        {cnot(1, 0), make_gate(Z, {0}), false},
        {cnot(0, 1), cnot(1, 0), false},
        {make_gate(RZX, {1, 0}, {0.3}), cnot(1, 0), true},
    };
    const OptimizationPass pass("pre", 1);
    for (const auto& c : cases) {
        auto dag = tavrin_test::built_dag({c.a, c.b});
        // The check is asked in both node orders and must give the same answer each time.
        EXPECT_EQ(pass.check_commutation(dag, 0, 1, 0), c.commute) << describe(c.a) << " / " << describe(c.b);
        EXPECT_EQ(pass.check_commutation(dag, 1, 0, 0), c.commute) << describe(c.b) << " / " << describe(c.a);
    }
}

TEST(CommutationCancellation, RemovesOnlyPairsThatCommuteWithEverythingBetween)
{
    struct Case {
        std::string label;
        std::vector<QGate> gates;
        std::vector<size_t> kept;
    };
    // kept lists the node indices expected to survive: in "Z T Z" the two Z gates cancel across T
    // because each commutes with it, leaving node 1.
    const std::vector<Case> cases = {
        {"Z T Z", {make_gate(Z, {0}), make_gate(T, {0}), make_gate(Z, {0})}, {1}},
        {"CZ Z CZ", {make_gate(CZ, {0, 1}), make_gate(Z, {0}), make_gate(CZ, {0, 1})}, {1}},
        {"X H X", {make_gate(X, {0}), make_gate(H, {0}), make_gate(X, {0})}, {0, 1, 2}},
        {"X BARRIER X", {make_gate(X, {0}), make_gate(BARRIER, {0}), make_gate(X, {0})}, {0, 1, 2}},
        {"X X X", {make_gate(X, {0}), make_gate(X, {0}), make_gate(X, {0})}, {0}},
        {"RZ RZ", {make_gate(RZ, {0}, {0.5}), make_gate(RZ, {0}, {0.5})}, {0, 1}},
        {"T T", {make_gate(T, {0}), make_gate(T, {0})}, {0, 1}},
        {"X Z RZ Z X",
         {make_gate(X, {0}), make_gate(Z, {0}), make_gate(RZ, {0}, {0.8}), make_gate(Z, {0}), make_gate(X, {0})},
         {0, 2, 4}},
        {"X RZ(0) RZ RZ(0) X",
         {make_gate(X, {0}), make_gate(RZ, {0}, {0.0}), make_gate(RZ, {0}, {0.8}), make_gate(RZ, {0}, {0.0}),
          make_gate(X, {0})},
         {0, 1, 2, 3, 4}},
        {"CNOT(1,0) X0 CNOT(1,0)", {cnot(1, 0), make_gate(X, {0}), cnot(1, 0)}, {1}},
    };
    const OptimizationPass pass("pre", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto dag = tavrin_test::built_dag(c.gates);
        const bool removed = pass.commutation_cancel(dag);
        // The return value must be true exactly when at least one node was removed.
        EXPECT_EQ(removed, c.kept.size() < c.gates.size());
        std::vector<size_t> kept;
        for (const auto& node : dag.node_list())
            kept.push_back(node.index);
        EXPECT_EQ(kept, c.kept);
        // The two-qubit unitary must match the input within 1e-12 with no phase allowance, so any
        // cancelled pair must multiply to exactly the identity.
        EXPECT_TRUE(tavrin_test::matrices_near(tavrin_test::unitary_of(dag.gate_list(), 2),
                                               tavrin_test::unitary_of(c.gates, 2), 1e-12));
    }
}

TEST(CommutationCancellation, KeysNameGatesQubitsAndGroups)
{
    // The key is the gate name, then the number, then "qubit_wire" and the group number, written
    // with no separators.
    EXPECT_EQ(block_index_map_key("CNOT", 12, 3), "CNOT12qubit_wire3");
    QGate x = make_gate(X, {4});
    QGate c = cnot(0, 1);
    // A gate key lists each qubit as q followed by its index, then the two further numbers
    // separated by commas.
    EXPECT_EQ(cancellation_map_key(x, 0, 1, -1), "Xq4,1,-1");
    EXPECT_EQ(cancellation_map_key(c, 0, 2, 5), "CNOTq0q1,2,5");
}

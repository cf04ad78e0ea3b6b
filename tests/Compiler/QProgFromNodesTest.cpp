/*
 * Tests building QProg from collected nodes. from_qprog_nodes appends copies or moved nodes in
 * order, from_qprog_qifnode turns a QIF node and its further arms into a branch program, and
 * from_qprog_qwhilenode turns a loop node into a while program. Each arm or loop body becomes a
 * nested QProg element. The control-flow flag set by a loop is carried up through every enclosing
 * program. The helpers read element kinds by variant index and fetch nested programs.
 */
#include "Compiler/QWhileNode.h"
#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"
#include "support/ThrownText.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;
using tavrin_test::make_gate;

std::vector<int> element_kinds(const QProg& program)
{
    std::vector<int> kinds;
    for (const auto& element : program.elements())
        kinds.push_back(static_cast<int>(element.index()));
    return kinds;
}

const QProg& arm(const QProg& program, size_t i)
{
    // std::get throws if element i is not a nested QProg, and .at throws if i is out of range.
    return std::get<QProg>(program.elements().at(i));
}

std::shared_ptr<QIFNode> branch_node(std::vector<size_t> bits, std::vector<QProgNode> body)
{
    // The node is always a QIF arm, the only kind that makes branches. Its body is the given
    // nodes.
    auto node = std::make_shared<QIFNode>(QIFNode::QIF_ARM, std::move(bits));
    node->m_body = std::move(body);
    return node;
}

TEST(QProgFromNodes, AppendsCopiesOfTheNodesInOrder)
{
    std::vector<QProgNode> nodes{make_gate(H, {0}), QMeasure(Qubit(0), CBit(0))};
    QProg program;
    program << make_gate(X, {1});
    program.from_qprog_nodes(nodes);
    program.from_qprog_nodes(nodes);
    // Both appends go after the existing X gate, so the nodes appear twice.
    EXPECT_EQ(element_kinds(program), (std::vector<int>{GATE_NODE, GATE_NODE, MEASURE_NODE, GATE_NODE, MEASURE_NODE}));
    ASSERT_EQ(nodes.size(), 2U);
    // The lvalue overload leaves the source list unchanged.
    EXPECT_EQ(std::get<QGate>(nodes[0]).target_qubits(), std::vector<size_t>{0});
    EXPECT_EQ(program.kind(), QProg::PLAIN_PROG);
}

TEST(QProgFromNodes, MakesBranchProgramsWithTheArmsInTextOrder)
{
    auto node = branch_node({0}, {make_gate(X, {1})});
    node->m_further_arms.emplace_back(QIFNode::QELSEIF_ARM, std::vector<size_t>{1});
    node->m_further_arms.back().m_body.emplace_back(make_gate(Y, {1}));
    // An arm kind of 0 is neither ELSEIF nor ELSE, so it is skipped. That leaves three conditions
    // from four arms.
    node->m_further_arms.emplace_back(0, std::vector<size_t>{7}); // no arm kind: skipped
    node->m_further_arms.emplace_back(QIFNode::QELSE_ARM, std::vector<size_t>{});

    const QProg branch = QProg::from_qprog_qifnode(node);
    EXPECT_EQ(branch.kind(), QProg::BRANCH_PROG);
    EXPECT_TRUE(branch.is_control_flow());
    const auto conditions = branch.branch_exps();
    ASSERT_EQ(conditions.size(), 3U);
    EXPECT_EQ(conditions[0].bits(), std::vector<size_t>{0});
    EXPECT_EQ(conditions[1].bits(), std::vector<size_t>{1});
    EXPECT_TRUE(conditions[2].is_else());
    EXPECT_EQ(tavrin_test::describe(arm(branch, 0).gate_operations()), std::vector<std::string>{"X 1"});
    EXPECT_EQ(tavrin_test::describe(arm(branch, 1).gate_operations()), std::vector<std::string>{"Y 1"});
    EXPECT_TRUE(arm(branch, 2).elements().empty());
    // An arm holding only gates is not marked as control flow.
    EXPECT_FALSE(arm(branch, 0).is_control_flow());

    // Only a QIF arm makes branches.
    auto else_arm = std::make_shared<QIFNode>(QIFNode::QELSE_ARM, std::vector<size_t>{});
    EXPECT_TRUE(QProg::from_qprog_qifnode(else_arm).branch_exps().empty());
}

TEST(QProgFromNodes, RefusesTwoArmsOverTheSameBits)
{
    auto node = branch_node({0, 1}, {});
    node->m_further_arms.emplace_back(QIFNode::QELSEIF_ARM, std::vector<size_t>{1, 0});
    // The bit sets {0,1} and {1,0} count as the same condition, whatever their order.
    EXPECT_EQ(tavrin_test::thrown_text<std::runtime_error>([&] { QProg::from_qprog_qifnode(node); }),
              "Shouldn't use same CBitConditionExpression");
}

TEST(QProgFromNodes, MakesLoopProgramsAndMarksControlFlowUpwards)
{
    auto empty_loop = std::make_shared<QWhileNode>();
    empty_loop->m_bits = {2};
    const QProg loop = QProg::from_qprog_qwhilenode(empty_loop);
    EXPECT_EQ(loop.kind(), QProg::WHILE_PROG);
    ASSERT_NE(loop.while_condition(), nullptr);
    EXPECT_EQ(loop.while_condition()->bits(), std::vector<size_t>{2});
    // The loop program holds a single element, its body, which here is an empty nested program.
    ASSERT_EQ(loop.elements().size(), 1U);
    EXPECT_TRUE(arm(loop, 0).elements().empty());
    // Even an empty loop body is marked as control flow.
    EXPECT_TRUE(arm(loop, 0).is_control_flow());

    // A branch arm holding a loop carries the flag, and so does a program
    // holding the branch: the virtual machine reads it to run shot by shot.
    std::vector<QProgNode> nodes{branch_node({0}, {empty_loop})};
    QProg program;
    program.from_qprog_nodes(nodes);
    ASSERT_EQ(element_kinds(program), std::vector<int>{PROG_NODE});
    EXPECT_TRUE(program.is_control_flow());
    const QProg& branch = arm(program, 0);
    EXPECT_TRUE(arm(branch, 0).is_control_flow());
    EXPECT_EQ(arm(arm(branch, 0), 0).kind(), QProg::WHILE_PROG);
}

TEST(QProgFromNodes, MovesNodesWhenGivenTheList)
{
    std::vector<QProgNode> nodes{make_gate(RX, {3}, {0.5}), QCircuit()};
    QProg program;
    program.from_qprog_nodes(std::move(nodes));
    EXPECT_EQ(element_kinds(program), (std::vector<int>{GATE_NODE, CIRCUIT_NODE}));
    // The moved gate keeps its parameter of 0.5.
    EXPECT_EQ(std::get<QGate>(program.elements()[0]).parameters(), std::vector<double>{0.5});
}

} // namespace

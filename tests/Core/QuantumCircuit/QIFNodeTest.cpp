/*
 * Copies a QIFNode whose body holds a gate and a QWhileNode, and checks that the copy shares the
 * loop node through its shared_ptr while copying the bits and further arms.
 */
#include "Core/QuantumCircuit/QIFNode.h"
#include "Compiler/QWhileNode.h"
#include "support/CircuitBuilders.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;

TEST(QIFNode, CopiesShareLoopNodesAndCopyEverythingElse)
{
    auto loop = std::make_shared<QWhileNode>();
    loop->m_bits = {1};
    QIFNode node(QIFNode::QIF_ARM, {0});
    node.m_body.emplace_back(tavrin_test::make_gate(X, {0}));
    node.m_body.emplace_back(loop);
    node.m_further_arms.emplace_back(QIFNode::QELSE_ARM, std::vector<size_t>{});

    const QIFNode copy = node;
    // loop, the original body and the copied body make three owners; clearing the original body
    // leaves two.
    EXPECT_EQ(loop.use_count(), 3);
    EXPECT_EQ(std::get<std::shared_ptr<QWhileNode>>(copy.m_body[1]).get(), loop.get());
    EXPECT_EQ(copy.m_bits, (std::vector<size_t>{0}));
    ASSERT_EQ(copy.m_further_arms.size(), 1U);
    EXPECT_EQ(copy.m_further_arms[0].m_arm_kind, QIFNode::QELSE_ARM);

    node.m_body.clear();
    EXPECT_EQ(loop.use_count(), 2);
}

} // namespace

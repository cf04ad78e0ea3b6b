// Turning the HalvetIR reader's node lists into programs: the program level,
// and branch and loop nodes into branch and loop programs, at any depth.
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "Compiler/QWhileNode.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/UnexpectedIndex.h"
#include "Utils/HugePages.h"

namespace Zorvex3 {

namespace {

/// Appends the element of `node` to `program`; `Node` is a QProgNode, const
/// for a copy, non-const for a move. A node that holds nothing is `Missing`.
template <typename Missing, typename Node> void append_node(QProg& program, Node&& node)
{
    if (node.valueless_by_exception())
        throw Missing();
    std::visit(
        [&program](auto&& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::shared_ptr<QIFNode>>)
                program << QProg::from_qprog_qifnode(held);
            else if constexpr (std::is_same_v<Held, std::shared_ptr<QWhileNode>>)
                program << QProg::from_qprog_qwhilenode(held);
            else
                program << std::forward<decltype(held)>(held);
        },
        std::forward<Node>(node));
}

struct MissingProgramNode : std::runtime_error {
    MissingProgramNode() : std::runtime_error("QProg::from_qprog_nodes") {}
};

/// A plain program of the body's nodes, copied.
QProg program_of(const std::vector<QProgNode>& body)
{
    QProg program;
    for (const auto& node : body)
        append_node<UnexpectedIndex>(program, node);
    return program;
}

} // namespace

void QProg::from_qprog_nodes(std::vector<QProgNode>& nodes)
{
    for (const auto& node : nodes)
        append_node<MissingProgramNode>(*this, node);
}

void QProg::from_qprog_nodes(std::vector<QProgNode>&& nodes)
{
    // The reader hands its nodes over in batches: the list grows as a vector
    // grows, never to the exact size of each batch.
    const size_t needed = m_operations.size() + nodes.size();
    if (needed > m_operations.capacity()) {
        // The new list is advised before the elements move in, which is when
        // its pages are first touched.
        std::vector<ProgElement> larger;
        larger.reserve(std::max(needed, 2 * m_operations.capacity()));
        Utils::advise_huge_pages(larger.data(), larger.capacity() * sizeof(ProgElement));
        larger.insert(larger.end(), std::make_move_iterator(m_operations.begin()),
                      std::make_move_iterator(m_operations.end()));
        m_operations.swap(larger);
    }
    // A program emptied by a move still records the depth it had.
    m_nesting = static_cast<std::uint16_t>(nesting_depth());
    for (auto& node : nodes) {
        // Gates, measurements and circuits move straight into their element.
        if (auto* gate = std::get_if<QGate>(&node)) {
            m_operations.emplace_back(std::move(*gate));
        } else if (auto* measure = std::get_if<QMeasure>(&node)) {
            m_operations.emplace_back(std::move(*measure));
        } else if (auto* circuit = std::get_if<QCircuit>(&node)) {
            m_nesting = depth_with(*circuit);
            m_operations.emplace_back(std::move(*circuit));
        } else {
            append_node<MissingProgramNode>(*this, std::move(node));
        }
    }
    mark_caches_stale();
}

QProg QProg::from_qprog_qwhilenode(std::shared_ptr<QWhileNode> node)
{
    QProg body = program_of(node->m_body);
    body.m_control_flow = true;
    return create_while(CBitConditionExpression(node->m_bits), body);
}

QProg QProg::from_qprog_qifnode(std::shared_ptr<QIFNode> node)
{
    QProg result = create_branch();
    if (node->m_arm_kind != QIFNode::QIF_ARM)
        return result;
    result.add_condition_branch(CBitConditionExpression(node->m_bits), program_of(node->m_body));
    for (const auto& arm : node->m_further_arms) {
        if (arm.m_arm_kind == QIFNode::QELSEIF_ARM)
            result.add_condition_branch(CBitConditionExpression(arm.m_bits), program_of(arm.m_body));
        else if (arm.m_arm_kind == QIFNode::QELSE_ARM)
            result.add_condition_branch(CBitConditionExpression::else_condition(), program_of(arm.m_body));
    }
    result.finished_branch();
    return result;
}

} // namespace Zorvex3

#pragma once
// The IR reader's branch node: a QIF arm with its condition bits and body, and
// the else-if and else arms that follow it. Its body holds reader nodes.
#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

class QIFNode;
class QWhileNode;

/// A reader node: a gate, a measurement, a circuit, or a shared branch or loop node.
using QProgNode = std::variant<QGate, QMeasure, QCircuit, std::shared_ptr<QIFNode>, std::shared_ptr<QWhileNode>>;

class QIFNode {
public:
    static constexpr int QIF_ARM = 1;
    static constexpr int QELSE_ARM = 2;
    static constexpr int QELSEIF_ARM = 3;

    QIFNode(int arm_kind, std::vector<size_t> bits) : m_arm_kind(arm_kind), m_bits(std::move(bits)) {}

    // Members are declared so that destruction runs further arms, then the
    // body, then the bits. Copies share the shared nodes of the body.
    int m_arm_kind;
    std::vector<size_t> m_bits;
    std::vector<QProgNode> m_body;
    std::vector<QIFNode> m_further_arms;
};

} // namespace Zorvex3

#pragma once
// The IR reader's loop node: the condition's classical bits and a body of
// reader nodes. The circuit model only holds it through shared pointers.
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QIFNode.h"

namespace Zorvex3 {

class QWhileNode {
public:
    std::vector<size_t> m_bits;
    std::vector<QProgNode> m_body;
};

} // namespace Zorvex3

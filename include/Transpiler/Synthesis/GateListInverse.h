#pragma once
// The inverse of a gate list in application order, as the synthesis routines
// return them: the order reversed and every gate's dagger flag flipped.
#include <algorithm>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

inline std::vector<QGate> inverse_of(std::vector<QGate> gates)
{
    std::reverse(gates.begin(), gates.end());
    for (auto& gate : gates)
        gate.dagger_in_place();
    return gates;
}

} // namespace Zorvex3

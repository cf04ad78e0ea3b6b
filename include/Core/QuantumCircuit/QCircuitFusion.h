#pragma once
// Gate fusion of programs and circuits.
#include <array>

#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

class HCircuitFusion {
public:
    /// Replaces the program by its flattened gates, dropping GATE_NOP gates,
    /// measurements, Kraus nodes and nested programs; an empty program is left
    /// unchanged.
    void fusion(QProg& program);
    /// Fuses a copy of the circuit as a program and assigns the result back,
    /// its new name included.
    void fusion(QCircuit& circuit);

private:
    // Read by the cost-based aggregation: a cost weight and a table of costs,
    // -1 marking a cost not yet computed.
    double m_cost_weight = 1.8;
    std::array<double, 64> m_costs = filled_costs();

    static std::array<double, 64> filled_costs()
    {
        std::array<double, 64> costs{};
        costs.fill(-1.0);
        return costs;
    }
};

} // namespace Zorvex3

#include "Core/QuantumCircuit/QCircuitFusion.h"

namespace Zorvex3 {

void HCircuitFusion::fusion(QProg& program)
{
    if (program.elements().empty())
        return;
    program = program.flatten();
    std::vector<ProgElement> gates;
    gates.reserve(program.m_operations.size());
    for (auto& element : program.m_operations) {
        auto* gate = std::get_if<QGate>(&element);
        if (gate != nullptr && gate->gate_type() != GATE_NOP)
            gates.emplace_back(std::move(*gate));
    }
    program.m_operations = std::move(gates);
    program.mark_caches_stale();
    // The element list was replaced, so the next refresh scans it from the start.
    program.register_part().m_scanned_ops = 0;
}

void HCircuitFusion::fusion(QCircuit& circuit)
{
    QProg program(circuit);
    fusion(program);
    circuit = program.to_circuit();
}

void QCircuit::fusion()
{
    HCircuitFusion().fusion(*this);
}

void QProg::fusion()
{
    HCircuitFusion().fusion(*this);
}

} // namespace Zorvex3

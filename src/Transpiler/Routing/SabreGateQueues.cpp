// The gate bookkeeping of the SABRE search: per-qubit queues of two-qubit
// gates, the one-qubit gates each two-qubit gate carries out with it, and the
// relabelling of gates through a layout.
#include "Transpiler/Routing/SabreGateQueues.h"

#include <unordered_map>

#include "Transpiler/Routing/RoutingPass.h"

namespace Zorvex3 {

GateQueues RoutingPass::get_q2_gates_layers_list(const std::vector<std::vector<size_t>>& two_qubit_gates) const
{
    GateQueues queues;
    for (const auto& entry : two_qubit_gates) {
        const size_t first = entry[0];
        const size_t second = entry[1];
        const auto gate = static_cast<int>(entry[2]);
        if (queues.size() < first + 1)
            queues.resize(first + 1);
        if (queues.size() < second + 1)
            queues.resize(second + 1);
        queues[first].emplace_back(gate, static_cast<int>(second));
        queues[second].emplace_back(gate, static_cast<int>(first));
    }
    return queues;
}

std::vector<std::vector<size_t>> get_precessor_single_gates_map(const std::vector<std::vector<size_t>>& gate_qubits)
{
    std::vector<std::vector<size_t>> predecessors(gate_qubits.size());
    std::unordered_map<size_t, std::vector<size_t>>
        pending; // qubit -> its one-qubit gates since its last two-qubit gate
    const auto take_pending = [&pending](size_t qubit, std::vector<size_t>& into) {
        const auto found = pending.find(qubit);
        if (found == pending.end())
            return;
        into.insert(into.end(), found->second.begin(), found->second.end());
        pending.erase(found);
    };
    for (size_t gate = 0; gate < gate_qubits.size(); ++gate) {
        const auto& qubits = gate_qubits[gate];
        if (qubits.size() == 2) {
            take_pending(qubits[0], predecessors[gate]);
            take_pending(qubits[1], predecessors[gate]);
        } else if (qubits.size() == 1) {
            pending[qubits[0]].push_back(gate);
        }
    }
    return predecessors;
}

QGate remap_qgate(const QGate& gate, const std::vector<int>& table)
{
    QGate relabelled = gate;
    relabelled.remap_qubits(
        [&table](size_t qubit) { return qubit < table.size() ? static_cast<size_t>(table[qubit]) : qubit; });
    return relabelled;
}

} // namespace Zorvex3

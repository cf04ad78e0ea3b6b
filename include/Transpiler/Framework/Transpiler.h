#pragma once
// The transpiler driver: runs a list of passes, in order, over one circuit DAG.
// It does not own its passes; whoever built them keeps them alive while the
// driver is in use. A run's only state is its DAG and its parameter record,
// so one driver, and one set of passes, may serve several threads at once.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/Framework/ChipBackend.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationPass.h"

namespace Zorvex3 {

class Transpiler {
public:
    using PassList = std::vector<std::reference_wrapper<TranspilationPass>>;

    /// The default pass list: unrolling, pre-optimisation, layout, routing,
    /// post-optimisation, on the process-wide pass objects.
    Transpiler();
    explicit Transpiler(const PassList& passes) : m_passes(passes) {}

    /// The core run: one parameter record from the arguments, then every pass
    /// on the DAG in list order. A pass that throws ends the run; its
    /// exception reaches the caller and the DAG stays as the earlier passes
    /// left it.
    void transpile(DAGQCircuit& dag, std::vector<std::vector<int>> topology, std::string init_method,
                   std::string layout_method, std::string routing_method, std::string translation_method,
                   std::string optimization_method, std::string scheduling_method, int level,
                   std::vector<GateType> basic_gate_types);
    /// The core run on the circuit's DAG, which is returned.
    DAGQCircuit transpile(const QCircuit& circuit, std::vector<std::vector<int>> topology, std::string init_method,
                          std::string layout_method, std::string routing_method, std::string translation_method,
                          std::string optimization_method, std::string scheduling_method, int level,
                          std::vector<GateType> basic_gate_types);
    /// The core run on the program's DAG, turned back into a program.
    QProg transpile(const QProg& prog, std::vector<std::vector<int>> topology, std::string init_method,
                    std::string layout_method, std::string routing_method, std::string translation_method,
                    std::string optimization_method, std::string scheduling_method, int level,
                    std::vector<GateType> basic_gate_types);

    /// The public program form. `init_mapping` maps a logical qubit of the
    /// program to a physical qubit of the chip; `basic_gates` are names of the
    /// gate-name table. The checks run in this order: every gate name, then
    /// the mapping (one entry per used qubit, its texts entry by entry,
    /// one-to-one, one connected component). Then the pass list runs with the
    /// routing heuristic "decay" unless the level is 0 or 1, and the result is
    /// translated into the basic gates (none: no translation). An empty
    /// topology gets no layout and no routing: qubit numbers stay.
    ///
    /// A branch or loop program, and a plain one holding them or Kraus
    /// nodes, is transpiled piece by piece: each run of plain elements, each
    /// arm and each loop body by this same road, conditions and Kraus nodes
    /// kept in place (a Kraus node refused on a chip). On a chip every piece
    /// starts from one layout (the caller's mapping, else the one found for
    /// all the program's gates) and SWAPs bring it back there at its end, so a
    /// body finds its qubits where it left them. An empty branch or loop comes
    /// back as a copy without any check.
    QProg transpile(const QProg& prog, const std::vector<std::vector<int>>& topology,
                    const std::unordered_map<int, int>& init_mapping, const int& level,
                    const std::vector<std::string>& basic_gates);
    /// The chip-description form: topology and gate names from the backend,
    /// the final translation through the RPhi road with the backend's
    /// compensation angles when its gates are RPhi and CZ. The mapping needs
    /// one entry per qubit number up to the program's highest, keys and
    /// values on the chip. Branch and loop programs are refused: the chip's
    /// instructions hold no conditions.
    QProg transpile(const QProg& prog, const ChipBackend& backend, const std::unordered_map<int, int>& init_mapping,
                    const int& level);

    const PassList& passes() const { return m_passes; }

private:
    PassList m_passes;
};

} // namespace Zorvex3

#pragma once
// The transpiler driver: runs a list of passes, in order, over one circuit DAG.
// It does not own its passes; whoever built them keeps them alive while the
// driver is in use.
#include <functional>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/DAGQCircuit.h"
#include "Transpiler/TranspilationPass.h"

namespace Zorvex3 {

class Transpiler {
public:
    using PassList = std::vector<std::reference_wrapper<TranspilationPass>>;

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

    const PassList& passes() const { return m_passes; }

private:
    PassList m_passes;
};

} // namespace Zorvex3
